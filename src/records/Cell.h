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

struct Cell {
    Rect rectangle;
    std::optional<Strain> strain;
    std::string connectivity;

    void setStrain(const Strain& s) { strain = s; }
};

}  // namespace ostrel
