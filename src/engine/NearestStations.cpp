// Neighbour searches over station positions (see NearestStations.h).

#include "engine/NearestStations.h"

#include <algorithm>
#include <cmath>
#include <nanoflann.hpp>

namespace ostrel {

namespace {

// The scan's test for one station: the box test on each coordinate, then q <= d^2, with q summed
// in the scan's order (height first).
bool keeps(double x1, double x2, double x3, bool withHeight, double maxDist, const SearchPoint& point, double& q) {
    const double dx = x1 - point.p1;
    if (!(std::fabs(dx) <= maxDist)) return false;
    const double dy = x2 - point.p2;
    if (!(std::fabs(dy) <= maxDist)) return false;
    if (withHeight) {
        const double dz = x3 - *point.datum;
        if (!(std::fabs(dz) <= maxDist)) return false;
        q = dz * dz + dx * dx + dy * dy;
    } else {
        q = dx * dx + dy * dy;
    }
    return q <= maxDist * maxDist;
}

// Kept stations (in list order) cut to `count` as the scan does.
std::vector<Neighbour> cutToCount(std::vector<Neighbour> kept, std::size_t count) {
    if (kept.size() < count) return {};
    if (kept.size() > count) {
        std::stable_sort(kept.begin(), kept.end(),
                         [](const Neighbour& a, const Neighbour& b) { return a.distance < b.distance; });
        kept.resize(count);
    }
    return kept;
}

// Squared radius for a tree query that must return every station at squared distance r2 or less by
// any order of summation: a relative margin far above the rounding of a three-term sum.
double widened(double r2) { return r2 * (1 + 1e-9) + 1e-300; }

template <class S>
std::vector<Neighbour> scan(const std::vector<S>& stations, std::size_t count, double maxDist,
                            const SearchPoint& point) {
    const bool withHeight = point.datum.has_value();
    std::vector<Neighbour> kept;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const S& s = stations[i];
        if (!s.x1fp() || !s.x2fp() || (withHeight && !s.x3fp())) continue;
        double q = 0;
        if (keeps(*s.x1fp(), *s.x2fp(), withHeight ? *s.x3fp() : 0, withHeight, maxDist, point, q))
            kept.push_back({i, q});
    }
    return cutToCount(std::move(kept), count);
}

}  // namespace

std::vector<Neighbour> nearestByScan(const std::vector<Station>& stations, std::size_t count, double maxDist,
                                     const SearchPoint& point) {
    return scan(stations, count, maxDist, point);
}

std::vector<Neighbour> nearestByScan(const std::vector<AdequateStation>& stations, std::size_t count, double maxDist,
                                     const SearchPoint& point) {
    return scan(stations, count, maxDist, point);
}

struct NearestStations::Tree {
    // nanoflann's dataset interface over a flat array of (x1, x2) pairs, or (x1, x2, x3) triples
    // with heights.
    struct Cloud {
        std::vector<double> xyz;
        std::size_t stride = 3;
        std::size_t kdtree_get_point_count() const { return xyz.size() / stride; }
        double kdtree_get_pt(std::size_t i, std::size_t dim) const { return xyz[stride * i + dim]; }
        double x3(std::size_t i) const { return stride == 3 ? xyz[3 * i + 2] : 0.0; }
        template <class Box>
        bool kdtree_get_bbox(Box&) const {
            return false;
        }
    };
    using Index =
        nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Cloud>, Cloud, -1, std::size_t>;

    Cloud cloud;
    std::vector<std::size_t> stationOf;  // list position of each indexed point
    bool withHeight = false;
    std::unique_ptr<Index> index;

    // Tree neighbours within squared distance r2 (widened), as (point number, tree distance).
    void within(const double* q, double r2, std::vector<std::pair<std::size_t, double>>& out) const {
        out.clear();
        if (!index) return;
        nanoflann::SearchParams params;
        params.sorted = false;
        index->radiusSearch(q, widened(r2), out, params);
    }
};

NearestStations::NearestStations(const std::vector<Station>& stations, bool withHeight)
    : tree_(std::make_unique<Tree>()) {
    build(stations, withHeight);
}

NearestStations::NearestStations(const std::vector<AdequateStation>& stations, bool withHeight)
    : tree_(std::make_unique<Tree>()) {
    build(stations, withHeight);
}

template <class S>
void NearestStations::build(const std::vector<S>& stations, bool withHeight) {
    tree_->withHeight = withHeight;
    tree_->cloud.stride = withHeight ? 3 : 2;
    tree_->cloud.xyz.reserve(tree_->cloud.stride * stations.size());
    tree_->stationOf.reserve(stations.size());
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const S& s = stations[i];
        if (!s.x1fp() || !s.x2fp() || (withHeight && !s.x3fp())) continue;
        const double x3 = withHeight ? *s.x3fp() : 0;
        if (!std::isfinite(*s.x1fp()) || !std::isfinite(*s.x2fp()) || !std::isfinite(x3)) continue;
        tree_->cloud.xyz.insert(tree_->cloud.xyz.end(), {*s.x1fp(), *s.x2fp()});
        if (withHeight) tree_->cloud.xyz.push_back(x3);
        tree_->stationOf.push_back(i);
    }
    if (!tree_->stationOf.empty()) {
        tree_->index = std::make_unique<Tree::Index>(withHeight ? 3 : 2, tree_->cloud,
                                                     nanoflann::KDTreeSingleIndexAdaptorParams(10));
    }
}

NearestStations::~NearestStations() = default;

std::size_t NearestStations::size() const { return tree_->stationOf.size(); }

std::vector<Neighbour> NearestStations::nearest(std::size_t count, double maxDist, const SearchPoint& point) const {
    const Tree& t = *tree_;
    if (!t.index || point.datum.has_value() != t.withHeight) return {};
    const double q[3] = {point.p1, point.p2, point.datum.value_or(0)};
    auto exact = [&](std::size_t k, double& d2) {
        const std::size_t at = t.cloud.stride * k;
        return keeps(t.cloud.xyz[at], t.cloud.xyz[at + 1], t.cloud.x3(k), t.withHeight, maxDist, point, d2);
    };
    std::vector<std::pair<std::size_t, double>> found;
    std::vector<Neighbour> kept;

    // When the count + 1 nearest are all kept, more than `count` stations are kept in all, and the
    // `count` smallest distances lie within the largest of those count + 1: only the stations
    // within it need sorting.
    const std::size_t k = count + 1;
    if (k <= t.stationOf.size()) {
        std::vector<std::size_t> ids(k);
        std::vector<double> dists(k);
        const std::size_t got = t.index->knnSearch(q, k, ids.data(), dists.data());
        bool allKept = got == k;
        double reach = 0;
        for (std::size_t m = 0; m < got && allKept; ++m) {
            double d2 = 0;
            allKept = exact(ids[m], d2);
            if (allKept) reach = std::max({reach, d2, dists[m]});
        }
        if (allKept) {
            t.within(q, reach, found);
            for (const auto& [id, unused] : found) {
                double d2 = 0;
                if (exact(id, d2)) kept.push_back({t.stationOf[id], d2});
            }
            std::sort(kept.begin(), kept.end(),
                      [](const Neighbour& a, const Neighbour& b) { return a.index < b.index; });
            return cutToCount(std::move(kept), count);
        }
    }
    // Otherwise at most `count` stations lie near enough to matter: take all within the distance.
    t.within(q, maxDist * maxDist, found);
    for (const auto& [id, unused] : found) {
        double d2 = 0;
        if (exact(id, d2)) kept.push_back({t.stationOf[id], d2});
    }
    std::sort(kept.begin(), kept.end(), [](const Neighbour& a, const Neighbour& b) { return a.index < b.index; });
    return cutToCount(std::move(kept), count);
}

std::vector<std::size_t> NearestStations::withinRadius(double radius, const SearchPoint& point) const {
    const Tree& t = *tree_;
    std::vector<std::size_t> out;
    if (!t.index || point.datum.has_value() != t.withHeight || !(radius >= 0)) return out;
    const double q[3] = {point.p1, point.p2, point.datum.value_or(0)};
    std::vector<std::pair<std::size_t, double>> found;
    t.within(q, radius * radius, found);
    out.reserve(found.size());
    for (const auto& [id, unused] : found) out.push_back(t.stationOf[id]);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace ostrel
