#pragma once
// The plot rectangle rule shared by the plot and by the document's answers about the plot: the
// automatic rectangle spans the plotted stations (the central 90 % of the view when there are
// none), and the larger real extent of a rectangle fills 90 % of the view's matching side.

#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>
#include <vector>

#include "records/AdequateStation.h"

namespace ostrel {

// The box of the stations with plot coordinates, in the computation frame; none when no station
// has them.
struct FrameBox {
    double min1, max1, min2, max2;  // along x1 (northing-like) and x2 (easting-like)
};
std::optional<FrameBox> frameBoxOf(const std::vector<AdequateStation>& stations);

// Maximum x2fp, minimum x2fp, maximum x1fp, minimum x1fp of the stations with plot coordinates,
// in this order; all zero when none has them.
std::array<double, 4> limitsOfPlotStations(const std::vector<AdequateStation>& stations);

// The rectangle (x along x2, y along x1) of an extent. An extent without width (all stations on
// one vertical line) runs from 0 to twice the coordinate; the same for the height.
QRectF plotRectFromExtent(double minX, double maxX, double minY, double maxY);

// The automatic rectangle for stations whose limits are `limits`, in a view of `bounds`.
QRectF automaticPlotRect(const std::array<double, 4>& limits, std::size_t stationCount, const QSizeF& bounds);
QRectF automaticPlotRect(const std::vector<AdequateStation>& stations, const QSizeF& bounds);

// Drawing units per real unit for a rectangle shown in a view of `bounds`; 1 when the rectangle
// has no extent (a single station at the origin, a user rectangle of zero size).
double plotScaleFor(const QRectF& rect, const QSizeF& bounds);

}  // namespace ostrel
