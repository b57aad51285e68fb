#pragma once
// One grid of strain computed three ways on the same cells: from the nearest stations of each cell
// centre, by distance weighting of all stations, and from the Delaunay triangles of the stations,
// each cell taking the strain of the triangle that holds its centre. Where the methods disagree,
// the disagreement (their spread) measures the part of a strain map's uncertainty that comes from
// the choice of method rather than from the errors of the data: what comparisons of strain-rate
// methods call the epistemic uncertainty.
//
// For horizontal 2D grids: the triangles are fitted in two dimensions.

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "document/StrainJob.h"
#include "records/Cell.h"
#include "records/Strain.h"

namespace ostrel {

class MyDocument;

struct GridComparison {
    // The methods in their order in `strains` and the suffixes of their fields.
    enum Method { NearestNeighbours = 0, DistanceWeighted = 1, Triangles = 2 };
    static constexpr std::size_t kMethods = 3;
    static constexpr std::array<const char*, kMethods> kMethodNames{"nn", "dw", "delaunay"};

    bool enoughStations = false;  // false: too few adequate stations for one of the methods
    bool completed = true;        // false: cancelled; nothing else holds
    // Per cell of the grid, in the grid's order: the strain each method gives there, absent where
    // it gives none (a cell the nearest stations do not reach, one the distance-weighted data do
    // not surround, a centre in no triangle or in a triangle without a result).
    std::vector<std::array<std::optional<Strain>, kMethods>> strains;
    // The estimates of each method without a result or ill-conditioned: grid cells for the two
    // grids, triangles for the triangulation.
    std::array<EstimateFaults, kMethods> faults;
    std::size_t triangles = 0;  // triangles of the triangulation

    // Whether some method gives some cell a value.
    bool anyValue() const {
        for (const auto& methods : strains)
            for (const std::optional<Strain>& s : methods)
                if (s) return true;
        return false;
    }
};

// The three computations on snapshots (any thread): `nearest` lays the grid and fits its cells
// (GridNearestNeighbor), `weighted` fits the same cells by distance weighting (its spacing is taken
// from `nearest`), `triangulation` triangulates its stations (all of them: the outline limits the
// cells, not the triangles) and fits the triangles. Returns the nearest-neighbour grid as a driver
// result, for installing in a document, and fills `comparison`. Progress as runStrainJob's.
StrainJobResult runGridComparison(const StrainJob& nearest, const StrainJob& weighted, const StrainJob& triangulation,
                                  GridComparison& comparison, const std::atomic<bool>* cancel = nullptr,
                                  const std::function<void(double)>& progress = {});

// The comparison with the document's present parameters of the nearest-neighbour grid, the
// distance-weighted grid and the triangulation (its minimum angle), its cells outline and
// stations; the nearest-neighbour grid becomes the document's cells, as computeGridNearestNeighbor
// leaves them.
GridComparison compareGridMethods(MyDocument& doc);

// For each cell, the position in `triangles` (cells with `connectivity` into `stations`) of the
// triangle holding the cell's centre, one with a result preferred where the centre lies on an edge
// of several; nothing where no triangle holds it. The cells are squares of one size on one lattice.
std::vector<std::optional<std::size_t>> trianglesAtCellCentres(const std::vector<Cell>& cells,
                                                               const std::vector<Cell>& triangles,
                                                               const std::vector<AdequateStation>& stations);

}  // namespace ostrel
