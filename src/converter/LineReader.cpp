/*
 * Splits a stream into lines read in 64 KiB blocks, accepting LF, CR and CR LF line ends. It
 * counts the lines returned and keeps at most maxLineLength bytes of each line, flagging longer
 * ones.
 */
#include "converter/LineReader.h"

namespace placken {

LineReader::LineReader(std::istream& in, std::size_t maxLineLength)
    : in_(in), maxLineLength_(maxLineLength), buffer_(64 * 1024) {}

bool LineReader::refill() {
    if (atEnd_) return false;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    end_ = static_cast<std::size_t>(in_.gcount());
    pos_ = 0;
    if (in_.bad()) failed_ = true;
    if (end_ == 0) {
        atEnd_ = true;
        return false;
    }
    return true;
}

bool LineReader::next(std::string& line) {
    line.clear();
    truncated_ = false;
    bool any = false;
    for (;;) {
        // At end of input, a last line without a line end is still returned. Nothing is returned
        // after a final line end.
        if (pos_ == end_ && !refill()) {
            if (!any) return false;
            ++lineNumber_;
            return true;
        }
        char c = buffer_[pos_++];
        // afterCr_ survives across calls and refills, so a CR LF split over a block boundary
        // counts as one line end: "a\r\nb" gives "a" then "b".
        if (afterCr_) {
            afterCr_ = false;
            if (c == '\n') continue;  // the LF of a CR LF pair
        }
        if (c == '\n' || c == '\r') {
            afterCr_ = c == '\r';
            ++lineNumber_;
            return true;
        }
        any = true;
        if (line.size() < maxLineLength_) {
            line += c;
        } else {
            truncated_ = true;
        }
    }
}

}  // namespace placken
