#pragma once
// Pieces of text shared by the KML writer and the strain placemarks.

#include <cmath>
#include <string>

#include "engine/TheOperator.h"
#include "records/NumberText.h"

namespace ostrel::kmltext {

inline bool isFinite(const Pair& p) { return std::isfinite(p.first) && std::isfinite(p.second); }

// One coordinate line of a placemark: longitude, then latitude, ten decimals, no altitude.
inline std::string coordinateLine(const Pair& lonLat) {
    return cformat("\t\t\t\t\t%.10f,%.10f\n", lonLat.first, lonLat.second);
}

}  // namespace ostrel::kmltext
