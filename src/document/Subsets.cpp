// The usable and adequate station subsets, the extent record and the slice geometry.

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/MyDocument.h"

namespace ostrel {

namespace {
// A station enters the subsets only when it is active and has both horizontal final positions,
// plus the third one in 3D. setArrayLim dereferences x1fp and x2fp without checking, relying on
// this filter.
bool usable(const Station& s, int dimension) {
    return s.active() && s.x1fp() && s.x2fp() && (dimension != 3 || s.x3fp());
}

// The correlation an adequate copy carries: the station's (or its grid value), only where both
// horizontal errors are given, since a correlation of absent errors weighs nothing honestly.
OptionalNumber copiedCorrelation(std::optional<double> rho, double err1, double err2) {
    // The negated comparisons also reject NaN errors. A correlation is dropped when either error
    // is zero, negative, NaN or absent, or when there is no correlation at all.
    if (!rho || !(err1 > 0) || !(err2 > 0)) return {};
    return *rho;
}
}  // namespace

// An inclined slice takes its pole from its own strike and dip. The named views map to fixed
// poles: XZ to strike 90 dip 90, YZ to strike 0 dip 90, and anything else (XY, avgZ) to strike 90
// dip 0.
bridge::Axis MyDocument::poleOfSlice() const {
    if (settings_.altSlice) return bridge::poleForStrike(settings_.strikeSlice, settings_.dipSlice);
    if (settings_.slice3D == "XZ") return bridge::poleForStrike(90, 90);
    if (settings_.slice3D == "YZ") return bridge::poleForStrike(0, 90);
    return bridge::poleForStrike(90, 0);
}

// An inclined slice counts as horizontal only at strike 90 and dip 0, the same pole that
// poleOfSlice gives the XY view.
bool MyDocument::isHorizontal() const {
    if (settings_.altSlice) return settings_.strikeSlice == 90 && settings_.dipSlice == 0;
    return settings_.slice3D == "XY" || settings_.slice3D == "avgZ";
}

// Reads the ranges that setArrayLim stores, so it must run after it. For example, width3D 0.1 and
// normalRange 500 give 0.1 × 1.001 × 500 = 50.05.
double MyDocument::sliceHalfWidth() const {
    // A thousandth more, so that stations on the slice's faces belong to it.
    return settings_.altSlice ? settings_.widthAltSlice * 1.001 * derived_.extent.inclinedNormalRange
                              : settings_.width3D * 1.001 * derived_.extent.normalRange;
}

// Recomputes the slice extent from derived_.available, so that list must be filled first. With no
// available stations the extent stays default-constructed. A missing third coordinate counts as 0
// in the box.
void MyDocument::setArrayLim() {
    SliceExtent& e = derived_.extent;
    e = SliceExtent{};
    if (derived_.available.empty()) return;
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::array<double, 3> mn{inf, inf, inf}, mx{-inf, -inf, -inf};
    for (int i : derived_.available) {
        const Station& s = data_.stations[std::size_t(i)];
        const std::array<double, 3> x{*s.x1fp(), *s.x2fp(), s.x3fp().value_or(0)};
        for (int k = 0; k < 3; ++k) {
            mn[k] = std::min(mn[k], x[k]);
            mx[k] = std::max(mx[k], x[k]);
        }
    }
    std::array<double, 3> range{mx[0] - mn[0], mx[1] - mn[1], mx[2] - mn[2]};
    // The index of the axis normal to a named view: XZ gives 1, YZ gives 0, and XY or avgZ give 2.
    const int normal = settings_.slice3D == "XZ" ? 1 : settings_.slice3D == "YZ" ? 0 : 2;
    e.normalMin = mn[normal];
    e.normalRange = range[normal];
    e.min = mn;
    e.range = range;
    bridge::Vec3 datum{mn[0], mn[1], mn[2]};
    // An inclined slice puts its point at the fractions xSlice, ySlice and zSlice of each range,
    // so xSlice 0.5 with min 100 and range 40 gives 120. Otherwise only the normal coordinate
    // moves, by datum3D, and the others stay at their minimum. The point's third projected
    // component becomes e.datum.
    if (settings_.altSlice) {
        datum = {settings_.xSlice * range[0] + mn[0], settings_.ySlice * range[1] + mn[1],
                 settings_.zSlice * range[2] + mn[2]};
    } else {
        datum[std::size_t(normal)] = settings_.datum3D * range[normal] + mn[normal];
    }
    const bridge::Axis pole = poleOfSlice();
    e.datum = bridge::projectCoordinates(datum, pole)[2];

    // Projects the eight corners of the station box. Bit 0 of c picks the maximum x, bit 1 the
    // maximum y and bit 2 the maximum z, so c = 5 is (mx0, mn1, mx2). The result is the extent of
    // the projected corners along each projected axis.
    auto projectedRanges = [&](const bridge::Axis& axis) {
        std::array<double, 3> lo{inf, inf, inf}, hi{-inf, -inf, -inf};
        for (int c = 0; c < 8; ++c) {
            const bridge::Vec3 corner{c & 1 ? mx[0] : mn[0], c & 2 ? mx[1] : mn[1], c & 4 ? mx[2] : mn[2]};
            const bridge::Vec3 p = bridge::projectCoordinates(corner, axis);
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
        return std::array<double, 3>{hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    };
    const auto present = projectedRanges(pole);
    e.planeRange1 = present[0];
    e.planeRange2 = present[1];
    // Computed from the strike and dip settings whether or not altSlice is on, so sliceHalfWidth
    // always finds a value.
    e.inclinedNormalRange = projectedRanges(bridge::poleForStrike(settings_.strikeSlice, settings_.dipSlice))[2];
}

// When given, kept receives the station index of each copy in the same order, so copy k comes from
// station (*kept)[k]. In 2D every index gives a copy. In 3D only stations within sliceHalfWidth of
// the slice datum along the pole do, so setArrayLim must have run.
std::vector<AdequateStation> MyDocument::adeqStations(const std::vector<int>& indexes, std::vector<int>* kept) const {
    std::vector<AdequateStation> copies;
    copies.reserve(indexes.size());
    if (kept) kept->clear();
    const bool ll = onEarth();
    if (data_.dimension != 3) {
        for (int i : indexes) {
            const Station& s = data_.stations[std::size_t(i)];
            AdequateStation c;
            c.setStationName(s.stationName());
            // The copy is in the computation frame: x1 northing-like (see FrameAxes.h).
            c.setX1fp(s.x2fp());
            c.setX2fp(s.x1fp());
            // Earth data take north and east displacements, errors, rotation basis and Earth
            // position from gridDisplacement. Otherwise u1 and u2 swap places like the positions,
            // with missing values taken as 0.
            if (ll) {
                const GridDisplacement g = gridDisplacement(s);
                c.setU1(g.north);
                c.setU2(g.east);
                c.setU1Err(g.northErr);
                c.setU2Err(g.eastErr);
                // North and east swap places; their correlation is the same.
                c.setU12Corr(copiedCorrelation(g.corr, g.northErr, g.eastErr));
                c.setRotationBasis(rotationBasisOf(g));
                c.setEarthPosition({g.earthPosition[0], g.earthPosition[1], g.earthPosition[2]});
            } else {
                c.setU1(s.u2().value_or(0));
                c.setU2(s.u1().value_or(0));
                c.setU1Err(s.u2Err().value_or(0));
                c.setU2Err(s.u1Err().value_or(0));
                c.setU12Corr(copiedCorrelation(s.u12Corr(), s.u2Err().value_or(0), s.u1Err().value_or(0)));
            }
            c.setRadius(s.radius().value_or(0));
            copies.push_back(std::move(c));
            if (kept) kept->push_back(i);
        }
        return copies;
    }
    const bridge::Axis pole = poleOfSlice();
    const double halfWidth = sliceHalfWidth();
    const double z = derived_.extent.datum;
    // The correlation of the east and north errors is kept only in the horizontal map view, whose
    // first two axes are still northing and easting (exchanged, which leaves the coefficient as it
    // is). Any other slice mixes the vertical into them: its copies carry none.
    const bool horizontal = isHorizontal();
    for (int i : indexes) {
        const Station& s = data_.stations[std::size_t(i)];
        // Missing coordinates, displacements and errors count as 0. Each error is carried as the
        // endpoint u + error and projected with u, and the copy's error on each axis is the
        // absolute difference of the two projections.
        const bridge::Vec3 x{s.x1fp().value_or(0), s.x2fp().value_or(0), s.x3fp().value_or(0)};
        bridge::Vec3 u{s.u1().value_or(0), s.u2().value_or(0), s.u3().value_or(0)};
        bridge::Vec3 e{u[0] + s.u1Err().value_or(0), u[1] + s.u2Err().value_or(0), u[2] + s.u3Err().value_or(0)};
        std::vector<double> basis;
        OptionalNumber corr = horizontal ? copiedCorrelation(s.u12Corr(), s.u1Err().value_or(0), s.u2Err().value_or(0))
                                         : OptionalNumber();
        // Grid displacements replace the first two components in east, north order, which is the
        // reverse of the 2D branch; the vertical stays as read.
        if (ll) {
            const GridDisplacement g = gridDisplacement(s);
            u = {g.east, g.north, u[2]};
            e = {g.east + g.eastErr, g.north + g.northErr, e[2]};
            basis = rotationBasisOf(g);
            if (horizontal) corr = copiedCorrelation(g.corr, g.eastErr, g.northErr);
        }
        const bridge::Vec3 px = bridge::projectCoordinates(x, pole);
        // Stations outside the slice are skipped and get no entry in kept.
        if (std::fabs(px[2] - z) > halfWidth) continue;
        const bridge::Vec3 pu = bridge::projectCoordinates(u, pole);
        const bridge::Vec3 pe = bridge::projectCoordinates(e, pole);
        AdequateStation c;
        c.setStationName(s.stationName());
        c.setX1fp(px[0]);
        c.setX2fp(px[1]);
        c.setX3fp(px[2]);
        c.setU1(pu[0]);
        c.setU2(pu[1]);
        c.setU3(pu[2]);
        c.setU1Err(std::fabs(pe[0] - pu[0]));
        c.setU2Err(std::fabs(pe[1] - pu[1]));
        c.setU3Err(std::fabs(pe[2] - pu[2]));
        c.setU12Corr(corr);
        c.setRotationBasis(std::move(basis));
        c.setRadius(s.radius().value_or(0));
        copies.push_back(std::move(c));
        if (kept) kept->push_back(i);
    }
    return copies;
}

// Only for "LL" data. i counts adequate copies and is mapped to its station through adeqIndexes.
// The initial position is used unless referenceFrame is "f", then the final one. Returns nothing
// when i is out of range or either coordinate is missing.
std::optional<Pair> MyDocument::lonLatOfAdequateStation(std::size_t i) const {
    if (data_.coordinatesFormat != "LL" || i >= derived_.adeqIndexes.size()) return std::nullopt;
    const Station& s = data_.stations[std::size_t(derived_.adeqIndexes[i])];
    const bool initial = settings_.referenceFrame != "f";
    const auto& lon = initial ? s.x1i() : s.x1f();
    const auto& lat = initial ? s.x2i() : s.x2f();
    if (!lon || !lat) return std::nullopt;
    return Pair{*lon, *lat};
}

// The order is required: the available lists first, then setArrayLim, which reads them, then the
// copies, which need the extent's datum and ranges. adeqIndexes is refilled through kept. It ends
// by clearing shouldUpdateAdeqForPlot and emitting adeqRebuilt.
void MyDocument::setAdeqForPlot() {
    derived_.available.clear();
    for (std::size_t i = 0; i < data_.stations.size(); ++i)
        if (usable(data_.stations[i], data_.dimension)) derived_.available.push_back(int(i));
    derived_.availableSel.clear();
    for (int i : selection_.selectedStations())
        if (usable(data_.stations[std::size_t(i)], data_.dimension)) derived_.availableSel.push_back(i);
    setArrayLim();
    // The old lists go first (unless a job still holds them), so that two are not held at once.
    derived_.adeqStations = std::make_shared<const std::vector<AdequateStation>>();
    // Pointing the selected list at the same empty vector releases the old selected list as well
    // before the new ones are built.
    derived_.adeqSelStations = derived_.adeqStations;
    derived_.adeqStations =
        std::make_shared<const std::vector<AdequateStation>>(adeqStations(derived_.available, &derived_.adeqIndexes));
    derived_.adeqSelStations =
        std::make_shared<const std::vector<AdequateStation>>(adeqStations(derived_.availableSel));
    derived_.shouldUpdateAdeqForPlot = false;
    emit adeqRebuilt();
}

// Rebuilds only the selected copies, against the extent of the last setArrayLim. It leaves the
// extent, adeqIndexes and the update flag as they are and emits nothing.
void MyDocument::setAdeqSelForPlot() {
    derived_.availableSel.clear();
    for (int i : selection_.selectedStations())
        if (usable(data_.stations[std::size_t(i)], data_.dimension)) derived_.availableSel.push_back(i);
    derived_.adeqSelStations = std::make_shared<const std::vector<AdequateStation>>();
    derived_.adeqSelStations =
        std::make_shared<const std::vector<AdequateStation>>(adeqStations(derived_.availableSel));
}

// noneActive turns false at the first active station and allActive at the first inactive one; with
// no stations both keep their initial values. The adequate counts read the current lists, so they
// reflect the last rebuild.
void MyDocument::setCountForMenuItems() {
    CountForMenuItems c;
    for (const Station& s : data_.stations) {
        if (s.active())
            c.noneActive = false;
        else
            c.allActive = false;
    }
    c.adequate = int(derived_.adeqStations->size());
    c.adequateSelected = int(derived_.adeqSelStations->size());
    selection_.countForMenuItems = c;
}

}  // namespace ostrel
