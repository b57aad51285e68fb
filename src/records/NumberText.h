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

}  // namespace ostrel
