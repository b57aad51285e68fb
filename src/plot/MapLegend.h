#pragma once
// What makes the plot readable as a map beyond its frame: glyph sizes chosen from the data, the
// legend with reference lengths, the title, the colour scale of the cells drawn on the map, and the
// thinning of station names that would overlap. Layouts are computed apart from the drawing so that
// they can be checked against known values.

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/CellColoring.h"
#include "plot/StrainGlyphs.h"

class QFont;
class QFontMetricsF;
class QPainter;

namespace ostrel {

// The median distance from each point to its nearest neighbour (points with a coordinate that is not
// a number are left out, as are coincident neighbours); 0 with fewer than two distinct points.
double medianNearestSpacing(std::span<const QPointF> points);

// What sizes the glyphs: drawing units of one cell (0 when the cells are not a grid) and of the
// typical station spacing, the view, the principal value that is to fill them (the caller takes the
// 95th percentile of the shown magnitudes, so that a few extreme results do not shrink every other
// glyph to a dot) and the largest displacement.
struct GlyphScaleInput {
    double cellSize = 0;
    double stationSpacing = 0;
    QSizeF bounds;
    double largestStrain = 0;
    double largestDispl = 0;
    bool singleResults = false;  // only best fits or strain at points: no field of glyphs to fit
};
GlyphScale automaticGlyphScale(const GlyphScaleInput& in);

// The largest of 1, 2 or 5 times a power of ten that does not exceed `value` (> 0); 0 otherwise.
double roundReference(double value);

// The glyph scale as a view magnified by `zoom` shows it: lengths and the displacement scale
// multiplied by `zoom`, and the reference values made smaller round numbers where their length
// would exceed `longest` (so that a legend of fixed size can show them).
GlyphScale magnifiedGlyphScale(const GlyphScale& g, double zoom, double longest);

// A strain written for a reader: "200 nanostrain", "5 microstrain" or a plain number; a rate per
// year when `perYear` ("5 microstrain/yr", "0.002 per yr").
QString strainText(double value, bool perYear = false);
// A displacement: millimetres or metres when the coordinates are in metres ("LL" or "UTM"), the
// data's own unit otherwise; a velocity per year when `perYear` ("20 mm/yr").
QString displacementText(double value, const std::string& coordinatesFormat, bool perYear = false);

// The factor that brings quantity `code` to a readable unit for values up to `largest` in
// magnitude, and that unit: strains in nanostrain or microstrain, rotations (degrees) in
// microdegrees or millidegrees; an empty unit and factor 1 for values near 1.
struct QuantityUnit {
    double factor = 1;
    QString unit;
};
QuantityUnit quantityUnit(int code, double largest);

// One line of the legend: a sample drawn in `color` (a line or arrow `length` drawing units long, an
// ellipse, a rotation arrow, a station symbol, the insignificance mark, a greyed-out cell with its
// glyph) and its text.
struct LegendEntry {
    enum class Sample { Line, Arrow, Ellipse, Rotation, Station, Mark, Greyed, Ring, Cross };
    Sample sample = Sample::Line;
    QColor color;
    double length = 0;
    QString text;
    QColor secondColor = QColor();  // the shortening axis of a cross
};

// What the legend describes: the shown layers and the scale of the glyphs.
struct LegendInput {
    const PlotSettings* settings = nullptr;
    GlyphScale scale;
    bool hasStrainGlyphs = false;  // two-dimensional results are drawn
    bool hasStations = false;
    bool hasSelection = false;
    bool hasOutliers = false;  // stations an outlier screen named (ringed)
    bool hasVectors = false;   // stations with displacements, vectors shown
    std::string coordinatesFormat;
    bool perYear = false;  // the displacements are velocities per year, strains rates
    // Best fits and picked points drawn apart from a field of glyphs: what they are ("Best fit") and
    // their own scale; empty when they are not set apart.
    QString singleResults;
    GlyphScale singleScale;
};
std::vector<LegendEntry> legendEntries(const LegendInput& in);

// Where the colour scale, the legend and the title are placed, in device coordinates of the whole
// canvas of `bounds` (origin top left, y downwards): the whole canvas, or the part of it in view
// (`visible`, drawing coordinates with y upwards, as the window's visible rectangle), so that in the
// window they stay in sight while the view scrolls and zooms. Empty when `visible` misses the canvas.
QRectF panelsBox(const QSizeF& bounds, const std::optional<QRectF>& visible = std::nullopt);

// The legend's box (device coordinates, y downwards) at the lower right of `box`, above the labels
// of the frame's bottom edge.
QRectF legendBox(const std::vector<LegendEntry>& entries, const QRectF& box, const QFontMetricsF& fm, double lw);
void drawLegend(QPainter& painter, const std::vector<LegendEntry>& entries, const QRectF& box, const QFont& font,
                double lw, int stationsSymbol);

// The title centred at the top of `box`, on a white band; returns the band's height below the box's
// top (0 without a title).
double titleBottom(const QString& title, const QFont& font, double lw);
void drawTitle(QPainter& painter, const QString& title, const QRectF& box, const QFont& font, double lw);

// The colour scale of the cells on the map, in device coordinates: a vertical bar at the upper right
// of `box` with round ticks, the quantity's name and unit; open triangles at the ends when values lie
// beyond the limits (robust limits). The panel starts `top` below the box's top (the title's band).
// With `perYear` the quantity is a rate and its unit says so ("microstrain/yr").
struct ColorScaleLayout {
    bool valid = false;
    QRectF bar;
    QString title;
    struct Tick {
        double value = 0;  // in the quantity's own unit
        double y = 0;      // device coordinate
        QString label;
    };
    std::vector<Tick> ticks;
    bool openEnds = false;
};
ColorScaleLayout colorScaleLayout(const ScaleBarLimits& limits, int colorOfCells, bool openEnds, const QRectF& box,
                                  double lw, const QFontMetricsF& fm, double top = 0, bool perYear = false);
// The same scale filling `box` (the scale-bar panel and its picture): the panel drawColorScale
// frames is `box`, with the bar `barWidth` wide at its left, as tall as the title, the end
// triangles and the lowest label leave room for. Not valid where there is no scale (as above) or
// no room for one.
ColorScaleLayout colorScaleLayoutFilling(const ScaleBarLimits& limits, int colorOfCells, bool openEnds,
                                         const QRectF& box, double barWidth, double lw, const QFontMetricsF& fm,
                                         bool perYear = false);
void drawColorScale(QPainter& painter, const ColorScaleLayout& layout, int colorOfCells, int colorRamp,
                    const ScaleBarLimits& limits, const QFont& font, double lw);

// Which of the boxes (in order, earlier ones first) can be drawn without overlapping a box already
// kept. Boxes with a coordinate that is not a number are not kept.
std::vector<bool> thinnedBoxes(std::span<const QRectF> boxes);

}  // namespace ostrel
