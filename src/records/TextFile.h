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

// Writes `bytes` to `path` so that readers see either the old file or the complete new one: the
// bytes go to a temporary file in the same folder, which is flushed to disk and renamed over the
// target. On any failure the temporary file is removed and an existing target is left untouched.
// A replaced file keeps its permission bits; a new one gets the usual ones (0666 less the umask).
WriteFileResult writeFileAtomically(const std::string& path, std::string_view bytes);

// The message of a file refused by a parser, in the one form every program prints:
// "FILE:LINE: what is wrong" when `line` (1-based) is at fault, "FILE: what is wrong" otherwise.
// `reason` is the parser's own, which may begin "line LINE: ".
std::string fileLineMessage(const std::string& path, int line, std::string_view reason);

}  // namespace ostrel
