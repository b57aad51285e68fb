#pragma once
// One cell of a strain map: a grid square (`rectangle`) or a Delaunay triangle (`connectivity`,
// three station indexes "%i,%i,%i") together with the strain computed for it.

#include <optional>
#include <string>

#include "Strain.h"

namespace ostrel {

// Origin and size of a grid square, in the computation frame (x along x1, y along x2).
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// What the cells of a document are. The numbers are the codes saved documents keep.
enum class KindOfCells : int {
    None = 0,
    Delaunay = 1,              // triangles of stations
    GridNearestNeighbor = 2,   // grid squares, nearest-neighbour fits
    GridDistanceWeighted = 3,  // grid squares, distance-weighted fits
};

// The kind a saved code names; a code no kind has (a damaged file) names none.
constexpr KindOfCells kindOfCellsForCode(long long code) {
    return code >= 1 && code <= 3 ? KindOfCells(int(code)) : KindOfCells::None;
}

// Grid squares, as opposed to triangles or no cells.
constexpr bool isGrid(KindOfCells k) {
    return k == KindOfCells::GridNearestNeighbor || k == KindOfCells::GridDistanceWeighted;
}

struct Cell {
    Rect rectangle;
    std::optional<Strain> strain;
    std::string connectivity;

    void setStrain(const Strain& s) { strain = s; }
};

}  // namespace ostrel
