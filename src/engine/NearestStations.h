#pragma once
// Neighbour searches over the plot coordinates of stations through a k-d tree, returning exactly
// what a scan of the whole list returns.
//
// The scan (`nearestByScan`) keeps each station whose coordinate differences from the point are
// each within the maximum distance d and whose squared distance q is at most d^2; it returns nothing
// when fewer than `count` stations are kept, the kept stations in list order when exactly `count`
// are, and otherwise the `count` smallest q in ascending order, equal q in list order (a stable
// sort). The tree only narrows the candidates; every decision is made on the scan's own arithmetic,
// so ties and boundary cases come out the same.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "records/AdequateStation.h"
#include "records/Station.h"

namespace ostrel {

// One station found by a search: its position in the station list and its squared distance q
// (the value the document stores in the station's `distance`).
struct Neighbour {
    std::size_t index = 0;
    double distance = 0;
    bool operator==(const Neighbour&) const = default;
};

// The point of a search: (p1, p2) along x1fp and x2fp; with a datum, the third coordinate along
// x3fp, and distances are then measured in three dimensions.
struct SearchPoint {
    double p1 = 0, p2 = 0;
    std::optional<double> datum;
};

// The stations of `list` that a search found, in its order, each carrying its distance.
template <class S>
std::vector<S> stationsFound(const std::vector<S>& list, const std::vector<Neighbour>& found) {
    std::vector<S> group;
    group.reserve(found.size());
    for (const Neighbour& n : found) {
        group.push_back(list[n.index]);
        group.back().setDistance(n.distance);
    }
    return group;
}

// The scan of the whole list. Stations lacking a coordinate the distance needs are never kept.
std::vector<Neighbour> nearestByScan(const std::vector<Station>& stations, std::size_t count, double maxDist,
                                     const SearchPoint& point);
std::vector<Neighbour> nearestByScan(const std::vector<AdequateStation>& stations, std::size_t count, double maxDist,
                                     const SearchPoint& point);

// The Gaussian distance weight exp(-D^2 / (2 alpha^2)) is exactly 0 in double precision once
// D^2 / (2 alpha^2) passes about 745.13, that is beyond about 38.6 alpha. Stations farther than
// kZeroWeightRadius * alpha therefore carry weight 0 whatever the rounding of D^2.
inline constexpr double kZeroWeightRadius = 38.7;

// A station at distance D from the point carries weight exp(-D^2 / (2 alpha^2)); with D0 the
// distance of a station, every station beyond sqrt(D0^2 + (12 alpha)^2) weighs less than
// exp(-72), about 5e-32, of that station's weight. Even scaled by a distance 40 times larger and an
// error a million times smaller, its share of the weighted sums stays below 1e-16: leaving it out
// changes the fit by less than the rounding of the sums.
inline constexpr double kNegligibleWeightRadius = 12.0;

class NearestStations {
public:
    // Indexes (x1fp, x2fp) of the stations, with x3fp too when `withHeight`. A station lacking one
    // of these coordinates, or holding a non-finite one, is found by no search.
    NearestStations(const std::vector<Station>& stations, bool withHeight);
    NearestStations(const std::vector<AdequateStation>& stations, bool withHeight);
    ~NearestStations();
    NearestStations(const NearestStations&) = delete;
    NearestStations& operator=(const NearestStations&) = delete;

    // The result of `nearestByScan` on the indexed stations. `point.datum` must be present exactly
    // when the index was built with heights.
    std::vector<Neighbour> nearest(std::size_t count, double maxDist, const SearchPoint& point) const;

    // The positions, in list order, of the stations whose distance from the point is at most
    // `radius` (plus a relative 1e-9, so rounding never drops a station at the boundary).
    std::vector<std::size_t> withinRadius(double radius, const SearchPoint& point) const;

    std::size_t size() const;

private:
    struct Tree;
    template <class S>
    void build(const std::vector<S>& stations, bool withHeight);
    std::unique_ptr<Tree> tree_;
};

}  // namespace ostrel
