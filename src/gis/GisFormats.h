#pragma once
// The GIS file formats Ostrel writes, by file extension, and the GDAL driver of each. Header-only
// so that the GDAL module and the GDAL-free half of the layer read the one table.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel {

// The extension of a path's file name in lower case, without the dot ("" when it has none).
inline std::string lowerExtension(const std::string& path) {
    std::string e = std::filesystem::path(path).extension().string();
    if (!e.empty()) e.erase(0, 1);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

struct VectorFormat {
    std::string_view extension;
    const char* driver;
    bool manyLayers;  // every layer in one file; otherwise FILE_<layer>.<ext> beside FILE
};

inline constexpr VectorFormat kVectorFormats[] = {
    {"gpkg", "GPKG", true},           {"geojson", "GeoJSON", false}, {"json", "GeoJSON", false},
    {"shp", "ESRI Shapefile", false}, {"fgb", "FlatGeobuf", false},
};

// The vector format of an output path, or nullptr when its extension names none.
inline const VectorFormat* vectorFormatFor(const std::string& path) {
    const std::string e = lowerExtension(path);
    for (const VectorFormat& f : kVectorFormats)
        if (e == f.extension) return &f;
    return nullptr;
}

// The GDAL driver of a raster output path: GeoTIFF for .tif/.tiff, netCDF for .nc; else nullptr.
inline const char* rasterDriverFor(const std::string& path) {
    const std::string e = lowerExtension(path);
    if (e == "tif" || e == "tiff") return "GTiff";
    if (e == "nc") return "netCDF";
    return nullptr;
}

}  // namespace ostrel
