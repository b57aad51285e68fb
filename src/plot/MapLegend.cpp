/*
 * Builds and draws the map's legend, colour scale and title, and sizes the glyphs they describe.
 * automaticGlyphScale turns station spacing, cell size and the largest strain and displacement
 * into glyph lengths and round reference values; magnifiedGlyphScale rescales them when zooming;
 * legendEntries turns plot settings and that scale into rows. legendBox and drawLegend both
 * measure the rows with legendMetrics, so the box placed beforehand fits what is drawn. Colour
 * scales are laid out first (colorScaleLayout or colorScaleLayoutFilling) and drawColorScale
 * rebuilds the panel around the laid-out bar; both draw functions open the panel with beginPanel,
 * which saves the painter, and restore it at the end.
 */
#include "plot/MapLegend.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "plot/MapFrame.h"

namespace ostrel {

namespace {

// Used to drop points with a NaN or infinite coordinate before the bounding box is taken.
bool finitePoint(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// Decimals that show every multiple of `step` exactly.
int decimalsFor(double step) { return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9))); }

// Six significant digits, switching to exponent notation for very large or small values.
QString numberText(double value) { return QString::number(value, 'g', 6); }

// Flat caps stop a line exactly at its end points, so sample lengths drawn with this pen are true
// to scale.
QPen inkPen(double width, const QColor& color = Qt::black) {
    return QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

}  // namespace

namespace {

// The same by a sweep in order of x: each point's neighbours on either side until the x distance
// alone exceeds the best. Used where the points crowd into few buckets.
double medianNearestSpacingBySweep(std::vector<QPointF> points) {
    // Sorting by x lets both inner loops stop as soon as the x gap alone is no nearer than the
    // best distance so far.
    std::sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    std::vector<double> nearest;
    nearest.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        double best = std::numeric_limits<double>::infinity();
        // Neighbours in order of x on either side, until the x distance alone exceeds the best.
        for (std::size_t j = i + 1; j < points.size() && points[j].x() - points[i].x() < best; ++j) {
            const double d = std::hypot(points[j].x() - points[i].x(), points[j].y() - points[i].y());
            // Coincident points (distance 0) are not counted as neighbours, so duplicates do not
            // pull the median to zero.
            if (d > 0) best = std::min(best, d);
        }
        // Counts j down from i-1 to 0; the post-decrement test ends the loop without unsigned
        // wrap-around.
        for (std::size_t j = i; j-- > 0 && points[i].x() - points[j].x() < best;) {
            const double d = std::hypot(points[j].x() - points[i].x(), points[j].y() - points[i].y());
            if (d > 0) best = std::min(best, d);
        }
        // A point whose every other point coincides with it keeps an infinite best and is left out
        // of the median.
        if (std::isfinite(best)) nearest.push_back(best);
    }
    if (nearest.empty()) return 0;
    // For an even count this takes the upper of the two middle values; nth_element only partly
    // orders the vector.
    const auto mid = nearest.begin() + static_cast<std::ptrdiff_t>(nearest.size() / 2);
    std::nth_element(nearest.begin(), mid, nearest.end());
    return *mid;
}

}  // namespace

double medianNearestSpacing(std::span<const QPointF> input) {
    std::vector<QPointF> points;
    points.reserve(input.size());
    // Infinite start values so the first finite point sets the bounding box.
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const QPointF& p : input)
        if (finitePoint(p)) {
            points.push_back(p);
            x0 = std::min(x0, p.x());
            y0 = std::min(y0, p.y());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
    // With fewer than two finite points there is no neighbour distance, and 0 is returned.
    if (points.size() < 2) return 0;
    // The points sorted into square buckets of about one point each; each point's nearest
    // neighbour is looked for ring by ring around its bucket, until no nearer point can be in the
    // next ring. Linear in the number of points for any spread.
    const double n = static_cast<double>(points.size());
    const double w = x1 - x0, h = y1 - y0;
    // A bucket side whose square holds about one point's share of the box; points on a line (one
    // extent 0) use extent / n instead. Example: 100 points over 1000 by 10 give side
    // sqrt(10000/100) = 10, so 101 by 2 buckets.
    double side = w > 0 && h > 0 ? std::sqrt(w * h / n) : std::max(w, h) / n;
    if (!(side > 0) || !std::isfinite(side)) return 0;  // every point the same
    // At most 2^22 buckets per axis, which keeps nx * ny and the bucket indices within range.
    const auto cells = [&](double extent) { return std::min(static_cast<long long>(extent / side) + 1, 1LL << 22); };
    const long long nx = cells(w), ny = cells(h);
    // Very elongated or capped grids would need far more buckets than points; beyond 4n + 16 the
    // sweep is used.
    if (static_cast<double>(nx) * static_cast<double>(ny) > 4 * n + 16)
        return medianNearestSpacingBySweep(std::move(points));
    // The side is widened so that nx and ny buckets cover the extents; in the example above
    // max(1000/101, 10/2) is about 9.9. The factor 1 + 1e-12 keeps rounding from pushing the far
    // edge outside the grid.
    side = std::max(w / static_cast<double>(nx), h / static_cast<double>(ny)) * (1 + 1e-12);
    if (!(side > 0)) side = std::max(w, h);
    auto cellOf = [&](const QPointF& p) {
        // The clamp puts points on the upper edge into the last bucket.
        const long long i = std::min(nx - 1, static_cast<long long>((p.x() - x0) / side));
        const long long j = std::min(ny - 1, static_cast<long long>((p.y() - y0) / side));
        return std::pair{i, j};
    };
    // A counting sort: start holds each bucket's count at index cell + 1, so the prefix sum below
    // turns it into the bucket's first position in order, with start[cell + 1] its end.
    std::vector<std::size_t> start(static_cast<std::size_t>(nx * ny) + 1, 0), order(points.size());
    for (const QPointF& p : points) {
        const auto [i, j] = cellOf(p);
        ++start[static_cast<std::size_t>(j * nx + i) + 1];
    }
    // A few crowded buckets (tight clusters in a wide extent) would make each search scan a whole
    // cluster: the sweep serves those better.
    if (*std::max_element(start.begin(), start.end()) > 64) return medianNearestSpacingBySweep(std::move(points));
    // Must follow the crowding test above, which reads raw counts, not offsets.
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    {
        // Write cursors, one per bucket, copied from the offsets so start stays intact for the
        // searches.
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for (std::size_t k = 0; k < points.size(); ++k) {
            const auto [i, j] = cellOf(points[k]);
            order[fill[static_cast<std::size_t>(j * nx + i)]++] = k;
        }
    }
    std::vector<double> nearest;
    nearest.reserve(points.size());
    // max(nx, ny) rings reach every bucket from any starting bucket, so the search always ends.
    const long long rings = std::max(nx, ny);
    for (std::size_t k = 0; k < points.size(); ++k) {
        const QPointF& p = points[k];
        const auto [ci, cj] = cellOf(p);
        double best = std::numeric_limits<double>::infinity();
        for (long long r = 0; r <= rings; ++r) {
            for (long long j = cj - r; j <= cj + r; ++j) {
                if (j < 0 || j >= ny) continue;
                // The whole row on the ring's top and bottom, its two ends on the rows between.
                const long long step = (j == cj - r || j == cj + r) ? 1 : std::max(1LL, 2 * r);
                for (long long i = ci - r; i <= ci + r; i += step) {
                    if (i < 0 || i >= nx) continue;
                    const std::size_t cell = static_cast<std::size_t>(j * nx + i);
                    for (std::size_t m = start[cell]; m < start[cell + 1]; ++m) {
                        const QPointF& q = points[order[m]];
                        const double d = std::hypot(q.x() - p.x(), q.y() - p.y());
                        if (d > 0) best = std::min(best, d);
                    }
                }
            }
            // Points beyond this ring lie at least r bucket sides away.
            if (best <= static_cast<double>(r) * side) break;
        }
        if (std::isfinite(best)) nearest.push_back(best);
    }
    if (nearest.empty()) return 0;
    const auto mid = nearest.begin() + static_cast<std::ptrdiff_t>(nearest.size() / 2);
    std::nth_element(nearest.begin(), mid, nearest.end());
    return *mid;
}

// Non-positive, NaN or infinite values give 0, which callers take as no reference.
double roundReference(double value) {
    if (!(value > 0) || !std::isfinite(value)) return 0;
    return roundStep(value, 1);
}

// Hand-set scales are returned unchanged, as are zooms that are non-positive or not finite.
GlyphScale magnifiedGlyphScale(const GlyphScale& g, double zoom, double longest) {
    if (!g.automatic || !(zoom > 0) || !std::isfinite(zoom)) return g;
    GlyphScale m = g;
    m.length = g.length * zoom;
    m.displScale = g.displScale * zoom;
    if (m.referenceStrain > 0 && m.strainLength(m.referenceStrain) > longest)
        m.referenceStrain = roundReference(m.largestStrain * longest / m.length);
    if (m.referenceDispl > 0 && m.referenceDispl * m.displScale > longest)
        m.referenceDispl = roundReference(longest / m.displScale);
    return m;
}

GlyphScale automaticGlyphScale(const GlyphScaleInput& in) {
    GlyphScale g;
    g.automatic = true;
    const double minWH = std::min(in.bounds.width(), in.bounds.height());
    // Glyph length from 0.9 of the grid cell, else the station spacing, else a tenth of the
    // shorter side; single results always use a quarter of it.
    double L = in.cellSize > 0 ? 0.9 * in.cellSize : in.stationSpacing > 0 ? in.stationSpacing : 0.1 * minWH;
    if (in.singleResults) L = 0.25 * minWH;
    // Clamped to at most 0.3 of the shorter side and at least 12 (or 0.3 of it if smaller): a
    // 400-wide view with spacing 5 gives max(min(5, 120), 12) = 12.
    g.length = std::max(std::min(L, 0.3 * minWH), std::min(12.0, 0.3 * minWH));
    if (in.largestStrain > 0 && std::isfinite(in.largestStrain)) {
        g.largestStrain = in.largestStrain;
        g.referenceStrain = roundReference(in.largestStrain);
    }
    if (in.largestDispl > 0 && std::isfinite(in.largestDispl)) {
        const double spacing = in.stationSpacing > 0 ? 3 * in.stationSpacing : 0.1 * minWH;
        // The arrow for the largest displacement is three station spacings long, kept between 5
        // and 15 percent of the shorter side. Example: side 400 and spacing 10 give 30 within [20,
        // 60]; a largest displacement of 0.015 then gives displScale 2000.
        const double Lv = std::clamp(spacing, 0.05 * minWH, 0.15 * minWH);
        g.largestDispl = in.largestDispl;
        g.referenceDispl = roundReference(in.largestDispl);
        g.displScale = Lv / in.largestDispl;
    }
    return g;
}

namespace {
// A unit, or a plain number, made a rate per year.
QString perYearText(const QString& text, bool withUnit, bool perYear) {
    // A unit gets "/yr" appended; a plain number gets " per yr".
    if (!perYear) return text;
    return text + (withUnit ? QStringLiteral("/yr") : QStringLiteral(" per yr"));
}
}  // namespace

QString strainText(double value, bool perYear) {
    // Strain values below 1e-3 get a unit: 2.5e-7 is under 1e-6, so it is shown as "250
    // nanostrain".
    const QuantityUnit u = quantityUnit(kColorExtension, value);
    if (u.unit.isEmpty()) return perYearText(numberText(value), false, perYear);
    return perYearText(numberText(value * u.factor) + QLatin1Char(' ') + u.unit, true, perYear);
}

QString displacementText(double value, const std::string& coordinatesFormat, bool perYear) {
    // Plain coordinates have no known unit, so the number is shown bare.
    if (coordinatesFormat != "LL" && coordinatesFormat != "UTM") return perYearText(numberText(value), false, perYear);
    // Magnitudes below one metre are shown in millimetres: 0.0042 becomes "4.2 mm".
    if (std::fabs(value) < 1) return perYearText(numberText(value * 1000) + QStringLiteral(" mm"), true, perYear);
    return perYearText(numberText(value) + QStringLiteral(" m"), true, perYear);
}

// Rotation codes get degree units; every other code is treated as a strain. The unit follows the
// magnitude: 5e-4 strain is below 1e-3, so microstrain with factor 1e6.
QuantityUnit quantityUnit(int code, double largest) {
    const double a = std::fabs(largest);
    if (code == kColorRotation || code == kColorRotationErr) {
        if (a < 1e-3) return {1e6, QStringLiteral("microdegrees")};
        if (a < 1) return {1e3, QStringLiteral("millidegrees")};
        return {1, QStringLiteral("degrees")};
    }
    if (a < 1e-6) return {1e9, QStringLiteral("nanostrain")};
    if (a < 1e-3) return {1e6, QStringLiteral("microstrain")};
    return {1, QString()};
}

std::vector<LegendEntry> legendEntries(const LegendInput& in) {
    std::vector<LegendEntry> out;
    // Without settings no entries are built.
    if (!in.settings) return out;
    const PlotSettings& st = *in.settings;
    const GlyphScale& g = in.scale;
    using S = LegendEntry::Sample;
    const double fixedLength = 20;
    if (in.hasStrainGlyphs) {
        // The reference value and its scaled length are only shown for automatic scales with a
        // positive reference strain; otherwise every line sample is 20 long.
        const bool scaled = g.automatic && g.referenceStrain > 0;
        const double len = scaled ? g.strainLength(g.referenceStrain) : fixedLength;
        const QString ref = scaled ? QStringLiteral(", ") + strainText(g.referenceStrain, in.perYear) : QString();
        // One extension and one shortening row appear if either axis is shown.
        if (g.automatic) {
            // Scaled glyphs colour each principal value by its sign, whichever axis it belongs to.
            if (st.showExtensionAxes || st.showShorteningAxes) {
                out.push_back({S::Line, st.extensionAxesColor, len, QStringLiteral("Extension") + ref});
                out.push_back({S::Line, st.shorteningAxesColor, len, QStringLiteral("Shortening") + ref});
            }
        } else {
            if (st.showExtensionAxes)
                out.push_back({S::Line, st.extensionAxesColor, len, QStringLiteral("Maximum extension axis")});
            if (st.showShorteningAxes)
                out.push_back({S::Line, st.shorteningAxesColor, len, QStringLiteral("Minimum extension axis")});
        }
        if (st.showMaxShearStrain) {
            out.push_back({S::Line, st.rLColor, len, QStringLiteral("Right-lateral shear plane") + ref});
            out.push_back({S::Line, st.lLColor, len, QStringLiteral("Left-lateral shear plane") + ref});
        }
        if (st.showEllipses)
            out.push_back({S::Ellipse, st.polygonsColor, fixedLength, QStringLiteral("Strain ellipse")});
        if (st.showRotationArcs)
            out.push_back({S::Rotation, Qt::black, fixedLength, QStringLiteral("Sense of rotation (clockwise)")});
        // Insignificant results are either marked or greyed out, and the legend shows whichever is
        // set.
        if (st.insignificantResults == kMarkInsignificant)
            out.push_back({S::Mark, Qt::black, fixedLength, QStringLiteral("Insignificant result")});
        if (st.insignificantResults == kGreyOutInsignificant)
            out.push_back({S::Greyed, kGreyedGlyphColor, fixedLength, QStringLiteral("Insignificant result")});
    }
    if (!in.singleResults.isEmpty()) {
        const GlyphScale& sg = in.singleScale;
        const bool scaled = sg.automatic && sg.referenceStrain > 0;
        // The cross draws its horizontal arm in the extension colour and its vertical arm in the
        // trailing second colour; unscaled it is 50 long.
        out.push_back({S::Cross, st.extensionAxesColor,
                       scaled ? sg.strainLength(sg.referenceStrain) : 2.5 * fixedLength,
                       in.singleResults +
                           (scaled ? QStringLiteral(", ") + strainText(sg.referenceStrain, in.perYear) : QString()),
                       st.shorteningAxesColor});
    }
    if (in.hasStations && st.showStations) {
        out.push_back({S::Station, st.stationsColor, fixedLength, QStringLiteral("Station")});
        if (in.hasSelection)
            out.push_back({S::Station, QColor(Qt::red), fixedLength, QStringLiteral("Selected station")});
        if (in.hasOutliers)
            out.push_back({S::Ring, kOutlierColor, fixedLength, QStringLiteral("Disagrees with its neighbours")});
    }
    if (in.hasVectors) {
        if (g.automatic && g.referenceDispl > 0)
            out.push_back({S::Arrow, st.displColor, g.referenceDispl * g.displScale,
                           QStringLiteral("Displacement, ") +
                               displacementText(g.referenceDispl, in.coordinatesFormat, in.perYear)});
        else
            out.push_back({S::Line, st.displColor, fixedLength, QStringLiteral("Displacement")});
    }
    return out;
}

namespace {

// Shared by legendBox and drawLegend so that a box sized beforehand matches the drawing.
struct LegendMetrics {
    double pad, gap, row, sampleWidth, textWidth;
};

LegendMetrics legendMetrics(const std::vector<LegendEntry>& entries, const QFontMetricsF& fm, double lw) {
    LegendMetrics m{};
    m.pad = 5 * lw;
    m.gap = 6 * lw;
    // Each row is at least 12 line widths tall, or a text line if taller, plus 3 line widths of
    // spacing.
    m.row = std::max(fm.height(), 12 * lw) + 3 * lw;
    m.sampleWidth = 24 * lw;
    for (const LegendEntry& e : entries) {
        // The sample column widens to the longest sample, so scaled glyph lengths are never cut.
        m.sampleWidth = std::max(m.sampleWidth, e.length);
        m.textWidth = std::max(m.textWidth, fm.horizontalAdvance(e.text));
    }
    return m;
}

}  // namespace

QRectF panelsBox(const QSizeF& bounds, const std::optional<QRectF>& visible) {
    const QRectF canvas(QPointF(0, 0), bounds);
    if (!visible) return canvas;
    // Drawing coordinates have their origin at the lower left with y upwards.
    const QRectF inView(visible->x(), bounds.height() - visible->y() - visible->height(), visible->width(),
                        visible->height());
    return inView.intersected(canvas);
}

QRectF legendBox(const std::vector<LegendEntry>& entries, const QRectF& box, const QFontMetricsF& fm, double lw) {
    if (entries.empty()) return {};
    const LegendMetrics m = legendMetrics(entries, fm, lw);
    const double w = 2 * m.pad + m.sampleWidth + m.gap + m.textWidth;
    const double h = 2 * m.pad + m.row * static_cast<double>(entries.size());
    // Above the labels of the bottom edge's ticks.
    const double margin = 8 * lw, above = fm.height() + 10 * lw;
    // Anchored to the lower right corner of `box`, 8 line widths in from its right edge.
    return QRectF(box.right() - margin - w, box.bottom() - above - h, w, h);
}

namespace {
// Saves the painter and draws the white, thinly framed panel of a legend or colour scale.
void beginPanel(QPainter& painter, const QRectF& box, const QFont& font, double lw) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font);
    painter.setPen(inkPen(0.5 * lw));
    painter.setBrush(Qt::white);
    painter.drawRect(box);
}
}  // namespace

void drawLegend(QPainter& painter, const std::vector<LegendEntry>& entries, const QRectF& box, const QFont& font,
                double lw, int stationsSymbol) {
    // Nothing is drawn, not even the panel, for no entries or an empty box.
    if (entries.empty() || box.isEmpty()) return;
    const QFontMetricsF fm(font);
    const LegendMetrics m = legendMetrics(entries, fm, lw);
    beginPanel(painter, box, font, lw);
    double y = box.top() + m.pad;
    for (const LegendEntry& e : entries) {
        const double cy = y + 0.5 * m.row;
        const double x0 = box.left() + m.pad, cx = x0 + 0.5 * m.sampleWidth;
        // The brush is reset for each row, since a previous sample may have set a fill.
        painter.setBrush(Qt::NoBrush);
        switch (e.sample) {
            case LegendEntry::Sample::Line:
                painter.setPen(inkPen(1.5 * lw, e.color));
                painter.drawLine(QLineF(cx - 0.5 * e.length, cy, cx + 0.5 * e.length, cy));
                break;
            case LegendEntry::Sample::Arrow:
                painter.setPen(inkPen(lw, e.color));
                painter.setBrush(e.color);
                painter.drawPath(arrowPath(QPointF(cx - 0.5 * e.length, cy), QPointF(cx + 0.5 * e.length, cy), 6 * lw));
                break;
            case LegendEntry::Sample::Ellipse:
                painter.setPen(inkPen(lw, e.color));
                painter.drawEllipse(QPointF(cx, cy), 9 * lw, 4.5 * lw);
                break;
            case LegendEntry::Sample::Rotation: {
                // The clockwise arrow in device coordinates (y downwards): the y-up shape mirrored.
                painter.setPen(inkPen(lw, e.color));
                const double r = 0.45 * (m.row - 3 * lw);
                // Scales the unit arc shape by 2r about the row's sample centre; the negative y
                // factor does the mirroring.
                painter.drawPath(QTransform(2 * r, 0, 0, -2 * r, cx, cy).map(cwArcShape()));
                break;
            }
            case LegendEntry::Sample::Station: {
                const double s = 7 * lw, h = s / 2;
                painter.setPen(inkPen(lw, e.color));
                // Symbols 1, 3 and 5 are filled; 0 and 1 are squares, 2 and 3 circles, any other
                // value a triangle.
                const bool filled = stationsSymbol == 1 || stationsSymbol == 3 || stationsSymbol == 5;
                if (filled && e.color != QColor(Qt::red)) painter.setBrush(e.color);
                if (stationsSymbol == 0 || stationsSymbol == 1)
                    painter.drawRect(QRectF(cx - h, cy - h, s, s));
                else if (stationsSymbol == 2 || stationsSymbol == 3)
                    painter.drawEllipse(QPointF(cx, cy), h, h);
                else
                    painter.drawPolygon(
                        QPolygonF({QPointF(cx - h, cy + h), QPointF(cx, cy - h), QPointF(cx + h, cy + h)}));
                break;
            }
            case LegendEntry::Sample::Mark: {
                const double d = 5 * lw;
                painter.setPen(inkPen(lw, e.color));
                painter.drawLine(QLineF(cx - d, cy + d, cx + d, cy - d));
                break;
            }
            case LegendEntry::Sample::Ring: {
                const double r = 5 * lw;
                painter.setBrush(Qt::NoBrush);
                painter.setPen(inkPen(2 * lw, e.color));
                painter.drawEllipse(QPointF(cx, cy), r, r);
                break;
            }
            case LegendEntry::Sample::Cross: {
                // Two axes at right angles on a white rim, as best fits and picked points are drawn.
                const double h = 0.5 * e.length, v = std::min(h, 0.5 * m.row - lw);
                const QLineF across(cx - h, cy, cx + h, cy), up(cx, cy - v, cx, cy + v);
                // A wider white, round-capped pass first, so the coloured arms sit on a halo like
                // the glyphs on the map.
                painter.setPen(QPen(Qt::white, 5.5 * lw, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(across);
                painter.drawLine(up);
                painter.setPen(inkPen(2.25 * lw, e.color));
                painter.drawLine(across);
                painter.setPen(inkPen(2.25 * lw, e.secondColor));
                painter.drawLine(up);
                break;
            }
            case LegendEntry::Sample::Greyed: {
                const double h = 6 * lw;
                painter.setPen(Qt::NoPen);
                painter.setBrush(kGreyedCellColor);
                painter.drawRect(QRectF(cx - h, cy - h, 2 * h, 2 * h));
                painter.setPen(inkPen(1.5 * lw, e.color));
                painter.drawLine(QLineF(cx - 0.8 * h, cy + 0.8 * h, cx + 0.8 * h, cy - 0.8 * h));
                break;
            }
        }
        // Text is always black, whatever the sample's colour.
        painter.setPen(inkPen(lw));
        painter.drawText(QRectF(x0 + m.sampleWidth + m.gap, y, m.textWidth + 1, m.row),
                         Qt::AlignLeft | Qt::AlignVCenter, e.text);
        y += m.row;
    }
    painter.restore();
}

// Must agree with drawTitle's band: 6 line widths above, one text line, and 4 below.
double titleBottom(const QString& title, const QFont& font, double lw) {
    if (title.trimmed().isEmpty()) return 0;
    return 6 * lw + QFontMetricsF(font).height() + 4 * lw;
}

void drawTitle(QPainter& painter, const QString& title, const QRectF& box, const QFont& font, double lw) {
    if (title.trimmed().isEmpty()) return;
    const QFontMetricsF fm(font);
    // Capped at the box width less 20 line widths; longer titles are elided with an ellipsis.
    const double w = std::min(fm.horizontalAdvance(title), box.width() - 20 * lw), h = fm.height();
    const QRectF band(box.center().x() - 0.5 * w - 4 * lw, box.top() + 6 * lw, w + 8 * lw, h + 4 * lw);
    painter.save();
    painter.setFont(font);
    painter.fillRect(band, Qt::white);
    painter.setPen(inkPen(lw));
    painter.drawText(band, Qt::AlignCenter, fm.elidedText(title, Qt::ElideRight, w));
    painter.restore();
}

namespace {

// What a colour scale says, apart from where: its title with the unit, and round tick values from
// the lower limit `a` to the upper `b`, in the unit.
struct ScaleText {
    QString title;
    double a = 0, b = 0;
    std::vector<double> values;
    int decimals = 0;
};

std::optional<ScaleText> scaleText(const ScaleBarLimits& limits, int colorOfCells, bool perYear) {
    const double mn = limits.minScaleBar, mx = limits.maxScaleBar;
    // No scale for codes of 0 or less, limits that do not increase, or non-finite limits.
    if (colorOfCells <= 0 || !(mx > mn) || !std::isfinite(mn) || !std::isfinite(mx)) return std::nullopt;
    ScaleText t;
    // The unit follows the larger magnitude of the two limits, and both are converted into it.
    const QuantityUnit unit = quantityUnit(colorOfCells, std::max(std::fabs(mn), std::fabs(mx)));
    t.a = mn * unit.factor;
    t.b = mx * unit.factor;
    const double step = roundStep(t.b - t.a, 5);
    t.decimals = decimalsFor(step);
    t.title = QString::fromStdString(quantityTitle(colorOfCells));
    // Without a unit but per year, perYearText gives " per yr", trimmed to "per yr"; with a unit
    // it gives for example "microstrain/yr".
    if (!unit.unit.isEmpty() || perYear)
        t.title += QStringLiteral(" (") + perYearText(unit.unit, !unit.unit.isEmpty(), perYear).trimmed() +
                   QStringLiteral(")");
    // The tolerances keep limits that are exact multiples of the step; the list stops at 50
    // values. If the step is 2, a = -3.2 and b = 7.9 give -2, 0, 2, 4, 6.
    for (double k = std::ceil(t.a / step - 1e-9); k * step <= t.b + step * 1e-9 && t.values.size() < 50; ++k) {
        double v = k * step;
        // Rounding noise near zero is snapped to 0 so the label never reads as a tiny or negative
        // zero.
        if (std::fabs(v) < step * 1e-9) v = 0;
        t.values.push_back(v);
    }
    return t;
}

double widestLabel(const ScaleText& t, const QFontMetricsF& fm) {
    double w = 0;
    for (double v : t.values) w = std::max(w, fm.horizontalAdvance(QString::number(v, 'f', t.decimals)));
    return w;
}

// The layout's ticks along its bar.
void placeTicks(ColorScaleLayout& out, const ScaleText& t) {
    for (double v : t.values) {
        // The lower limit sits at the bar's bottom and the upper at its top, since device y grows
        // downwards.
        const double y = out.bar.bottom() - (v - t.a) / (t.b - t.a) * out.bar.height();
        out.ticks.push_back({v, y, QString::number(v, 'f', t.decimals)});
    }
    // Layouts are only valid once ticks are placed; both layout functions return an invalid one on
    // any earlier exit.
    out.valid = true;
}

}  // namespace

ColorScaleLayout colorScaleLayout(const ScaleBarLimits& limits, int colorOfCells, bool openEnds, const QRectF& box,
                                  double lw, const QFontMetricsF& fm, double topEdge, bool perYear) {
    ColorScaleLayout out;
    const std::optional<ScaleText> text = scaleText(limits, colorOfCells, perYear);
    if (!text) return out;
    out.title = text->title;
    out.openEnds = openEnds;

    const double barW = 12 * lw, tick = 4 * lw, gap = 3 * lw, margin = 8 * lw, pad = 5 * lw;
    // At least 60 line widths, or 35 percent of the box height if taller.
    const double barH = std::max(60 * lw, 0.35 * box.height());
    const double cap = openEnds ? barW : 0;  // room for the triangles
    const double bodyW = barW + tick + gap + widestLabel(*text, fm);
    const double titleW = fm.horizontalAdvance(out.title);
    const double boxW = 2 * pad + std::max(bodyW, titleW);
    // Right-aligned 8 line widths in from the box's right edge, wide enough for the title or the
    // bar with its labels, whichever is wider.
    const double boxLeft = box.right() - margin - boxW;
    // `topEdge`, such as the title's bottom, pushes the panel down; above the bar sit the margin,
    // padding, the title line, a gap and the top triangle.
    const double top = box.top() + std::max(0.0, topEdge) + margin + pad + fm.height() + gap + cap;
    out.bar = QRectF(boxLeft + pad, top, barW, barH);
    placeTicks(out, *text);
    return out;
}

ColorScaleLayout colorScaleLayoutFilling(const ScaleBarLimits& limits, int colorOfCells, bool openEnds,
                                         const QRectF& box, double barWidth, double lw, const QFontMetricsF& fm,
                                         bool perYear) {
    ColorScaleLayout out;
    const std::optional<ScaleText> text = scaleText(limits, colorOfCells, perYear);
    if (!text || !(barWidth > 0)) return out;
    out.title = text->title;
    out.openEnds = openEnds;
    // The panel drawColorScale frames around the bar: padding, the title and a gap above, half a
    // line below (the lowest label), and the end triangles, as tall as the bar is wide.
    const double gap = 3 * lw, pad = 5 * lw, cap = openEnds ? barWidth : 0;
    const double top = box.top() + pad + fm.height() + gap + cap;
    const double bottom = box.bottom() - pad - 0.5 * fm.height() - cap;
    // A bar no taller than one text line leaves the layout invalid.
    if (!(bottom - top > fm.height())) return out;
    out.bar = QRectF(box.left() + pad, top, barWidth, bottom - top);
    placeTicks(out, *text);
    return out;
}

void drawColorScale(QPainter& painter, const ColorScaleLayout& layout, int colorOfCells, int colorRamp,
                    const ScaleBarLimits& limits, const QFont& font, double lw) {
    if (!layout.valid) return;
    const QFontMetricsF fm(font);
    const QRectF& bar = layout.bar;
    const double pad = 5 * lw, gap = 3 * lw, tick = 4 * lw, cap = layout.openEnds ? bar.width() : 0;
    double labelW = 0;
    for (const auto& t : layout.ticks) labelW = std::max(labelW, fm.horizontalAdvance(t.label));
    const double w = std::max(bar.width() + tick + gap + labelW, fm.horizontalAdvance(layout.title));
    // The panel is rebuilt around the laid-out bar with the same padding, gap and triangle room
    // that colorScaleLayoutFilling reserved.
    const QRectF box(bar.left() - pad, bar.top() - cap - gap - fm.height() - pad, w + 2 * pad,
                     bar.height() + 2 * cap + gap + fm.height() + 2 * pad + 0.5 * fm.height());
    beginPanel(painter, box, font, lw);
    painter.setPen(inkPen(lw));
    painter.drawText(QRectF(box.left() + pad, box.top() + pad, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     layout.title);
    // The ramp as strips, each drawn a little over the next so that no seam shows in vector formats.
    const int strips = 128;
    const double mn = limits.minScaleBar, range = limits.rangeScaleBar, h = bar.height() / strips;
    auto colour = [&](double value) {
        return colorOfCells > 0 ? toQColor(colorForValue(value, colorRamp, limits)) : QColor(Qt::white);
    };
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < strips; ++i) {
        // Each strip takes the colour at its centre value, from the lower limit at the bottom to
        // the upper at the top.
        painter.setBrush(colour(mn + range * (i + 0.5) / strips));
        const double y = bar.bottom() - (i + 1) * h;
        painter.drawRect(
            QRectF(bar.left(), y - (i + 1 < strips ? 0.5 * h : 0), bar.width(), h + (i + 1 < strips ? 0.5 * h : 0)));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(inkPen(0.75 * lw));
    painter.drawRect(bar);
    if (layout.openEnds) {
        // Values beyond the limits take the end colours: triangles that open the scale at both ends.
        const QPolygonF up({QPointF(bar.left(), bar.top()), QPointF(bar.center().x(), bar.top() - cap),
                            QPointF(bar.right(), bar.top())});
        const QPolygonF down({QPointF(bar.left(), bar.bottom()), QPointF(bar.center().x(), bar.bottom() + cap),
                              QPointF(bar.right(), bar.bottom())});
        // The top triangle takes the upper limit's colour and the bottom one the lower limit's.
        painter.setBrush(colour(mn + range));
        painter.drawPolygon(up);
        painter.setBrush(colour(mn));
        painter.drawPolygon(down);
        painter.setBrush(Qt::NoBrush);
    }
    for (const auto& t : layout.ticks) {
        painter.drawLine(QLineF(bar.right(), t.y, bar.right() + tick, t.y));
        painter.drawText(QRectF(bar.right() + tick + gap, t.y - 0.5 * fm.height(), labelW + 1, fm.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, t.label);
    }
    painter.restore();
}

std::vector<bool> thinnedBoxes(std::span<const QRectF> boxes) {
    // Greedy in input order: a box is kept if it overlaps no box already kept, so earlier boxes
    // win.
    std::vector<bool> kept(boxes.size(), false);
    // Buckets are at least 1 on each side; finite box sizes widen them to the largest box.
    double bw = 1, bh = 1;
    for (const QRectF& b : boxes)
        if (std::isfinite(b.width()) && std::isfinite(b.height())) {
            bw = std::max(bw, b.width());
            bh = std::max(bh, b.height());
        }
    // Kept boxes by the buckets of a grid as coarse as the largest box, so that each test looks only
    // at the boxes near the candidate.
    std::unordered_map<long long, std::vector<std::size_t>> buckets;
    // Combines bucket column and row into a single map key.
    auto key = [](long long i, long long j) { return i * 2147483647LL + j; };
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const QRectF& b = boxes[k];
        // Boxes with non-finite or huge coordinates are never kept; this also keeps the bucket
        // indices below in range.
        if (!std::isfinite(b.left()) || !std::isfinite(b.top()) || !std::isfinite(b.right()) ||
            !std::isfinite(b.bottom()) || std::fabs(b.left()) > 1e12 || std::fabs(b.top()) > 1e12)
            continue;
        // Since no box is wider or taller than a bucket, each spans at most two buckets per axis.
        const long long i0 = static_cast<long long>(std::floor(b.left() / bw)),
                        i1 = static_cast<long long>(std::floor(b.right() / bw)),
                        j0 = static_cast<long long>(std::floor(b.top() / bh)),
                        j1 = static_cast<long long>(std::floor(b.bottom() / bh));
        bool free = true;
        for (long long i = i0; i <= i1 && free; ++i)
            for (long long j = j0; j <= j1 && free; ++j) {
                auto it = buckets.find(key(i, j));
                if (it == buckets.end()) continue;
                for (std::size_t other : it->second)
                    if (boxes[other].intersects(b)) {
                        free = false;
                        break;
                    }
            }
        if (!free) continue;
        kept[k] = true;
        // Only kept boxes enter the buckets, so later candidates are tested against kept boxes
        // alone.
        for (long long i = i0; i <= i1; ++i)
            for (long long j = j0; j <= j1; ++j) buckets[key(i, j)].push_back(k);
    }
    return kept;
}

}  // namespace ostrel
