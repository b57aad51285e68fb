/*
 * Builds and draws the strain glyphs of the map: two-dimensional ticks for the principal and
 * maximum-shear directions, strain ellipses, rotation arcs, and stereonets for three-dimensional
 * strain. The geometry helpers return unit shapes, lines and paths in y-up coordinates with
 * azimuths clockwise from the y axis; the drawing functions place them at the mapped position of
 * each strain from a `GlyphContext`, which holds the settings, mapping, scale, fonts and arc
 * shapes. When the context has a batch, lines and outlines are collected by pen and drawn only by
 * `GlyphBatch::flush`, which must come after the glyphs and empties the batch.
 */
#include "plot/StrainGlyphs.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "engine/TheOperator.h"

namespace ostrel {

namespace {

// Degrees are divided by `radian` to get radians and radians multiplied by it to get degrees.
constexpr double radian = TheOperator::radian;
// Used as pi, as in `pai / 180` for degrees to radians.
constexpr double pai = TheOperator::pai;

QPen glyphPen(const QColor& color, double width) {
    QPen pen(color, width);
    // Flat caps and mitre joins end each tick exactly at its computed end points.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// The colour a glyph draws `own` in: grey when the glyph is greyed out.
QColor ink(const GlyphContext& ctx, const QColor& own) { return ctx.greyed ? kGreyedGlyphColor : own; }

// One line or outline of a glyph: drawn at once, or gathered into the context's batch.
void drawGlyphLine(QPainter& painter, const GlyphContext& ctx, const QPen& pen, const QLineF& line) {
    // With a batch nothing is drawn now; the line waits for the batch's flush.
    if (ctx.batch) return ctx.batch->line(pen, line);
    painter.setPen(pen);
    painter.drawLine(line);
}

void drawGlyphPath(QPainter& painter, const GlyphContext& ctx, const QPen& pen, const QPainterPath& path) {
    if (ctx.batch) return ctx.batch->path(pen, path);
    painter.setPen(pen);
    painter.drawPath(path);
}

// The pen of one line of a two-dimensional glyph, or of its halo.
QPen tickPen(const GlyphContext& ctx, const QColor& own, double width) {
    // A halo pen is white and wider by the halo on both sides, whatever the glyph's own colour:
    // width 1 and halo 1.5 give 4.
    if (ctx.halo > 0) return QPen(Qt::white, width + 2 * ctx.halo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return glyphPen(ink(ctx, own), width);
}

// Arc on a circle in y-up coordinates, angles counter-clockwise from the x axis.
void arcYUp(QPainterPath& path, double radius, double startDeg, double sweepDeg) {
    // The square bounding a circle of the given radius about the origin.
    QRectF r(-radius, -radius, 2 * radius, 2 * radius);
    // The path's own arc convention assumes y downwards; in y-up coordinates its angles are mirrored.
    path.arcMoveTo(r, -startDeg);
    path.arcTo(r, -startDeg, -sweepDeg);
}

// A point on the stereonet's primitive circle of radius 0.5: azimuth 0 gives (0, 0.5), azimuth 90
// gives (0.5, 0).
QPointF primitivePoint(double azimuthDeg) {
    double a = azimuthDeg / radian;
    return {0.5 * std::sin(a), 0.5 * std::cos(a)};
}

double normalized(double deg) {
    // `fmod` keeps the sign, so -30 becomes -30 and is lifted to 330.
    deg = std::fmod(deg, 360.0);
    return deg < 0 ? deg + 360 : deg;
}

double angularDistance(double a, double b) {
    double d = std::fabs(normalized(a) - normalized(b));
    // The shorter way round: 350 and 10 are 20 apart.
    return std::min(d, 360 - d);
}

// Walks along the primitive from `from` towards `to` in 5 degree steps in direction `step`, drawing
// a line after each step, until within 5 degrees of `to`.
void walkPrimitive(QPainterPath& path, double from, double to, double step) {
    double az = from;
    // 80 steps of 5 degrees bound the walk even if it never comes within 5 degrees of `to`.
    for (int i = 0; i < 80; ++i) {  // at most a full turn
        az += step;
        path.lineTo(primitivePoint(az));
        if (angularDistance(az, to) <= 5) break;
    }
}

}  // namespace

QColor toQColor(const Rgba& c) { return QColor::fromRgbF(c.red, c.green, c.blue, c.alpha); }

QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// The limits in the order maximum, minimum, range.
ScaleBarLimits scaleBarLimits(const PlotSettings& s) { return {s.maxScaleBar, s.minScaleBar, s.rangeScaleBar}; }

// The symbol shapes are unit-sized and centred on the origin, so a scale by the symbol size and a
// move place them.
QPainterPath squareShape() {
    QPainterPath p;
    p.addRect(-0.5, -0.5, 1, 1);
    return p;
}

QPainterPath circleShape() {
    QPainterPath p;
    p.addEllipse(QRectF(-0.5, -0.5, 1, 1));
    return p;
}

// The apex points to +y, upwards in y-up coordinates.
QPainterPath triangleShape() {
    QPainterPath p;
    p.moveTo(-0.5, -0.5);
    p.lineTo(0, 0.5);
    p.lineTo(0.5, -0.5);
    p.closeSubpath();
    return p;
}

QPainterPath cwArcShape() {
    QPainterPath p;
    // The arc runs from the top through 270 degrees clockwise and ends at (-0.5, 0), where the
    // arrowhead lines meet.
    arcYUp(p, 0.5, 90, -270);
    p.moveTo(-0.6, -0.17);
    p.lineTo(-0.5, 0);
    p.lineTo(-0.36, -0.14);
    return p;
}

QPainterPath ccwArcShape() {
    QPainterPath p;
    // The mirror image: 270 degrees counter-clockwise ending at (0.5, 0) with the head there.
    arcYUp(p, 0.5, 90, 270);
    p.moveTo(0.6, -0.17);
    p.lineTo(0.5, 0);
    p.lineTo(0.36, -0.14);
    return p;
}

// A line through c reaching L on each side along the azimuth, so its full length is 2L; callers
// pass half the length they want.
QLineF tickLine(const QPointF& c, double azimuthDeg, double L) {
    double t = azimuthDeg / radian;
    return QLineF(c.x() + std::sin(t) * L, c.y() + std::cos(t) * L, c.x() - std::sin(t) * L, c.y() - std::cos(t) * L);
}

// The stretch of a tick, floored at zero: e = 0.002 with scalePASP 100 gives 1.2, e = -0.02 gives
// -1, floored to 0, and the tick is skipped.
double extensionTickFactor(double e, double scalePASP) { return std::max(0.0, 1 + e * scalePASP); }

double maxShearTickFactor(double emax, double emin, double scalePASP) {
    // The root mean square of the two principal stretches: emax 0.1 and emin -0.1 give sqrt(1.01),
    // about 1.005, so scalePASP 10 gives about 1.05.
    double s = std::sqrt(((1 + emax) * (1 + emax) + (1 + emin) * (1 + emin)) / 2);
    return std::max(0.0, 1 + scalePASP * (s - 1));
}

QPainterPath strainEllipse(const Strain& s, const QPointF& c, double scalePASP, double basicTickLength) {
    QPainterPath circle;
    // An unstrained point gives a circle of diameter basicTickLength.
    circle.addEllipse(QPointF(0, 0), basicTickLength / 2, basicTickLength / 2);
    // Applied in order: turn by +trend, stretch (minimum extension across, maximum along the vertical
    // axis), turn back by -trend so the long axis points to azimuth trendEmax, move to c.
    QTransform t =
        QTransform().rotate(s.trendEmax) *
        QTransform::fromScale(extensionTickFactor(s.emin, scalePASP), extensionTickFactor(s.emax, scalePASP)) *
        QTransform().rotate(-s.trendEmax) * QTransform::fromTranslate(c.x(), c.y());
    return t.map(circle);
}

double GlyphScale::strainLength(double e) const {
    // No positive largest strain or a non-finite value gives no length.
    if (!(largestStrain > 0) || !std::isfinite(e)) return 0;
    // Proportional to the largest strain, which gets `length`, and capped at twice that: length
    // 10, largest 0.01 and e -0.005 give 5.
    return std::min(length * std::fabs(e) / largestStrain, 2 * length);
}

QPainterPath scaledStrainEllipse(const Strain& s, const QPointF& c, const GlyphScale& scale) {
    // The unstrained ellipse is a circle of radius a third of the glyph length.
    const double r = scale.length / 3;
    auto stretch = [&](double e) {
        if (!(scale.largestStrain > 0) || !std::isfinite(e)) return 1.0;
        // The largest strain stretches by 1.5 and its negative by 0.5; the clamp keeps the factors
        // between 0 and 2.
        return std::clamp(1 + 0.5 * e / scale.largestStrain, 0.0, 2.0);
    };
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), r, r);
    QTransform t = QTransform().rotate(s.trendEmax) * QTransform::fromScale(stretch(s.emin), stretch(s.emax)) *
                   QTransform().rotate(-s.trendEmax) * QTransform::fromTranslate(c.x(), c.y());
    return t.map(circle);
}

QPainterPath arrowPath(const QPointF& from, const QPointF& to, double head) {
    QPainterPath path;
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    // A zero, NaN or infinite length gives an empty path.
    if (!(len > 0) || !std::isfinite(len)) return path;
    // The head takes at most 40% of the arrow: length 10 and head 6 give a head of 4 and a shaft
    // ending 6 along.
    const double h = std::min(head, 0.4 * len);
    const QPointF u = d / len, side(-u.y(), u.x());
    const QPointF base = to - u * h;
    path.moveTo(from);
    path.lineTo(base);
    path.moveTo(to);
    // The head is a closed triangle 0.8 head lengths wide at its base.
    path.lineTo(base + side * (0.4 * h));
    path.lineTo(base - side * (0.4 * h));
    path.closeSubpath();
    return path;
}

QPointF pointForAzimuth(double trend, double plunge) {
    // The stereographic radius tan((90 - plunge) / 2) in units where the primitive has radius 1:
    // plunge 90 gives the centre, plunge 0 the rim.
    double r = std::tan((90 - plunge) * pai / 360);
    double a = (90 - trend) * pai / 180;
    // (r sin t, r cos t), written with the angle measured from the horizontal axis.
    return {r * std::cos(a), r * std::sin(a)};
}

// Returns (trend, plunge) in degrees packed into a point, for a direction with components (north,
// east, down): (0, -1, 0) gives (270, 0).
QPointF lineFromDirCos(double c1, double c2, double c3) {
    double t;
    if (c1 != 0) {
        t = std::atan(c2 / c1) * radian;
        if (c1 < 0) t += 180;
        if (t < 0) t += 360;
        if (t >= 360) t -= 360;
    } else {
        t = c2 < 0 ? 270 : 90;
    }
    // Clamping keeps rounding from pushing the sine out of asin's domain.
    double p = std::asin(std::clamp(c3, -1.0, 1.0)) * radian;
    // An upward direction is turned into the opposite downward one, so the result lies in the
    // lower hemisphere.
    if (p < 0) {
        t += 180;
        if (t >= 360) t -= 360;
        return {t, -p};
    }
    return {t, p};
}

QPolygonF greatCirclePoints(double strike, double dip) {
    QPolygonF pts;
    // Only an exactly vertical plane takes the straight diameter.
    if (dip != 90) {
        double tanDip = std::tan(dip / radian);
        // For strike 0 the 21 points run from (0, 0.5) through the east side to (0, -0.5), so the
        // plane dips to the right of its strike.
        for (int i = 0; i <= 20; ++i) {
            double beta = i * pai / 20;
            double delta = std::atan(tanDip * std::sin(beta));
            double rho = 0.5 * std::tan((pai / 2 - delta) / 2);
            pts << QPointF(rho * std::sin(beta), rho * std::cos(beta));
        }
    } else {
        // Like the other planes, the vertical one runs from the strike azimuth to the opposite point,
        // so the shaded region built from two great circles stays a simple outline.
        pts << QPointF(0, 0.5) << QPointF(0, -0.5);
    }
    double s = strike / radian, cs = std::cos(s), sn = std::sin(s);
    // Turns the points clockwise by the strike: (0, 0.5) with strike 90 becomes (0.5, 0), so each
    // circle runs from the strike azimuth to its opposite.
    for (QPointF& p : pts) p = QPointF(p.x() * cs + p.y() * sn, -p.x() * sn + p.y() * cs);
    return pts;
}

QPainterPath greatCircleForStrike(double strike, double dip) {
    QPainterPath path;
    path.addPolygon(greatCirclePoints(strike, dip));
    return path;
}

// Each of the sum and difference of the unit extension and shortening axes is used as a pole: its
// trend plus 90 gives the strike, 90 less its plunge the dip. The shaded outline follows one great
// circle, the primitive and the other.
QPainterPath stereonetShadedRegion(const Strain& s) {
    auto dirCos = [](double trend, double plunge) {
        double t = trend / radian, p = plunge / radian;
        return std::array<double, 3>{std::cos(p) * std::cos(t), std::cos(p) * std::sin(t), std::sin(p)};
    };
    auto a = dirCos(s.trendEmax, s.plungeEmax), b = dirCos(s.trendEmin, s.plungeEmin);
    std::array<double, 3> P{a[0] + b[0], a[1] + b[1], a[2] + b[2]};
    std::array<double, 3> Q{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    double strikes[2], dips[2];
    int k = 0;
    for (auto* v : {&P, &Q}) {
        auto& w = *v;
        // Each pole is turned downwards before conversion, keeping it in the lower hemisphere.
        if (w[2] < 0) w = {-w[0], -w[1], -w[2]};
        double n = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        // Parallel or opposite axes (a degenerate result) leave no plane to draw.
        if (!(n > 1e-12) || !std::isfinite(n)) return {};
        QPointF tp = lineFromDirCos(w[0] / n, w[1] / n, w[2] / n);
        double strike = tp.x() + 90;
        if (strike >= 360) strike -= 360;
        strikes[k] = strike;
        dips[k] = 90 - tp.y();
        ++k;
    }
    const double s1 = strikes[0], s2 = strikes[1];
    QPolygonF g1 = greatCirclePoints(s1, dips[0]), g2 = greatCirclePoints(s2, dips[1]);
    // The azimuths where the two great circles end.
    double e1 = normalized(s1 + 180), e2 = normalized(s2 + 180);

    QPainterPath path;
    // Winding fill, so parts of the outline that overlap still fill.
    path.setFillRule(Qt::WindingFill);
    path.moveTo(g1.first());
    for (int i = 1; i < g1.size(); ++i) path.lineTo(g1[i]);
    double d = std::fabs(e1 - s2);
    // When the first circle ends within 5 degrees of where the second begins, allowing for the
    // wrap at 360, the two are joined directly.
    if (d <= 5 || d >= 355) {
        path.lineTo(g2.first());
        for (int i = 1; i < g2.size(); ++i) path.lineTo(g2[i]);
        path.lineTo(g1.first());
    } else {
        // The sine's sign picks the shorter way along the primitive from the first circle's end to
        // the second's start; the walk back below does the same from the second circle's end.
        walkPrimitive(path, e1, s2, std::sin((s2 - e1) / radian) > 0 ? 5 : -5);
        path.lineTo(g2.first());
        for (int i = 1; i < g2.size(); ++i) path.lineTo(g2[i]);
        walkPrimitive(path, e2, s1, std::sin((e2 - s1) / radian) > 0 ? -5 : 5);
        path.lineTo(g1.first());
    }
    path.closeSubpath();
    return path;
}

void drawTextAt(QPainter& painter, const QPointF& p, const QString& text, const QFont& font, const QColor& color) {
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.translate(p);
    // The local y flip keeps the text upright in the y-up drawing; save and restore undo it.
    painter.scale(1, -1);
    // The lower-left corner of the text's box is at p: the baseline sits one descent above it.
    painter.drawText(QPointF(0, -QFontMetricsF(font).descent()), text);
    painter.restore();
}

void GlyphBatch::line(const QPen& pen, const QLineF& line) {
    // Glyphs come with few pens, mostly the same as the line before.
    if (last_ >= lines_.size() || !(lines_[last_].first == pen)) {
        auto it = std::find_if(lines_.begin(), lines_.end(), [&](const auto& entry) { return entry.first == pen; });
        if (it == lines_.end()) it = lines_.insert(lines_.end(), {pen, {}});
        last_ = static_cast<std::size_t>(it - lines_.begin());
    }
    lines_[last_].second.push_back(line);
}

void GlyphBatch::path(const QPen& pen, const QPainterPath& path) {
    // Every path with the same pen is merged into one, drawn in a single call.
    auto it = std::find_if(paths_.begin(), paths_.end(), [&](const auto& entry) { return entry.first == pen; });
    if (it == paths_.end()) it = paths_.insert(paths_.end(), {pen, {}});
    it->second.addPath(path);
}

void GlyphBatch::flush(QPainter& painter) {
    // No brush, so every outline drawn by the flush stays unfilled.
    painter.setBrush(Qt::NoBrush);
    // Lines shorter than half a device pixel are left out: they would be a faint speck under the
    // symbol or cell colour beside them, and a dense field has tens of thousands.
    const QTransform& t = painter.worldTransform();
    // The square root of the determinant is the transform's mean scale: scale 10 makes lines under
    // 0.05 units, measured as |dx| + |dy|, too short. A zero scale drops nothing.
    const double scale = std::sqrt(std::fabs(t.determinant()));
    const double shortest = scale > 0 ? 0.5 / scale : 0;
    std::vector<QLineF> shown;
    for (const auto& [pen, lines] : lines_) {
        shown.clear();
        for (const QLineF& l : lines)
            if (std::fabs(l.dx()) + std::fabs(l.dy()) >= shortest) shown.push_back(l);
        painter.setPen(pen);
        painter.drawLines(shown.data(), static_cast<int>(shown.size()));
    }
    for (const auto& [pen, path] : paths_) {
        painter.setPen(pen);
        painter.drawPath(path);
    }
    // Emptied so the batch can gather the next drawing from scratch.
    lines_.clear();
    paths_.clear();
    last_ = 0;
}

// In automatic mode lengths follow `GlyphScale` and the extension or shortening colour follows
// each value's sign, at 1.5 line widths; otherwise the lengths are the settings' stretch factors
// times basicTickLength. Shear lines lie at ±maxShOr from the extension trend.
void strainTick(QPainter& painter, const Strain& s, const GlyphContext& ctx) {
    const PlotSettings& st = ctx.settings;
    const QPointF c = ctx.mapping.pointForPoint(s.x1, s.x2);
    const double lw = ctx.lineWidth, B = st.basicTickLength;
    const GlyphScale& scale = ctx.scale;
    // The brush is cleared only for direct drawing; a batch's flush clears it itself.
    if (!ctx.batch) painter.setBrush(Qt::NoBrush);
    if (scale.automatic) {
        // Lengths follow magnitude; the colour tells the sign of each principal value.
        auto axis = [&](double e, double trend) {
            const double L = scale.strainLength(e);
            if (!(L > 0)) return;
            drawGlyphLine(painter, ctx, tickPen(ctx, e >= 0 ? st.extensionAxesColor : st.shorteningAxesColor, 1.5 * lw),
                          tickLine(c, trend, 0.5 * L));
        };
        if (st.showExtensionAxes) axis(s.emax, s.trendEmax);
        if (st.showShorteningAxes) axis(s.emin, s.trendEmin);
        if (st.showMaxShearStrain) {
            // The shear magnitude is half the principal difference, and halving again makes the
            // full line as long as that magnitude.
            const double L = 0.5 * scale.strainLength(0.5 * (s.emax - s.emin));
            if (L > 0) {
                drawGlyphLine(painter, ctx, tickPen(ctx, st.rLColor, lw), tickLine(c, s.trendEmax + s.maxShOr, L));
                drawGlyphLine(painter, ctx, tickPen(ctx, st.lLColor, lw), tickLine(c, s.trendEmax - s.maxShOr, L));
            }
        }
    } else {
        if (st.showExtensionAxes) {
            double f = extensionTickFactor(s.emax, st.scalePASP);
            if (f > 0) {
                drawGlyphLine(painter, ctx, tickPen(ctx, st.extensionAxesColor, lw),
                              tickLine(c, s.trendEmax, 0.5 * f * B));
            }
        }
        if (st.showShorteningAxes) {
            double f = extensionTickFactor(s.emin, st.scalePASP);
            if (f > 0) {
                drawGlyphLine(painter, ctx, tickPen(ctx, st.shorteningAxesColor, lw),
                              tickLine(c, s.trendEmin, 0.5 * f * B));
            }
        }
        if (st.showMaxShearStrain) {
            double f = maxShearTickFactor(s.emax, s.emin, st.scalePASP);
            if (f > 0) {
                double L = 0.5 * f * B;
                drawGlyphLine(painter, ctx, tickPen(ctx, st.rLColor, lw), tickLine(c, s.trendEmax + s.maxShOr, L));
                drawGlyphLine(painter, ctx, tickPen(ctx, st.lLColor, lw), tickLine(c, s.trendEmax - s.maxShOr, L));
            }
        }
    }
    if (st.showRotationArcs) {
        // A positive rotation is clockwise; a rotation that is not a number gets the other arrow.
        const QPainterPath& arrow = s.rotation >= 0 ? ctx.cwArc : ctx.ccwArc;
        drawGlyphPath(painter, ctx, tickPen(ctx, Qt::black, lw), arrow.translated(c));
    }
    if (st.showEllipses) {
        drawGlyphPath(painter, ctx, tickPen(ctx, st.polygonsColor, lw),
                      scale.automatic ? scaledStrainEllipse(s, c, scale) : strainEllipse(s, c, st.scalePASP, B));
    }
}

void insignificantTick(QPainter& painter, const Strain& s, const GlyphContext& ctx) {
    // Drawn directly, ignoring the batch, the halo and greying.
    if (!ctx.settings.isInsignificant(&s)) return;
    const QPointF c = ctx.mapping.pointForPoint(s.x1, s.x2);
    // 0.7071 is 1/sqrt(2), so the diagonal is about basicTickLength long overall.
    const double d = 0.5 * 0.7071 * ctx.settings.basicTickLength;
    painter.setPen(glyphPen(Qt::black, ctx.lineWidth));
    painter.drawLine(QLineF(c.x() + d, c.y() - d, c.x() - d, c.y() + d));
}

void stereonetForStrain(QPainter& painter, const Strain& s, const GlyphContext& ctx) {
    const PlotSettings& st = ctx.settings;
    if (!st.showStereonets) return;
    const QPointF c = ctx.mapping.pointForPoint(s.x1, s.x2);
    const double B = st.basicTickLength, lw = ctx.lineWidth, S = ctx.symbolSize;
    // The unit disc of radius 0.5 scaled by 2B gives a net of radius B about the point.
    const QTransform net = QTransform::fromScale(2 * B, 2 * B) * QTransform::fromTranslate(c.x(), c.y());
    const QColor lightGray = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
    // The sines compare which principal axis plunges more steeply.
    const bool emaxSteeper = std::sin(s.plungeEmax / radian) >= std::sin(s.plungeEmin / radian);
    const QPainterPath disc = net.map(circleShape());

    painter.setPen(Qt::NoPen);
    // The steeper of the two axes decides which side of the shaded outline is grey: the disc takes
    // one tone and the region the other.
    painter.setBrush(emaxSteeper ? QColor(Qt::white) : lightGray);
    painter.drawPath(disc);
    // A degenerate outline leaves the whole disc in its background tone.
    QPainterPath region = stereonetShadedRegion(s);
    if (!region.isEmpty()) {
        painter.setBrush(emaxSteeper ? lightGray : QColor(Qt::white));
        painter.drawPath(net.map(region));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(glyphPen(ink(ctx, Qt::black), 0.5 * lw));
    painter.drawPath(disc);

    auto axis = [&](double trend, double plunge, const QPainterPath& shape, const QColor& ownColor,
                    const QString& label) {
        const QColor color = ink(ctx, ownColor);
        // A horizontal axis lands at distance B, on the net's rim.
        QPointF pos = c + B * pointForAzimuth(trend, plunge);
        QTransform t = QTransform::fromScale(S, S) * QTransform::fromTranslate(pos.x(), pos.y());
        painter.setPen(glyphPen(color, lw));
        painter.setBrush(color);
        painter.drawPath(t.map(shape));
        drawTextAt(painter, pos, label, ctx.labelFont, color);
    };
    if (st.showExtensionAxes)
        axis(s.trendEmax, s.plungeEmax, circleShape(), st.extensionAxesColor, QStringLiteral("1"));
    if (st.showShorteningAxes)
        axis(s.trendEmin, s.plungeEmin, squareShape(), st.shorteningAxesColor, QStringLiteral("3"));
    // The intermediate axis is drawn whenever either principal axis is.
    if (st.showExtensionAxes || st.showShorteningAxes)
        axis(s.trendEint, s.plungeEint, circleShape(), Qt::black, QStringLiteral("2"));
    if (st.showRotationArcs) {
        // The sign of the rotation picks both colour and label; a NaN rotation takes the negative
        // branch.
        bool positive = s.rotation >= 0;
        axis(s.rotAxisT, s.rotAxisP, circleShape(), positive ? st.rLColor : st.lLColor,
             positive ? QStringLiteral("+R") : QStringLiteral("-R"));
    }
    painter.setBrush(Qt::NoBrush);
}

}  // namespace ostrel
