#include "plot/PlotMapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel {

std::array<double, 4> PlotMapping::limitsOfStations(const std::vector<AdequateStation>& stations) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double maxX = -inf, minX = inf, maxY = -inf, minY = inf;
    for (const AdequateStation& s : stations) {
        if (!s.x1fp() || !s.x2fp()) continue;
        maxX = std::max(maxX, *s.x2fp());
        minX = std::min(minX, *s.x2fp());
        maxY = std::max(maxY, *s.x1fp());
        minY = std::min(minY, *s.x1fp());
    }
    if (minX > maxX) return {0, 0, 0, 0};
    return {maxX, minX, maxY, minY};
}

QRectF PlotMapping::rectFromExtent(double minX, double maxX, double minY, double maxY) {
    // All stations on one line: the range runs from 0 to twice the coordinate.
    if (maxX == minX) {
        minX = 0;
        maxX = 2 * maxX;
    }
    if (maxY == minY) {
        minY = 0;
        maxY = 2 * maxY;
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

void PlotMapping::setScaleAndOrigin(const QSizeF& bounds, std::size_t stationCount) {
    const double w = bounds.width(), h = bounds.height();
    const double cx = w * 0.5, cy = h * 0.5;
    if (!userDefinedScale_) {
        if (stationCount == 0) {
            userDefinedRect_ = QRectF(cx - 0.45 * w, cy - 0.45 * h, 0.9 * w, 0.9 * h);
        } else {
            const auto& l = limitsForAdeqStations_;
            userDefinedRect_ = rectFromExtent(l[1], l[0], l[3], l[2]);
        }
    }
    const double W = userDefinedRect_.width(), H = userDefinedRect_.height();
    // The larger real extent fills 90 % of the corresponding side of the view.
    double scale = W >= H ? w * 0.9 / W : h * 0.9 / H;
    if (!std::isfinite(scale) || scale <= 0) scale = 1.0;
    scalePlot_ = scale;
    orInX_ = userDefinedRect_.x();
    orInY_ = userDefinedRect_.y();
    orInXP_ = cx - W * 0.5 * scalePlot_;
    orInYP_ = cy - H * 0.5 * scalePlot_;
}

QRectF PlotMapping::automaticScaleRect(const std::vector<AdequateStation>& stations, const QSizeF& bounds) {
    const double w = bounds.width(), h = bounds.height();
    if (stations.empty()) return QRectF(w * 0.5 - 0.45 * w, h * 0.5 - 0.45 * h, 0.9 * w, 0.9 * h);
    auto l = limitsOfStations(stations);
    return rectFromExtent(l[1], l[0], l[3], l[2]);
}

}  // namespace ostrel
