// Loading the GIS module, and the entry points of the layer that need GDAL, each handing its
// work to the module.

#include "gis/GisModule.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "gis/GisFormats.h"
#include "gis/StationInput.h"
#include "gis/StrainRaster.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// A function-local static, so the list exists before anyone sets it and modulePaths reads the same
// one.
std::vector<std::string>& chosenSearchPaths() {
    static std::vector<std::string> paths;
    return paths;
}

// The places to look for the module, in order.
std::vector<fs::path> modulePaths() {
    // The environment variable overrides everything and becomes the only candidate. loadModule
    // therefore opens it directly and reports its dlopen error.
    if (const char* chosen = std::getenv("OSTREL_GIS_MODULE"); chosen && *chosen) return {fs::path(chosen)};
    if (!chosenSearchPaths().empty()) return {chosenSearchPaths().begin(), chosenSearchPaths().end()};
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    // When the program's own path cannot be read, only the module in the build tree is tried.
    if (error) return {fs::path(OSTREL_GIS_MODULE_BUILT)};
    const fs::path folder = program.parent_path();
    std::vector<fs::path> paths = {folder / kGisModuleFile,
                                   (folder / OSTREL_GIS_MODULE_INSTALLED / kGisModuleFile).lexically_normal()};
    // The build tree's module serves the build tree's programs only: an installed program that lost
    // its module says so instead of loading one from a developer's build.
    const fs::path fromBuild = folder.lexically_relative(OSTREL_BUILD_DIR);
    // The relative path starts with ".." when the program's folder lies outside the build folder.
    // It is empty when no relation can be formed. A program in BUILD/bin gives "bin", so the build
    // tree's module is added for it.
    if (!fromBuild.empty() && *fromBuild.begin() != "..") paths.emplace_back(OSTREL_GIS_MODULE_BUILT);
    return paths;
}

struct LoadedModule {
    const GisModule* operations = nullptr;
    std::string error;
};

LoadedModule loadModule() {
    const std::vector<fs::path> paths = modulePaths();
    std::string looked;
    for (const fs::path& path : paths) {
        std::error_code ignored;
        // With a single candidate the existence check is skipped, so dlopen's own message explains
        // the failure. With several, each absent one is listed for the final "missing" message.
        if (paths.size() > 1 && !fs::exists(path, ignored)) {
            looked += (looked.empty() ? "" : ", ") + path.string();
            continue;
        }
        // RTLD_NOW resolves every symbol here, so an absent GDAL symbol fails at load time rather
        // than in the middle of an operation.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // dlerror names the file it could not open, which is the module itself or a library it needs.
            std::string reason = dlerror();
            // The path is removed from the front of dlerror's text because the message below
            // already names it.
            if (reason.starts_with(path.string() + ": ")) reason.erase(0, path.string().size() + 2);
            return {nullptr, "the GIS module " + path.string() + " cannot be loaded: " + reason};
        }
        const auto entry = reinterpret_cast<GisModuleEntry>(dlsym(handle, kGisModuleEntry));
        const GisModule* operations = entry ? entry(gisModuleInterfaceKey().c_str()) : nullptr;
        // The first candidate that exists but fails ends the search; later candidates are not
        // tried.
        if (!operations) {
            dlclose(handle);
            return {nullptr, "the GIS module " + path.string() + " belongs to another build of Ostrel; reinstall it"};
        }
        return {operations, ""};
    }
    return {nullptr, std::string("the GIS module is missing: no ") + kGisModuleFile + " at " + looked};
}

StationsReadResult refuse(std::string reason) {
    StationsReadResult r;
    r.reason = std::move(reason);
    return r;
}

}  // namespace

void setGisModuleSearchPaths(std::vector<std::string> paths) { chosenSearchPaths() = std::move(paths); }

const GisModule* gisModule(std::string* error) {
    // The module is loaded once, on the first call, and that outcome (failure included) is kept
    // for the whole process. Search paths set after the first call have no effect.
    static const LoadedModule loaded = loadModule();
    if (!loaded.operations && error) *error = loaded.error;
    return loaded.operations;
}

bool ogrLayerFields(const std::string& path, std::vector<std::string>& names, bool& hasGeometry) {
    // Without a module this reports no fields and returns false; the load error is not surfaced
    // here.
    const GisModule* gis = gisModule(nullptr);
    return gis && gis->layerFields(path, names, hasGeometry);
}

StationsReadResult velocityStationsFromOgr(const std::string& path, const StationInputOptions& options) {
    // The unit is checked first, so this mistake is reported even when the module cannot load.
    if (!options.unitsPerMetre)
        return refuse(path + ": say the unit of the velocities and their errors with --units mm/yr, m/yr, mm or m");
    std::string error;
    const GisModule* gis = gisModule(&error);
    if (!gis) return refuse(path + ": " + error);
    PointLayerReading reading;
    // Both callbacks capture `options` by reference, so they are valid only during readPointLayer.
    reading.columns = [&](const std::vector<std::string>& names, bool needPosition, std::string* problem) {
        return velocityColumnIndexes(names, options.columns, needPosition, problem);
    };
    reading.station = [&](const VelocityRow& row, std::size_t rowNumber, std::string* problem) {
        return velocityStation(row, *options.unitsPerMetre, rowNumber, problem);
    };
    // The point geometry gives the position unless the user chose position fields.
    bool lonChosen = false, latChosen = false;
    for (const auto& [key, column] : options.columns) {
        lonChosen = lonChosen || (key == "lon" && !column.empty());
        latChosen = latChosen || (key == "lat" && !column.empty());
    }
    // Both lon and lat must name a column. Naming only one still takes positions from the point
    // geometry.
    reading.positionsFromFields = lonChosen && latChosen;
    return gis->readPointLayer(path, reading);
}

OverlayReadResult readOverlayLines(const std::string& path, bool toLonLat) {
    std::string error;
    if (const GisModule* gis = gisModule(&error)) return gis->readOverlayLines(path, toLonLat);
    OverlayReadResult result;
    result.error = path + ": " + error;
    return result;
}

bool isVectorExportPath(const std::string& path) { return vectorFormatFor(path) != nullptr; }

VectorExportResult writeVectorLayers(const StrainEstimates& set, const std::string& path) {
    std::string error;
    // The fields are built here, outside the module, so the module writes the same fields that
    // estimateFields defines.
    if (const GisModule* gis = gisModule(&error)) return gis->writeVectorLayers(set, estimateFields(set), path);
    VectorExportResult result;
    result.error = path + ": " + error;
    return result;
}

bool isRasterExportPath(const std::string& path) { return rasterDriverFor(path) != nullptr; }

std::string writeStrainRaster(const StrainEstimates& set, const std::string& path) {
    std::string error;
    if (const GisModule* gis = gisModule(&error)) return gis->writeStrainRaster(set, estimateFields(set), path);
    return path + ": " + error;
}

}  // namespace ostrel
