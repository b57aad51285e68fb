#include "converter/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

namespace placken {

namespace {

std::string reason(int errnum) { return std::generic_category().message(errnum); }

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { discard(); }

// A name for the finished file during the moment before it replaces the target.
std::filesystem::path AtomicFile::temporaryName() const {
    static std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%08x", static_cast<unsigned>(random()));
    return target_.parent_path() / ("." + target_.filename().string() + suffix);
}

bool AtomicFile::open(std::string& error) {
    discard();
    std::filesystem::path dir = target_.parent_path();
    if (dir.empty()) dir = ".";
    // An unnamed file (O_TMPFILE) in the target's folder: a process killed before commit() leaves
    // nothing behind. It needs /proc to be given a name; without either, a hidden temporary file.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file_ = ::fdopen(fd, "wb");
            if (!file_) {
                const int err = errno;
                ::close(fd);
                error = reason(err);
                return false;
            }
            unnamed_ = true;
            writeErrno_ = 0;
            return true;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error = reason(errno);
            return false;
        }
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp_ = temporaryName();
        // "x" creates the file exclusively, so an existing file of that name is never overwritten.
        errno = 0;
        file_ = std::fopen(temp_.c_str(), "wbx");
        if (file_) {
            writeErrno_ = 0;
            return true;
        }
        if (errno != EEXIST) break;
    }
    error = reason(errno ? errno : EIO);
    temp_.clear();
    return false;
}

void AtomicFile::write(std::string_view text) {
    if (!file_ || writeErrno_ || text.empty()) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) writeErrno_ = errno ? errno : EIO;
}

bool AtomicFile::commit(std::string& error) {
    if (!file_) {
        error = "the file was not open";
        return false;
    }
    errno = 0;
    if (!writeErrno_ && std::fflush(file_) != 0) writeErrno_ = errno ? errno : EIO;
    // A file that replaces an earlier one keeps its permissions.
    struct stat target {};
    if (!writeErrno_ && ::stat(target_.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
        ::fchmod(fileno(file_), target.st_mode & 07777) != 0)
        writeErrno_ = errno ? errno : EIO;
    // The text reaches the disk before the rename, so that a crash leaves the old file or the new
    // one, never an empty one.
    if (!writeErrno_ && ::fsync(fileno(file_)) != 0) writeErrno_ = errno ? errno : EIO;
    // The unnamed file gets its name only now that it is complete.
    if (!writeErrno_ && unnamed_) {
        const std::string self = "/proc/self/fd/" + std::to_string(fileno(file_));
        for (int attempt = 0; attempt < 16; ++attempt) {
            temp_ = temporaryName();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
            writeErrno_ = errno ? errno : EIO;
            temp_.clear();
            if (writeErrno_ != EEXIST) break;
        }
        if (!temp_.empty()) writeErrno_ = 0;
    }
    errno = 0;
    int closed = std::fclose(file_);
    file_ = nullptr;
    if (!writeErrno_ && closed != 0) writeErrno_ = errno ? errno : EIO;
    if (writeErrno_) {
        error = reason(writeErrno_);
        discard();
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec) {
        error = ec.message();
        discard();
        return false;
    }
    temp_.clear();
    return true;
}

void AtomicFile::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    unnamed_ = false;
    if (!temp_.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
        temp_.clear();
    }
}

}  // namespace placken
