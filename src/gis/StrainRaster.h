#pragma once
// Grids of strain as rasters: one band per quantity (named after it), NaN where a cell has no
// result, georeferenced in the metric frame of the grid (the UTM zone's EPSG code for LL and UTM
// data). GeoTIFF for .tif/.tiff, netCDF for .nc.

#include <string>

#include "gis/StrainEstimates.h"

namespace ostrel {

bool isRasterExportPath(const std::string& path);

// Writes the grid cells of `set`; the file appears whole or not at all. Returns "" or the reason
// ("<path>: ...") it could not.
std::string writeStrainRaster(const StrainEstimates& set, const std::string& path);

}  // namespace ostrel
