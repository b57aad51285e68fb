#pragma once
// Reading polygon files: a marker line "Ostrelpolygon" with the coordinates word of the points,
// then points one per line, each polygon closed by an "end" line.

#include <string>
#include <string_view>
#include <vector>

#include "engine/TheOperator.h"

namespace ostrel {

// One outline: its points (x, y) in the document's horizontal coordinates.
using Polygon = std::vector<Pair>;

struct PolygonsReadResult {
    bool okayToRead = false;
    std::vector<Polygon> readPolygons;
    int errorLine = 0;   // 1-based line of the fault when refused, 0 for the whole file
    std::string reason;  // why the file was refused
};

// Parses polygon text for a document with the given coordinates format ("LL", "UTM" or "") and
// signed UTM zone. Geographic points read into a UTM document are projected into that zone.
PolygonsReadResult polygonsFromText(std::string_view bytes, std::string_view coordinatesFormat, int utmZone);

// Reads and parses the file at `path`; a refusal's reason reads "FILE:LINE: what is wrong" (or
// "FILE: what is wrong").
PolygonsReadResult polygonsFromTextFile(const std::string& path, std::string_view coordinatesFormat, int utmZone);

}  // namespace ostrel
