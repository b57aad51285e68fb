#include "StationFileReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "StationFormats.h"
#include "StationText.h"
#include "records/MemoryBudget.h"
#include "records/NumberText.h"
#include "records/TextFile.h"
#include "records/UtmZone.h"

namespace ostrel {
namespace {

StationsReadResult refuse(int line, std::string what) {
    StationsReadResult r;
    r.errorLine = line;
    r.reason = line > 0 ? "line " + std::to_string(line) + ": " + what : std::move(what);
    return r;
}

bool isAbsentWord(std::string_view text) {
    std::string lower;
    for (char c : text) lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (!lower.empty() && (lower[0] == '+' || lower[0] == '-')) lower.erase(0, 1);
    return lower == "nan" || lower == "inf" || lower == "infinity";
}

// Why a line of more fields than its format holds has them, from the line as written: separators
// that mix tabs and spaces, a decimal comma, or else a header naming another format.
std::string tooManyFieldsHint(std::string_view raw) {
    if (raw.find("\t ") != std::string_view::npos || raw.find(" \t") != std::string_view::npos)
        return "the separators mix a tab and spaces, and a tab next to a space makes an empty field between "
               "them: separate the fields by tabs only or by spaces only";
    // A comma between digits on a line whose fields are separated by blanks; on a line separated by
    // commas alone it is a separator like the others.
    const bool blanks = raw.find_first_of(" \t") != std::string_view::npos;
    for (std::size_t i = 1; blanks && i + 1 < raw.size(); ++i)
        if (raw[i] == ',' && std::isdigit(static_cast<unsigned char>(raw[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(raw[i + 1])))
            return "does a decimal comma split a number? Write numbers with a decimal point";
    return "does the header name the right format and dimension?";
}

// Why `v` cannot stand in `column` of a `format` station with `coordinatesFormat` coordinates, or
// nothing: positions must be plausible for the coordinates, errors never negative. `shown` is the
// value as the input writes it, `where` says where it stands: both are called only for a fault, so
// that the check of every value of a large file makes no text.
template <typename Shown, typename Where>
std::optional<std::string> stationValueFault(std::string_view column, double v, const Shown& shown, const Where& where,
                                             const StationFormat& format, const std::string& coordinatesFormat) {
    const bool first = column == "x1i" || column == "x1f", second = column == "x2i" || column == "x2f";
    if (coordinatesFormat == "LL" && second && std::fabs(v) > 90)
        return "latitude " + shown() + where() +
               " is outside -90..90; are longitude and latitude swapped, or the file not in degrees?";
    if (coordinatesFormat == "LL" && first && std::fabs(v) > 360)
        return "longitude " + shown() + where() + " is outside -360..360; is the file in degrees?";
    // Eastings of a zone run from about 160 km to 840 km at the equator; a network may reach
    // into the next zones, but no UTM easting is negative or beyond 2000 km. Northings run
    // from 0 at the equator (north) or 10000 km (south, false northing).
    if (coordinatesFormat == "UTM" && first && (v < 0 || v > 2e6))
        return "easting " + shown() + where() +
               " is outside 0..2000000 m, beyond any UTM zone; are these longitudes, or another zone's?";
    if (coordinatesFormat == "UTM" && second && (v < 0 || v > 1e7))
        return "northing " + shown() + where() + " is outside 0..10000000 m, beyond any UTM zone";
    // An error is a standard deviation (the DEM error a radius): never negative. A negative one
    // is most often a velocity read in an error's column, the columns in another order.
    const bool error = column == "u1Err" || column == "u2Err" || column == "u3Err" || column == "radius";
    if (error && v < 0) {
        std::string list = "name";
        for (std::string_view c : format.fileColumns) list += ", " + std::string(c);
        return "error " + shown() + where() + " is negative; are the columns in another order? A " +
               std::string(format.name) + " line holds " + list;
    }
    return std::nullopt;
}

// Why a station line does not fit its format, or nothing. Every field must be a number, empty
// (an absent value, written as two separators in a row), "nan" or "inf"; the line must hold at
// least the format's number of fields and nothing but empty fields beyond them; and positions must
// be plausible for the coordinates format. A line that does not fit would otherwise be read
// shifted (a missing column moves the rest, an extra column or a decimal comma does too) or as
// other quantities (velocities as heights, an error as a displacement).
std::optional<std::string> stationLineFault(std::string_view line, std::string_view raw, const StationFormat& format,
                                            const std::string& coordinatesFormat) {
    const std::size_t expected = 1 + format.fileFields.size();
    auto shape = [&](std::size_t count, const std::string& hint) {
        std::string list = "name";
        for (std::string_view c : format.fileColumns) list += ", " + std::string(c);
        return std::to_string(count) + " field" + (count == 1 ? "" : "s") + " where a " + std::string(format.name) +
               " station has " + std::to_string(expected) + " (" + list + "); " + hint;
    };
    // Every line after the header is a station: a note among them would be read as one.
    const std::size_t firstChar = raw.find_first_not_of(" \t");
    if (firstChar != std::string_view::npos && raw[firstChar] == '#')
        return "a comment line " + quoteForMessage(raw.substr(firstChar)) +
               ": station files have no comment lines, every line after the header is a station; delete it";
    FieldCursor cursor(line);
    std::size_t count = 0, lastFilled = 0;
    std::optional<std::string> fault;
    while (const auto field = cursor.next()) {
        ++count;
        if (!field->empty()) lastFilled = count;
        if (fault || count > expected || field->empty()) continue;
        if (count == 1) continue;  // the name
        const std::string_view text = *field;
        const std::string_view column = format.fileColumns[count - 2];
        const auto where = [&] { return " (field " + std::to_string(count) + ", " + std::string(column) + ")"; };
        if (isAbsentWord(text)) continue;
        const std::optional<double> v = leadingNumber(text);
        if (leadingNumberLength(text) != text.size() || !v) {
            fault = quoteForMessage(text) + where() + " is not a number within the range of double";
            continue;
        }
        fault = stationValueFault(
            column, *v, [&] { return quoteForMessage(text); }, where, format, coordinatesFormat);
    }
    if (lastFilled > expected) return shape(lastFilled, tooManyFieldsHint(raw));
    if (count < expected) return shape(count, "write an absent value as an empty field (two separators in a row)");
    return fault;
}

// The header line: the format keyword, the dimension, the coordinates word and the UTM zone, into
// `result`. The refusal when the header is not one.
std::optional<StationsReadResult> readHeader(std::string_view line, StationsReadResult& result) {
    FieldCursor header(line);
    const std::string_view keyword = *header.next();
    const auto dimensionField = header.next();
    if (!dimensionField) {
        return refuse(1, "the header needs a format keyword (V, C, X, Xe or DEM) and a dimension (2 or 3)");
    }
    if (!keyword.empty() && keyword[0] == '#')
        return refuse(1,
                      "a comment line: the first line of a station file is its header (such as Xe 2 LL), and "
                      "station files have no comment lines");
    if (!StationFormats::isKeyword(keyword)) {
        return refuse(1, "unknown station format keyword " + quoteForMessage(keyword) +
                             " (expected V, C, X, Xe or DEM; case matters)");
    }
    const int dimension = leadingInt(*dimensionField);
    if (dimension != 2 && dimension != 3) {
        return refuse(1, "the dimension must be 2 or 3, not " + quoteForMessage(*dimensionField));
    }

    result.stationsFormat = *StationFormats::numberForKeyword(keyword, dimension);
    result.newDimension = dimension;
    // A coordinates word read as something else would scale the strain by 10^5 (degrees taken for
    // metres) or put the stations in another zone: only the exact words are taken.
    const auto coordinates = header.next();
    if (coordinates && !coordinates->empty()) {
        if (*coordinates != "LL" && *coordinates != "UTM")
            return refuse(1, "unknown coordinates word " + quoteForMessage(*coordinates) +
                                 " (expected LL for longitude and latitude, UTM followed by its zone, or nothing "
                                 "for plain coordinates; case matters)");
        result.newCoordinatesFormat = *coordinates;
    }
    const auto zoneField = header.next();
    const std::string_view zoneText = zoneField ? *zoneField : std::string_view();
    const std::size_t sign = !zoneText.empty() && (zoneText[0] == '-' || zoneText[0] == '+') ? 1 : 0;
    const bool digits = zoneText.size() > sign && zoneText.size() <= sign + 2 &&
                        zoneText.find_first_not_of("0123456789", sign) == std::string_view::npos;
    const int zone = digits ? leadingInt(zoneText) : 0;
    // Geographic data choose their zone from the stations; a zone written after LL is kept as the
    // file's own when it is one.
    if (result.newCoordinatesFormat == "LL" && isSignedUtmZone(zone)) result.newUtmZone = zone;
    if (result.newCoordinatesFormat == "UTM") {
        if (zoneText.empty())
            return refuse(1,
                          "UTM coordinates need their zone after the word UTM: 1 to 60, negative in the "
                          "southern hemisphere (for example UTM 10 or UTM -19)");
        if (!isSignedUtmZone(zone))
            return refuse(1, "the UTM zone must be 1 to 60, negative in the southern hemisphere, not " +
                                 quoteForMessage(zoneText));
        result.newUtmZone = zone;
    }
    return std::nullopt;
}

// One station per line at most: reserving avoids moving the stations as the list grows. The
// refusal when memory cannot hold them.
std::optional<StationsReadResult> reserveStations(std::string_view all, std::size_t maxStations,
                                                  StationsReadResult& result) {
    std::size_t lineBreaks = 0;
    for (char c : all) lineBreaks += c == '\n';
    const std::size_t lines = std::min(lineBreaks, maxStations);
    const std::size_t needed =
        lines > std::size_t(-1) / kMemoryPerStation ? std::size_t(-1) : lines * kMemoryPerStation;
    if (const auto shortfall = memoryShortfall(needed))
        return refuse(0, "its " + std::to_string(lineBreaks) + " lines " + *shortfall);
    result.readStations.reserve(lines);
    return std::nullopt;
}

// The lines of the text as written, for messages about their separators: lines end alike in it
// and in the text with its separators normalised.
class RawLines {
public:
    explicit RawLines(std::string_view bytes) : bytes_(bytes) {}
    std::string_view next() {
        if (start_ > bytes_.size()) return std::string_view();
        const std::size_t end = std::min(bytes_.find_first_of("\r\n", start_), bytes_.size());
        const std::string_view raw = bytes_.substr(start_, end - start_);
        start_ = end + (end + 1 < bytes_.size() && bytes_[end] == '\r' && bytes_[end + 1] == '\n' ? 2 : 1);
        return raw;
    }

private:
    std::string_view bytes_;
    std::size_t start_ = 0;
};

// What the reader notes over the station lines for the checks and warnings that follow them.
struct LineNotes {
    std::unordered_map<std::string, int> firstLineOfName;
    std::map<int, std::string> duplicates;  // by the line of the repeat, for a stable message
    std::size_t outsideZone = 0;
    int firstOutsideZone = 0;
    // UTM positions are metres; eastings all below 1000 m (a zone's own run from about 160 km to
    // 840 km) are kilometres, which would make every strain a thousand times too large.
    bool kilometreEastings = true;
    int firstSmallEasting = 0;

    void note(const Station& station, int lineNumber, bool utm) {
        if (utm && station.x1i()) {
            if (*station.x1i() < 1e5 || *station.x1i() > 9e5)
                if (outsideZone++ == 0) firstOutsideZone = lineNumber;
            if (*station.x1i() >= 1000)
                kilometreEastings = false;
            else if (firstSmallEasting == 0)
                firstSmallEasting = lineNumber;
        }
        const auto [first, isNew] = firstLineOfName.emplace(station.stationName(), lineNumber);
        if (!isNew)
            duplicates.emplace(lineNumber, quoteForMessage(station.stationName()) + " (lines " +
                                               std::to_string(first->second) + " and " + std::to_string(lineNumber) +
                                               ")");
    }
};

// The station of a line that fits its format.
void readStationLine(std::string_view line, const StationFormat& format, Station& station) {
    FieldCursor fields(line);
    station.setStationName(std::string(*fields.next()));
    for (Station::Number Station::*field : format.fileFields) {
        const auto text = fields.next();
        if (!text) break;
        // Empty fields, "nan" and "inf" leave the value absent.
        if (const auto value = leadingNumber(*text)) station.*field = value;
    }
}

// The station lines after the header (which ends at `start` in `all`), into `result`; the refusal
// of the first line that does not fit, or of one station too many.
std::optional<StationsReadResult> readStationLines(std::string_view all, std::size_t start, std::string_view bytes,
                                                   std::size_t maxStations, StationsReadResult& result,
                                                   LineNotes& notes) {
    const StationFormat& format = *StationFormats::format(result.stationsFormat);
    const bool utm = result.newCoordinatesFormat == "UTM";
    RawLines rawLines(bytes);
    rawLines.next();  // the header
    int lineNumber = 1;
    for (;;) {
        ++lineNumber;
        const std::size_t end = all.find('\n', start);
        const std::string_view line = all.substr(start, end == std::string_view::npos ? end : end - start);
        const std::string_view raw = rawLines.next();
        if (!allFieldsEmpty(line)) {
            if (result.readStations.size() >= maxStations) {
                return refuse(lineNumber,
                              "more than " + std::to_string(maxStations) + " stations; the reader takes no more");
            }
            if (auto fault = stationLineFault(line, raw, format, result.newCoordinatesFormat))
                return refuse(lineNumber, *fault);
            Station& station = result.readStations.emplace_back();
            readStationLine(line, format, station);
            notes.note(station, lineNumber, utm);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

// The checks and warnings over all the stations: kilometre eastings are refused, eastings beyond
// the zone and repeated names are warned of.
std::optional<StationsReadResult> checkStations(const LineNotes& notes, StationsReadResult& result) {
    if (result.newCoordinatesFormat == "UTM" && notes.firstSmallEasting > 0 && notes.kilometreEastings)
        return refuse(notes.firstSmallEasting,
                      "every easting is below 1000 m: UTM eastings and northings are metres, and "
                      "these look like kilometres; write them in metres (times 1000)");
    if (notes.outsideZone > 0)
        result.warnings.push_back(std::to_string(notes.outsideZone) + " station" +
                                  (notes.outsideZone > 1 ? "s have" : " has") +
                                  " an easting outside 100..900 km, beyond the zone's own range (first on line " +
                                  std::to_string(notes.firstOutsideZone) + "); is the zone right?");
    if (!notes.duplicates.empty()) {
        std::string text = std::to_string(notes.duplicates.size()) + " station name" +
                           (notes.duplicates.size() > 1 ? "s" : "") + " used more than once: ";
        std::size_t shown = 0;
        for (const auto& [lineNo, what] : notes.duplicates) {
            if (shown == 5) {
                text += ", ...";
                break;
            }
            text += (shown++ ? ", " : "") + what;
        }
        result.warnings.push_back(text + "; selecting or deactivating by name reaches all of them");
    }
    return std::nullopt;
}

}  // namespace

StationsReadResult stationsFromText(std::string_view bytes, std::size_t maxStations) {
    bytes = withoutByteOrderMark(bytes);
    if (auto fault = checkText(bytes)) return refuse(fault->line, "the file holds " + fault->what);
    const std::string text = normaliseSeparators(bytes);
    const std::string_view all(text);

    const std::size_t firstBreak = all.find('\n');
    if (firstBreak == std::string_view::npos) {
        return refuse(1, "a header line followed by station lines is needed; the file has one line only");
    }
    StationsReadResult result;
    if (auto refusal = readHeader(all.substr(0, firstBreak), result)) return std::move(*refusal);
    if (auto refusal = reserveStations(all, maxStations, result)) return std::move(*refusal);
    LineNotes notes;
    if (auto refusal = readStationLines(all, firstBreak + 1, bytes, maxStations, result, notes))
        return std::move(*refusal);
    if (auto refusal = checkStations(notes, result)) return std::move(*refusal);
    result.okayToRead = true;
    return result;
}

StationsReadResult stationsFromTextFile(const std::string& path) {
    const ReadFileResult file = readWholeFile(path);
    if (!file.ok) return refuse(0, file.error);
    StationsReadResult result = stationsFromText(file.bytes);
    if (!result.okayToRead) result.reason = fileLineMessage(path, result.errorLine, result.reason);
    return result;
}

StationsReadResult stationsFromColumns(const StationColumns& columns) {
    using Column = StationColumns::Column;
    StationsReadResult result;
    if (!columns.x1.given() || !columns.x2.given() || !columns.u1.given() || !columns.u2.given())
        return refuse(0, "the positions (two coordinates) and the two horizontal displacements are needed");
    if (columns.coordinatesFormat != "LL" && columns.coordinatesFormat != "UTM" && !columns.coordinatesFormat.empty())
        return refuse(0, "unknown coordinates " + quoteForMessage(columns.coordinatesFormat) +
                             " (expected LL for longitude and latitude, UTM with its zone, or nothing for plain "
                             "coordinates)");
    if (columns.coordinatesFormat == "UTM" && !isSignedUtmZone(columns.utmZone))
        return refuse(0, "UTM coordinates need their zone: 1 to 60, negative in the southern hemisphere, not " +
                             std::to_string(columns.utmZone));
    if (!columns.names.empty() && columns.names.size() != columns.rows)
        return refuse(
            0, std::to_string(columns.names.size()) + " names for " + std::to_string(columns.rows) + " stations");
    const bool threeD = columns.x3.given();
    const bool errors = columns.u1Err.given() || columns.u2Err.given() || columns.u3Err.given();
    result.newDimension = threeD ? 3 : 2;
    result.stationsFormat = *StationFormats::numberForKeyword(errors ? "Xe" : "X", result.newDimension);
    result.newCoordinatesFormat = columns.coordinatesFormat;
    if (columns.coordinatesFormat == "UTM" || (columns.coordinatesFormat == "LL" && isSignedUtmZone(columns.utmZone)))
        result.newUtmZone = columns.utmZone;
    const StationFormat& format = *StationFormats::format(result.stationsFormat);
    // The column of each of the format's fields, by its key.
    auto columnOf = [&](std::string_view key) -> const Column* {
        for (const auto& [k, c] : {std::pair{"x1i", &columns.x1},
                                   {"x2i", &columns.x2},
                                   {"x3i", &columns.x3},
                                   {"u1", &columns.u1},
                                   {"u2", &columns.u2},
                                   {"u3", &columns.u3},
                                   {"u1Err", &columns.u1Err},
                                   {"u2Err", &columns.u2Err},
                                   {"u3Err", &columns.u3Err}})
            if (key == k) return c;
        return nullptr;
    };
    if (const auto shortfall = memoryShortfall(columns.rows * kMemoryPerStation))
        return refuse(0, "its " + std::to_string(columns.rows) + " stations " + *shortfall);
    result.readStations.reserve(columns.rows);
    LineNotes notes;
    for (std::size_t i = 0; i < columns.rows; ++i) {
        const int row = int(i + 1);
        Station& station = result.readStations.emplace_back();
        station.setStationName(plainStationName(columns.names.empty() ? std::string() : columns.names[i], i + 1));
        for (std::size_t f = 0; f < format.fileColumns.size(); ++f) {
            const Column* column = columnOf(format.fileColumns[f]);
            if (!column || !column->given()) continue;
            const double v = (*column)[i];
            // NaN, as pandas writes a missing value, is an absent one; so is an infinity, as "inf" in a file.
            if (!std::isfinite(v)) continue;
            if (auto fault = stationValueFault(
                    format.fileColumns[f], v, [&] { return quoteForMessage(cformat("%.17g", v)); },
                    [&] { return " (column " + column->label + ")"; }, format, columns.coordinatesFormat)) {
                StationsReadResult refused = refuse(0, "row " + std::to_string(row) + ": " + *fault);
                refused.errorLine = row;
                return refused;
            }
            station.*format.fileFields[f] = v;
        }
        if (columns.u12Corr.given() && std::isfinite(columns.u12Corr[i])) {
            const double corr = columns.u12Corr[i];
            if (!(std::fabs(corr) <= 1)) {
                StationsReadResult refused =
                    refuse(0, "row " + std::to_string(row) + ": correlation " + cformat("%g", corr) + " (column " +
                                  columns.u12Corr.label + ") is outside -1..1");
                refused.errorLine = row;
                return refused;
            }
            station.setU12Corr(corr);
        }
        notes.note(station, row, columns.coordinatesFormat == "UTM");
    }
    if (auto refusal = checkStations(notes, result)) return std::move(*refusal);
    result.okayToRead = true;
    return result;
}

}  // namespace ostrel
