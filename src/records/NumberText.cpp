/*
 * Formats and scans numbers in the "C" locale whatever the process locale is. The printf-style
 * functions switch only the calling thread's locale, and only for one call, through a scope guard.
 * The fixed and scientific appends go through std::to_chars and fall back to that printf path when
 * its buffer is too short. Scanning first measures the number's extent with leadingNumberLength,
 * then converts that span with from_chars, using strtod only for values out of range.
 * timesPowerOfTen and metresFromUnits change a value's decimal exponent in its shortest text
 * rather than multiplying.
 */
#include "NumberText.h"

#include <locale.h>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace ostrel {
namespace {

// Created on the first call, with thread-safe static initialisation, and reused for every later
// scope; it is never freed.
locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Switches the calling thread to the "C" locale for the lifetime of the object.
class CLocaleScope {
public:
    // uselocale changes only the calling thread and returns that thread's previous locale, which
    // the destructor puts back, so nested scopes unwind in order; copying is deleted so that the
    // restore runs once.
    CLocaleScope() : previous_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// vsnprintf consumes a va_list, so the first try formats a copy into the stack buffer and yields
// the full length needed. For example, a 300-character result gives n = 300, which is at least
// 256, so a 301-byte string (room for the terminating NUL) is formatted again from the untouched
// `args`, and the NUL is then cut off by the resize. A negative n, an encoding error, gives an
// empty string.
std::string vcformat(const char* format, va_list args) {
    CLocaleScope scope;
    char small[256];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string cformat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = vcformat(format, args);
    va_end(args);
    return out;
}

namespace {

void appendFormatted(std::string& out, double value, int precision, std::chars_format format) {
    // The longest fixed text is 309 integer digits, a sign, a point and the fraction.
    char buffer[340];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (written.ec == std::errc()) {
        out.append(buffer, written.ptr);
        return;
    }
    // Reached when to_chars reports that the buffer is too small; cformat applies the same
    // precision through "*".
    out += cformat(format == std::chars_format::fixed ? "%.*f" : "%.*e", precision, value);
}

}  // namespace

void appendFixed(std::string& out, double value, int precision) {
    appendFormatted(out, value, precision, std::chars_format::fixed);
}

void appendScientific(std::string& out, double value, int precision) {
    appendFormatted(out, value, precision, std::chars_format::scientific);
}

// `digits` counts integer and fraction digits together, so "+", "." and "-." give 0, while ".5"
// and "5." give 2. An exponent is taken only when a digit follows it: "1e" and "1e+" give 1, and
// "2E-3x" gives 4.
std::size_t leadingNumberLength(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && isDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

std::optional<double> leadingNumber(std::string_view text) {
    std::size_t len = leadingNumberLength(text);
    if (len == 0) return std::nullopt;
    std::size_t start = 0;
    if (text[0] == '+') start = 1;  // from_chars takes no plus sign
    double value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + len;
    // from_chars wants a digit or a point after an optional minus; "-.5" and ".5" are fine for it.
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // On out of range, from_chars leaves `value` untouched, so strtod reads a NUL-terminated copy
    // under the "C" locale. "1e-400" underflows to a finite value no larger than the smallest
    // normal double and is returned; "1e400" gives HUGE_VAL and so nothing.
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow has no finite value.
        std::string copy(first, last);
        CLocaleScope scope;
        const double v = std::strtod(copy.c_str(), nullptr);
        if (std::isfinite(v)) return v;
        return std::nullopt;
    }
    if (ec != std::errc() || ptr == first) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Accumulates in long long and stops growing at INT_MAX + 1, so that negation still reaches
// INT_MIN: "-2147483648" gives INT_MIN, and "99999999999" clamps to INT_MAX. Digits after the
// clamp are skipped.
int leadingInt(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\v' ||
                     text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    while (i < n && isDigit(text[i])) {
        value = value * 10 + (text[i++] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
            while (i < n && isDigit(text[i])) ++i;
        }
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Without a precision, to_chars writes the shortest scientific text that reads back as `value`.
// For 1.42 with power -3, the text "1.42e+00" gives exponent 0 (the '+' is skipped because
// from_chars takes none), "1.42e-3" is built, and that is read back as the double nearest 0.00142.
// Whenever the text cannot be parsed, the plain product is returned.
double timesPowerOfTen(double value, int power) {
    if (power == 0 || value == 0 || !std::isfinite(value)) return value;
    // The shortest text in scientific form, "d.ddde±XX": only its exponent changes.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, std::size_t(written.ptr - buffer));
    const std::size_t e = text.find('e');
    int exponent = 0;
    if (written.ec != std::errc() || e == std::string_view::npos ||
        std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent).ec !=
            std::errc())
        return value * std::pow(10.0, power);
    const std::string shifted = std::string(text.substr(0, e)) + "e" + std::to_string(exponent + power);
    double out = 0;
    // Beyond the range of double the product overflows to infinity or underflows to zero.
    if (std::from_chars(shifted.data(), shifted.data() + shifted.size(), out).ec != std::errc())
        return value * std::pow(10.0, power);
    return out;
}

// 1000 gives log10 exactly 3, so the value goes through timesPowerOfTen with -3; 0.3048 is not a
// power of ten and divides. The > 0 test keeps the NaN or -inf of log10 out, and the 400 bound
// keeps the int conversion in range.
double metresFromUnits(double value, double unitsPerMetre) {
    const double power = std::log10(unitsPerMetre);
    if (unitsPerMetre > 0 && power == std::round(power) && std::fabs(power) < 400)
        return timesPowerOfTen(value, -int(power));
    return value / unitsPerMetre;
}

}  // namespace ostrel
