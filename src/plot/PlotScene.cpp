#include "plot/PlotScene.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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
        std::string_view item = std::string_view(connectivity).substr(start, end == std::string::npos ? end : end - start);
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
    if (ctx.settings.insignificantResults == kGreyOutInsignificant &&
        ctx.settings.isInsignificant(&s)) {
        GlyphContext grey = ctx;
        grey.greyed = true;
        if (threeD)
            stereonetForStrain(painter, s, grey);
        else
            strainTick(painter, s, grey);
        return;
    }
    if (threeD) stereonetForStrain(painter, s, ctx);
    else strainTick(painter, s, ctx);
}

void PlotScene::drawCells(QPainter& painter, const PlotSource& doc, const GlyphContext& ctx, bool threeD) const {
    const PlotSettings& st = settings_;
    const double lw = ctx.lineWidth;
    const double scale = mapping_.scalePlot();
    const ScaleBarLimits limits = scaleBarLimits(st);
    if (st.colorOfCells > 0 || st.showGrid) {
        const QColor gray = QColor::fromRgbF(0.5, 0.5, 0.5);
        QPolygonF triangle(3);
        for (const Cell& cell : doc.cells) {
            if (st.insignificantResults == 2 && st.isInsignificant(cell.strain)) continue;
            bool filled = st.colorOfCells > 0;
            QColor fill;
            if (cell.strain && st.insignificantResults == kGreyOutInsignificant &&
                st.isInsignificant(cell.strain)) {
                filled = true;
                fill = kGreyedCellColor;
            } else if (filled) {
                fill = toQColor(colorOfCellWithStrain(cell.strain, st.colorOfCells, st.colorRamp, limits));
            }
            QPen pen = st.showGrid ? flatPen(gray, 0.5 * lw) : filled ? flatPen(fill, 0.5 * lw) : QPen(Qt::NoPen);
            painter.setPen(pen);
            painter.setBrush(filled ? QBrush(fill) : QBrush(Qt::NoBrush));
            if (doc.kindOfCells == 1) {
                auto idx = triangleIndexes(cell.connectivity, adeq_.points.size());
                if (!idx) continue;
                bool ok = true;
                for (int k = 0; k < 3; ++k) {
                    const QPointF& q = adeq_.points[(*idx)[k]];
                    ok = ok && isValid(q);
                    triangle[k] = mapping_.pointForPoint(q);
                }
                if (ok) painter.drawPolygon(triangle);
            } else if (doc.kindOfCells == 2 || doc.kindOfCells == 3) {
                const Rect& r = cell.rectangle;
                QPointF o = mapping_.pointForPoint(r.x, r.y);
                painter.drawRect(QRectF(o.x(), o.y(), r.width * scale, r.height * scale));
            }
        }
    }
    const std::size_t step = static_cast<std::size_t>(std::max(1, st.cellInterval));
    for (std::size_t i = 0; i < doc.cells.size(); i += step) {
        const std::optional<Strain>& s = doc.cells[i].strain;
        if (!s) continue;
        if (st.insignificantResults == 2 && st.isInsignificant(s)) continue;
        drawGlyph(painter, *s, ctx, threeD);
        if (st.insignificantResults == 1) insignificantTick(painter, *s, ctx);
    }
}

void PlotScene::drawOverlays(QPainter& painter, const QSizeF& bounds, double lw) const {
    const auto& listed = settings_.map.overlays;
    // The view in plot-frame coordinates, widened a little so that lines leaving it are not cut short.
    const QPointF a = mapping_.realForPoint(QPointF(0, 0)), b = mapping_.realForPoint(QPointF(bounds.width(), bounds.height()));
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
                if (run.isEmpty() || j + 1 == line.size() || std::abs(p.x() - run.back().x()) + std::abs(p.y() - run.back().y()) >= minStep)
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
    QPolygonF tri(3);
    for (std::size_t i = 0; i < list.points.size(); ++i) {
        if (!isValid(list.points[i])) continue;
        const QPointF p = mapping_.pointForPoint(list.points[i]);
        const OptionalNumber& radius = list.radii[i];
        const bool hasRadius = radius && *radius > 0;
        const double size = hasRadius ? S * R * *radius : S;
        QBrush brush(Qt::NoBrush);
        if (allowFill) {
            const QString& name = list.labels[i];
            if (hasRadius && name.size() == 1 && name[0] >= u'1' && name[0] <= u'4') {
                QColor fill = specialFills[name[0].unicode() - u'1'];
                fill.setAlphaF(color.alphaF());
                brush = QBrush(fill);
            } else if (filledCode) {
                brush = QBrush(color);
            }
        }
        const double h = size / 2;
        auto draw = [&] {
            switch (shape) {
                case 0: painter.drawRect(QRectF(p.x() - h, p.y() - h, size, size)); break;
                case 1: painter.drawEllipse(p, h, h); break;
                default:
                    tri[0] = QPointF(p.x() - h, p.y() - h);
                    tri[1] = QPointF(p.x(), p.y() + h);
                    tri[2] = QPointF(p.x() + h, p.y() - h);
                    painter.drawPolygon(tri);
            }
        };
        if (halo > 0) {
            // A white rim under the symbol keeps it visible over coloured cells.
            painter.setPen(flatPen(Qt::white, lw + 2 * halo));
            painter.setBrush(Qt::NoBrush);
            draw();
        }
        painter.setPen(pen);
        painter.setBrush(brush);
        draw();
    }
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
    auto consider = [&](const Strain& s) {
        double m = 0;
        for (double e : {s.emax, s.emin, threeD ? s.eint : 0.0})
            if (std::isfinite(e)) m = std::max(m, std::fabs(e));
        magnitudes.push_back(m);
    };
    const std::size_t step = static_cast<std::size_t>(std::max(1, st.cellInterval));
    bool field = false;
    if (st.showCells && !doc.cells.empty()) {
        for (std::size_t i = 0; i < doc.cells.size(); i += step) {
            const std::optional<Strain>& s = doc.cells[i].strain;
            if (!s || (st.insignificantResults == 2 && st.isInsignificant(s))) continue;
            consider(*s);
            field = true;
        }
        if (doc.kindOfCells == 2 || doc.kindOfCells == 3)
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
    if (magnitudes.size() >= 20) in.largestStrain = percentile(magnitudes, 95);
    else if (!magnitudes.empty()) in.largestStrain = *std::max_element(magnitudes.begin(), magnitudes.end());
    in.stationSpacing = stationSpacing() * scale;
    if (st.showDisplVectors)
        for (const StationList* list : {&adeq_, &sel_})
            for (const QPointF& u : list->displ)
                if (isValid(u)) in.largestDispl = std::max(in.largestDispl, std::hypot(u.x(), u.y()));
    return automaticGlyphScale(in);
}

void PlotScene::drawRegion(QPainter& painter, const QSizeF& bounds, const QRectF& region, const PlotSource& doc) {
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), region.size()));
    painter.translate(-region.x(), -(bounds.height() - region.y() - region.height()));
    drawRect(painter, bounds, doc);
    painter.restore();
}

void PlotScene::drawRect(QPainter& painter, const QSizeF& bounds, const PlotSource& doc) {
    const std::size_t n = adeq_.points.size();
    const double sign = doc.referenceFrame == "i" ? 1.0 : -1.0;
    const bool threeD = doc.dimension == 3 && !doc.f3DAs2D;
    mapping_.setScaleAndOrigin(bounds, n);
    const double lw = 1 / std::sqrt(zoomFactor_);
    const GlyphScale glyphScale = settings_.map.autoScale ? glyphScaleFor(doc, bounds, threeD) : GlyphScale{};
    // Glyphs scaled to the data size the rotation arrows, stereonets and marks from the same length.
    PlotSettings glyphSettings = settings_;
    if (glyphScale.automatic) glyphSettings.basicTickLength = 0.5 * glyphScale.length;
    const PlotSettings& st = glyphSettings;
    const double S = st.scaleSymbols * 0.005 * lw * std::max(bounds.width(), bounds.height());
    QFont labelFont(QStringLiteral("Helvetica"));
    labelFont.setPixelSize(std::max(1, static_cast<int>(10 * lw)));
    const double B = st.basicTickLength;
    const QTransform arrowScale = QTransform::fromScale(0.5 * B, 0.5 * B);
    GlyphContext ctx{st, mapping_, lw, S, labelFont, arrowScale.map(cwArcShape()), arrowScale.map(ccwArcShape()),
                     glyphScale};
    const double R = 2 * mapping_.scalePlot() / S;
    const bool legible = st.map.legibleLabels;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QTransform device = painter.worldTransform();
    // Drawing coordinates have y upwards from the lower-left corner.
    painter.translate(0, bounds.height());
    painter.scale(1, -1);
    const QTransform flipped = painter.worldTransform();

    // 1. Background.
    painter.fillRect(QRectF(QPointF(0, 0), bounds), st.backgroundColor);

    const bool hasCells = !doc.cells.empty();
    if (!holderViewImage_.isNull()) {
        // 2. A drag is in progress: the snapshot replaces layers 3 to 9.
        painter.setWorldTransform(device);
        const QRectF& v = holderVisibleRect_;
        painter.drawImage(QRectF(v.x(), bounds.height() - v.y() - v.height(), v.width(), v.height()), holderViewImage_);
        painter.setWorldTransform(flipped);
    } else {
        // 3. Cells.
        if (st.showCells && hasCells) drawCells(painter, doc, ctx, threeD);
        // Overlays (coastlines, faults, borders) over the cells, under the results; a map of a
        // horizontal view only.
        if (doc.isHorizontal && !threeD) drawOverlays(painter, bounds, lw);
        // 4. Best fit.
        if (st.showBestFit) {
            if (!doc.bestFitForAll.empty()) drawGlyph(painter, doc.bestFitForAll.front(), ctx, threeD);
            if (!doc.bestFitForSelected.empty()) drawGlyph(painter, doc.bestFitForSelected.front(), ctx, threeD);
        }
        // 5. Strain at points but the last, which is drawn on top of everything.
        if (st.showStrainAtPoints && doc.strainAtPoints.size() >= 2)
            for (std::size_t i = 0; i + 1 < doc.strainAtPoints.size(); ++i)
                drawGlyph(painter, doc.strainAtPoints[i], ctx, threeD);
        // 6. Strain at stations.
        if (st.showStrainAtStations) {
            const std::size_t step = static_cast<std::size_t>(std::max(1, st.cellInterval));
            for (std::size_t i = 0; i < doc.strainAtStations.size(); i += step)
                drawGlyph(painter, doc.strainAtStations[i], ctx, threeD);
        }
        // 7. Stations, labels and displacement vectors, faded over cells unless kept legible.
        const bool overCells = st.showCells && hasCells;
        const double a = overCells && !legible ? 0.2 : 1.0;
        if (n > 0 && (st.showStations || st.showLabels || st.showDisplVectors)) {
            const double D = glyphScale.automatic ? glyphScale.displScale : mapping_.scalePlot() * st.scaleDispl;
            auto drawList = [&](const StationList& list, const QColor& symbolColor, const QColor& labelColor,
                                const QColor& vectorColor, bool allowFill) {
                if (st.showStations)
                    drawStationSymbols(painter, list, symbolColor, allowFill, S, R, lw, legible && overCells ? 1.5 * lw : 0);
                if (st.showLabels && legible) {
                    // Names that would overlap an earlier one are left out; each has a white halo.
                    const QFontMetricsF fm(labelFont);
                    std::vector<QRectF> boxes(list.points.size(), QRectF(kNaN, kNaN, 0, 0));
                    for (std::size_t i = 0; i < list.points.size(); ++i)
                        if (isValid(list.points[i])) {
                            const QPointF p = mapping_.pointForPoint(list.points[i]);
                            boxes[i] = QRectF(p.x(), p.y(), fm.horizontalAdvance(list.labels[i]), fm.height());
                        }
                    const std::vector<bool> kept = thinnedBoxes(boxes);
                    const double descent = fm.descent();
                    const QPen halo(Qt::white, 2.5 * lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                    for (std::size_t i = 0; i < list.points.size(); ++i) {
                        if (!kept[i]) continue;
                        const QRectF& b = boxes[i];
                        QPainterPath text;
                        text.addText(QPointF(0, -descent), labelFont, list.labels[i]);
                        painter.setWorldTransform(QTransform(1, 0, 0, -1, b.x(), b.y()) * flipped);
                        painter.strokePath(text, halo);
                        painter.fillPath(text, labelColor);
                    }
                    painter.setWorldTransform(flipped);
                } else if (st.showLabels) {
                    painter.setFont(labelFont);
                    painter.setPen(labelColor);
                    const double descent = QFontMetricsF(labelFont).descent();
                    for (std::size_t i = 0; i < list.points.size(); ++i) {
                        if (!isValid(list.points[i])) continue;
                        QPointF p = mapping_.pointForPoint(list.points[i]);
                        painter.setWorldTransform(QTransform(1, 0, 0, -1, p.x(), p.y()) * flipped);
                        painter.drawText(QPointF(0, -descent), list.labels[i]);
                    }
                    painter.setWorldTransform(flipped);
                }
                if (st.showDisplVectors) {
                    painter.setPen(flatPen(vectorColor, lw));
                    painter.setBrush(glyphScale.automatic ? QBrush(vectorColor) : QBrush(Qt::NoBrush));
                    for (std::size_t i = 0; i < list.points.size(); ++i) {
                        if (!isValid(list.points[i]) || !isValid(list.displ[i])) continue;
                        QPointF p = mapping_.pointForPoint(list.points[i]);
                        const QPointF& u = list.displ[i];
                        const QPointF end(p.x() + u.y() * D * sign, p.y() + u.x() * D * sign);
                        if (glyphScale.automatic) painter.drawPath(arrowPath(p, end, 6 * lw));
                        else painter.drawLine(QLineF(p, end));
                    }
                    painter.setBrush(Qt::NoBrush);
                }
            };
            drawList(adeq_, withOpacity(st.stationsColor, a), withOpacity(st.labelsColor, a),
                     withOpacity(st.displColor, a), true);
            const bool redBackground = st.backgroundColor.rgba() == qRgba(255, 0, 0, 255);
            const QColor selection = withOpacity(redBackground ? Qt::blue : Qt::red, a);
            drawList(sel_, selection, selection, selection, false);
        }
        // Stations an outlier screen named: a ring with a white rim around each, drawn also where
        // the station has since been deactivated.
        if (st.showStations && !outliers_.points.empty()) {
            const double r = 2.0 * S;
            painter.setBrush(Qt::NoBrush);
            for (const QColor& color : {QColor(Qt::white), kOutlierColor}) {
                painter.setPen(flatPen(color, color == Qt::white ? 4.5 * lw : 2.5 * lw));
                for (const QPointF& point : outliers_.points)
                    if (isValid(point)) painter.drawEllipse(mapping_.pointForPoint(point), r, r);
            }
        }
        // 8. Polygons, only in a horizontal view.
        if (st.showPolygons && doc.isHorizontal) {
            QPainterPath path;
            for (const auto& polygon : polygons_) {
                for (std::size_t i = 0; i < polygon.size(); ++i) {
                    QPointF p = mapping_.pointForPoint(polygon[i].y(), polygon[i].x());
                    if (i == 0) path.moveTo(p);
                    else path.lineTo(p);
                }
            }
            if (!path.isEmpty()) {
                painter.setPen(flatPen(st.polygonsColor, st.penSizeFP * lw));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(path);
            }
        }
    }
    // 10. The stations of a strain-at-point estimate over a white veil.
    if (!nearest_.points.empty() && nearest_.points.size() < n) {
        painter.fillRect(QRectF(QPointF(0, 0), bounds), QColor::fromRgbF(1, 1, 1, 0.5));
        const double a = st.showCells && hasCells ? 0.2 : 1.0;
        if (st.showStations) drawStationSymbols(painter, nearest_, withOpacity(st.stationsColor, a), true, S, R, lw);
    }
    // 11. The last strain at a point, with the search circles of a distance-weighted estimate.
    if (st.showStrainAtPoints && !doc.strainAtPoints.empty()) {
        const Strain& last = doc.strainAtPoints.back();
        drawGlyph(painter, last, ctx, threeD);
        if (doc.drawAlphaCircles && doc.paramStrainAtPoint.size() > 2 && doc.paramStrainAtPoint[0] == 1) {
            double alpha = doc.paramStrainAtPoint[2] * (doc.coordinatesFormat.empty() ? 1.0 : 1000.0);
            double r = alpha * mapping_.scalePlot();
            QPointF c = mapping_.pointForPoint(last.x1, last.x2);
            painter.setPen(flatPen(Qt::black, lw));
            painter.setBrush(Qt::NoBrush);
            for (int k = 1; k <= 3; ++k) painter.drawEllipse(c, k * r, k * r);
        }
    }
    QFont titleFont = labelFont;
    titleFont.setPixelSize(std::max(1, static_cast<int>(15 * lw)));
    titleFont.setBold(true);
    // The map frame: axes or graticule, distance scale and north arrow, over the data.
    if (st.map.showFrame && n > 0 && !threeD) {
        painter.setWorldTransform(device);
        drawMapFrame(painter, mapFrameLayout(mapping_, bounds, doc.coordinatesFormat, doc.zone), bounds, lw, labelFont);
        painter.setWorldTransform(flipped);
    }
    // The colour scale of the cells, the legend and the title, over the map in device coordinates, in
    // the part of the drawing in view when one is given.
    const QRectF panels = panelsBox(bounds, panelsView_);
    if (!threeD && n > 0 && !panels.isEmpty()) {
        painter.setWorldTransform(device);
        const QFontMetricsF fm(labelFont);
        if (st.map.showColorScale && st.showCells && hasCells && st.colorOfCells > 0) {
            const ScaleBarLimits limits = scaleBarLimits(st);
            const ColorScaleLayout layout =
                colorScaleLayout(limits, st.colorOfCells, st.scaleLimits == kLimitsRobust, panels, lw, fm,
                                 titleBottom(st.map.title, titleFont, lw), doc.ratesPerYear);
            drawColorScale(painter, layout, st.colorOfCells, st.colorRamp, limits, labelFont, lw);
        }
        if (st.map.showLegend) {
            LegendInput in;
            in.settings = &st;
            in.scale = glyphScale;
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
            const std::vector<LegendEntry> entries = legendEntries(in);
            drawLegend(painter, entries, legendBox(entries, panels, fm, lw), labelFont, lw, st.stationsSymbol);
        }
        drawTitle(painter, st.map.title, panels, titleFont, lw);
        painter.setWorldTransform(flipped);
    }
    // 12. The outline being dragged; dashed for a zoom rectangle.
    if (!dragMousePath_.isEmpty()) {
        QPen pen = flatPen(Qt::black, 2 * lw);
        if (cursorInt_ == 10) {
            // Dashes of 5 lw and gaps of 2 lw; a pen measures them in units of its width (2 lw).
            pen.setDashPattern({2.5, 1.0});
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(dragMousePath_);
    }
    painter.restore();
}

}  // namespace ostrel
