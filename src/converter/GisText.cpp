#include "converter/GisText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace placken {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void appendUtf8(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The code point of a character reference body ("#38", "#x26"), or 0 when it is not a valid one.
std::uint32_t characterReference(std::string_view body) {
    if (body.size() < 2 || body[0] != '#') return 0;
    int base = 10;
    std::string_view digits = body.substr(1);
    if (digits[0] == 'x' || digits[0] == 'X') {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.size() > 8) return 0;
    std::uint32_t cp = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, base);
    if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
    // Control characters stay escaped: a decoded line feed would split a record line in two.
    if (cp < 0x20 || cp == 0x7F || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return cp;
}

// Length of the decimal number at the start of `text` (sign, digits with an optional fraction,
// optional exponent), 0 when there is none.
std::size_t numberLength(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

bool startsWithNumber(std::string_view text) {
    if (numberLength(text) > 0) return true;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    return startsWithTag(text, "nan") || startsWithTag(text, "inf");
}

std::string_view stripClosingDescription(std::string_view piece) {
    constexpr std::string_view kClose = "</description>";
    if (piece.size() >= kClose.size() && sameTag(piece.substr(piece.size() - kClose.size()), kClose)) {
        piece.remove_suffix(kClose.size());
    }
    return trimmed(piece);
}

}  // namespace

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    return line;
}

bool sameTag(std::string_view text, std::string_view tag) {
    return text.size() == tag.size() && startsWithTag(text, tag);
}

bool startsWithTag(std::string_view text, std::string_view tag) {
    if (text.size() < tag.size()) return false;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        if (lower(text[i]) != lower(tag[i])) return false;
    }
    return true;
}

std::size_t findTag(std::string_view text, std::string_view tag, std::size_t from) {
    for (std::size_t i = from; i + tag.size() <= text.size(); ++i) {
        if (startsWithTag(text.substr(i), tag)) return i;
    }
    return std::string_view::npos;
}

std::string decodeXmlEntities(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        // References are short; looking no further than 12 characters keeps decoding linear.
        std::size_t semi = text.substr(i, 12).find(';');
        bool decoded = false;
        if (semi != std::string_view::npos) {
            std::string_view body = text.substr(i + 1, semi - 1);
            for (const auto& [name, c] : kNamed) {
                if (body == name) {
                    out += c;
                    decoded = true;
                    break;
                }
            }
            if (!decoded) {
                if (std::uint32_t cp = characterReference(body)) {
                    appendUtf8(cp, out);
                    decoded = true;
                }
            }
        }
        if (decoded) {
            i += semi + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string fixedNumber(double value) {
    // The shortest decimal text that reads back as the same double: "%.4e" numbers of Ostrel come back
    // with the digits they were written with, where a fixed count of decimals would add binary noise
    // (162.4 as 162.40000000000001).
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    std::string text(buffer, end);
    // The pattern puts a sign on negative numbers only.
    if (text == "-0") text = "0";
    return text;
}

std::string numberAtStart(std::string_view text) {
    std::string_view rest = text;
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (startsWithTag(rest, "nan")) return "nan";
    if (startsWithTag(rest, "inf")) return negative ? "-inf" : "inf";

    std::size_t length = numberLength(text);
    if (length == 0) return "0";
    std::string_view number = text.substr(0, length);
    if (number[0] == '+') number.remove_prefix(1);
    double value = 0.0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    // A number beyond the range of a double is kept as written rather than replaced by a bound.
    if (ec != std::errc()) return std::string(number);
    return fixedNumber(value);
}

void parseAttrib(std::string_view descriptionLine, std::string& out) {
    constexpr std::string_view kOpen = "<description>";
    std::string text = decodeXmlEntities(descriptionLine.substr(std::min(kOpen.size(), descriptionLine.size())));

    std::vector<std::string_view> pieces;
    std::string_view rest = text;
    for (;;) {
        std::size_t cut = rest.find_first_of(";:");
        pieces.push_back(rest.substr(0, cut));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }

    // A GIS import keeps one value per key, so a key met again in the same record is numbered
    // ("Label_2") rather than written twice.
    // The next number to try per key keeps a hostile line of one key repeated linear.
    std::unordered_set<std::string> written;
    std::unordered_map<std::string, int> nextNumber;
    auto emit = [&](const std::string& key, std::string_view value) {
        std::string unique = key;
        if (!written.insert(unique).second) {
            int& n = nextNumber.try_emplace(key, 2).first->second;
            do {
                unique = key + "_" + std::to_string(n++);
            } while (!written.insert(unique).second);
        }
        out.append(unique).append("=").append(value).append("\n");
    };

    std::string key = "Method";
    std::size_t valueStart = 0;  // where the value began in the last piece that had a key
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string_view piece = trimmed(pieces[i]);
        if (piece.find("Colored by") != std::string_view::npos) continue;
        if (i == 0) {
            // The heading or method: kept as written, without the closing tag of a one-piece description.
            std::string_view method = stripClosingDescription(piece);
            if (!method.empty()) emit("Method", method);
            continue;
        }
        // An empty piece (the blank third line of a Delaunay grid description) carries nothing; writing
        // it would repeat the previous key with an empty value.
        if (piece.empty()) continue;

        // Keys become field names, so their spaces turn into "_"; values keep their spaces.
        std::string spaced(piece);
        for (char& c : spaced) {
            if (c == ' ') c = '_';
        }
        std::size_t equals = spaced.rfind("_=");
        bool label = false;
        if (equals != std::string::npos) {
            key = std::string(trimmed(std::string_view(spaced).substr(0, equals)));
            // Skip the "_=" and the spaces after the equals sign.
            valueStart = equals + 2;
            while (valueStart < piece.size() && piece[valueStart] == ' ') ++valueStart;
        } else if (!startsWithNumber(piece)) {
            // A label without a value ("RL shear plane") says what the record is. It gets its own key:
            // under "Method" it would compete with the heading, and under the previous key, from that
            // key's value column, it would be cut or given a meaning it does not have.
            label = true;
        }
        std::string_view value = trimmed(piece.substr(label ? 0 : std::min(valueStart, piece.size())));
        // Ostrel writes its numbers with "%.4e", and a last piece carries the closing tag, whose word
        // has an e: such values become the number they start with, in fixed notation. A value that
        // does not start with a number (a label, a name) is text and kept as such.
        std::string result(value);
        if (value.find_first_of("eE") != std::string_view::npos) {
            result = startsWithNumber(value) ? numberAtStart(value) : std::string(stripClosingDescription(value));
        }
        if (label) {
            // Only the closing tag (a cell without a result ends its description with "Colored by ...: "):
            // nothing to say.
            if (result.empty()) continue;
            emit("Label", result);
        } else {
            emit(key, result);
        }
    }
}

}  // namespace placken
