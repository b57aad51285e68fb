#pragma once
// Splits a byte stream into lines at LF, CR LF and CR, with a bound on the length kept of a line.

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace placken {

class LineReader {
public:
    // Ostrel's longest lines (cell descriptions, long station names) are a few hundred bytes; a line
    // a thousand times longer is not KML of ours and is cut so hostile input cannot exhaust memory.
    static constexpr std::size_t kMaxLineLength = 1 << 20;

    explicit LineReader(std::istream& in, std::size_t maxLineLength = kMaxLineLength);

    // Reads the next line without its line end; false at the end of the input.
    bool next(std::string& line);

    // 1-based number of the line last returned.
    std::size_t lineNumber() const { return lineNumber_; }

    // True when the line last returned was longer than the bound and its excess was dropped.
    bool truncated() const { return truncated_; }

    // True when reading failed (an I/O error rather than the end of the input).
    bool failed() const { return failed_; }

private:
    bool refill();

    std::istream& in_;
    std::size_t maxLineLength_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    bool afterCr_ = false;
    bool truncated_ = false;
    bool failed_ = false;
    std::size_t lineNumber_ = 0;
};

}  // namespace placken
