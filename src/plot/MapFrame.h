#pragma once
// The map frame: round labelled ticks along the edges of the view in the data's own coordinates
// (for geographic data a longitude/latitude graticule drawn as the curves the projection makes of
// meridians and parallels), a distance scale bar and a north arrow. The layout is computed apart
// from the drawing so that positions can be checked against the projection.

#include <QLineF>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/TheOperator.h"
#include "plot/PlotMapping.h"

class QFont;
class QPainter;

namespace ostrel {

// A round step (1, 2 or 5 times a power of ten) that divides `span` into about `target` parts.
double roundStep(double span, int target);

struct MapFrameLayout {
    // A tick where a line of constant coordinate meets an edge of the view. Positions are drawing
    // coordinates (origin at the lower left, y upwards).
    struct Tick {
        double value = 0;         // the coordinate (degrees for a graticule, data units otherwise)
        bool alongBottom = true;  // on the bottom edge (a value of the horizontal coordinate) or the left
        QPointF at;
        QString label;
    };
    std::vector<Tick> ticks;
    // Meridians and parallels as polylines in drawing coordinates (geographic data only).
    std::vector<std::vector<QPointF>> graticule;
    // The distance scale bar: its ends in drawing coordinates, the distance it stands for and its text.
    QLineF scaleBar;
    double scaleBarDistance = 0;
    QString scaleBarLabel;
    // The north arrow: its foot and a unit direction towards true north, in drawing coordinates.
    bool hasNorthArrow = false;
    QPointF northFoot;
    QPointF northDirection{0, 1};
};

// The frame of a view of `bounds` drawn with `mapping`. `coordinatesFormat` is "LL" for geographic
// data (plot coordinates are metres in `zone`), "UTM" for grid data in `zone`, empty for plain
// coordinates (no north arrow; the scale bar in the data's unit). `crowding`, when given, counts the
// stations inside a box of drawing coordinates: the north arrow goes to the upper left or above the
// scale bar, wherever it hides fewer of them.
using StationCrowding = std::function<std::size_t(const QRectF&)>;
MapFrameLayout mapFrameLayout(const PlotMapping& mapping, const QSizeF& bounds, const std::string& coordinatesFormat,
                              const std::optional<ZoneTriple>& zone, const StationCrowding& crowding = {});

// The boxes of the tick labels (device coordinates: origin at the top left, y downwards), one per
// tick: inside the bounds, beside their tick, moved inwards where they would cross an edge; empty
// for a label that would overlap one placed before it.
std::vector<QRectF> frameLabelBoxes(const MapFrameLayout& layout, const QSizeF& bounds, double lineWidth,
                                    const QFont& font);

// Draws the frame onto a painter whose coordinate system is the device's (origin at the top left of
// the bounds, y downwards).
void drawMapFrame(QPainter& painter, const MapFrameLayout& layout, const QSizeF& bounds, double lineWidth,
                  const QFont& font);

}  // namespace ostrel
