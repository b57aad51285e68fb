/*
 * Computes one strain grid three ways and collects the strain each method gives at each grid cell.
 * runGridComparison runs the nearest-neighbour job first and takes the distance-weighted spacing
 * from it. It then runs the triangulation with an empty outline and maps each cell to the triangle
 * holding its centre through trianglesAtCellCentres. That function indexes the cells by lattice
 * place, so each triangle is tested only against the cells near its bounding box.
 * compareGridMethods builds the three jobs from the document, reports progress through the
 * document's signals and installs the nearest-neighbour grid as the document's cells.
 */
#include "document/GridComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "document/MyDocument.h"
#include "engine/ExactPredicates.h"

namespace ostrel {
namespace {

// The three station positions of a triangle's connectivity, or nothing.
std::optional<std::array<Pair, 3>> cornersOf(const Cell& triangle, const std::vector<AdequateStation>& stations) {
    // triangleIndexes turns the connectivity into three station indexes. The triangle yields
    // nothing when those indexes are rejected or when a corner lacks either horizontal coordinate,
    // and the caller then skips it.
    const std::optional<std::array<std::size_t, 3>> ids = triangleIndexes(triangle.connectivity, stations.size());
    if (!ids) return std::nullopt;
    std::array<Pair, 3> out{};
    for (std::size_t k = 0; k < 3; ++k) {
        const AdequateStation& s = stations[(*ids)[k]];
        if (!s.x1fp() || !s.x2fp()) return std::nullopt;
        out[k] = {*s.x1fp(), *s.x2fp()};
    }
    return out;
}

// Whether p lies inside the triangle or on its boundary, by exact orientation signs.
bool holds(const std::array<Pair, 3>& t, const Pair& p) {
    // Each sign says on which side of a directed edge p lies; zero means p is on that edge's line.
    const int a = orientationSign(t[0], t[1], p), b = orientationSign(t[1], t[2], p),
              c = orientationSign(t[2], t[0], p);
    // A point is held when no two signs are opposite, whatever the winding of the corners. For
    // example, signs (1, 0, 1) put p on an edge and it is held, while (1, -1, 1) puts it outside.
    const bool negative = (a < 0) || (b < 0) || (c < 0);
    const bool positive = (a > 0) || (b > 0) || (c > 0);
    return !(negative && positive);
}

// The centre of the cell's rectangle is the single point each cell is tested by.
Pair centreOf(const Cell& cell) {
    return {cell.rectangle.x + cell.rectangle.width / 2, cell.rectangle.y + cell.rectangle.height / 2};
}

}  // namespace

std::vector<std::optional<std::size_t>> trianglesAtCellCentres(const std::vector<Cell>& cells,
                                                               const std::vector<Cell>& triangles,
                                                               const std::vector<AdequateStation>& stations) {
    // One empty entry per cell, returned unchanged when there are no cells or no triangles.
    std::vector<std::optional<std::size_t>> found(cells.size());
    if (cells.empty() || triangles.empty()) return found;
    // The cells by their place on the lattice, so that each triangle meets only the cells whose
    // centre lies in its bounding box.
    const double side = cells.front().rectangle.width;
    // The origin is the lowest corner x and y over all cells, so lattice indexes start at 0.
    double origin1 = INFINITY, origin2 = INFINITY;
    for (const Cell& c : cells) {
        origin1 = std::min(origin1, c.rectangle.x);
        origin2 = std::min(origin2, c.rectangle.y);
    }
    long long last1 = 0, last2 = 0;
    std::unordered_map<std::uint64_t, std::size_t> byPlace;
    // Packs the two lattice indexes into one 64-bit key, with i in the high half.
    auto key = [](long long i, long long j) { return (std::uint64_t(i) << 32) ^ std::uint64_t(j); };
    // A zero, negative or non-finite side builds no index, and every triangle then tests every
    // cell.
    const bool lattice = side > 0 && std::isfinite(side);
    if (lattice) {
        byPlace.reserve(cells.size());
        for (std::size_t k = 0; k < cells.size(); ++k) {
            // Rounding absorbs small floating errors in the corners: with origin 10, side 2 and x
            // 16.01, i = llround(3.005) = 3.
            const long long i = std::llround((cells[k].rectangle.x - origin1) / side);
            const long long j = std::llround((cells[k].rectangle.y - origin2) / side);
            last1 = std::max(last1, i);
            last2 = std::max(last2, j);
            // When two cells land on one place, emplace keeps the first.
            byPlace.emplace(key(i, j), k);
        }
    }
    // A later triangle replaces an earlier one only when the earlier has no strain and the later
    // has one, so among triangles with results the first in order wins.
    auto take = [&](std::size_t cell, std::size_t t) {
        // On an edge shared by two triangles, one with a result is taken over one without.
        if (!found[cell] || (!triangles[*found[cell]].strain && triangles[t].strain)) found[cell] = t;
    };
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const std::optional<std::array<Pair, 3>> corners = cornersOf(triangles[t], stations);
        if (!corners) continue;
        double lo1 = INFINITY, hi1 = -INFINITY, lo2 = INFINITY, hi2 = -INFINITY;
        for (const Pair& p : *corners) {
            lo1 = std::min(lo1, p.first);
            hi1 = std::max(hi1, p.first);
            lo2 = std::min(lo2, p.second);
            hi2 = std::max(hi2, p.second);
        }
        // Lattice places whose centre (origin + (i + 1/2) side) lies in the box, one more on each
        // side for rounding.
        const double from1 = std::max(0.0, std::floor((lo1 - origin1) / side - 0.5) - 1);
        const double to1 = std::min(double(last1), std::ceil((hi1 - origin1) / side - 0.5) + 1);
        const double from2 = std::max(0.0, std::floor((lo2 - origin2) / side - 0.5) - 1);
        const double to2 = std::min(double(last2), std::ceil((hi2 - origin2) / side - 0.5) + 1);
        // The comparison is also false for NaN, so a box whose size is NaN falls back to scanning
        // every cell.
        const double places = (to1 - from1 + 1) * (to2 - from2 + 1);
        if (!lattice || !(places <= double(cells.size()))) {
            // A triangle wider than the grid's cells are many (or cells off any lattice): every
            // cell is tried.
            for (std::size_t k = 0; k < cells.size(); ++k)
                if (holds(*corners, centreOf(cells[k]))) take(k, t);
            continue;
        }
        // After clamping, the box can lie wholly beyond the lattice, and then no cell centre can
        // be in it.
        if (to1 < from1 || to2 < from2) continue;
        for (long long i = (long long)from1; i <= (long long)to1; ++i)
            for (long long j = (long long)from2; j <= (long long)to2; ++j) {
                // Places with no cell (holes in the grid) are skipped.
                const auto at = byPlace.find(key(i, j));
                if (at != byPlace.end() && holds(*corners, centreOf(cells[at->second]))) take(at->second, t);
            }
    }
    return found;
}

StrainJobResult runGridComparison(const StrainJob& nearest, const StrainJob& weighted, const StrainJob& triangulation,
                                  GridComparison& comparison, const std::atomic<bool>* cancel,
                                  const std::function<void(double)>& progress) {
    // Cleared first, so that on cancellation the comparison holds only completed = false.
    comparison = GridComparison{};
    // Each computation reports a third of the progress.
    const std::function<void(double)> third =
        progress ? std::function<void(double)>([&progress](double by) { progress(by / 3); })
                 : std::function<void(double)>();

    // The kind is forced, so the kind of the job passed in does not matter.
    StrainJob nn = nearest;
    nn.kind = StrainJobKind::GridNearestNeighbor;
    StrainJobResult grid = runStrainJob(nn, cancel, third);

    StrainJob dw = weighted;
    dw.kind = StrainJobKind::GridDistanceWeighted;
    // Keeps spacing × distanceFactor equal for both jobs. For example, a nearest spacing of 10
    // with factor 2 and a weighted factor of 4 give a weighted spacing of 5.
    dw.distWeighted.spacing = nn.nearestNeighbor.spacing * nn.distanceFactor / dw.distanceFactor;
    const StrainJobResult byWeight = runStrainJob(dw, cancel, third);

    StrainJob tri = triangulation;
    tri.kind = StrainJobKind::Delaunay;
    tri.outline = QPolygonF();  // every station is a corner; the outline limits the cells
    const StrainJobResult byTriangle = runStrainJob(tri, cancel, third);

    // If any job was cancelled, the returned grid is emptied and marked incomplete.
    comparison.completed = grid.completed && byWeight.completed && byTriangle.completed;
    if (!comparison.completed) {
        grid.completed = false;
        grid.cells.clear();
        return grid;
    }
    comparison.enoughStations = grid.enoughStations && byWeight.enoughStations && byTriangle.enoughStations;
    comparison.faults = {grid.faults, byWeight.faults, byTriangle.faults};
    // Counts every triangle, including those without a result.
    comparison.triangles = byTriangle.cells.size();

    const std::vector<Cell>& cells = grid.cells;
    comparison.strains.assign(cells.size(), {});
    // The two grids are laid by one rule from the same stations, outline and spacing: the same
    // cells in the same order.
    const bool sameCells = byWeight.cells.size() == cells.size() &&
                           std::equal(cells.begin(), cells.end(), byWeight.cells.begin(),
                                      [](const Cell& a, const Cell& b) { return a.rectangle == b.rectangle; });
    // tri.stations is dereferenced here, so the triangulation job must carry its stations; they
    // are the corners its connectivity indexes.
    const std::vector<std::optional<std::size_t>> inTriangle =
        trianglesAtCellCentres(cells, byTriangle.cells, *tri.stations);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        auto& at = comparison.strains[k];
        at[GridComparison::NearestNeighbours] = cells[k].strain;
        // When the two grids' rectangles differ, the distance-weighted entries stay empty rather
        // than being matched by position.
        if (sameCells) at[GridComparison::DistanceWeighted] = byWeight.cells[k].strain;
        if (inTriangle[k] && byTriangle.cells[*inTriangle[k]].strain) {
            // The triangle's strain, placed at the cell's centre.
            Strain s = *byTriangle.cells[*inTriangle[k]].strain;
            const Pair c = centreOf(cells[k]);
            // The triangle's strain is moved to the cell centre, so all three methods report a
            // value at the same point.
            s.x1 = c.first;
            s.x2 = c.second;
            at[GridComparison::Triangles] = s;
        }
    }
    // The nearest-neighbour result goes back to the caller for installing.
    return grid;
}

GridComparison compareGridMethods(MyDocument& doc) {
    // Each job is a snapshot of the document's present parameters for its method.
    const StrainJob nearest = doc.strainJob(StrainJobKind::GridNearestNeighbor);
    const StrainJob weighted = doc.strainJob(StrainJobKind::GridDistanceWeighted);
    const StrainJob triangulation = doc.strainJob(StrainJobKind::Delaunay);
    // The progress signals are emitted only when the nearest job has at least three stations.
    const bool progress = nearest.stations->size() >= 3;
    if (progress) emit doc.progressStarted(QStringLiteral("Computing strain. PLEASE WAIT"), false);
    GridComparison comparison;
    // No cancel flag is passed, so the comparison runs on the calling thread until all three jobs
    // finish.
    StrainJobResult grid = runGridComparison(nearest, weighted, triangulation, comparison, nullptr,
                                             [&doc](double by) { emit doc.progressAdvanced(by); });
    doc.installStrainJob(std::move(grid));
    if (progress) emit doc.progressFinished();
    return comparison;
}

}  // namespace ostrel
