#pragma once
// Writing strain estimates as vector layers through GDAL/OGR, the format chosen by the file's
// extension: stations and point estimates as points, cells as polygons, principal axes as lines,
// every feature with each quantity and its error, in the data's coordinate system (EPSG:4326 for
// LL data, the UTM zone's EPSG code for UTM data) and with the provenance as layer metadata.

#include <string>
#include <vector>

#include "gis/StrainEstimates.h"

namespace ostrel {

// The extensions understood and their GDAL drivers: .gpkg (GeoPackage, every layer in one file),
// .geojson/.json, .shp, .fgb (one layer per file: FILE_<layer>.<ext> beside FILE).
bool isVectorExportPath(const std::string& path);

struct VectorExportResult {
    bool ok = false;
    std::string error;               // "<path>: reason" when not ok
    std::vector<std::string> files;  // the files written
};

// Writes the layers; each file appears whole or not at all (written beside its target, then
// renamed over it).
VectorExportResult writeVectorLayers(const StrainEstimates& set, const std::string& path);

}  // namespace ostrel
