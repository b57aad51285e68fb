#include "gis/StrainRaster.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "gis/EstimateFields.h"
#include "gis/GdalSupport.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

const char* driverName(const std::string& path) {
    const std::string e = gdal::lowerExtension(path);
    if (e == "tif" || e == "tiff") return "GTiff";
    if (e == "nc") return "netCDF";
    return nullptr;
}

}  // namespace

bool isRasterExportPath(const std::string& path) { return driverName(path) != nullptr; }

std::string writeStrainRaster(const StrainEstimates& set, const std::string& path) {
    const char* name = driverName(path);
    if (!name) return path + ": unknown raster format; use .tif or .nc";
    std::vector<const StrainEstimate*> cells;
    for (const StrainEstimate& e : set.estimates)
        if (e.kind == EstimateKind::GridCell && e.frameSquare) cells.push_back(&e);
    if (cells.empty()) return path + ": no grid cells in a horizontal view to write";

    // The grid: squares of one side, their lower-left corners on a lattice.
    const double side = (*cells.front()->frameSquare)[2];
    double east0 = INFINITY, north0 = INFINITY, east1 = -INFINITY, north1 = -INFINITY;
    for (const StrainEstimate* e : cells) {
        const auto& [east, north, s] = *e->frameSquare;
        east0 = std::min(east0, east);
        north0 = std::min(north0, north);
        east1 = std::max(east1, east + s);
        north1 = std::max(north1, north + s);
    }
    if (!(side > 0)) return path + ": the grid's cells have no size";
    const double columnsExact = (east1 - east0) / side, rowsExact = (north1 - north0) / side;
    if (columnsExact > 1e6 || rowsExact > 1e6) return path + ": the grid is too large for a raster";
    const int columns = int(std::lround(columnsExact)), rows = int(std::lround(rowsExact));

    const std::vector<EstimateField> fields = estimateFields(set);
    std::vector<std::vector<float>> bands(fields.size(),
                                          std::vector<float>(std::size_t(columns) * std::size_t(rows),
                                                             std::numeric_limits<float>::quiet_NaN()));
    for (const StrainEstimate* e : cells) {
        const auto& [east, north, s] = *e->frameSquare;
        const long column = std::lround((east - east0) / side);
        const long row = std::lround((north1 - (north + s)) / side);  // row 0 is the northern edge
        if (column < 0 || column >= columns || row < 0 || row >= rows) continue;
        for (std::size_t b = 0; b < fields.size(); ++b)
            if (const std::optional<double> v = fields[b].value(*e))
                bands[b][std::size_t(row) * std::size_t(columns) + std::size_t(column)] = float(*v);
    }

    gdal::ensureRegistered();
    gdal::QuietErrors quiet;
    GDALDriverH driver = GDALGetDriverByName(name);
    if (!driver) return path + ": GDAL has no " + name + " driver";
    const fs::path target(path);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string scratchName = (folder / ".ostrel-raster-XXXXXX").string();
    if (!mkdtemp(scratchName.data())) return path + ": cannot write in " + folder.string() + ": " + std::strerror(errno);
    const fs::path scratch(scratchName);
    const fs::path written = scratch / target.filename();
    auto fail = [&](const std::string& why) {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
        return path + ": " + why;
    };
    {
        gdal::DataSet ds(GDALCreate(driver, written.c_str(), columns, rows, int(fields.size()), GDT_Float32, nullptr));
        if (!ds) return fail(quiet.lastMessage("cannot create the raster"));
        double transform[6] = {east0, side, 0, north1, 0, -side};
        GDALSetGeoTransform(ds.get(), transform);
        if (const std::optional<int> epsg = set.frameEpsg()) {
            gdal::SpatialReference srs = gdal::SpatialReference::fromEpsg(*epsg);
            GDALSetSpatialRef(ds.get(), srs.get());
        }
        for (const auto& [key, value] : set.metadata)
            GDALSetMetadataItem(static_cast<GDALMajorObjectH>(ds.get()), key.c_str(), value.c_str(), nullptr);
        for (std::size_t b = 0; b < fields.size(); ++b) {
            GDALRasterBandH band = GDALGetRasterBand(ds.get(), int(b + 1));
            GDALSetDescription(static_cast<GDALMajorObjectH>(band), fields[b].name.c_str());
            GDALSetRasterNoDataValue(band, std::numeric_limits<double>::quiet_NaN());
            if (GDALRasterIO(band, GF_Write, 0, 0, columns, rows, bands[b].data(), columns, rows, GDT_Float32, 0, 0) !=
                CE_None)
                return fail(quiet.lastMessage("cannot write band " + fields[b].name));
        }
        GDALFlushCache(ds.get());
        if (CPLGetLastErrorType() == CE_Failure) return fail(quiet.lastMessage("cannot write the raster"));
    }
    std::error_code ec;
    fs::rename(written, target, ec);
    if (ec) return fail(ec.message());
    fs::remove_all(scratch, ec);
    return {};
}

}  // namespace ostrel
