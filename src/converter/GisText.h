#pragma once
// The text pieces of the conversion: trimming and tag tests on KML lines, XML entity decoding, and
// the attribute lines a placemark description becomes in a GIS text record.

#include <string>
#include <string_view>

namespace placken {

// The line without the white space (spaces, tabs, line ends) around it.
std::string_view trimmed(std::string_view line);

// True when `text` equals `tag`, ignoring ASCII letter case.
bool sameTag(std::string_view text, std::string_view tag);

// True when `text` begins with `tag`, ignoring ASCII letter case.
bool startsWithTag(std::string_view text, std::string_view tag);

// Position of the first `tag` in `text` at or after `from`, ignoring ASCII letter case, or npos.
std::size_t findTag(std::string_view text, std::string_view tag, std::size_t from = 0);

// Replaces the five XML entities (&amp; &lt; &gt; &quot; &apos;) and decimal or hexadecimal
// character references (other than control characters) by the characters they stand for. Anything
// else is kept as written, so a lone "&" of an unescaped file passes through.
std::string decodeXmlEntities(std::string_view text);

// The value in the fixed pattern of the GIS records: a minus sign only for negative values, the
// integer digits (at least one), and the shortest decimals that read back as the same double; no
// decimal point when no decimal remains ("2", "0.025", "-0.25", "162.4").
std::string fixedNumber(double value);

// The number `text` starts with, in the fixed pattern; "0" when it starts with none. Infinities and
// NaN are kept as "inf", "-inf" and "nan" rather than turned into 0.
std::string numberAtStart(std::string_view text);

// Appends to `out` the attribute lines ("key=value\n") of one trimmed description line, which begins
// with "<description>". The text after the tag is split at every ";" and ":". The first piece is the
// "Method". Every later piece reads "key = value"; the key's spaces become "_", the value keeps its
// own. A piece without " =" is a "Label" when it does not begin with a number, and otherwise continues
// the previous key with its text from the column where that key's value began. A value containing an e
// that starts with a number is written in the fixed pattern, which also drops the closing tag of the
// last piece. Pieces holding "Colored by", empty pieces and empty labels write nothing. Each key is
// written once per record: a repeated key is numbered ("Label_2"). There is no limit on the number of
// pieces.
void parseAttrib(std::string_view descriptionLine, std::string& out);

}  // namespace placken
