// Point scale, meridian convergence and scale gradient of the projection grid, by central
// differences of the forward projection.

#include "engine/GridGeometry.h"

#include <cmath>

namespace ostrel {
namespace {

constexpr double kA = 6378137.0;
constexpr double kE2 = 0.006694379988634892;
constexpr double kDegree = TheOperator::pai / 180.0;

// Steps in radians: about 60 m for the Jacobian (the series are smooth on that scale, and the
// rounding of million-metre coordinates stays near 1e-10 relative), and about 6 km for the
// derivative of ln k, which changes on the scale of the Earth's radius.
constexpr double kJacobianStep = 1e-5;
constexpr double kScaleStep = 1e-3;

struct LocalJacobian {
    // d(easting, northing) / d(lambda, phi) per radian, and the metres per radian east and north.
    double g[2][2];
    double eastPerRadian, northPerRadian;
    bool finite;
};

LocalJacobian localJacobian(double lambda, double phi, const ZoneTriple& zone) {
    auto project = [&](double l, double p) {
        return TheOperator::utmForLongitude(l / kDegree, p / kDegree, zone.zoneLong, zone.zoneLat, zone.lambda0);
    };
    const double h = kJacobianStep;
    const Pair east = project(lambda + h, phi), west = project(lambda - h, phi);
    const Pair north = project(lambda, phi + h), south = project(lambda, phi - h);
    LocalJacobian j;
    j.g[0][0] = (east.first - west.first) / (2 * h);
    j.g[1][0] = (east.second - west.second) / (2 * h);
    j.g[0][1] = (north.first - south.first) / (2 * h);
    j.g[1][1] = (north.second - south.second) / (2 * h);
    // Radii of curvature in the prime vertical and in the meridian (Snyder eqs. 4-20, 4-18).
    const double s = std::sin(phi);
    const double w = 1 - kE2 * s * s;
    j.eastPerRadian = kA / std::sqrt(w) * std::cos(phi);
    j.northPerRadian = kA * (1 - kE2) / (w * std::sqrt(w));
    j.finite = std::isfinite(j.g[0][0]) && std::isfinite(j.g[0][1]) && std::isfinite(j.g[1][0]) &&
               std::isfinite(j.g[1][1]) && j.eastPerRadian > 1e-9;
    return j;
}

double lnScale(const LocalJacobian& j) {
    const double det = (j.g[0][0] * j.g[1][1] - j.g[0][1] * j.g[1][0]) / (j.eastPerRadian * j.northPerRadian);
    return 0.5 * std::log(std::fabs(det));
}

}  // namespace

GridGeometry gridGeometryAt(double longitude, double latitude, const ZoneTriple& zone, bool withGradient) {
    GridGeometry out;
    const double lambda = longitude * kDegree, phi = latitude * kDegree;
    const LocalJacobian j = localJacobian(lambda, phi, zone);
    if (!j.finite) return out;
    for (int r = 0; r < 2; ++r) {
        out.jacobian[r][0] = j.g[r][0] / j.eastPerRadian;
        out.jacobian[r][1] = j.g[r][1] / j.northPerRadian;
    }
    out.scale = std::exp(lnScale(j));
    // True north (0, 1) in the grid is the second column; its azimuth from grid north.
    out.convergence = std::atan2(out.jacobian[0][1], out.jacobian[1][1]) / kDegree;
    if (!withGradient) {
        out.valid = std::isfinite(out.convergence);
        return out;
    }

    // d ln k / d(lambda, phi), then to grid coordinates with the inverse transpose of g.
    const double H = kScaleStep;
    const LocalJacobian e = localJacobian(lambda + H, phi, zone), w = localJacobian(lambda - H, phi, zone);
    const LocalJacobian n = localJacobian(lambda, phi + H, zone), s = localJacobian(lambda, phi - H, zone);
    if (!e.finite || !w.finite || !n.finite || !s.finite) return out;
    const double dl = (lnScale(e) - lnScale(w)) / (2 * H);
    const double dp = (lnScale(n) - lnScale(s)) / (2 * H);
    const double det = j.g[0][0] * j.g[1][1] - j.g[0][1] * j.g[1][0];
    if (det == 0 || !std::isfinite(det)) return out;
    // Solve gᵀ·(dE, dN) = (dl, dp).
    out.gradLnScale = {(j.g[1][1] * dl - j.g[1][0] * dp) / det, (-j.g[0][1] * dl + j.g[0][0] * dp) / det};
    out.valid =
        std::isfinite(out.gradLnScale.first) && std::isfinite(out.gradLnScale.second) && std::isfinite(out.convergence);
    return out;
}

EarthFrame earthFrameAt(double longitude, double latitude) {
    const double l = longitude * kDegree, p = latitude * kDegree;
    const double sl = std::sin(l), cl = std::cos(l), sp = std::sin(p), cp = std::cos(p);
    const double n = kA / std::sqrt(1 - kE2 * sp * sp);
    EarthFrame f;
    f.position = {n * cp * cl, n * cp * sl, n * (1 - kE2) * sp};
    f.east = {-sl, cl, 0};
    f.north = {-sp * cl, -sp * sl, cp};
    f.up = {cp * cl, cp * sl, sp};
    const std::array<double, 3>& r = f.position;
    const std::array<std::array<double, 3>, 3> turned = {{{0, -r[2], r[1]}, {r[2], 0, -r[0]}, {-r[1], r[0], 0}}};
    auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    for (int k = 0; k < 3; ++k) f.rigid[k] = {dot(turned[k], f.east), dot(turned[k], f.north), dot(turned[k], f.up)};
    return f;
}

GridGeometry gridGeometryAtGridPoint(double easting, double northing, const ZoneTriple& zone, bool withGradient) {
    const Pair ll = TheOperator::llForEasting(easting, northing, zone.zoneLong, zone.zoneLat, zone.lambda0);
    if (!std::isfinite(ll.first) || !std::isfinite(ll.second)) return {};
    return gridGeometryAt(ll.first, ll.second, zone, withGradient);
}

}  // namespace ostrel
