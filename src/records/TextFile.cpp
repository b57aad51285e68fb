#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "MemoryBudget.h"

namespace ostrel {
namespace {

std::string reasonOf(int err) { return std::error_code(err, std::generic_category()).message(); }

std::string failure(const std::string& path, const std::string& what, int err) {
    return path + ": " + what + ": " + reasonOf(err);
}

// Closes a descriptor on every path out of a function.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the error of close, which may be the first sign of a failed write.
    int closeNow() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A name for the temporary file that no other writer of this process or another one picks.
std::string temporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(static_cast<unsigned long long>(now) % 1000000007ULL);
}

}  // namespace

ReadFileResult readWholeFile(const std::string& path, std::size_t maxBytes) {
    ReadFileResult result;
    if (path.empty()) {
        result.error = "(empty path): no file name given";
        return result;
    }
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        result.error = failure(path, "cannot open", errno);
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        result.error = failure(path, "cannot open", errno);
        return result;
    }
    if (S_ISDIR(info.st_mode)) {
        result.error = path + ": cannot read: it is a folder";
        return result;
    }
    if (S_ISREG(info.st_mode)) {
        if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
            result.error = path + ": cannot read: the file is larger than " + std::to_string(maxBytes >> 20) + " MiB";
            return result;
        }
        if (const auto shortfall = memoryShortfall(static_cast<std::size_t>(info.st_size))) {
            result.error = path + ": cannot read: the file " + *shortfall;
            return result;
        }
        result.bytes.reserve(static_cast<std::size_t>(info.st_size));
    } else {
        // Inputs of unknown size (pipes, devices) grow by doubling, which claims up to three
        // times what they hold: they stop at a quarter of the available memory, and at 512 MiB so
        // that a device that never ends is refused quickly.
        maxBytes = std::min({maxBytes, availableMemoryBytes() / 4, std::size_t{512} << 20});
    }
    // Read in chunks up to the limit, so that pipes and devices are bounded too.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = failure(path, "cannot read", errno);
            result.bytes.clear();
            return result;
        }
        if (n == 0) break;
        if (result.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            result.error = path + ": cannot read: the file is larger than " + std::to_string(maxBytes >> 20) + " MiB";
            result.bytes.clear();
            return result;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    result.ok = true;
    return result;
}

WriteFileResult writeFileAtomically(const std::string& path, std::string_view bytes) {
    WriteFileResult result;
    if (path.empty()) {
        result.error = "(empty path): no file name given";
        return result;
    }
    struct stat target {};
    const bool targetExists = ::stat(path.c_str(), &target) == 0;
    if (targetExists && S_ISDIR(target.st_mode)) {
        result.error = path + ": cannot write: it is a folder";
        return result;
    }

    std::string temporary;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temporary = temporaryNameFor(path);
        raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) break;
    }
    if (raw < 0) {
        result.error = failure(path, "cannot create a file in " + folderOf(path), errno);
        return result;
    }
    Descriptor fd(raw);
    auto fail = [&](const std::string& what, int err) {
        ::unlink(temporary.c_str());
        result.error = failure(path, what, err);
        return result;
    };

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd.get(), data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write", errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (targetExists && ::fchmod(fd.get(), target.st_mode & 07777) != 0) {
        return fail("cannot set the permissions", errno);
    }
    if (::fsync(fd.get()) != 0) return fail("cannot write", errno);
    if (const int err = fd.closeNow(); err != 0) return fail("cannot write", err);
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("cannot replace the file", errno);

    // Make the rename itself durable; a failure here no longer endangers the data.
    Descriptor folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
    result.ok = true;
    return result;
}

std::string fileLineMessage(const std::string& path, int line, std::string_view reason) {
    if (line <= 0) return path + ": " + std::string(reason);
    const std::string prefix = "line " + std::to_string(line) + ": ";
    if (reason.substr(0, prefix.size()) == prefix) reason.remove_prefix(prefix.size());
    return path + ":" + std::to_string(line) + ": " + std::string(reason);
}

}  // namespace ostrel
