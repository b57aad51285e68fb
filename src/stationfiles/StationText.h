#pragma once
// The text layer shared by the station and polygon readers: checking that the bytes are UTF-8
// text, turning every accepted separator into one tab, and walking lines and fields without
// copying them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// Why bytes are not acceptable text: the 1-based line of the first fault and what it is.
struct TextFault {
    int line = 0;
    std::string what;
};

// Checks that `bytes` are UTF-8 text without NUL bytes. Returns the first fault, or nothing.
std::optional<TextFault> checkText(std::string_view bytes);

// The bytes without a leading UTF-8 byte-order mark.
std::string_view withoutByteOrderMark(std::string_view bytes);

// Makes every line end a "\n" and every field separator a tab: "\r\n" and "\r" become "\n"; a run
// of spaces becomes one tab (spaces that align columns never make an empty field) and spaces at the
// start of a line vanish; "," and a comma followed by exactly one space become one tab. Empty
// fields are written with tabs or commas.
std::string normaliseSeparators(std::string_view text);

// Walks the tab-separated fields of one line, empty fields included.
class FieldCursor {
public:
    explicit FieldCursor(std::string_view line) : rest_(line) {}
    // The next field, or nothing after the last one. A line always has at least one field.
    std::optional<std::string_view> next() {
        if (done_) return std::nullopt;
        const std::size_t tab = rest_.find('\t');
        if (tab == std::string_view::npos) {
            done_ = true;
            return rest_;
        }
        std::string_view field = rest_.substr(0, tab);
        rest_.remove_prefix(tab + 1);
        return field;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

// True when every field of the line is empty (an empty line or a line of separators only).
bool allFieldsEmpty(std::string_view line);

// A short, printable rendering of a piece of file text for messages: at most `limit` bytes
// (cut on a character boundary, "..." appended), control characters shown as "?".
std::string quoteForMessage(std::string_view text, std::size_t limit = 40);

// A station's name as station files can hold it: trimmed, a blank or comma inside it made an
// underscore (files separate their fields by blanks); an empty name becomes `rowNumber`.
std::string plainStationName(std::string name, std::size_t rowNumber);

}  // namespace ostrel
