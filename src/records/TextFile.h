#pragma once
// Whole-file reading and atomic whole-file writing for every text format of the system, with
// errors that name the file and the operating system's reason. Standard library and POSIX only.

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel {

// The default limit of readWholeFile: files are read when they fit in the memory available now
// (MemoryBudget.h), so a hostile or mistaken path (a device, a huge dump) cannot exhaust it.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t(-1);

struct ReadFileResult {
    bool ok = false;
    std::string bytes;  // the whole content when ok
    std::string error;  // "<path>: <reason>" when not ok
};

// Reads the whole file at `path`. Refuses directories, files larger than `maxBytes` and files that
// do not fit in the available memory (the message says how much they would need).
ReadFileResult readWholeFile(const std::string& path, std::size_t maxBytes = kMaxTextFileBytes);

struct WriteFileResult {
    bool ok = false;
    std::string error;  // "<path>: <reason>" when not ok
};

// A file written whole or not at all, a piece at a time: readers see either the old file or the
// complete new one, and a process killed at any moment leaves no temporary file behind.
//
// The pieces go to an unnamed file in the target's folder (Linux's O_TMPFILE), which has no name
// until commit() flushes it to disk, links it under a temporary name and renames that over the
// target in one step; a process killed before then leaves nothing, since the kernel frees an
// unnamed file with its last descriptor. Where the file system has no unnamed files, a temporary
// file beside the target takes its place. On any failure the target is left untouched. A replaced
// file keeps its permission bits; a new one gets the usual ones (0666 less the umask).
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();  // discards the unfinished file unless committed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Prepares the file; false (with error() and reason()) when it cannot be made.
    bool open();
    // Appends a piece; false when the disk did not take all of it.
    bool write(std::string_view piece);
    // Flushes the file to disk and puts it in the target's place.
    bool commit();
    // Gives up: the target stays as it was.
    void discard();

    // "<path>: <what failed>: <the operating system's reason>" after a failure.
    const std::string& error() const { return error_; }
    // The operating system's reason alone, e.g. "No space left on device".
    const std::string& reason() const { return reason_; }

private:
    bool fail(const char* what, int err);

    std::string path_;       // as given, for messages
    std::string target_;     // the file replaced: the path, or where its symbolic link points
    std::string temporary_;  // the named file, when there is one
    int fd_ = -1;
    bool unnamed_ = false;
    bool targetExists_ = false;
    unsigned targetMode_ = 0;
    std::string error_, reason_;
};

// Writes `bytes` to `path` with an AtomicFileWriter.
WriteFileResult writeFileAtomically(const std::string& path, std::string_view bytes);

// The message of a file refused by a parser, in the one form every program prints:
// "FILE:LINE: what is wrong" when `line` (1-based) is at fault, "FILE: what is wrong" otherwise.
// `reason` is the parser's own, which may begin "line LINE: ".
std::string fileLineMessage(const std::string& path, int line, std::string_view reason);

}  // namespace ostrel
