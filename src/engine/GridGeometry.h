#pragma once
// Local geometry of the map grid into which geographic stations are projected: how a displacement
// given as metres true east and true north appears in the grid at a point (the point scale and the
// meridian convergence), and how the point scale varies across the grid.
//
// Everything is derived from the program's own forward projection (TheOperator::utmForLongitude),
// differentiated numerically, so that grid displacements agree with the grid positions they are
// fitted against whatever the projection's series: transverse Mercator in a UTM zone, polar
// stereographic beyond it. Both are conformal, so the point scale k is the square root of the
// Jacobian's determinant (Snyder 1987, eq. 4-3 generalised).
//
// Units: longitude and latitude in degrees, grid coordinates and displacements in metres,
// convergence in degrees, the gradient of ln k per metre of grid.

#include <array>

#include "engine/TheOperator.h"

namespace ostrel {

struct GridGeometry {
    // Grid displacement (easting, northing) of one metre true east (column 0) and one metre true
    // north (column 1): jacobian[row][column].
    std::array<std::array<double, 2>, 2> jacobian{{{1, 0}, {0, 1}}};
    double scale = 1;        // point scale k
    double convergence = 0;  // grid azimuth of true north; true azimuth = grid azimuth - convergence
    Pair gradLnScale{};      // (d ln k / d easting, d ln k / d northing)
    bool valid = false;      // false where the projection gives no finite derivatives (the poles)

    // The grid displacement of a displacement (east, north) in metres.
    Pair toGrid(double east, double north) const {
        return {jacobian[0][0] * east + jacobian[0][1] * north, jacobian[1][0] * east + jacobian[1][1] * north};
    }
};

// The grid geometry at a geographic point, in the zone `zone`. Without `withGradient` the
// gradient of ln k is left at zero (it costs four times the rest).
GridGeometry gridGeometryAt(double longitude, double latitude, const ZoneTriple& zone, bool withGradient = true);

// Earth-centred position (metres) and local east, north, up unit vectors of a point on the WGS 84
// ellipsoid (height 0), and the east, north, up velocities of a unit rotation (1 rad per unit of
// time) about each of the three Earth-centred axes: rigid[k] for the x, y, z axis.
struct EarthFrame {
    std::array<double, 3> position, east, north, up;
    std::array<std::array<double, 3>, 3> rigid;
};
EarthFrame earthFrameAt(double longitude, double latitude);

// The same at a grid point (easting, northing) of `zone`.
GridGeometry gridGeometryAtGridPoint(double easting, double northing, const ZoneTriple& zone, bool withGradient = true);

}  // namespace ostrel
