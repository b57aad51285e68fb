#pragma once
// The picture of the colour scale of the cells on its own (the scale-bar panel and its exported
// picture): the same scale as on the map, with round ticks, the quantity's name and unit, filling
// the picture, and the grid description below it; in its place a plain sentence saying why there
// is no scale to show.

#include <QSizeF>
#include <QString>

#include <array>
#include <string>

#include "document/CellColoring.h"

class QPainter;

namespace ostrel {

class ScaleBarScene {
public:
    bool hasDocument = true;  // false when erased: no document in front
    bool hasCells = true;
    int colorOfCells = 1;
    int colorRamp = 0;
    bool openEnds = false;  // robust limits: values beyond them take the end colours
    bool perYear = false;   // the quantity is a rate per year
    ScaleBarLimits limits;
    std::array<std::string, 3> gridString;

    // The ramp colour of a value, without clamping; white when no quantity is chosen.
    Rgba colorForValue(double value) const;
    // Why there is no scale to draw, in plain words; empty when there is one (a quantity colours
    // the cells and the limits span a range, whether or not the map shows the cells).
    QString emptyText() const;
    // What the scale shows, for assistive tools: "Extension (nanostrain): -200, -100, 0, 100, 200",
    // or the sentence of emptyText().
    QString description() const;
    // Draws onto a painter whose coordinates have their origin at the top left, y downwards.
    void drawRect(QPainter& painter, const QSizeF& bounds) const;
    // Blanks the scale (no document, no quantity, no ramp, zero limits).
    void erase();
};

}  // namespace ostrel
