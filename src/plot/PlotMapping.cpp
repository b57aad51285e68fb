/*
 * Out-of-line parts of PlotMapping: it passes stations and bounds to the plot-rectangle helpers
 * and derives the scale and origins from the chosen rectangle.
 */
#include "plot/PlotMapping.h"

#include "document/PlotRectangle.h"

namespace ostrel {

std::array<double, 4> PlotMapping::limitsOfStations(const std::vector<AdequateStation>& stations) {
    return limitsOfPlotStations(stations);
}

void PlotMapping::setScaleAndOrigin(const QSizeF& bounds, std::size_t stationCount) {
    if (!userDefinedScale_) userDefinedRect_ = automaticPlotRect(limitsForAdeqStations_, stationCount, bounds);
    const double W = userDefinedRect_.width(), H = userDefinedRect_.height();
    scalePlot_ = plotScaleFor(userDefinedRect_, bounds);
    orInX_ = userDefinedRect_.x();
    orInY_ = userDefinedRect_.y();
    // The origins put the rectangle's centre at the view's centre: bounds 800 wide and a rectangle
    // 100 wide at scale 6 give orInXP = 400 − 300 = 100.
    orInXP_ = bounds.width() * 0.5 - W * 0.5 * scalePlot_;
    orInYP_ = bounds.height() * 0.5 - H * 0.5 * scalePlot_;
}

QRectF PlotMapping::automaticScaleRect(const std::vector<AdequateStation>& stations, const QSizeF& bounds) {
    return automaticPlotRect(stations, bounds);
}

}  // namespace ostrel
