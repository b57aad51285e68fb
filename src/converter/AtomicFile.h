#pragma once
// A file written whole or not at all: the text goes to an unnamed file in the target's folder (or,
// where the file system has none, a hidden temporary file beside the target), which replaces the
// target only when everything was written and closed without error. A process killed while it
// writes leaves the target as it was and no temporary file behind.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace placken {

class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();  // discards the temporary file unless it was committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file; on failure `error` tells why.
    bool open(std::string& error);

    // Appends text; an error is remembered and reported by commit().
    void write(std::string_view text);

    // Flushes, closes and renames the temporary file onto the target; on failure the target is left
    // as it was, the temporary file is removed and `error` tells why.
    bool commit(std::string& error);

    // Removes the temporary file without touching the target.
    void discard();

    const std::filesystem::path& target() const { return target_; }

private:
    std::filesystem::path temporaryName() const;

    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::FILE* file_ = nullptr;
    int writeErrno_ = 0;
    bool unnamed_ = false;
};

}  // namespace placken
