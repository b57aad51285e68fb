/*
 * Computes the frame drawn around a map view and then paints it. mapFrameLayout works in drawing
 * coordinates with y pointing up: for LL data with a zone it samples the view's edges for the
 * longitudes and latitudes it spans, traces meridians and parallels through the projection and
 * ticks each where it first crosses the bottom or left edge; otherwise it ticks round values of
 * the data's own coordinates. It then sizes a scale bar and, for gridded data, places a north
 * arrow. frameLabelBoxes drops labels that would overlap earlier ones, and drawMapFrame flips y
 * into painter coordinates and draws graticule, border, ticks, labels, bar and arrow on opaque
 * white backing.
 */
#include "plot/MapFrame.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/GridGeometry.h"

namespace ostrel {

namespace {

// Each graticule curve gets 65 points, i.e. 64 straight segments.
constexpr int kCurveSamples = 64;

// The largest of 1, 2 or 5 times a power of ten that does not exceed `value` (> 0).
double roundDown(double value) {
    // Example: 37 gives p = 10; 5 × 10 = 50 exceeds 37 but 2 × 10 = 20 does not, so the result is
    // 20. The tiny tolerance keeps a value that pow/log10 rounding leaves a hair below 5p from
    // dropping to 2p.
    const double p = std::pow(10.0, std::floor(std::log10(value)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * p <= value * (1 + 1e-12)) return m * p;
    return p;
}

// Decimals that show every multiple of `step` exactly.
int decimalsFor(double step) { return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9))); }

QString plainLabel(double value, double step) {
    // Values within a billionth of a step of zero are snapped to 0, so the label reads 0 rather
    // than a negative zero.
    if (std::abs(value) < step * 1e-9) value = 0;
    return QString::number(value, 'f', decimalsFor(step));
}

QString degreeLabel(double value, double step, bool longitude) {
    if (std::abs(value) < step * 1e-9) value = 0;
    QString text = QString::number(std::abs(value), 'f', decimalsFor(step)) + QChar(0x00B0);
    // Zero gets no hemisphere letter; −12.5 at step 0.5 along the bottom reads 12.5°W.
    if (value != 0) text += longitude ? (value < 0 ? u'W' : u'E') : (value < 0 ? u'S' : u'N');
    return text;
}

// The multiples of `step` within [lo, hi].
std::vector<double> multiplesWithin(double lo, double hi, double step) {
    std::vector<double> out;
    if (!(step > 0) || !std::isfinite(lo) || !std::isfinite(hi)) return out;
    // The tolerances keep multiples that rounding puts just outside [lo, hi] in the list; a
    // non-positive or NaN step or an infinite bound gives an empty list, and at most 1000 values
    // are produced.
    for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9 && out.size() < 1000; ++k)
        out.push_back(k * step);
    return out;
}

QString distanceLabel(double distance, bool metres) {
    // Non-metric data gets a bare number of up to 12 significant digits; metric distances of 1000
    // and more switch to kilometres, so 5000 reads 5 km and 500 reads 500 m.
    if (!metres) return QString::number(distance, 'g', 12);
    if (distance >= 1000) return QString::number(distance / 1000, 'g', 12) + QStringLiteral(" km");
    return QString::number(distance, 'g', 12) + QStringLiteral(" m");
}

// Finds where f changes sign between a and b (f(a), f(b) of opposite signs) by bisection.
template <class F>
double bisect(double a, double b, F f) {
    // Sixty halvings narrow the interval by a factor of 2^60, past double precision; the half
    // whose ends differ in sign is kept, with zero counting as non-negative.
    double fa = f(a);
    for (int i = 0; i < 60; ++i) {
        const double m = 0.5 * (a + b);
        const double fm = f(m);
        if ((fm < 0) == (fa < 0)) {
            a = m;
            fa = fm;
        } else {
            b = m;
        }
    }
    return 0.5 * (a + b);
}

// The view's drawing coordinates, the data's grid coordinates (easting, northing) and, for data in
// a projection zone, longitude and latitude.
struct FrameCoordinates {
    // References only, so a FrameCoordinates is valid just for the duration of the mapFrameLayout
    // call that builds it.
    const PlotMapping& mapping;
    const std::optional<ZoneTriple>& zone;

    // Drawing point of a grid point (easting, northing) and back; the plot keeps northing as x1.
    QPointF draw(double easting, double northing) const { return mapping.pointForPoint(northing, easting); }
    QPointF real(double x, double y) const { return mapping.realForPoint(QPointF(x, y)); }  // (easting, northing)
    // toGrid and toGeo dereference the zone; they are reached only in the geographic branch, for
    // gridded scale bars and for the north arrow, each of which requires a zone.
    Pair toGrid(double lon, double lat) const {
        return TheOperator::utmForLongitude(lon, lat, zone->zoneLong, zone->zoneLat, zone->lambda0);
    }
    Pair toGeo(double e, double n) const {
        return TheOperator::llForEasting(e, n, zone->zoneLong, zone->zoneLat, zone->lambda0);
    }
};

struct GeographicSpan {
    double lonMin, lonMax, latMin, latMax;
};

// The longitudes and latitudes the view spans, from points along its edges; nothing when it spans
// none.
std::optional<GeographicSpan> geographicSpan(const FrameCoordinates& at, double W, double H) {
    // Samples 41 points on each of the four edges, corners included, and skips points whose
    // conversion is not finite; with no usable point or a zero-width range there is no span.
    // Latitudes are clamped short of the poles before the graticule uses them.
    double lonMin = std::numeric_limits<double>::infinity(), lonMax = -lonMin, latMin = lonMin, latMax = -lonMin;
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        for (const QPointF& p : {QPointF(t * W, 0), QPointF(t * W, H), QPointF(0, t * H), QPointF(W, t * H)}) {
            const QPointF r = at.real(p.x(), p.y());
            const Pair ll = at.toGeo(r.x(), r.y());
            if (!std::isfinite(ll.first) || !std::isfinite(ll.second)) continue;
            lonMin = std::min(lonMin, ll.first);
            lonMax = std::max(lonMax, ll.first);
            latMin = std::min(latMin, ll.second);
            latMax = std::max(latMax, ll.second);
        }
    }
    if (lonMin >= lonMax || latMin >= latMax) return std::nullopt;
    latMin = std::max(latMin, -89.999);
    latMax = std::min(latMax, 89.999);
    return GeographicSpan{lonMin, lonMax, latMin, latMax};
}

// Meridians, labelled where they cross the bottom edge.
void addMeridians(MapFrameLayout& out, const FrameCoordinates& at, const GeographicSpan& span, double step, double W) {
    // Each meridian is traced from latMin to latMax even where it leaves the view; drawMapFrame
    // clips it to the bounds.
    const double lonMin = span.lonMin, lonMax = span.lonMax, latMin = span.latMin, latMax = span.latMax;
    for (double lon : multiplesWithin(lonMin, lonMax, step)) {
        std::vector<QPointF>& line = out.graticule.emplace_back();
        auto yAt = [&](double lat) {
            const Pair g = at.toGrid(lon, lat);
            return at.draw(g.first, g.second).y();
        };
        for (int i = 0; i <= kCurveSamples; ++i) {
            const double lat = latMin + (latMax - latMin) * i / kCurveSamples;
            const Pair g = at.toGrid(lon, lat);
            line.push_back(at.draw(g.first, g.second));
        }
        // The bottom edge is y = 0 in drawing coordinates, so the first segment whose ends lie on
        // opposite sides of it brackets the crossing, and bisection on latitude refines it. Only
        // that first crossing is considered, and its tick is dropped when its x falls outside [0,
        // W].
        for (int i = 0; i < kCurveSamples; ++i) {
            if ((line[i].y() < 0) == (line[i + 1].y() < 0)) continue;
            const double a = latMin + (latMax - latMin) * i / kCurveSamples;
            const double b = latMin + (latMax - latMin) * (i + 1) / kCurveSamples;
            const double lat = bisect(a, b, yAt);
            const Pair g = at.toGrid(lon, lat);
            const double x = at.draw(g.first, g.second).x();
            if (x >= 0 && x <= W) out.ticks.push_back({lon, true, QPointF(x, 0), degreeLabel(lon, step, true)});
            break;
        }
    }
}

// Parallels, labelled where they cross the left edge.
void addParallels(MapFrameLayout& out, const FrameCoordinates& at, const GeographicSpan& span, double step, double H) {
    const double lonMin = span.lonMin, lonMax = span.lonMax, latMin = span.latMin, latMax = span.latMax;
    for (double lat : multiplesWithin(latMin, latMax, step)) {
        std::vector<QPointF>& line = out.graticule.emplace_back();
        auto xAt = [&](double lon) {
            const Pair g = at.toGrid(lon, lat);
            return at.draw(g.first, g.second).x();
        };
        for (int i = 0; i <= kCurveSamples; ++i) {
            const double lon = lonMin + (lonMax - lonMin) * i / kCurveSamples;
            const Pair g = at.toGrid(lon, lat);
            line.push_back(at.draw(g.first, g.second));
        }
        for (int i = 0; i < kCurveSamples; ++i) {
            // Same as for meridians, but the crossing sought is with the left edge x = 0, refined
            // by bisection on longitude and kept only when its y lies within [0, H].
            if ((line[i].x() < 0) == (line[i + 1].x() < 0)) continue;
            const double a = lonMin + (lonMax - lonMin) * i / kCurveSamples;
            const double b = lonMin + (lonMax - lonMin) * (i + 1) / kCurveSamples;
            const double lon = bisect(a, b, xAt);
            const Pair g = at.toGrid(lon, lat);
            const double y = at.draw(g.first, g.second).y();
            if (y >= 0 && y <= H) out.ticks.push_back({lat, false, QPointF(0, y), degreeLabel(lat, step, false)});
            break;
        }
    }
}

// Straight axes in the data's own coordinates.
void addStraightAxes(MapFrameLayout& out, const FrameCoordinates& at, double W, double H) {
    // lo and hi are the data coordinates of the lower-left and upper-right corners, and the steps
    // aim at about six ticks: a span of 1234 gives 1234 / 6 ≈ 205.7, rounded down to 200.
    const QPointF lo = at.real(0, 0), hi = at.real(W, H);
    const double stepX = roundStep(hi.x() - lo.x(), 6), stepY = roundStep(hi.y() - lo.y(), 6);
    for (double v : multiplesWithin(lo.x(), hi.x(), stepX))
        out.ticks.push_back({v, true, QPointF(at.draw(v, lo.y()).x(), 0), plainLabel(v, stepX)});
    for (double v : multiplesWithin(lo.y(), hi.y(), stepY))
        out.ticks.push_back({v, false, QPointF(0, at.draw(lo.x(), v).y()), plainLabel(v, stepY)});
}

// Scale bar at the lower left, about a fifth of the width long. Along a grid line a true distance
// is the integral of grid length over the point scale k, taken here by Simpson's rule. False when
// no distance can be measured.
bool addScaleBar(MapFrameLayout& out, const FrameCoordinates& at, double W, double H, bool metres, bool gridded) {
    // scalePlot is drawing units per grid unit, and Simpson's rule over the bar's ends and middle
    // averages 1/k. Example without a grid: W = 600 and scale 0.01 give a fifth of 120 units, i.e.
    // 12000 m, rounded down to 10000 m and drawn 100 units long. The second pass re-evaluates k
    // over the shortened bar and rounds again.
    const QPointF foot(0.05 * W, 0.06 * H);
    const double scale = at.mapping.scalePlot();
    auto inverseK = [&](double x) {
        if (!gridded) return 1.0;
        const QPointF r = at.real(x, foot.y());
        const GridGeometry g = gridGeometryAtGridPoint(r.x(), r.y(), *at.zone, false);
        return g.valid && g.scale > 0 ? 1 / g.scale : 1.0;
    };
    double length = 0.2 * W;  // drawing units
    for (int pass = 0; pass < 2; ++pass) {
        const double meanInverseK =
            (inverseK(foot.x()) + 4 * inverseK(foot.x() + length / 2) + inverseK(foot.x() + length)) / 6;
        const double trueOfFifth = 0.2 * W / scale * meanInverseK;
        // A non-positive or non-finite distance stops mapFrameLayout before the north arrow is
        // considered.
        if (!(trueOfFifth > 0) || !std::isfinite(trueOfFifth)) return false;
        out.scaleBarDistance = roundDown(trueOfFifth);
        length = out.scaleBarDistance / meanInverseK * scale;
    }
    out.scaleBar = QLineF(foot, foot + QPointF(length, 0));
    out.scaleBarLabel = distanceLabel(out.scaleBarDistance, metres);
    return true;
}

// The north arrow at the upper left, clear of the left edge's labels, or above the scale bar at the
// lower left, wherever it covers fewer stations (the right side holds the colour scale and the
// legend): towards the grid point a small step north along the meridian.
void addNorthArrow(MapFrameLayout& out, const FrameCoordinates& at, double W, double H,
                   const StationCrowding& crowding) {
    // The upper-left spot sits 50 units right of the scale bar's foot and 60 below the top. The
    // spot above the bar is tried only when a crowding count is given and it lies at least 60
    // units below the upper-left one, and it wins only with strictly fewer stations, so a tie
    // keeps the upper left.
    const QPointF upperLeft(0.05 * W + 50, H - 60);
    const QPointF aboveScaleBar(out.scaleBar.p1().x() + 12, out.scaleBar.p1().y() + 45);
    QPointF foot = upperLeft;
    if (crowding && aboveScaleBar.y() + 60 < upperLeft.y()) {
        // The arrow with its letter, widened to the left by a station name's length.
        auto box = [](const QPointF& f) { return QRectF(f.x() - 60, f.y() - 12, 80, 60); };
        if (crowding(box(aboveScaleBar)) < crowding(box(upperLeft))) foot = aboveScaleBar;
    }
    const QPointF r = at.real(foot.x(), foot.y());
    const Pair ll = at.toGeo(r.x(), r.y());
    // No arrow is set where the foot has no finite geographic position or lies within 0.1° of a
    // pole; otherwise a point 0.01° north is projected, so the arrow follows the meridian's grid
    // direction, normalised to unit length.
    if (!std::isfinite(ll.first) || !(std::abs(ll.second) < 89.9)) return;
    const Pair n = at.toGrid(ll.first, ll.second + 0.01);
    const QPointF d = at.draw(n.first, n.second) - foot;
    const double len = std::hypot(d.x(), d.y());
    if (len > 0 && std::isfinite(len)) {
        out.hasNorthArrow = true;
        out.northFoot = foot;
        out.northDirection = d / len;
    }
}

}  // namespace

double roundStep(double span, int target) {
    if (!(span > 0) || !std::isfinite(span) || target < 1) return 1;
    return roundDown(span / target);
}

MapFrameLayout mapFrameLayout(const PlotMapping& mapping, const QSizeF& bounds, const std::string& coordinatesFormat,
                              const std::optional<ZoneTriple>& zone, const StationCrowding& crowding) {
    MapFrameLayout out;
    const double W = bounds.width(), H = bounds.height();
    if (!(W > 0) || !(H > 0)) return out;
    const bool geographic = coordinatesFormat == "LL" && zone.has_value();
    const bool metres = (coordinatesFormat == "LL" || coordinatesFormat == "UTM");
    const bool gridded = metres && zone.has_value();
    const FrameCoordinates at{mapping, zone};
    if (geographic) {
        const std::optional<GeographicSpan> span = geographicSpan(at, W, H);
        if (!span) return out;
        // One step for both directions, so the graticule's cells look alike.
        const double step = roundStep(std::max(span->lonMax - span->lonMin, span->latMax - span->latMin), 5);
        addMeridians(out, at, *span, step, W);
        addParallels(out, at, *span, step, H);
    } else {
        addStraightAxes(out, at, W, H);
    }
    if (!addScaleBar(out, at, W, H, metres, gridded)) return out;
    if (gridded) addNorthArrow(out, at, W, H, crowding);
    return out;
}

// Returns one rectangle per tick, in painter coordinates with y down, in tick order; an empty
// rectangle means the label is dropped. Labels are kept first come, first served: a later label
// whose padded box meets an earlier kept one is dropped. Bottom labels are centred on their tick
// and clamped 2 line widths from the sides; left labels are centred on their flipped tick height.
std::vector<QRectF> frameLabelBoxes(const MapFrameLayout& layout, const QSizeF& bounds, double lw, const QFont& font) {
    const double W = bounds.width(), H = bounds.height();
    const QFontMetricsF fm(font);
    const double tick = 6 * lw, gap = 2 * lw;
    std::vector<QRectF> boxes;
    std::vector<QRectF> kept;
    for (const auto& t : layout.ticks) {
        const double tw = fm.horizontalAdvance(t.label), th = fm.height();
        QRectF box;
        if (t.alongBottom) {
            const double x = std::clamp(t.at.x() - tw / 2, 2 * lw, std::max(2 * lw, W - tw - 2 * lw));
            box = QRectF(x, H - tick - gap - th, tw, th);
        } else {
            const double y = std::clamp(H - t.at.y() - th / 2, lw, std::max(lw, H - th - lw));
            box = QRectF(tick + gap, y, tw, th);
        }
        // The white box drawn behind a label is a line width wider on each side.
        const QRectF padded = box.adjusted(-2 * lw, 0, 2 * lw, 0);
        const bool fits = box.right() <= W && box.bottom() <= H;
        const bool clear =
            std::none_of(kept.begin(), kept.end(), [&](const QRectF& k) { return k.intersects(padded); });
        if (fits && clear) {
            kept.push_back(padded);
            boxes.push_back(box);
        } else {
            boxes.push_back({});
        }
    }
    return boxes;
}

void drawMapFrame(QPainter& painter, const MapFrameLayout& layout, const QSizeF& bounds, double lw, const QFont& font) {
    const double W = bounds.width(), H = bounds.height();
    // Drawing coordinates have y up and the painter's have y down, so every layout point passes
    // through this flip.
    auto dev = [H](const QPointF& p) { return QPointF(p.x(), H - p.y()); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // IntersectClip keeps any clip the caller already set; the graticule's curves that run outside
    // the view are cut off here.
    painter.setClipRect(QRectF(0, 0, W, H), Qt::IntersectClip);

    // Graticule.
    QPen gratPen(QColor::fromRgbF(0.55, 0.55, 0.55), 0.5 * lw);
    painter.setPen(gratPen);
    painter.setBrush(Qt::NoBrush);
    for (const auto& line : layout.graticule) {
        QPolygonF poly;
        for (const QPointF& p : line) poly << dev(p);
        painter.drawPolyline(poly);
    }

    // Border and ticks with labels on white boxes, so they stay legible over cells (opaque, so that
    // vector exports need no transparency).
    const QPen ink(Qt::black, lw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(ink);
    // Inset by half a line width so the whole stroke of the border stays within the bounds.
    painter.drawRect(QRectF(0.5 * lw, 0.5 * lw, W - lw, H - lw));
    painter.setFont(font);
    const QFontMetricsF fm(font);
    const double tick = 6 * lw, gap = 2 * lw;
    auto labelBox = [&](const QRectF& box, const QString& text) {
        painter.fillRect(box.adjusted(-lw, 0, lw, 0), Qt::white);
        painter.setPen(ink);
        painter.drawText(box, Qt::AlignCenter, text);
    };
    const std::vector<QRectF> boxes = frameLabelBoxes(layout, bounds, lw, font);
    for (std::size_t i = 0; i < layout.ticks.size(); ++i) {
        const auto& t = layout.ticks[i];
        const QPointF p = dev(t.at);
        painter.setPen(ink);
        if (t.alongBottom)
            painter.drawLine(QLineF(p.x(), H, p.x(), H - tick));
        else
            painter.drawLine(QLineF(0, p.y(), tick, p.y()));
        // A tick whose label was dropped is still drawn, just without text.
        if (!boxes[i].isEmpty()) labelBox(boxes[i], t.label);
    }

    // Scale bar: two halves, black and white, with the distance above.
    if (!layout.scaleBar.isNull()) {
        const QPointF a = dev(layout.scaleBar.p1()), b = dev(layout.scaleBar.p2());
        const double h = 4 * lw, mid = 0.5 * (a.x() + b.x());
        // The white backing spans both halves of the bar and the label above it, so the bar stays
        // readable over coloured cells.
        painter.fillRect(
            QRectF(QPointF(a.x() - 2 * lw, a.y() - h - fm.height() - 3 * gap), QPointF(b.x() + 2 * lw, a.y() + 2 * lw)),
            Qt::white);
        painter.setPen(ink);
        painter.setBrush(Qt::black);
        // The bar is 4 line widths tall and rises from the bar's foot, black on the left half and
        // white on the right.
        painter.drawRect(QRectF(a.x(), a.y() - h, mid - a.x(), h));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(mid, a.y() - h, b.x() - mid, h));
        const double tw = fm.horizontalAdvance(layout.scaleBarLabel);
        painter.drawText(QRectF(mid - tw / 2, a.y() - h - gap - fm.height(), tw, fm.height()), Qt::AlignCenter,
                         layout.scaleBarLabel);
    }

    // North arrow.
    if (layout.hasNorthArrow) {
        const QPointF foot = dev(layout.northFoot);
        // The direction is flipped into painter coordinates and side is perpendicular to it; the
        // shaft is 30 line widths long, the head 8 long and 0.8 wide, and the N is centred just
        // beyond the tip.
        const QPointF d(layout.northDirection.x(), -layout.northDirection.y());
        const QPointF side(-d.y(), d.x());
        const double len = 30 * lw, head = 8 * lw;
        const QPointF tip = foot + d * len;
        const QPointF label = tip + d * (gap + fm.height() / 2);
        const double r = 0.5 * fm.height() + 2 * lw;
        painter.fillRect(QRectF(QPointF(std::min({foot.x(), label.x()}) - r, std::min({foot.y(), label.y()}) - r),
                                QPointF(std::max({foot.x(), label.x()}) + r, std::max({foot.y(), label.y()}) + r)),
                         Qt::white);
        painter.setPen(ink);
        painter.drawLine(QLineF(foot, tip - d * head));
        painter.setBrush(Qt::black);
        painter.drawPolygon(
            QPolygonF({tip, tip - d * head + side * (0.4 * head), tip - d * head - side * (0.4 * head)}));
        const QString n = QStringLiteral("N");
        const double tw = fm.horizontalAdvance(n);
        painter.drawText(QRectF(label.x() - tw / 2, label.y() - fm.height() / 2, tw, fm.height()), Qt::AlignCenter, n);
    }
    // Undoes the clip, pens, brushes, font and antialiasing set here, so the caller's painter
    // state is unchanged.
    painter.restore();
}

}  // namespace ostrel
