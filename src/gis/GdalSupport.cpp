#include "gis/GdalSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "records/TextFile.h"

namespace ostrel::gdal {

void ensureRegistered() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

SpatialReference SpatialReference::fromEpsg(int code) {
    SpatialReference srs(OSRNewSpatialReference(nullptr));
    OSRImportFromEPSG(srs.get(), code);
    OSRSetAxisMappingStrategy(srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

QuietErrors::QuietErrors() {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
}

QuietErrors::~QuietErrors() { CPLPopErrorHandler(); }

std::string QuietErrors::lastMessage(const std::string& otherwise) const {
    const char* message = CPLGetLastErrorMsg();
    return message && *message ? std::string(message) : otherwise;
}

ScratchFolder::ScratchFolder() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / "ostrel-gis-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
    else
        error_ = "cannot make a working folder in " + std::filesystem::path(pattern).parent_path().string() + ": " +
                 std::strerror(errno);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string missingFolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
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
    std::vector<char> buffer(std::size_t(1) << 20);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = target + ": cannot read what GDAL wrote: " + std::strerror(errno);
            break;
        }
        if (n == 0) {
            ok = out.commit();
            break;
        }
        ok = out.write(std::string_view(buffer.data(), std::size_t(n)));
    }
    ::close(in);
    if (!problem.empty()) return problem;
    return ok ? std::string() : out.error();
}

}  // namespace ostrel::gdal
