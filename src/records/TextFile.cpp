#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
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

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

bool AtomicFileWriter::fail(const char* what, int err) {
    reason_ = reasonOf(err);
    error_ = path_ + ": " + what + ": " + reason_;
    discard();
    return false;
}

bool AtomicFileWriter::open() {
    discard();
    error_.clear();
    reason_.clear();
    if (path_.empty()) {
        reason_ = "no file name given";
        error_ = "(empty path): " + reason_;
        return false;
    }
    struct stat target {};
    targetExists_ = ::stat(path_.c_str(), &target) == 0;
    if (targetExists_ && S_ISDIR(target.st_mode)) {
        reason_ = "it is a folder";
        error_ = path_ + ": cannot write: " + reason_;
        return false;
    }
    targetMode_ = targetExists_ ? (target.st_mode & 07777) : 0;
    // A symbolic link stays one: the file it points to is replaced.
    target_ = path_;
    struct stat link {};
    if (::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(path_.c_str(), nullptr)) {
            target_ = resolved;
            std::free(resolved);
        }
    }
    const std::string folder = folderOf(target_);

    // An unnamed file needs /proc to be given a name later without privileges.
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            unnamed_ = true;
            return true;
        }
        // File systems (and kernels) without unnamed files say so in one of these ways; any
        // other error is the folder's own and is reported.
        const int err = errno;
        if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL)
            return fail(("cannot create a file in " + folder).c_str(), err);
    }
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = temporaryNameFor(target_);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int err = errno;
        temporary_.clear();
        return fail(("cannot create a file in " + folder).c_str(), err);
    }
    return true;
}

bool AtomicFileWriter::write(std::string_view piece) {
    if (fd_ < 0) {
        if (error_.empty()) fail("cannot write", EBADF);
        return false;
    }
    const char* data = piece.data();
    std::size_t left = piece.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write", errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0) {
        if (error_.empty()) fail("cannot write", EBADF);
        return false;
    }
    if (targetExists_ && ::fchmod(fd_, targetMode_) != 0) return fail("cannot set the permissions", errno);
    if (::fsync(fd_) != 0) return fail("cannot write", errno);
    if (unnamed_) {
        // The file gets a name only now that it is complete, and keeps it only for the moment
        // before the rename.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary_ = temporaryNameFor(target_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
            const int err = errno;
            temporary_.clear();
            if (err != EEXIST) return fail("cannot replace the file", err);
        }
        if (temporary_.empty()) return fail("cannot replace the file", EEXIST);
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return fail("cannot write", errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail("cannot replace the file", errno);
    temporary_.clear();

    // Make the rename itself durable; a failure here no longer endangers the data.
    Descriptor folder(::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
    return true;
}

void AtomicFileWriter::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    unnamed_ = false;
}

WriteFileResult writeFileAtomically(const std::string& path, std::string_view bytes) {
    WriteFileResult result;
    AtomicFileWriter file(path);
    result.ok = file.open() && file.write(bytes) && file.commit();
    if (!result.ok) result.error = file.error();
    return result;
}

std::string fileLineMessage(const std::string& path, int line, std::string_view reason) {
    if (line <= 0) return path + ": " + std::string(reason);
    const std::string prefix = "line " + std::to_string(line) + ": ";
    if (reason.substr(0, prefix.size()) == prefix) reason.remove_prefix(prefix.size());
    return path + ":" + std::to_string(line) + ": " + std::string(reason);
}

}  // namespace ostrel
