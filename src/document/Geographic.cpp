// Data on the Earth in the projection grid: the stations' displacements as grid displacements at
// their own positions, and the grid's scale variation and convergence at a result's location.
//
// Geographic ("LL") and UTM data are both on the Earth and are computed alike, so that a file and
// its converted copy give the same strain. Their displacements are metres true east and true north
// (for UTM files too), and the stations are fitted at their grid positions in one zone: the mean
// zone of geographic stations, the file's own zone of UTM stations. The grid's north turns against true north by the
// meridian convergence, which changes from station to station, and its scale k differs from 1 and varies across the
// grid. So each station's displacement is carried into the grid at its own position (turned by its convergence, scaled
// by its point scale), and the engine removes the part of the grid gradient that comes from the variation of k
// (GridScale). Trends computed in the grid are turned back to azimuths from true north where they are reported.

#include <algorithm>
#include <cmath>

#include "document/MyDocument.h"
#include "engine/GridGeometry.h"
#include "records/FrameAxes.h"

namespace ostrel {

bool MyDocument::onEarth() const { return data_.coordinatesFormat == "LL" || data_.coordinatesFormat == "UTM"; }

ZoneTriple MyDocument::gridZone() const {
    return data_.coordinatesFormat == "UTM" ? TheOperator::zoneForSignedUtmZone(data_.utmZone) : derived_.avUtmZone;
}

MyDocument::GridDisplacement MyDocument::gridDisplacement(const Station& s) const {
    const bool initial = settings_.referenceFrame != "f";
    const auto& p1 = initial ? s.x1i() : s.x1f();
    const auto& p2 = initial ? s.x2i() : s.x2f();
    GridDisplacement out;
    if (!p1 || !p2) {
        // No position in the present frame (the preparation has not run since an edit): the
        // components as given.
        out.east = s.u1().value_or(0);
        out.north = s.u2().value_or(0);
        out.eastErr = s.u1Err().value_or(0);
        out.northErr = s.u2Err().value_or(0);
        out.corr = s.u12Corr();
        return out;
    }
    const ZoneTriple z = gridZone();
    const bool utm = data_.coordinatesFormat == "UTM";
    const Pair ll = utm ? TheOperator::llForEasting(*p1, *p2, z.zoneLong, z.zoneLat, z.lambda0) : Pair{*p1, *p2};
    const double lon = ll.first, lat = ll.second;
    const GridGeometry g = gridGeometryAt(lon, lat, z, false);
    // The C formats give both positions: their difference in the grid is already a grid
    // displacement.
    const bool bothPositions = (data_.format == 2 || data_.format == 3) && s.x1i() && s.x2i() && s.x1f() && s.x2f();
    Pair v;
    if (bothPositions && utm) {
        v = {*s.x1f() - *s.x1i(), *s.x2f() - *s.x2i()};
    } else if (bothPositions) {
        const Pair a = TheOperator::utmForLongitude(*s.x1i(), *s.x2i(), z.zoneLong, z.zoneLat, z.lambda0);
        const Pair b = TheOperator::utmForLongitude(*s.x1f(), *s.x2f(), z.zoneLong, z.zoneLat, z.lambda0);
        v = {b.first - a.first, b.second - a.second};
    } else {
        v = g.toGrid(s.u1().value_or(0), s.u2().value_or(0));
    }
    out.east = v.first;
    out.north = v.second;
    const EarthFrame f = earthFrameAt(lon, lat);
    out.earthPosition = f.position;
    for (int k = 0; k < 3; ++k) {
        const Pair r = g.toGrid(f.rigid[k][0], f.rigid[k][1]);
        out.rigid[k] = {r.first, r.second, f.rigid[k][2]};
    }
    // The east-north covariance C carried into the grid axes: C_grid = J C Jᵀ, J the Jacobian
    // that turns a true east/north vector into the grid (convergence and point scale).
    const double e1 = s.u1Err().value_or(0), e2 = s.u2Err().value_or(0);
    if (!s.u12Corr() || *s.u12Corr() == 0) {
        // Independent east and north errors (no correlation, or one of zero as psvelo files write
        // for none): the grid variances alone, as they always were, so that such files give the
        // numbers of the same stations in a station file.
        out.eastErr = std::hypot(g.jacobian[0][0] * e1, g.jacobian[0][1] * e2);
        out.northErr = std::hypot(g.jacobian[1][0] * e1, g.jacobian[1][1] * e2);
        return out;
    }
    const double c12 = *s.u12Corr() * e1 * e2;
    const double C[2][2] = {{e1 * e1, c12}, {c12, e2 * e2}};
    double JC[2][2], G[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) JC[i][j] = g.jacobian[i][0] * C[0][j] + g.jacobian[i][1] * C[1][j];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) G[i][j] = JC[i][0] * g.jacobian[j][0] + JC[i][1] * g.jacobian[j][1];
    out.eastErr = std::sqrt(std::max(G[0][0], 0.0));
    out.northErr = std::sqrt(std::max(G[1][1], 0.0));
    const double scale = out.eastErr * out.northErr;
    out.corr = scale > 0 ? std::clamp(G[0][1] / scale, -1.0, 1.0) : *s.u12Corr();
    return out;
}

namespace {

// A vector in the stations' axes (easting, northing, up) in the computation frame of `f`.
bridge::Vec3 toComputationFrameOf(const GeographicFrame& f, const bridge::Vec3& v) {
    // 2D: (northing, easting) with the vertical third, downwards so that the frame stays
    // right-handed; 3D: the frame of the present slice.
    if (f.dimension != 3) return {v[1], v[0], -v[2]};
    return bridge::projectCoordinates(v, f.pole);
}

std::optional<GridScale> gridScaleIn(const GeographicFrame& f, double p1, double p2, double z) {
    if (!f.geographic) return std::nullopt;
    const MapPoint en = mapPointOf(p1, p2);
    const bridge::Vec3 x =
        f.dimension != 3 ? bridge::Vec3{en.horizontal, en.vertical, 0} : bridge::toReference({p1, p2, z}, f.pole);
    const ZoneTriple& zone = f.zone;
    const Pair ll = TheOperator::llForEasting(x[0], x[1], zone.zoneLong, zone.zoneLat, zone.lambda0);
    if (!std::isfinite(ll.first) || !std::isfinite(ll.second)) return std::nullopt;
    const GridGeometry g = gridGeometryAt(ll.first, ll.second, zone);
    if (!g.valid) return std::nullopt;
    GridScale out;
    out.location = {p1, p2, z};
    out.gradLnScale = toComputationFrameOf(f, {g.gradLnScale.first, g.gradLnScale.second, 0});
    out.vertical = toComputationFrameOf(f, {0, 0, 1});
    out.convergence = g.convergence;
    const EarthFrame e = earthFrameAt(ll.first, ll.second);
    out.upEarth = e.up;
    for (int k = 0; k < 3; ++k) {
        const Pair r = g.toGrid(e.rigid[k][0], e.rigid[k][1]);
        const bridge::Vec3 b = toComputationFrameOf(f, {r.first, r.second, e.rigid[k][2]});
        for (int i = 0; i < 3; ++i) out.rotationBasis[std::size_t(3 * k + i)] = b[i];
    }
    return out;
}

}  // namespace

GeographicFrame MyDocument::geographicFrame() const {
    return GeographicFrame{onEarth(), data_.dimension, poleOfSlice(), gridZone()};
}

GridScaleSource MyDocument::gridScaleSource() const {
    if (!onEarth()) return {};
    return [frame = geographicFrame()](double p1, double p2, double z) { return gridScaleIn(frame, p1, p2, z); };
}

bridge::Vec3 MyDocument::toComputationFrame(const bridge::Vec3& v) const {
    return toComputationFrameOf(geographicFrame(), v);
}

std::optional<GridScale> MyDocument::gridScaleAt(double p1, double p2, double z) const {
    return gridScaleIn(geographicFrame(), p1, p2, z);
}

std::vector<double> MyDocument::rotationBasisOf(const GridDisplacement& g) const {
    std::vector<double> out(9);
    for (int k = 0; k < 3; ++k) {
        const bridge::Vec3 b = toComputationFrame(g.rigid[k]);
        for (int i = 0; i < 3; ++i) out[std::size_t(3 * k + i)] = b[i];
    }
    return out;
}

double MyDocument::convergenceAtGridPoint(double easting, double northing) const {
    if (!onEarth()) return 0;
    const GridGeometry g = gridGeometryAtGridPoint(easting, northing, gridZone(), false);
    return g.valid ? g.convergence : 0;
}

}  // namespace ostrel
