/*
 * Holds the helpers behind the GIS module's GDAL operations: one-time driver registration, EPSG
 * references with longitude first, a scope that silences GDAL's printing while keeping its last
 * message, memory-aware opening of vector data, a temporary folder that deletes itself, and the
 * checks and copying around an output file. openVector sets GDAL's GeoJSON object limit from the
 * memory available. Before GDAL opens a GeoJSON file that is not a FeatureCollection, openVector
 * also checks that file's size against memoryShortfall. missingFolderOf checks an output's folder
 * before any work is done, and copyIntoPlace moves a finished file to its target through
 * AtomicFileWriter.
 */
#include "gis/GdalSupport.h"

#include <cpl_conv.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "records/MemoryBudget.h"
#include "records/TextFile.h"

namespace ostrel::gdal {

void ensureRegistered() {
    static std::once_flag once;
    // call_once keeps registration to a single run even when several threads open data at the same
    // time.
    std::call_once(once, [] { GDALAllRegister(); });
}

SpatialReference SpatialReference::fromEpsg(int code) {
    SpatialReference srs(OSRNewSpatialReference(nullptr));
    OSRImportFromEPSG(srs.get(), code);
    // Without the traditional order, a geographic system such as EPSG:4326 would take latitude as
    // its first axis.
    OSRSetAxisMappingStrategy(srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

QuietErrors::QuietErrors() {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    // The reset makes lastMessage report only errors raised inside this scope, not one left over
    // from earlier.
    CPLErrorReset();
}

QuietErrors::~QuietErrors() { CPLPopErrorHandler(); }

std::string QuietErrors::lastMessage(const std::string& otherwise) const {
    const char* message = CPLGetLastErrorMsg();
    return message && *message ? std::string(message) : otherwise;
}

DataSet openVector(const std::string& path, std::string* why) {
    why->clear();
    // GDAL's own ceiling is 200 MB of text; MB here are GDAL's (2^20 bytes).
    constexpr std::size_t kTextToMemory = 20, kGdalCeilingMb = 200;
    const std::size_t available = availableMemoryBytes();
    // The division binds before the shift, so this is (available / 20) in MiB. With 1 GiB
    // available that gives 51 MiB, and with 8 GiB it gives 409, capped to 200. The floor of 1
    // keeps the option a positive size.
    const std::size_t mb = std::max<std::size_t>(1, std::min(kGdalCeilingMb, available / kTextToMemory >> 20));
    const std::string limit = std::to_string(mb);
    // GDAL streams a FeatureCollection a feature at a time, but reads any other GeoJSON (a bare
    // geometry or feature) whole.
    GDALDriverH driver = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr);
    if (driver && std::strcmp(GDALGetDriverShortName(driver), "GeoJSON") == 0) {
        struct stat info {};
        // Only the first 4095 bytes are searched for "FeatureCollection". A file that cannot be
        // read leaves this empty, so it is treated as a bare object.
        char head[4096] = {};
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            const std::size_t n = std::fread(head, 1, sizeof head - 1, f);
            head[n] = '\0';
            std::fclose(f);
        }
        // If stat fails, the check is skipped and the decision falls to GDAL's own limit below.
        if (::stat(path.c_str(), &info) == 0 && !std::strstr(head, "FeatureCollection"))
            if (const auto shortfall = memoryShortfall(std::size_t(info.st_size) * kTextToMemory)) {
                *why = path + ": a GeoJSON file that is one geometry or feature is read whole and " + *shortfall +
                       "; split it into the features of a FeatureCollection, or convert it to GeoPackage or "
                       "FlatGeobuf";
                return DataSet();
            }
    }
    // The limit is set for this thread only, and only around GDALOpenEx. It is cleared afterwards
    // so other opens are unaffected.
    CPLSetThreadLocalConfigOption("OGR_GEOJSON_MAX_OBJ_SIZE", limit.c_str());
    DataSet ds(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    CPLSetThreadLocalConfigOption("OGR_GEOJSON_MAX_OBJ_SIZE", nullptr);
    const char* message = CPLGetLastErrorMsg();
    // The limit is recognised by GDAL's message naming the option. Any other failure leaves `why`
    // empty.
    if (!ds && message && std::strstr(message, "OGR_GEOJSON_MAX_OBJ_SIZE"))
        *why = path + ": holds a GeoJSON object (a feature or geometry) of more than " + limit +
               " MiB of text, which cannot be read with the memory available (" + std::to_string(available >> 20) +
               " MiB); split it into smaller features, or convert the file to GeoPackage or FlatGeobuf";
    return ds;
}

ScratchFolder::ScratchFolder() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    // Uses /tmp when the temporary folder cannot be found. mkdtemp fills in the X's in place.
    std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / "ostrel-gis-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
    else
        error_ = "cannot make a working folder in " + std::filesystem::path(pattern).parent_path().string() + ": " +
                 std::strerror(errno);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // A folder that was never made has an empty path_, so nothing is removed.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string missingFolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent, so the current folder is checked.
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return path + ": cannot create a file in " + folder + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return path + ": cannot create a file in " + folder + ": " + std::strerror(ENOTDIR);
    return {};
}

std::string copyIntoPlace(const std::string& written, const std::string& target) {
    const int in = ::open(written.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return target + ": cannot read what GDAL wrote: " + std::strerror(errno);
    AtomicFileWriter out(target);
    bool ok = out.open();
    std::string problem;
    // The copy runs in 1 MiB chunks.
    std::vector<char> buffer(std::size_t(1) << 20);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = target + ": cannot read what GDAL wrote: " + std::strerror(errno);
            break;
        }
        if (n == 0) {
            // A failed write sets ok to false and ends the loop, so commit is reached only after
            // every chunk was written.
            ok = out.commit();
            break;
        }
        ok = out.write(std::string_view(buffer.data(), std::size_t(n)));
    }
    ::close(in);
    // A read error is reported in place of the writer's error. In that case the writer was never
    // committed.
    if (!problem.empty()) return problem;
    return ok ? std::string() : out.error();
}

}  // namespace ostrel::gdal
