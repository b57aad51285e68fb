#pragma once
// The document's settings lists with named fields: the computation settings handed to the engine,
// and the four method lists of the point, station, triangle and grid drivers. Each converts to and
// from the positional form in which panels and saved documents carry it.

#include <string>
#include <vector>

#include "engine/ComputationParameters.h"

namespace ostrel {

// The computation settings handed to the engine (reference frame, error level, slices).
using ParMD = ComputationParameters;

// Strain at a point and at stations: method (0 nearest neighbours, 1 distance weighted), number of
// neighbours, maximum distance (method 0) or alpha (method 1), keep the picked point, replace
// earlier points at the start of a pick, write a report.
struct ParamStrainAtPoint {
    // The methods by their saved codes.
    static constexpr int kNearestNeighbours = 0;
    static constexpr int kDistanceWeighted = 1;
    int method = kNearestNeighbours;
    int neighbours = 6;
    double distance = 100.0;
    bool keepPoint = false;
    bool replacePoints = false;
    bool writeReport = false;

    static constexpr std::size_t kSize = 6;
    std::vector<double> toList() const;
    // A list shorter than kSize keeps the defaults of the missing elements.
    static ParamStrainAtPoint fromList(const std::vector<double>& list);
    bool operator==(const ParamStrainAtPoint&) const = default;
};

// Delaunay triangles: exclude distorted triangles, their minimum angle in degrees, outline drawn
// by mouse, reuse the old outline.
struct ParamDelaunay {
    bool excludeDistorted = true;
    double minAngle = 10.0;
    bool outlineByMouse = false;
    bool reuseOutline = false;

    static constexpr std::size_t kSize = 4;
    std::vector<double> toList() const;
    static ParamDelaunay fromList(const std::vector<double>& list);
    bool operator==(const ParamDelaunay&) const = default;
};

// Nearest-neighbour grid: spacing, number of neighbours, maximum distance, outline by mouse,
// reuse the old outline.
struct ParamNearestNeighbor {
    double spacing = 100.0;
    int neighbours = 6;
    double maxDistance = 200.0;
    bool outlineByMouse = false;
    bool reuseOutline = false;

    static constexpr std::size_t kSize = 5;
    std::vector<double> toList() const;
    static ParamNearestNeighbor fromList(const std::vector<double>& list);
    bool operator==(const ParamNearestNeighbor&) const = default;
};

// Distance-weighted grid: spacing, alpha, outline by mouse, reuse the old outline.
struct ParamDistWeighted {
    double spacing = 100.0;
    double alpha = 200.0;
    bool outlineByMouse = false;
    bool reuseOutline = false;

    static constexpr std::size_t kSize = 4;
    std::vector<double> toList() const;
    static ParamDistWeighted fromList(const std::vector<double>& list);
    bool operator==(const ParamDistWeighted&) const = default;
};

}  // namespace ostrel
