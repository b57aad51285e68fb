#pragma once
// The lines of a vector data set read for drawing over a map: coastlines, faults, borders. Any
// format GDAL/OGR opens; lines, polygon rings and their multi-part and curved forms (linearised),
// from every layer. Points carry no line and are passed over.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

struct OverlayPart {
    // True when the layer had a coordinate system and its coordinates were taken to longitude and
    // latitude on WGS 84 (longitude first); false when they are the file's own numbers.
    bool lonLat = false;
    std::vector<std::vector<std::pair<double, double>>> lines;
};

struct OverlayReadResult {
    bool ok = false;
    std::string error;               // "<path>: reason" when not ok
    std::vector<OverlayPart> parts;  // one per layer that holds lines
    std::size_t vertexCount = 0;
};

// The most vertices an overlay may hold; a larger file is refused rather than filling memory.
inline constexpr std::size_t kMaxOverlayVertices = 20'000'000;

// Reads the lines of every layer of `path`. With `toLonLat`, layers with a coordinate system are
// taken to longitude and latitude; without it every coordinate is kept as written.
OverlayReadResult readOverlayLines(const std::string& path, bool toLonLat);

}  // namespace ostrel
