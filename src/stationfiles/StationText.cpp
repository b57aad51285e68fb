#include "StationText.h"

#include <cctype>

namespace ostrel {
namespace {

// The number of the line holding byte `offset`, counting "\r\n", "\r" and "\n" as line ends.
int lineOfOffset(std::string_view bytes, std::size_t offset) {
    int line = 1;
    for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++line;
        } else if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n' && i + 1 < offset) ++i;
            ++line;
        }
    }
    return line;
}

// Length of the valid UTF-8 sequence at `i`, or 0 when the bytes there are not one (overlong
// forms, surrogates and code points beyond U+10FFFF included).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return len;
}

}  // namespace

std::optional<TextFault> checkText(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == '\0') return TextFault{lineOfOffset(bytes, i), "a NUL byte: this is not a text file"};
        if (static_cast<unsigned char>(c) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = utf8SequenceLength(bytes, i);
        if (len == 0) return TextFault{lineOfOffset(bytes, i), "bytes that are not UTF-8 text"};
        i += len;
    }
    return std::nullopt;
}

std::string_view withoutByteOrderMark(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return bytes;
}

std::string normaliseSeparators(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\r') {
            out += '\n';
            i += (i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
        } else if (c == ' ') {
            const bool lineStart = out.empty() || out.back() == '\n';
            while (i < n && text[i] == ' ') ++i;
            // Spaces align columns: any run of them is one separator, and none before the first field.
            if (!lineStart) out += '\t';
        } else if (c == ',') {
            out += '\t';
            ++i;
            // ", " is one separator only when the comma is followed by a lone space; a longer run
            // of spaces has already become tabs by the time commas are replaced.
            if (i < n && text[i] == ' ' && (i + 1 >= n || text[i + 1] != ' ')) ++i;
        } else {
            // Copy the run of ordinary characters up to the next line end, space or comma at once.
            std::size_t j = i + 1;
            while (j < n && text[j] != '\r' && text[j] != ' ' && text[j] != ',') ++j;
            out.append(text, i, j - i);
            i = j;
        }
    }
    return out;
}

bool allFieldsEmpty(std::string_view line) { return line.find_first_not_of('\t') == std::string_view::npos; }

std::string quoteForMessage(std::string_view text, std::size_t limit) {
    bool cut = false;
    if (text.size() > limit) {
        std::size_t end = limit;
        // Do not split a UTF-8 sequence: back up over continuation bytes.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end);
        cut = true;
    }
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    if (cut) out += "...";
    out += '"';
    return out;
}

std::string plainStationName(std::string name, std::size_t rowNumber) {
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    for (char& ch : name)
        if (std::isspace(static_cast<unsigned char>(ch)) || ch == ',') ch = '_';
    return name.empty() ? std::to_string(rowNumber) : name;
}

}  // namespace ostrel
