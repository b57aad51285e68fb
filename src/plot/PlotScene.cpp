#include "plot/PlotScene.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "document/CellColoring.h"
#include "plot/MapFrame.h"
#include "plot/MapLegend.h"
#include "records/NumberText.h"

namespace ostrel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isValid(const QPointF& p) { return !std::isnan(p.x()) && !std::isnan(p.y()); }

QPen flatPen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// The three station indexes of a triangle cell ("i,j,k"), or nothing when they are not all valid.
std::optional<std::array<std::size_t, 3>> triangleIndexes(const std::string& connectivity, std::size_t count) {
    std::array<std::size_t, 3> idx{};
    std::size_t start = 0;
    for (int k = 0; k < 3; ++k) {
        std::size_t end = connectivity.find(',', start);
        if (k < 2 && end == std::string::npos) return std::nullopt;
        std::string_view item =
            std::string_view(connectivity).substr(start, end == std::string::npos ? end : end - start);
        int i = leadingInt(item);
        if (i < 0 || static_cast<std::size_t>(i) >= count) return std::nullopt;
        idx[k] = static_cast<std::size_t>(i);
        start = end + 1;
    }
    return idx;
}

// Whether two rectangles share a point, edges included (a horizontal or vertical line is a
// rectangle without height or width, which QRectF::intersects never counts).
bool overlaps(const QRectF& a, const QRectF& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The largest principal value of a result in magnitude (0 when none is a number).
double strainMagnitude(const Strain& s, bool threeD) {
    double m = 0;
    for (double e : {s.emax, s.emin, threeD ? s.eint : 0.0})
        if (std::isfinite(e)) m = std::max(m, std::fabs(e));
    return m;
}

// How much larger than the field's glyphs best fits and picked points are drawn over a field.
constexpr double kSingleEnlargement = 2.5;

}  // namespace

PlotScene::PlotScene() = default;

void PlotScene::StationList::assign(const std::vector<AdequateStation>& list) {
    points.clear();
    displ.clear();
    labels.clear();
    radii.clear();
    points.reserve(list.size());
    displ.reserve(list.size());
    labels.reserve(list.size());
    radii.reserve(list.size());
    for (const AdequateStation& s : list) {
        points.emplace_back(s.x1fp().value_or(kNaN), s.x2fp().value_or(kNaN));
        displ.emplace_back(s.u1().value_or(kNaN), s.u2().value_or(kNaN));
        labels.push_back(QString::fromStdString(s.stationName()));
        radii.push_back(s.radius());
    }
}

void PlotScene::setAdeqStations(const std::vector<AdequateStation>& stations) {
    adeq_.assign(stations);
    mapping_.setLimitsForAdeqStations(PlotMapping::limitsOfStations(stations));
}

void PlotScene::setAdeqSelStations(const std::vector<AdequateStation>& stations) { sel_.assign(stations); }

void PlotScene::setNearestStationsPoint(const std::vector<AdequateStation>& stations) { nearest_.assign(stations); }

void PlotScene::drawGlyph(QPainter& painter, const Strain& s, const GlyphContext& ctx, bool threeD) const {
    if (ctx.settings.insignificantResults == kGreyOutInsignificant && ctx.settings.isInsignificant(&s)) {
        GlyphContext grey = ctx;
        grey.greyed = true;
        if (threeD)
            stereonetForStrain(painter, s, grey);
        else
            strainTick(painter, s, grey);
        return;
    }
    if (threeD)
        stereonetForStrain(painter, s, ctx);
    else
        strainTick(painter, s, ctx);
}

namespace {

// One station symbol centred on the origin: 0 a square, 1 a circle, 2 a triangle of side `size`.
void drawSymbolShape(QPainter& painter, int shape, const QPointF& p, double size) {
    const double h = size / 2;
    switch (shape) {
        case 0:
            painter.drawRect(QRectF(p.x() - h, p.y() - h, size, size));
            break;
        case 1:
            painter.drawEllipse(p, h, h);
            break;
        default:
            painter.drawPolygon(
                QPolygonF({QPointF(p.x() - h, p.y() - h), QPointF(p.x(), p.y() + h), QPointF(p.x() + h, p.y() - h)}));
    }
}

// A symbol (with its white rim) as it is drawn, rendered once per quarter-pixel offset: on a raster
// picture a field of 10^5 stations is then stamped rather than stroked symbol by symbol, the stamp at
// the quarter pixel nearest each station, so the picture is the one drawing would make to within a
// quarter pixel of antialiasing.
class SymbolStamps {
public:
    static constexpr int kPhases = 4;

    // Whether stamps can stand in for drawing: a raster device under a transform that only scales
    // and translates.
    static bool suit(const QPainter& painter) {
        const QPaintEngine* engine = painter.paintEngine();
        return engine && engine->type() == QPaintEngine::Raster &&
               painter.worldTransform().type() <= QTransform::TxScale;
    }

    SymbolStamps(const QTransform& toDevice, int shape, double size, const QPen& pen, const QBrush& brush, double lw,
                 double halo) {
        const double sx = toDevice.m11(), sy = toDevice.m22();
        const double extent = (size + lw + 2 * halo) * std::max(std::fabs(sx), std::fabs(sy));
        centre_ = static_cast<int>(std::ceil(extent / 2)) + 2;
        for (int i = 0; i < kPhases; ++i)
            for (int j = 0; j < kPhases; ++j) {
                QImage& stamp = stamps_[i][j];
                stamp = QImage(2 * centre_ + 1, 2 * centre_ + 1, QImage::Format_ARGB32_Premultiplied);
                stamp.fill(Qt::transparent);
                QPainter q(&stamp);
                q.setRenderHint(QPainter::Antialiasing, true);
                q.translate(centre_ + double(i) / kPhases, centre_ + double(j) / kPhases);
                q.scale(sx, sy);
                if (halo > 0) {
                    q.setPen(flatPen(Qt::white, lw + 2 * halo));
                    q.setBrush(Qt::NoBrush);
                    drawSymbolShape(q, shape, QPointF(0, 0), size);
                }
                q.setPen(pen);
                q.setBrush(brush);
                drawSymbolShape(q, shape, QPointF(0, 0), size);
            }
    }

    // Stamps the symbol at device point `at` (the painter's transform is the identity).
    void stamp(QPainter& painter, const QPointF& at, const QRectF& device) const {
        if (!device.contains(at)) return;
        const double fx = std::floor(at.x() * kPhases + 0.5), fy = std::floor(at.y() * kPhases + 0.5);
        const double ix = std::floor(fx / kPhases), iy = std::floor(fy / kPhases);
        const int i = static_cast<int>(fx - ix * kPhases), j = static_cast<int>(fy - iy * kPhases);
        painter.drawImage(QPointF(ix - centre_, iy - centre_), stamps_[i][j]);
    }

    int centre() const { return centre_; }

private:
    int centre_ = 0;
    QImage stamps_[kPhases][kPhases];
};

}  // namespace

// Whether the glyphs of a field are large enough on a raster picture to show anything. When the
// scale's length (which the 95th percentile of the field's values fills) is under one and a half
// device pixels, the glyphs are specks that show neither direction nor size, and a field of 10^6 of
// them would cost most of the redraw. Vector pictures and the shape-by-shape reference draw them all.
bool PlotScene::fieldGlyphsLegible(const QPainter& painter, const GlyphContext& ctx, bool threeD) const {
    // Fixed scales stretch each tick by its own value: only glyphs scaled to the data have a known
    // length.
    if (!rasterShortcuts_ || threeD || !ctx.scale.automatic || !SymbolStamps::suit(painter)) return true;
    const double device = std::sqrt(std::fabs(painter.worldTransform().determinant()));
    return ctx.scale.length * device >= 1.5;
}

// The fill of a cell: none when it is left out (an insignificant result in mode 2), an invalid
// colour when it is not filled.
std::optional<QColor> PlotScene::cellFill(const Cell& cell, const ScaleBarLimits& limits) const {
    const PlotSettings& st = settings_;
    if (st.insignificantResults == 2 && st.isInsignificant(cell.strain)) return std::nullopt;
    if (cell.strain && st.insignificantResults == kGreyOutInsignificant && st.isInsignificant(cell.strain))
        return kGreyedCellColor;
    if (st.colorOfCells > 0) return toQColor(colorOfCellWithStrain(cell.strain, st.colorOfCells, st.colorRamp, limits));
    return QColor();
}

namespace {

// Which lattice cells a run of device pixels covers, and how much of each pixel: for pixel k of
// `count` from `first`, the cells and their shares, along an axis where cell c spans
// [start + c * size, start + (c + 1) * size).
std::vector<std::vector<std::pair<int, float>>> pixelShares(int first, int count, double start, double size,
                                                            int cells) {
    std::vector<std::vector<std::pair<int, float>>> shares(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const double a = (first + k - start) / size, b = (first + k + 1 - start) / size;
        for (int c = std::max(0, static_cast<int>(std::floor(a))); c < cells && c < b; ++c) {
            const double overlap = (std::min(b, c + 1.0) - std::max(a, double(c))) * size;
            if (overlap > 0) shares[static_cast<std::size_t>(k)].emplace_back(c, static_cast<float>(overlap));
        }
    }
    return shares;
}

// The fills of a lattice of `cols` x `rows` cells over `rect` (drawing coordinates; row 0 at the
// bottom) as the device pixels they cover, each pixel the cells' colours weighted by the share of
// it they cover, as antialiased rectangles would be: one picture blended at whole pixels.
void drawLatticeFills(QPainter& painter, const QRectF& rect, int cols, int rows, const std::vector<QRgb>& colour) {
    const QTransform toDevice = painter.worldTransform();
    const QRectF device = toDevice.mapRect(rect);
    const QRect pixels =
        device.toAlignedRect().intersected(QRect(0, 0, painter.device()->width(), painter.device()->height()));
    if (pixels.isEmpty()) return;
    const auto across = pixelShares(pixels.left(), pixels.width(), device.left(), device.width() / cols, cols);
    // Device rows run downwards; lattice rows upwards when the drawing's y is flipped.
    const bool flipped = toDevice.m22() < 0;
    const auto down = pixelShares(pixels.top(), pixels.height(), device.top(), device.height() / rows, rows);
    QImage picture(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (const auto& [t, wy] : down[static_cast<std::size_t>(y)]) {
                const int j = flipped ? rows - 1 - t : t;
                const QRgb* cells = colour.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(cols);
                for (const auto& [i, wx] : across[static_cast<std::size_t>(x)]) {
                    const QRgb c = cells[i];
                    const float wgt = wx * wy;
                    r += wgt * qRed(c);
                    g += wgt * qGreen(c);
                    b += wgt * qBlue(c);
                    a += wgt * qAlpha(c);
                }
            }
            auto byte = [](float v) { return std::clamp(static_cast<int>(v + 0.5f), 0, 255); };
            line[x] = qRgba(byte(r), byte(g), byte(b), byte(a));
        }
    }
    painter.save();
    painter.setWorldTransform(QTransform());
    painter.drawImage(pixels.topLeft(), picture);
    painter.restore();
}

}  // namespace

// A grid of equal cells on a raster picture: the fills as one picture of the device pixels, and the
// grid lines as the long lines the cells' edges make. False
// (nothing drawn) when the cells do not lie on one lattice or the picture would be too large.
bool PlotScene::drawGridAsPicture(QPainter& painter, const PlotSource& doc, double lw) const {
    const PlotSettings& st = settings_;
    if (!rasterShortcuts_ || !isGrid(doc.kindOfCells) || !SymbolStamps::suit(painter) || doc.cells.empty())
        return false;
    const double scale = mapping_.scalePlot();
    const Rect& first = doc.cells.front().rectangle;
    const double w = first.width * scale, h = first.height * scale;
    if (!(w > 0) || !(h > 0)) return false;
    std::vector<QPointF> origins(doc.cells.size());
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (std::size_t k = 0; k < doc.cells.size(); ++k) {
        const Rect& r = doc.cells[k].rectangle;
        if (std::fabs(r.width * scale - w) > 1e-6 * w || std::fabs(r.height * scale - h) > 1e-6 * h) return false;
        origins[k] = mapping_.pointForPoint(r.x, r.y);
        x0 = std::min(x0, origins[k].x());
        y0 = std::min(y0, origins[k].y());
        x1 = std::max(x1, origins[k].x());
        y1 = std::max(y1, origins[k].y());
    }
    const double ni = std::round((x1 - x0) / w) + 1, nj = std::round((y1 - y0) / h) + 1;
    if (!(ni * nj <= 4e7)) return false;
    const int cols = static_cast<int>(ni), rows = static_cast<int>(nj);
    std::vector<int> column(doc.cells.size()), row(doc.cells.size());
    for (std::size_t k = 0; k < doc.cells.size(); ++k) {
        const double fi = (origins[k].x() - x0) / w, fj = (origins[k].y() - y0) / h;
        if (std::fabs(fi - std::round(fi)) > 1e-6 || std::fabs(fj - std::round(fj)) > 1e-6) return false;
        column[k] = static_cast<int>(std::round(fi));
        row[k] = static_cast<int>(std::round(fj));
    }
    const ScaleBarLimits limits = scaleBarLimits(st);
    std::vector<QRgb> colour(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), 0);  // premultiplied
    std::vector<unsigned char> present(colour.size(), 0);
    bool anyFill = false;
    for (std::size_t k = 0; k < doc.cells.size(); ++k) {
        const std::optional<QColor> fill = cellFill(doc.cells[k], limits);
        if (!fill) continue;
        const std::size_t at = static_cast<std::size_t>(row[k]) * static_cast<std::size_t>(cols) + column[k];
        present[at] = 1;
        if (fill->isValid()) {
            colour[at] = qPremultiply(fill->rgba());
            anyFill = true;
        }
    }
    if (anyFill) drawLatticeFills(painter, QRectF(x0, y0, cols * w, rows * h), cols, rows, colour);
    if (st.showGrid) {
        // The edges of the drawn cells joined into runs along the lattice lines. An edge two cells
        // share is stroked twice, as each cell's own outline strokes it.
        auto at = [&](int i, int j) {
            return i >= 0 && j >= 0 && i < cols && j < rows &&
                   present[static_cast<std::size_t>(j) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(i)];
        };
        std::vector<QLineF> lines[2];  // edges of one cell, edges of two
        auto addRuns = [&](int count, int across, auto edgeCells, auto line) {
            for (int k = 0; k <= count; ++k)
                for (int m = 0; m < across;) {
                    const int n = edgeCells(k, m);
                    int end = m + 1;
                    while (end < across && edgeCells(k, end) == n) ++end;
                    if (n > 0) lines[n - 1].push_back(line(k, m, end));
                    m = end;
                }
        };
        addRuns(
            rows, cols, [&](int j, int i) { return int(at(i, j)) + int(at(i, j - 1)); },
            [&](int j, int from, int to) { return QLineF(x0 + from * w, y0 + j * h, x0 + to * w, y0 + j * h); });
        addRuns(
            cols, rows, [&](int i, int j) { return int(at(i, j)) + int(at(i - 1, j)); },
            [&](int i, int from, int to) { return QLineF(x0 + i * w, y0 + from * h, x0 + i * w, y0 + to * h); });
        painter.setPen(flatPen(QColor::fromRgbF(0.5, 0.5, 0.5), 0.5 * lw));
        painter.drawLines(lines[0].data(), static_cast<int>(lines[0].size()));
        for (int twice = 0; twice < 2; ++twice) painter.drawLines(lines[1].data(), static_cast<int>(lines[1].size()));
    }
    return true;
}

void PlotScene::drawCells(QPainter& painter, const PlotSource& doc, const GlyphContext& ctx, bool threeD) const {
    const PlotSettings& st = settings_;
    const double lw = ctx.lineWidth;
    const double scale = mapping_.scalePlot();
    const ScaleBarLimits limits = scaleBarLimits(st);
    if ((st.colorOfCells > 0 || st.showGrid) && !drawGridAsPicture(painter, doc, lw)) {
        const QColor gray = QColor::fromRgbF(0.5, 0.5, 0.5);
        QPolygonF triangle(3);
        for (const Cell& cell : doc.cells) {
            const std::optional<QColor> fill = cellFill(cell, limits);
            if (!fill) continue;
            const bool filled = fill->isValid();
            QPen pen = st.showGrid ? flatPen(gray, 0.5 * lw) : filled ? flatPen(*fill, 0.5 * lw) : QPen(Qt::NoPen);
            painter.setPen(pen);
            painter.setBrush(filled ? QBrush(*fill) : QBrush(Qt::NoBrush));
            if (doc.kindOfCells == KindOfCells::Delaunay) {
                auto idx = triangleIndexes(cell.connectivity, adeq_.points.size());
                if (!idx) continue;
                bool ok = true;
                for (int k = 0; k < 3; ++k) {
                    const QPointF& q = adeq_.points[(*idx)[k]];
                    ok = ok && isValid(q);
                    triangle[k] = mapping_.pointForPoint(q);
                }
                if (ok) painter.drawPolygon(triangle);
            } else if (isGrid(doc.kindOfCells)) {
                const Rect& r = cell.rectangle;
                QPointF o = mapping_.pointForPoint(r.x, r.y);
                painter.drawRect(QRectF(o.x(), o.y(), r.width * scale, r.height * scale));
            }
        }
    }
    const std::size_t step = static_cast<std::size_t>(std::max(1, st.cellInterval));
    if (!fieldGlyphsLegible(painter, ctx, threeD)) return;
    // The glyphs of a two-dimensional field are drawn pen by pen; marked results one by one, each
    // slash over its own glyph.
    GlyphBatch batch;
    GlyphContext field = ctx;
    if (rasterShortcuts_ && !threeD && st.insignificantResults != 1) field.batch = &batch;
    for (std::size_t i = 0; i < doc.cells.size(); i += step) {
        const std::optional<Strain>& s = doc.cells[i].strain;
        if (!s) continue;
        if (st.insignificantResults == 2 && st.isInsignificant(s)) continue;
        drawGlyph(painter, *s, field, threeD);
        if (st.insignificantResults == 1) insignificantTick(painter, *s, ctx);
    }
    batch.flush(painter);
}

void PlotScene::drawOverlays(QPainter& painter, const QSizeF& bounds, double lw) const {
    const auto& listed = settings_.map.overlays;
    // The view in plot-frame coordinates, widened a little so that lines leaving it are not cut short.
    const QPointF a = mapping_.realForPoint(QPointF(0, 0)),
                  b = mapping_.realForPoint(QPointF(bounds.width(), bounds.height()));
    const QRectF view = QRectF(a, b).normalized();
    const double margin = 0.02 * std::max(view.width(), view.height());
    const QRectF wide = view.adjusted(-margin, -margin, margin, margin);
    // Drawing coordinates: vertices closer than this to the last one drawn are passed over, so that
    // a detailed coastline seen whole costs no more than the pixels it covers.
    const double minStep = 0.25;
    const QRectF wideDrawing(QPointF(-margin * mapping_.scalePlot(), -margin * mapping_.scalePlot()),
                             QSizeF(bounds.width() + 2 * margin * mapping_.scalePlot(),
                                    bounds.height() + 2 * margin * mapping_.scalePlot()));
    QPolygonF run;
    for (std::size_t k = 0; k < listed.size() && k < overlayLines_.size(); ++k) {
        const OverlayPlotLines* lines = overlayLines_[k].get();
        if (!lines) continue;
        QPen pen(listed[k].color, listed[k].width * lw);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        auto flush = [&] {
            if (run.size() >= 2) painter.drawPolyline(run);
            run.clear();
        };
        for (std::size_t i = 0; i < lines->lines.size(); ++i) {
            if (!overlaps(lines->boxes[i], wide)) continue;
            const auto& line = lines->lines[i];
            QPointF previous;
            bool previousInside = false;
            for (std::size_t j = 0; j < line.size(); ++j) {
                const QPointF p = mapping_.pointForPoint(line[j].second, line[j].first);
                const bool inside = wideDrawing.contains(p);
                if (!inside && !previousInside && j > 0) {
                    // A segment wholly outside the view is drawn only if it crosses it.
                    if (!overlaps(QRectF(previous, p).normalized(), wideDrawing)) {
                        flush();
                        previous = p;
                        continue;
                    }
                }
                if (run.isEmpty() && j > 0) run << previous;
                if (run.isEmpty() || j + 1 == line.size() ||
                    std::abs(p.x() - run.back().x()) + std::abs(p.y() - run.back().y()) >= minStep)
                    run << p;
                previous = p;
                previousInside = inside;
            }
            flush();
        }
    }
}

void PlotScene::drawStationSymbols(QPainter& painter, const StationList& list, const QColor& color, bool allowFill,
                                   double S, double R, double lw, double halo) const {
    static const QColor specialFills[4] = {QColor::fromRgbF(1, 1, 0), QColor::fromRgbF(0, 1, 0),
                                           QColor::fromRgbF(1, 0, 0), QColor::fromRgbF(0.6, 0.4, 0.2)};
    const int symbol = settings_.stationsSymbol;
    const bool filledCode = symbol == 1 || symbol == 3 || symbol == 5;
    const int shape = (symbol == 0 || symbol == 1) ? 0 : (symbol == 2 || symbol == 3) ? 1 : 2;
    const QPen pen = flatPen(color, lw);
    const QBrush plainBrush = allowFill && filledCode ? QBrush(color) : QBrush(Qt::NoBrush);
    // Stations of the plain symbol are stamped on raster pictures; those with a radius of their own
    // are drawn.
    std::optional<SymbolStamps> stamps;
    const QTransform toDevice = painter.worldTransform();
    QRectF device;
    // Symbols larger than a thumbnail (a view magnified many times) are few on screen: drawn.
    const double extent = (S + lw + 2 * halo) * std::max(std::fabs(toDevice.m11()), std::fabs(toDevice.m22()));
    if (rasterShortcuts_ && SymbolStamps::suit(painter) && !list.points.empty() && extent <= 96) {
        stamps.emplace(toDevice, shape, S, pen, plainBrush, lw, halo);
        const double margin = stamps->centre() + 1;
        device = QRectF(0, 0, painter.device()->width(), painter.device()->height())
                     .adjusted(-margin, -margin, margin, margin);
        painter.setWorldTransform(QTransform());
    }
    for (std::size_t i = 0; i < list.points.size(); ++i) {
        if (!isValid(list.points[i])) continue;
        const QPointF p = mapping_.pointForPoint(list.points[i]);
        const OptionalNumber& radius = list.radii[i];
        const bool hasRadius = radius && *radius > 0;
        if (stamps && !hasRadius) {
            stamps->stamp(painter, toDevice.map(p), device);
            continue;
        }
        if (stamps) painter.setWorldTransform(toDevice);
        const double size = hasRadius ? S * R * *radius : S;
        QBrush brush = plainBrush;
        if (allowFill && hasRadius) {
            const QString& name = list.labels[i];
            if (name.size() == 1 && name[0] >= u'1' && name[0] <= u'4') {
                QColor fill = specialFills[name[0].unicode() - u'1'];
                fill.setAlphaF(color.alphaF());
                brush = QBrush(fill);
            }
        }
        if (halo > 0) {
            // A white rim under the symbol keeps it visible over coloured cells.
            painter.setPen(flatPen(Qt::white, lw + 2 * halo));
            painter.setBrush(Qt::NoBrush);
            drawSymbolShape(painter, shape, p, size);
        }
        painter.setPen(pen);
        painter.setBrush(brush);
        drawSymbolShape(painter, shape, p, size);
        if (stamps) painter.setWorldTransform(QTransform());
    }
    painter.setWorldTransform(toDevice);
}

double PlotScene::stationSpacing() {
    // A cheap fingerprint of the station points: the spacing is measured again only when they change.
    std::size_t key = 1469598103934665603ULL ^ adeq_.points.size();
    for (const QPointF& p : adeq_.points)
        for (double v : {p.x(), p.y()}) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            key = (key ^ bits) * 1099511628211ULL;
        }
    if (spacing_ < 0 || key != spacingKey_) {
        spacing_ = medianNearestSpacing(adeq_.points);
        spacingKey_ = key;
    }
    return spacing_;
}

GlyphScale PlotScene::glyphScaleFor(const PlotSource& doc, const QSizeF& bounds, bool threeD) {
    const PlotSettings& st = settings_;
    GlyphScaleInput in;
    in.bounds = bounds;
    const double scale = mapping_.scalePlot();
    std::vector<double> magnitudes;
    auto consider = [&](const Strain& s) { magnitudes.push_back(strainMagnitude(s, threeD)); };
    const std::size_t step = static_cast<std::size_t>(std::max(1, st.cellInterval));
    bool field = false;
    if (st.showCells && !doc.cells.empty()) {
        for (std::size_t i = 0; i < doc.cells.size(); i += step) {
            const std::optional<Strain>& s = doc.cells[i].strain;
            if (!s || (st.insignificantResults == 2 && st.isInsignificant(s))) continue;
            consider(*s);
            field = true;
        }
        if (isGrid(doc.kindOfCells))
            for (const Cell& c : doc.cells)
                if (c.rectangle.width > 0 && c.rectangle.height > 0) {
                    in.cellSize = std::min(c.rectangle.width, c.rectangle.height) * scale;
                    break;
                }
    }
    if (st.showStrainAtStations)
        for (std::size_t i = 0; i < doc.strainAtStations.size(); i += step) {
            consider(doc.strainAtStations[i]);
            field = true;
        }
    if (st.showBestFit) {
        if (!doc.bestFitForAll.empty()) consider(doc.bestFitForAll.front());
        if (!doc.bestFitForSelected.empty()) consider(doc.bestFitForSelected.front());
    }
    if (st.showStrainAtPoints)
        for (const Strain& s : doc.strainAtPoints) consider(s);
    in.singleResults = !field;
    // The 95th percentile of the results' largest principal values fills the cell; with few results
    // (a best fit, a handful of points) simply the largest.
    if (magnitudes.size() >= 20)
        in.largestStrain = percentile(magnitudes, 95);
    else if (!magnitudes.empty())
        in.largestStrain = *std::max_element(magnitudes.begin(), magnitudes.end());
    in.stationSpacing = stationSpacing() * scale;
    if (st.showDisplVectors)
        for (const StationList* list : {&adeq_, &sel_})
            for (const QPointF& u : list->displ)
                if (isValid(u)) in.largestDispl = std::max(in.largestDispl, std::hypot(u.x(), u.y()));
    return automaticGlyphScale(in);
}

GlyphScale PlotScene::singleResultScaleFor(const PlotSource& doc, const GlyphScale& field, const QSizeF& bounds,
                                           bool threeD) const {
    const PlotSettings& st = settings_;
    double largest = 0;
    auto consider = [&](const Strain& s) { largest = std::max(largest, strainMagnitude(s, threeD)); };
    if (st.showBestFit) {
        if (!doc.bestFitForAll.empty()) consider(doc.bestFitForAll.front());
        if (!doc.bestFitForSelected.empty()) consider(doc.bestFitForSelected.front());
    }
    if (st.showStrainAtPoints)
        for (const Strain& s : doc.strainAtPoints) consider(s);
    GlyphScale g = field;
    if (!field.automatic) return g;
    // A few times the field's glyphs, within a tenth and a quarter of the view; the largest of them
    // fills it.
    const double minWH = std::min(bounds.width(), bounds.height());
    g.length = std::clamp(kSingleEnlargement * field.length, 0.1 * minWH, std::max(0.1 * minWH, 0.25 * minWH));
    g.largestStrain = largest > 0 ? largest : field.largestStrain;
    g.referenceStrain = roundReference(g.largestStrain);
    return g;
}

void PlotScene::drawRegion(QPainter& painter, const QSizeF& bounds, const QRectF& region, const PlotSource& doc) {
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), region.size()));
    painter.translate(-region.x(), -(bounds.height() - region.y() - region.height()));
    drawRect(painter, bounds, doc);
    painter.restore();
}

// What one drawing computes once from the view, the settings and the data: the settings with the
// glyphs' basic tick length fitted to the data, line width, symbol size, fonts, the glyphs' context
// and the painter's device and drawing (y upwards) transforms.
struct PlotScene::Drawing {
    Drawing(const PlotScene& scene, const PlotSource& doc, const QSizeF& bounds, bool threeD, double lw,
            const GlyphScale& glyphScale, const GlyphScale& singleScale, const QTransform& device,
            const QTransform& flipped);
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    const PlotSource& doc;
    const QSizeF bounds;
    const std::size_t n;  // the plotted stations
    const double sign;    // of the displacements drawn: the initial or the final reference frame
    const bool threeD;
    const double lw;
    const GlyphScale glyphScale;
    const PlotSettings st;
    const double S;  // station symbol size
    const double R;  // station radii in symbol sizes
    const bool legible;
    const bool hasCells;
    QFont labelFont, titleFont;
    const GlyphContext ctx;
    const QTransform device, flipped;
    // Best fits and picked points over a field of glyphs (cells, strain at stations) are drawn apart
    // from it: larger, with a halo, on top.
    const bool emphasiseSingles;
    const GlyphScale singleScale;
    const PlotSettings singleSt;
    const GlyphContext singleCtx;
};

// Where the map's decorations are laid out: over the whole drawing, scaled with it (exports), or
// over the part of the drawing a window shows, at the window's own pixel size.
struct PlotScene::Decorations {
    QTransform toDevice;  // decoration coordinates (origin top left, y downwards) to the painter's device
    QSizeF bounds;
    PlotMapping mapping;  // real coordinates to decoration drawing coordinates (y upwards)
    double lw = 1;
    QFont labelFont, titleFont;
    double glyphZoom = 1;  // the size on screen of one drawing unit, for the legend's samples
};

namespace {

// The settings with the glyphs scaled to the data: the rotation arrows, stereonets and marks take
// their size from the same length.
PlotSettings glyphSettingsFor(const PlotSettings& settings, const GlyphScale& glyphScale) {
    PlotSettings glyphSettings = settings;
    if (glyphScale.automatic) glyphSettings.basicTickLength = 0.5 * glyphScale.length;
    return glyphSettings;
}

QFont labelFontFor(double lw) {
    QFont labelFont(QStringLiteral("Helvetica"));
    labelFont.setPixelSize(std::max(1, static_cast<int>(10 * lw)));
    return labelFont;
}

QFont titleFontFor(const QFont& labelFont, double lw) {
    QFont titleFont = labelFont;
    titleFont.setPixelSize(std::max(1, static_cast<int>(15 * lw)));
    titleFont.setBold(true);
    return titleFont;
}

QPainterPath scaledArc(const QPainterPath& arc, double basicTickLength) {
    return QTransform::fromScale(0.5 * basicTickLength, 0.5 * basicTickLength).map(arc);
}

// Whether a field of glyphs is drawn that best fits and picked points could be lost in.
bool showsGlyphField(const PlotSettings& st, const PlotSource& doc) {
    return (st.showCells && !doc.cells.empty()) || (st.showStrainAtStations && !doc.strainAtStations.empty());
}

// The settings of best fits and picked points drawn apart from a field: their own glyph scale, or
// the fixed tick length enlarged.
PlotSettings singleSettingsFor(const PlotSettings& settings, const GlyphScale& singleScale) {
    PlotSettings single = glyphSettingsFor(settings, singleScale);
    if (!singleScale.automatic) single.basicTickLength = kSingleEnlargement * settings.basicTickLength;
    return single;
}

}  // namespace

PlotScene::Drawing::Drawing(const PlotScene& scene, const PlotSource& doc, const QSizeF& bounds, bool threeD, double lw,
                            const GlyphScale& glyphScale, const GlyphScale& singleScale, const QTransform& device,
                            const QTransform& flipped)
    : doc(doc),
      bounds(bounds),
      n(scene.adeq_.points.size()),
      sign(doc.referenceFrame == "i" ? 1.0 : -1.0),
      threeD(threeD),
      lw(lw),
      glyphScale(glyphScale),
      st(glyphSettingsFor(scene.settings_, glyphScale)),
      S(st.scaleSymbols * 0.005 * lw * std::max(bounds.width(), bounds.height())),
      R(2 * scene.mapping_.scalePlot() / S),
      legible(st.map.legibleLabels),
      hasCells(!doc.cells.empty()),
      labelFont(labelFontFor(lw)),
      titleFont(titleFontFor(labelFont, lw)),
      ctx{st,
          scene.mapping_,
          lw,
          S,
          labelFont,
          scaledArc(cwArcShape(), st.basicTickLength),
          scaledArc(ccwArcShape(), st.basicTickLength),
          glyphScale},
      device(device),
      flipped(flipped),
      emphasiseSingles(showsGlyphField(st, doc)),
      singleScale(singleScale),
      singleSt(singleSettingsFor(st, singleScale)),
      singleCtx{singleSt,
                scene.mapping_,
                1.5 * lw,
                S,
                labelFont,
                scaledArc(cwArcShape(), singleSt.basicTickLength),
                scaledArc(ccwArcShape(), singleSt.basicTickLength),
                singleScale} {}

void PlotScene::drawRect(QPainter& painter, const QSizeF& bounds, const PlotSource& doc) {
    const bool threeD = doc.dimension == 3 && !doc.f3DAs2D;
    mapping_.setScaleAndOrigin(bounds, adeq_.points.size());
    const double lw = 1 / std::sqrt(zoomFactor_);
    const GlyphScale glyphScale = settings_.map.autoScale ? glyphScaleFor(doc, bounds, threeD) : GlyphScale{};
    const GlyphScale singleScale = singleResultScaleFor(doc, glyphScale, bounds, threeD);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QTransform device = painter.worldTransform();
    // Drawing coordinates have y upwards from the lower-left corner.
    painter.translate(0, bounds.height());
    painter.scale(1, -1);
    const Drawing d(*this, doc, bounds, threeD, lw, glyphScale, singleScale, device, painter.worldTransform());

    drawBackground(painter, d);
    if (!holderViewImage_.isNull()) {
        drawDragSnapshot(painter, d);
    } else {
        // 3. Cells.
        if (d.st.showCells && d.hasCells) drawCells(painter, doc, d.ctx, threeD);
        // Overlays (coastlines, faults, borders) over the cells, under the results; a map of a
        // horizontal view only.
        if (doc.isHorizontal && !threeD) drawOverlays(painter, bounds, lw);
        drawBestFit(painter, d);
        drawStrainAtPointsButLast(painter, d);
        drawStrainAtStations(painter, d);
        drawStations(painter, d);
        drawOutlierRings(painter, d);
        drawPolygons(painter, d);
        drawEmphasisedSingles(painter, d);
    }
    drawNearestStations(painter, d);
    drawLastStrainAtPoint(painter, d);
    const Decorations decorations = decorationsFor(d);
    drawMapFrameOver(painter, d, decorations);
    drawPanels(painter, d, decorations);
    drawDragOutline(painter, d);
    painter.restore();
}

// 1. Background.
void PlotScene::drawBackground(QPainter& painter, const Drawing& d) const {
    painter.fillRect(QRectF(QPointF(0, 0), d.bounds), d.st.backgroundColor);
}

// 2. A drag is in progress: the snapshot replaces layers 3 to 9.
void PlotScene::drawDragSnapshot(QPainter& painter, const Drawing& d) const {
    painter.setWorldTransform(d.device);
    const QRectF& v = holderVisibleRect_;
    painter.drawImage(QRectF(v.x(), d.bounds.height() - v.y() - v.height(), v.width(), v.height()), holderViewImage_);
    painter.setWorldTransform(d.flipped);
}

// 4. Best fit.
void PlotScene::drawBestFit(QPainter& painter, const Drawing& d) const {
    if (!d.st.showBestFit || d.emphasiseSingles) return;
    if (!d.doc.bestFitForAll.empty()) drawGlyph(painter, d.doc.bestFitForAll.front(), d.ctx, d.threeD);
    if (!d.doc.bestFitForSelected.empty()) drawGlyph(painter, d.doc.bestFitForSelected.front(), d.ctx, d.threeD);
}

// 5. Strain at points but the last, which is drawn on top of everything.
void PlotScene::drawStrainAtPointsButLast(QPainter& painter, const Drawing& d) const {
    const auto& points = d.doc.strainAtPoints;
    if (d.st.showStrainAtPoints && points.size() >= 2 && !d.emphasiseSingles)
        for (std::size_t i = 0; i + 1 < points.size(); ++i) drawGlyph(painter, points[i], d.ctx, d.threeD);
}

void PlotScene::drawEmphasisedSingles(QPainter& painter, const Drawing& d) const {
    if (!d.emphasiseSingles) return;
    if (d.st.showBestFit) {
        if (!d.doc.bestFitForAll.empty()) drawEmphasisedSingle(painter, d, d.doc.bestFitForAll.front());
        if (!d.doc.bestFitForSelected.empty()) drawEmphasisedSingle(painter, d, d.doc.bestFitForSelected.front());
    }
    const auto& points = d.doc.strainAtPoints;
    if (d.st.showStrainAtPoints && points.size() >= 2)
        for (std::size_t i = 0; i + 1 < points.size(); ++i) drawEmphasisedSingle(painter, d, points[i]);
}

void PlotScene::drawEmphasisedSingle(QPainter& painter, const Drawing& d, const Strain& s) const {
    if (!d.threeD) {
        // A white rim first, so that the glyph stands out from the coloured cells and glyphs below.
        GlyphContext halo = d.singleCtx;
        halo.halo = 2 * d.lw;
        strainTick(painter, s, halo);
    }
    drawGlyph(painter, s, d.singleCtx, d.threeD);
}

// 6. Strain at stations.
void PlotScene::drawStrainAtStations(QPainter& painter, const Drawing& d) const {
    if (!d.st.showStrainAtStations) return;
    const std::size_t step = static_cast<std::size_t>(std::max(1, d.st.cellInterval));
    if (!fieldGlyphsLegible(painter, d.ctx, d.threeD)) return;
    GlyphBatch batch;
    GlyphContext field = d.ctx;
    if (rasterShortcuts_ && !d.threeD) field.batch = &batch;
    for (std::size_t i = 0; i < d.doc.strainAtStations.size(); i += step)
        drawGlyph(painter, d.doc.strainAtStations[i], field, d.threeD);
    batch.flush(painter);
}

// 7. Stations, labels and displacement vectors, faded over cells unless kept legible.
void PlotScene::drawStations(QPainter& painter, const Drawing& d) const {
    const PlotSettings& st = d.st;
    if (d.n == 0 || !(st.showStations || st.showLabels || st.showDisplVectors)) return;
    const double a = st.showCells && d.hasCells && !d.legible ? 0.2 : 1.0;
    drawStationList(painter, d, adeq_, withOpacity(st.stationsColor, a), withOpacity(st.labelsColor, a),
                    withOpacity(st.displColor, a), true);
    const bool redBackground = st.backgroundColor.rgba() == qRgba(255, 0, 0, 255);
    const QColor selection = withOpacity(redBackground ? Qt::blue : Qt::red, a);
    drawStationList(painter, d, sel_, selection, selection, selection, false);
}

void PlotScene::drawStationList(QPainter& painter, const Drawing& d, const StationList& list, const QColor& symbolColor,
                                const QColor& labelColor, const QColor& vectorColor, bool allowFill) const {
    const PlotSettings& st = d.st;
    const bool overCells = st.showCells && d.hasCells;
    if (st.showStations)
        drawStationSymbols(painter, list, symbolColor, allowFill, d.S, d.R, d.lw,
                           d.legible && overCells ? 1.5 * d.lw : 0);
    if (st.showLabels && d.legible)
        drawLegibleLabels(painter, d, list, labelColor);
    else if (st.showLabels)
        drawLabels(painter, d, list, labelColor);
    if (st.showDisplVectors) drawDisplacementVectors(painter, d, list, vectorColor);
}

// Names that would overlap an earlier one are left out; each has a white halo.
void PlotScene::drawLegibleLabels(QPainter& painter, const Drawing& d, const StationList& list,
                                  const QColor& color) const {
    const QFontMetricsF fm(d.labelFont);
    std::vector<QRectF> boxes(list.points.size(), QRectF(kNaN, kNaN, 0, 0));
    for (std::size_t i = 0; i < list.points.size(); ++i)
        if (isValid(list.points[i])) {
            const QPointF p = mapping_.pointForPoint(list.points[i]);
            boxes[i] = QRectF(p.x(), p.y(), fm.horizontalAdvance(list.labels[i]), fm.height());
        }
    const std::vector<bool> kept = thinnedBoxes(boxes);
    const double descent = fm.descent();
    const QPen halo(Qt::white, 2.5 * d.lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (std::size_t i = 0; i < list.points.size(); ++i) {
        if (!kept[i]) continue;
        const QRectF& b = boxes[i];
        QPainterPath text;
        text.addText(QPointF(0, -descent), d.labelFont, list.labels[i]);
        painter.setWorldTransform(QTransform(1, 0, 0, -1, b.x(), b.y()) * d.flipped);
        painter.strokePath(text, halo);
        painter.fillPath(text, color);
    }
    painter.setWorldTransform(d.flipped);
}

void PlotScene::drawLabels(QPainter& painter, const Drawing& d, const StationList& list, const QColor& color) const {
    painter.setFont(d.labelFont);
    painter.setPen(color);
    const double descent = QFontMetricsF(d.labelFont).descent();
    for (std::size_t i = 0; i < list.points.size(); ++i) {
        if (!isValid(list.points[i])) continue;
        QPointF p = mapping_.pointForPoint(list.points[i]);
        painter.setWorldTransform(QTransform(1, 0, 0, -1, p.x(), p.y()) * d.flipped);
        painter.drawText(QPointF(0, -descent), list.labels[i]);
    }
    painter.setWorldTransform(d.flipped);
}

void PlotScene::drawDisplacementVectors(QPainter& painter, const Drawing& d, const StationList& list,
                                        const QColor& color) const {
    const GlyphScale& glyphScale = d.glyphScale;
    const double D = glyphScale.automatic ? glyphScale.displScale : mapping_.scalePlot() * d.st.scaleDispl;
    painter.setPen(flatPen(color, d.lw));
    painter.setBrush(glyphScale.automatic ? QBrush(color) : QBrush(Qt::NoBrush));
    for (std::size_t i = 0; i < list.points.size(); ++i) {
        if (!isValid(list.points[i]) || !isValid(list.displ[i])) continue;
        QPointF p = mapping_.pointForPoint(list.points[i]);
        const QPointF& u = list.displ[i];
        const QPointF end(p.x() + u.y() * D * d.sign, p.y() + u.x() * D * d.sign);
        if (glyphScale.automatic)
            painter.drawPath(arrowPath(p, end, 6 * d.lw));
        else
            painter.drawLine(QLineF(p, end));
    }
    painter.setBrush(Qt::NoBrush);
}

// Stations an outlier screen named: a ring with a white rim around each, drawn also where the
// station has since been deactivated.
void PlotScene::drawOutlierRings(QPainter& painter, const Drawing& d) const {
    if (!d.st.showStations || outliers_.points.empty()) return;
    const double r = 2.0 * d.S;
    painter.setBrush(Qt::NoBrush);
    for (const QColor& color : {QColor(Qt::white), kOutlierColor}) {
        painter.setPen(flatPen(color, color == Qt::white ? 4.5 * d.lw : 2.5 * d.lw));
        for (const QPointF& point : outliers_.points)
            if (isValid(point)) painter.drawEllipse(mapping_.pointForPoint(point), r, r);
    }
}

// 8. Polygons, only in a horizontal view.
void PlotScene::drawPolygons(QPainter& painter, const Drawing& d) const {
    if (!d.st.showPolygons || !d.doc.isHorizontal) return;
    QPainterPath path;
    for (const auto& polygon : polygons_) {
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            QPointF p = mapping_.pointForPoint(polygon[i].y(), polygon[i].x());
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
    }
    if (!path.isEmpty()) {
        painter.setPen(flatPen(d.st.polygonsColor, d.st.penSizeFP * d.lw));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
}

// 10. The stations of a strain-at-point estimate over a white veil.
void PlotScene::drawNearestStations(QPainter& painter, const Drawing& d) const {
    if (nearest_.points.empty() || nearest_.points.size() >= d.n) return;
    painter.fillRect(QRectF(QPointF(0, 0), d.bounds), QColor::fromRgbF(1, 1, 1, 0.5));
    const double a = d.st.showCells && d.hasCells ? 0.2 : 1.0;
    if (d.st.showStations)
        drawStationSymbols(painter, nearest_, withOpacity(d.st.stationsColor, a), true, d.S, d.R, d.lw);
}

// 11. The last strain at a point, with the search circles of a distance-weighted estimate.
void PlotScene::drawLastStrainAtPoint(QPainter& painter, const Drawing& d) const {
    const PlotSource& doc = d.doc;
    if (!d.st.showStrainAtPoints || doc.strainAtPoints.empty()) return;
    const Strain& last = doc.strainAtPoints.back();
    if (d.emphasiseSingles)
        drawEmphasisedSingle(painter, d, last);
    else
        drawGlyph(painter, last, d.ctx, d.threeD);
    if (doc.drawAlphaCircles && doc.paramStrainAtPoint.size() > 2 && doc.paramStrainAtPoint[0] == 1) {
        double alpha = doc.paramStrainAtPoint[2] * (doc.coordinatesFormat.empty() ? 1.0 : 1000.0);
        double r = alpha * mapping_.scalePlot();
        QPointF c = mapping_.pointForPoint(last.x1, last.x2);
        painter.setPen(flatPen(Qt::black, d.lw));
        painter.setBrush(Qt::NoBrush);
        for (int k = 1; k <= 3; ++k) painter.drawEllipse(c, k * r, k * r);
    }
}

PlotScene::Decorations PlotScene::decorationsFor(const Drawing& d) const {
    Decorations v;
    if (!panelsView_) {
        v.toDevice = d.device;
        v.bounds = d.bounds;
        v.mapping = mapping_;
        v.lw = d.lw;
        v.labelFont = d.labelFont;
        v.titleFont = d.titleFont;
        return v;
    }
    // The part of the drawing in view (a view zoomed out shows all of it and more).
    const QRectF seen = panelsView_->intersected(QRectF(QPointF(0, 0), d.bounds));
    const double z = zoomFactor_ > 0 ? zoomFactor_ : 1.0;
    v.toDevice = QTransform::fromScale(1 / z, 1 / z) *
                 QTransform::fromTranslate(seen.x(), d.bounds.height() - seen.y() - seen.height()) * d.device;
    v.bounds = seen.size() * z;
    v.mapping = mapping_.viewedThrough(seen, z);
    v.lw = 1;
    v.labelFont = labelFontFor(1);
    v.titleFont = titleFontFor(v.labelFont, 1);
    v.glyphZoom = z;
    return v;
}

// The map frame: axes or graticule, distance scale and north arrow, over the data.
void PlotScene::drawMapFrameOver(QPainter& painter, const Drawing& d, const Decorations& v) const {
    if (!d.st.map.showFrame || d.n == 0 || d.threeD || v.bounds.isEmpty()) return;
    // How many stations a box (decoration drawing coordinates) would cover: the north arrow goes
    // where it hides fewest of them and their names.
    auto crowding = [&](const QRectF& box) {
        std::size_t count = 0;
        for (const QPointF& p : adeq_.points)
            if (isValid(p) && box.contains(v.mapping.pointForPoint(p))) ++count;
        return count;
    };
    painter.setWorldTransform(v.toDevice);
    drawMapFrame(painter, mapFrameLayout(v.mapping, v.bounds, d.doc.coordinatesFormat, d.doc.zone, crowding), v.bounds,
                 v.lw, v.labelFont);
    painter.setWorldTransform(d.flipped);
}

// The colour scale of the cells, the legend and the title, over the map.
void PlotScene::drawPanels(QPainter& painter, const Drawing& d, const Decorations& v) const {
    const PlotSettings& st = d.st;
    const QRectF panels(QPointF(0, 0), v.bounds);
    if (d.threeD || d.n == 0 || panels.isEmpty()) return;
    painter.setWorldTransform(v.toDevice);
    const QFontMetricsF fm(v.labelFont);
    if (st.map.showColorScale && st.showCells && d.hasCells && st.colorOfCells > 0) {
        const ScaleBarLimits limits = scaleBarLimits(st);
        const ColorScaleLayout layout =
            colorScaleLayout(limits, st.colorOfCells, st.scaleLimits == kLimitsRobust, panels, v.lw, fm,
                             titleBottom(st.map.title, v.titleFont, v.lw), d.doc.ratesPerYear);
        drawColorScale(painter, layout, st.colorOfCells, st.colorRamp, limits, v.labelFont, v.lw);
    }
    if (st.map.showLegend) {
        const std::vector<LegendEntry> entries = legendEntries(legendInput(d, v.glyphZoom));
        drawLegend(painter, entries, legendBox(entries, panels, fm, v.lw), v.labelFont, v.lw, st.stationsSymbol);
    }
    drawTitle(painter, st.map.title, panels, v.titleFont, v.lw);
    painter.setWorldTransform(d.flipped);
}

// What the legend lists: the kinds of things the map shows.
LegendInput PlotScene::legendInput(const Drawing& d, double glyphZoom) const {
    const PlotSettings& st = d.st;
    const PlotSource& doc = d.doc;
    LegendInput in;
    in.settings = &st;
    // Samples of glyph lengths as long as the glyphs look, made for a smaller round value where the
    // view magnifies them beyond the size they have unmagnified.
    const double longest = std::max(40.0, d.glyphScale.length);
    in.scale = magnifiedGlyphScale(d.glyphScale, glyphZoom, longest);
    const bool cellGlyphs = st.showCells && std::any_of(doc.cells.begin(), doc.cells.end(),
                                                        [](const Cell& c) { return c.strain.has_value(); });
    in.hasStrainGlyphs = cellGlyphs || (st.showStrainAtStations && !doc.strainAtStations.empty()) ||
                         (st.showBestFit && (!doc.bestFitForAll.empty() || !doc.bestFitForSelected.empty())) ||
                         (st.showStrainAtPoints && !doc.strainAtPoints.empty());
    in.hasStations = true;
    in.hasSelection = !sel_.points.empty();
    in.hasOutliers = st.showStations && !outliers_.points.empty();
    in.hasVectors = st.showDisplVectors &&
                    std::any_of(adeq_.displ.begin(), adeq_.displ.end(), [](const QPointF& u) { return isValid(u); });
    in.coordinatesFormat = doc.coordinatesFormat;
    in.perYear = doc.ratesPerYear;
    if (d.emphasiseSingles && !d.threeD) {
        const bool fit = st.showBestFit && (!doc.bestFitForAll.empty() || !doc.bestFitForSelected.empty());
        const bool points = st.showStrainAtPoints && !doc.strainAtPoints.empty();
        in.singleResults = fit && points ? QStringLiteral("Best fit, strain at points")
                           : fit         ? QStringLiteral("Best fit")
                           : points      ? QStringLiteral("Strain at a point")
                                         : QString();
        in.singleScale = magnifiedGlyphScale(d.singleScale, glyphZoom, std::max(40.0, d.singleScale.length));
    }
    return in;
}

// 12. The outline being dragged; dashed for a zoom rectangle.
void PlotScene::drawDragOutline(QPainter& painter, const Drawing& d) const {
    if (dragMousePath_.isEmpty()) return;
    QPen pen = flatPen(Qt::black, 2 * d.lw);
    if (cursorInt_ == MouseTool::ZoomRectangle) {
        // Dashes of 5 lw and gaps of 2 lw; a pen measures them in units of its width (2 lw).
        pen.setDashPattern({2.5, 1.0});
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(dragMousePath_);
}

}  // namespace ostrel
