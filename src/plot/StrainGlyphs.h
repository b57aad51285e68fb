#pragma once
// The glyphs of strain results on the plot: for two-dimensional results the principal-axis ticks,
// the planes of maximum shear strain, the rotation arrow and the strain ellipse; for
// three-dimensional results a small lower-hemisphere stereographic net. The geometry is exposed as
// pure functions; the drawing functions paint in drawing coordinates (y upwards).

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPolygonF>

#include <utility>
#include <vector>

#include "document/CellColoring.h"
#include "document/PlotSettings.h"
#include "plot/PlotMapping.h"
#include "records/Strain.h"

class QPainter;

namespace ostrel {

QColor toQColor(const Rgba& c);
// The colour with its opacity multiplied by `opacity`.
QColor withOpacity(QColor c, double opacity);
// The colour limits held by the settings.
ScaleBarLimits scaleBarLimits(const PlotSettings& s);

// Unit shapes centred on the origin.
QPainterPath squareShape();
QPainterPath circleShape();
QPainterPath triangleShape();
// Rotation arrows of radius 0.5 about the origin, head at the arc's end pointing up: clockwise from
// north round to the west point, and counter-clockwise from north round to the east point.
QPainterPath cwArcShape();
QPainterPath ccwArcShape();

// A line through c at azimuth `azimuthDeg` (clockwise from the vertical axis) with the given
// half-length, from its azimuth end to the opposite end.
QLineF tickLine(const QPointF& c, double azimuthDeg, double halfLength);

// Length factors of the two-dimensional glyph (0 means the part is not drawn).
double extensionTickFactor(double e, double scalePASP);
double maxShearTickFactor(double emax, double emin, double scalePASP);
// The strain ellipse of a result centred at c: a circle of diameter `basicTickLength` stretched along
// the principal axes.
QPainterPath strainEllipse(const Strain& s, const QPointF& c, double scalePASP, double basicTickLength);

// Stereographic (equal-angle) projection of a line on a net of radius 1: trend clockwise from the
// vertical axis, plunge positive downwards.
QPointF pointForAzimuth(double trend, double plunge);
// (trend, plunge) in degrees of the line with direction cosines (c1 along x1, c2 along x2, c3 down);
// upward lines are turned into the lower hemisphere.
QPointF lineFromDirCos(double c1, double c2, double c3);
// The great circle of a plane (right-hand rule) on a net of radius 0.5, from the strike azimuth on
// the primitive to the opposite point.
QPolygonF greatCirclePoints(double strike, double dip);
QPainterPath greatCircleForStrike(double strike, double dip);
// The quadrants between the two planes of maximum shear strain (poles from the maximum and minimum
// extension axes) as one closed path on a net of radius 0.5; empty when the axes are degenerate.
QPainterPath stereonetShadedRegion(const Strain& s);

// Glyph sizes that follow the data: principal value `largestStrain` gets a full axis `length`
// (drawing units) and every other value a length in proportion, up to twice `length` for the few
// results above it (they would otherwise cover their neighbours); displacements are drawn at
// `displScale` drawing units per unit of displacement. Reference values are round numbers (1, 2 or
// 5 times a power of ten) no larger than the largest, for the legend.
struct GlyphScale {
    bool automatic = false;
    double length = 0;
    double largestStrain = 0, referenceStrain = 0;
    double displScale = 0;
    double largestDispl = 0, referenceDispl = 0;

    // The full length of an axis for principal value `e`, at most 2 × length.
    double strainLength(double e) const;
};

// The ellipse of a result scaled to the data: a circle of diameter length / 1.5 whose axes are
// stretched by 1 + e / (2 × largest), so the largest principal value gives a full `length`.
QPainterPath scaledStrainEllipse(const Strain& s, const QPointF& c, const GlyphScale& scale);

// A line from `from` to `to` with a filled head of length `head` at `to` (shorter for short lines).
QPainterPath arrowPath(const QPointF& from, const QPointF& to, double head);

// The lines and outlines of many two-dimensional glyphs gathered by pen and drawn together when
// flushed: a field of 10^5 glyphs costs a few drawing calls instead of several per glyph. Lines of
// one pen are drawn in the order they came, pen after pen.
class GlyphBatch {
public:
    void line(const QPen& pen, const QLineF& line);
    void path(const QPen& pen, const QPainterPath& path);
    void flush(QPainter& painter);

private:
    std::vector<std::pair<QPen, std::vector<QLineF>>> lines_;
    std::vector<std::pair<QPen, QPainterPath>> paths_;
    std::size_t last_ = 0;  // the entry of the last line's pen
};

// Everything a glyph needs from the plot.
struct GlyphContext {
    const PlotSettings& settings;
    const PlotMapping& mapping;
    double lineWidth = 1.0;
    double symbolSize = 4.0;  // station symbol size, used for the stereonet's axis symbols
    QFont labelFont;
    QPainterPath cwArc, ccwArc;  // already scaled by half the basic tick length
    GlyphScale scale;            // when automatic, axis, shear plane and ellipse sizes follow the data
    // Every line and symbol of the glyph in one grey (`kGreyedGlyphColor`): a result greyed out as
    // insignificant.
    bool greyed = false;
    // When positive, every line of a two-dimensional glyph is drawn in white and this much wider on
    // each side: the rim drawn under a glyph to set it apart from what lies below.
    double halo = 0;
    // When set, two-dimensional glyphs are gathered here instead of drawn (flushed by the caller).
    GlyphBatch* batch = nullptr;
};

// The colour of greyed-out glyphs, and the fill of greyed-out cells (lighter, so that the glyph on
// the cell stays visible).
inline const QColor kGreyedGlyphColor = QColor::fromRgbF(0.55, 0.55, 0.55);
// The ring around a station an outlier screen named: a magenta apart from the selection's red and
// the colour ramps' ends.
inline const QColor kOutlierColor = QColor::fromRgb(200, 0, 160);
inline const QColor kGreyedCellColor = QColor::fromRgbF(0.86, 0.86, 0.86);

// Draws text with its lower-left corner at p (drawing coordinates, y upwards).
void drawTextAt(QPainter& painter, const QPointF& p, const QString& text, const QFont& font, const QColor& color);

void strainTick(QPainter& painter, const Strain& s, const GlyphContext& ctx);
void insignificantTick(QPainter& painter, const Strain& s, const GlyphContext& ctx);
void stereonetForStrain(QPainter& painter, const Strain& s, const GlyphContext& ctx);

}  // namespace ostrel
