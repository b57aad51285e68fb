#pragma once
// Locale-independent number formatting and scanning shared by every text format of the system.
//
// The programs run under Qt, which sets the process locale from the environment, so the C library's
// printf and strtod would write and read decimal commas under a German locale. Everything here works
// in the "C" locale whatever the process locale is, and is safe to call from several threads.

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// printf-style formatting in the "C" locale ("%e", "%.4f", "%i", "%s" ...).
std::string cformat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vcformat(const char* format, va_list args);

// `value` appended to `out` as "%.<precision>f" (appendFixed) or "%.<precision>e"
// (appendScientific) writes it in the "C" locale, byte for byte, without the C library's printf:
// std::to_chars with a precision is defined to give printf's text, and costs a fraction of it
// where many numbers are written (results files). Precision 0 to 17.
void appendFixed(std::string& out, double value, int precision);
void appendScientific(std::string& out, double value, int precision);

// The length of the floating-point number at the start of `text`: an optional sign, digits with an
// optional decimal point and fraction (at least one digit in all), and an optional exponent. 0 when
// the text does not begin with a number. Leading white space, "inf", "nan" and hexadecimal forms are
// not numbers here.
std::size_t leadingNumberLength(std::string_view text);

// The value of the number at the start of `text`, or nothing when it does not begin with one.
// A number beyond the range of a double gives nothing too, since no station or archive value can
// be infinite.
std::optional<double> leadingNumber(std::string_view text);

// The integer value of the text as a C `atoi` would read it in the "C" locale: leading white space,
// an optional sign and digits; 0 when there are none; clamped to the int range.
int leadingInt(std::string_view text);

// `value` times 10^`power`, worked on the shortest decimal text that reads back as `value`, so that
// a unit change is exact in decimal: 1.42 (mm) times 10^-3 gives the double nearest 0.00142, which
// neither 1.42 / 1000 (0.0014199999999999998) nor 1.42 * 0.001 gives in every case. Zero, infinities
// and NaN come back unchanged; a result beyond the range of double is infinite, as the product is.
double timesPowerOfTen(double value, int power);

// `value` in the unit that `unitsPerMetre` of make one metre (1000 for millimetres), converted to
// metres: a power of ten shifts the decimal point (timesPowerOfTen), anything else divides.
double metresFromUnits(double value, double unitsPerMetre);

}  // namespace ostrel
