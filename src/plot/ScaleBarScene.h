#pragma once
// The picture of the colour scale of the cells: 128 colour boxes from the minimum to the maximum,
// the quantity's title, six value labels with ticks, the zero line and the grid description.

#include <QSizeF>

#include <array>
#include <string>

#include "document/CellColoring.h"

class QPainter;

namespace ostrel {

class ScaleBarScene {
public:
    bool showCells = true;
    int colorOfCells = 1;
    int colorRamp = 0;
    ScaleBarLimits limits;
    std::array<std::string, 3> gridString;

    // The ramp colour of a value, without clamping; white when no quantity is chosen.
    Rgba colorForValue(double value) const;
    // Draws onto a painter whose coordinates have their origin at the top left, y downwards.
    void drawRect(QPainter& painter, const QSizeF& bounds) const;
    // Blanks the scale (no quantity, no ramp, zero limits).
    void erase();
};

}  // namespace ostrel
