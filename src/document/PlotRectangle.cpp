/*
 * Computes the plot rectangle and scale. frameBoxOf bounds the stations that have both plot
 * coordinates, and limitsOfPlotStations reorders that box into four values. automaticPlotRect
 * turns these into a rectangle, or into the central 90 % of the view when there are no stations,
 * and plotScaleFor derives drawing units per real unit from the rectangle and the view size.
 */
#include "document/PlotRectangle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel {

std::optional<FrameBox> frameBoxOf(const std::vector<AdequateStation>& stations) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    FrameBox b{inf, -inf, inf, -inf};
    for (const AdequateStation& s : stations) {
        if (!s.x1fp() || !s.x2fp()) continue;
        b.min1 = std::min(b.min1, *s.x1fp());
        b.max1 = std::max(b.max1, *s.x1fp());
        b.min2 = std::min(b.min2, *s.x2fp());
        b.max2 = std::max(b.max2, *s.x2fp());
    }
    // When no station has coordinates, the infinite starting values stay reversed, which marks the
    // empty case.
    if (b.min1 > b.max1) return std::nullopt;
    return b;
}

std::array<double, 4> limitsOfPlotStations(const std::vector<AdequateStation>& stations) {
    const std::optional<FrameBox> b = frameBoxOf(stations);
    if (!b) return {0, 0, 0, 0};
    return {b->max2, b->min2, b->max1, b->min1};
}

QRectF plotRectFromExtent(double minX, double maxX, double minY, double maxY) {
    if (maxX == minX) {
        minX = 0;
        // Example: stations all at x 50 span 0 to 100. At x 0 the width stays zero, and
        // plotScaleFor then falls back to 1.
        maxX = 2 * maxX;
    }
    if (maxY == minY) {
        minY = 0;
        maxY = 2 * maxY;
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QRectF automaticPlotRect(const std::array<double, 4>& l, std::size_t stationCount, const QSizeF& bounds) {
    const double w = bounds.width(), h = bounds.height();
    // This tests the station count, not the limits, so stations that all lack plot coordinates
    // give all-zero limits and a zero-size rectangle at the origin.
    if (stationCount == 0) return QRectF(w * 0.5 - 0.45 * w, h * 0.5 - 0.45 * h, 0.9 * w, 0.9 * h);
    return plotRectFromExtent(l[1], l[0], l[3], l[2]);
}

QRectF automaticPlotRect(const std::vector<AdequateStation>& stations, const QSizeF& bounds) {
    return automaticPlotRect(limitsOfPlotStations(stations), stations.size(), bounds);
}

double plotScaleFor(const QRectF& rect, const QSizeF& bounds) {
    const double W = rect.width(), H = rect.height();
    // Example: a 200 by 100 rectangle in a view 500 wide scales by 500 × 0.9 / 200 = 2.25. A
    // zero-size rectangle divides to infinity or NaN, and the scale becomes 1.
    const double scale = W >= H ? bounds.width() * 0.9 / W : bounds.height() * 0.9 / H;
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

}  // namespace ostrel
