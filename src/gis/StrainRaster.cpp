/*
 * Turns the grid-cell estimates into a raster with one float band per field, in the metric frame's
 * coordinates. writeStrainRaster derives a lattice from the cells' frame squares, fills every band
 * with NaN, then places each cell's field values at its row and column. GDAL writes the file into
 * a scratch folder, and copyIntoPlace then puts it at the requested path. A netCDF target goes
 * through writeNetcdf and GDAL's multidimensional interface; any other driver uses the classic
 * band interface. Failures come back as a message that starts with the path; writeNetcdf itself
 * returns an empty string on success.
 */
#include "gis/StrainRaster.h"

#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "gis/EstimateFields.h"
#include "gis/GdalSupport.h"
#include "gis/GisFormats.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// The bands as named netCDF variables on (y, x) with their coordinate variables, through GDAL's
// multidimensional interface: the classic one names a multi-band file's variables Band1, Band2,
// ..., which says nothing of what each holds. Row 0 is the northern edge, as in the GeoTIFF.
std::string writeNetcdf(GDALDriverH driver, const std::string& path, const StrainEstimates& set,
                        const std::vector<EstimateField>& fields, const std::vector<std::vector<float>>& bands,
                        int columns, int rows, double east0, double north1, double side) {
    gdal::DataSet ds(GDALCreateMultiDimensional(driver, path.c_str(), nullptr, nullptr));
    if (!ds) return "cannot create the raster";
    GDALGroupH root = GDALDatasetGetRootGroup(ds.get());
    if (!root) return "cannot create the raster";
    GDALDimensionH y = GDALGroupCreateDimension(root, "y", GDAL_DIM_TYPE_HORIZONTAL_Y, nullptr, GUInt64(rows), nullptr);
    GDALDimensionH x =
        GDALGroupCreateDimension(root, "x", GDAL_DIM_TYPE_HORIZONTAL_X, nullptr, GUInt64(columns), nullptr);
    GDALExtendedDataTypeH f64 = GDALExtendedDataTypeCreate(GDT_Float64);
    GDALExtendedDataTypeH f32 = GDALExtendedDataTypeCreate(GDT_Float32);
    GDALExtendedDataTypeH text = GDALExtendedDataTypeCreateString(0);
    std::string problem;
    // Keeps only the first failure, so the message names the earliest step that went wrong; later
    // steps check problem.empty() and are skipped.
    auto note = [&](bool ok, const std::string& what) {
        if (!ok && problem.empty()) problem = what;
    };
    note(x && y, "cannot create the raster's dimensions");
    // Cell centres: eastings from west to east, northings from north to south.
    auto coordinate = [&](const char* name, GDALDimensionH dim, double first, double step, int count) {
        std::vector<double> values(static_cast<std::size_t>(count));
        // Values run from the first edge in half-step offsets, so with north1 = 5000, step −1000
        // and three rows the centres are 4500, 3500 and 2500.
        for (int i = 0; i < count; ++i) values[std::size_t(i)] = first + step * (i + 0.5);
        GDALMDArrayH a = GDALGroupCreateMDArray(root, name, 1, &dim, f64, nullptr);
        note(a != nullptr, std::string("cannot create the variable ") + name);
        if (!a) return;
        const GUInt64 start = 0;
        const size_t n = values.size();
        note(GDALMDArrayWrite(a, &start, &n, nullptr, nullptr, f64, values.data(), values.data(),
                              values.size() * sizeof(double)),
             std::string("cannot write the variable ") + name);
        GDALMDArraySetUnit(a, "m");
        GDALMDArrayRelease(a);
    };
    if (problem.empty()) {
        coordinate("y", y, north1, -side, rows);
        coordinate("x", x, east0, side, columns);
    }
    gdal::SpatialReference srs;
    // For plain coordinates frameEpsg gives nothing, srs stays empty, and the variables get no
    // spatial reference.
    if (const std::optional<int> epsg = set.frameEpsg()) srs = gdal::SpatialReference::fromEpsg(*epsg);
    for (std::size_t b = 0; b < fields.size() && problem.empty(); ++b) {
        GDALDimensionH dims[2] = {y, x};
        GDALMDArrayH a = GDALGroupCreateMDArray(root, fields[b].name.c_str(), 2, dims, f32, nullptr);
        note(a != nullptr, "cannot create the variable " + fields[b].name);
        if (!a) break;
        // NaN as the no-data value matches the fill of cells that have no value for a field.
        GDALMDArraySetNoDataValueAsDouble(a, std::numeric_limits<double>::quiet_NaN());
        if (srs) GDALMDArraySetSpatialRef(a, srs.get());
        const GUInt64 start[2] = {0, 0};
        // The count is given as rows then columns, matching the (y, x) dimensions and the
        // row-major band layout row·columns + column.
        const size_t count[2] = {size_t(rows), size_t(columns)};
        note(GDALMDArrayWrite(a, start, count, nullptr, nullptr, f32, bands[b].data(), bands[b].data(),
                              bands[b].size() * sizeof(float)),
             "cannot write the variable " + fields[b].name);
        GDALMDArrayRelease(a);
    }
    for (const auto& [key, value] : set.metadata) {
        if (!problem.empty()) break;
        // Each metadata pair becomes a zero-dimensional string attribute on the root group.
        GDALAttributeH a = GDALGroupCreateAttribute(root, key.c_str(), 0, nullptr, text, nullptr);
        note(a && GDALAttributeWriteString(a, value.c_str()), "cannot write the attribute " + key);
        if (a) GDALAttributeRelease(a);
    }
    // These releases run on every path, including after a failure, and skip any handle that was
    // never created.
    if (x) GDALDimensionRelease(x);
    if (y) GDALDimensionRelease(y);
    GDALExtendedDataTypeRelease(f64);
    GDALExtendedDataTypeRelease(f32);
    GDALExtendedDataTypeRelease(text);
    GDALGroupRelease(root);
    return problem;
}

}  // namespace

std::string gdal::writeStrainRaster(const StrainEstimates& set, const std::vector<EstimateField>& fields,
                                    const std::string& path) {
    const char* name = rasterDriverFor(path);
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
    // This also rejects a NaN side, since NaN > 0 is false.
    if (!(side > 0)) return path + ": the grid's cells have no size";
    const double columnsExact = (east1 - east0) / side, rowsExact = (north1 - north0) / side;
    // A cap of a million per axis keeps the conversion to int and the band allocation bounded.
    if (columnsExact > 1e6 || rowsExact > 1e6) return path + ": the grid is too large for a raster";
    // Rounding absorbs floating-point drift: cells at eastings 0 and 2000 with side 1000 give
    // east1 − east0 = 3000 and three columns, even if the quotient comes out as 2.9999999.
    const int columns = int(std::lround(columnsExact)), rows = int(std::lround(rowsExact));

    std::vector<std::vector<float>> bands(fields.size(), std::vector<float>(std::size_t(columns) * std::size_t(rows),
                                                                            std::numeric_limits<float>::quiet_NaN()));
    for (const StrainEstimate* e : cells) {
        const auto& [east, north, s] = *e->frameSquare;
        const long column = std::lround((east - east0) / side);
        // With north1 = 3000 and a cell at north 1000 of side 1000, the row is (3000 − 2000)/1000
        // = 1.
        const long row = std::lround((north1 - (north + s)) / side);  // row 0 is the northern edge
        // A cell that rounds outside the lattice, such as one whose side differs from the first
        // cell's, is left out.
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
    // A missing destination folder is reported before any work is done in the scratch folder.
    if (std::string missing = missingFolderOf(path); !missing.empty()) return missing;
    // GDAL writes into a working folder; the finished file is copied into place.
    const ScratchFolder scratch;
    if (!scratch.ok()) return path + ": " + scratch.error();
    // The written file keeps the target's file name, so the name GDAL writes under matches the one
    // copied into place.
    const fs::path written = fs::path(scratch.path()) / target.filename();
    auto fail = [&](const std::string& why) { return path + ": " + why; };
    if (std::string(name) == "netCDF") {
        // The netCDF-4 writer's HDF5 library crashes when the process ends after a write the disk
        // cut short, so the room for the file is made sure of first: free space and the file size
        // limit against the bands' size and a margin for the file's own structure.
        const unsigned long long needed =
            (unsigned long long)(bands.size()) * std::size_t(columns) * std::size_t(rows) * sizeof(float) +
            (unsigned long long)(columns + rows) * sizeof(double) + (256ULL << 10);
        struct statvfs room {};
        // Free space must exceed the estimate by an eighth more; if statvfs itself fails, the
        // check is skipped.
        if (::statvfs(scratch.path().c_str(), &room) == 0 &&
            (unsigned long long)(room.f_bavail) * room.f_frsize < needed + needed / 8)
            return fail(std::strerror(ENOSPC));
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed)
            return fail(std::strerror(EFBIG));
        const std::string problem =
            writeNetcdf(driver, written.string(), set, fields, bands, columns, rows, east0, north1, side);
        if (!problem.empty()) return fail(quiet.lastMessage(problem));
        // This catches an error GDAL recorded even when every call above reported success.
        if (CPLGetLastErrorType() == CE_Failure) return fail(quiet.lastMessage("cannot write the raster"));
    } else {
        gdal::DataSet ds(GDALCreate(driver, written.c_str(), columns, rows, int(fields.size()), GDT_Float32, nullptr));
        if (!ds) return fail(quiet.lastMessage("cannot create the raster"));
        // The origin is the north-west corner and the negative pixel height makes row 0 the
        // northern edge, matching the band layout.
        double transform[6] = {east0, side, 0, north1, 0, -side};
        GDALSetGeoTransform(ds.get(), transform);
        if (const std::optional<int> epsg = set.frameEpsg()) {
            gdal::SpatialReference srs = gdal::SpatialReference::fromEpsg(*epsg);
            GDALSetSpatialRef(ds.get(), srs.get());
        }
        for (const auto& [key, value] : set.metadata)
            GDALSetMetadataItem(static_cast<GDALMajorObjectH>(ds.get()), key.c_str(), value.c_str(), nullptr);
        for (std::size_t b = 0; b < fields.size(); ++b) {
            // GDAL numbers bands from 1, so field b goes to band b + 1.
            GDALRasterBandH band = GDALGetRasterBand(ds.get(), int(b + 1));
            GDALSetDescription(static_cast<GDALMajorObjectH>(band), fields[b].name.c_str());
            GDALSetRasterNoDataValue(band, std::numeric_limits<double>::quiet_NaN());
            // Zero pixel and line spacing mean the buffer is packed, one row of columns floats
            // after another.
            if (GDALRasterIO(band, GF_Write, 0, 0, columns, rows, bands[b].data(), columns, rows, GDT_Float32, 0, 0) !=
                CE_None)
                return fail(quiet.lastMessage("cannot write band " + fields[b].name));
        }
        // Flushing before the error check brings out failures in deferred writes; ds leaves scope
        // at the end of this block, before copyIntoPlace reads the file.
        GDALFlushCache(ds.get());
        if (CPLGetLastErrorType() == CE_Failure) return fail(quiet.lastMessage("cannot write the raster"));
    }
    return copyIntoPlace(written.string(), path);
}

}  // namespace ostrel
