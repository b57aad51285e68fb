#include "StationFileReader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "StationFormats.h"
#include "StationText.h"
#include "engine/TheOperator.h"
#include "records/NumberText.h"
#include "records/TextFile.h"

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

// Why a station line does not fit its format, or nothing. Every field must be a number, empty
// (an absent value, written as two separators in a row), "nan" or "inf"; the line must hold the
// format's number of fields, empty ones at its end aside; and geographic positions must be
// longitudes and latitudes. A line that does not fit would otherwise be read shifted (a missing
// column moves the rest, an extra column or a decimal comma does too) or as other quantities.
std::optional<std::string> stationLineFault(std::string_view line, const StationFormat& format,
                                            const std::string& coordinatesFormat) {
    std::vector<std::string_view> fields;
    FieldCursor cursor(line);
    while (const auto f = cursor.next()) fields.push_back(*f);
    while (fields.size() > 1 && fields.back().empty()) fields.pop_back();
    const std::size_t expected = 1 + format.fileFields.size();
    auto columns = [&] {
        std::string list = "name";
        for (std::string_view c : format.fileColumns) list += ", " + std::string(c);
        return list;
    };
    const std::string fieldCount = std::to_string(fields.size()) + " field" + (fields.size() == 1 ? "" : "s");
    if (fields.size() > expected)
        return fieldCount + " where a " + std::string(format.name) + " station has " + std::to_string(expected) + " (" +
               columns() +
               "); does the header name the right format and dimension, or does a decimal comma split a number?";
    if (fields.size() < expected)
        return fieldCount + " where a " + std::string(format.name) + " station has " + std::to_string(expected) + " (" +
               columns() + "); write an absent value as an empty field (two separators in a row)";
    if (fields.front().empty()) return std::string("the station has no name (the line begins with a separator)");
    for (std::size_t k = 1; k < fields.size(); ++k) {
        const std::string_view text = fields[k];
        if (text.empty() || isAbsentWord(text)) continue;
        if (leadingNumberLength(text) != text.size() || !leadingNumber(text))
            return "field " + std::to_string(k + 1) + " (" + std::string(format.fileColumns[k - 1]) + ") " +
                   quoteForMessage(text) + " is not a number";
    }
    if (coordinatesFormat == "LL") {
        for (std::size_t k = 1; k < fields.size(); ++k) {
            const std::string_view column = format.fileColumns[k - 1];
            const std::optional<double> v = leadingNumber(fields[k]);
            if (!v || fields[k].empty()) continue;
            if ((column == "x2i" || column == "x2f") && std::fabs(*v) > 90)
                return "latitude " + quoteForMessage(fields[k]) + " (field " + std::to_string(k + 1) +
                       ") is outside -90..90; are longitude and latitude swapped, or the file not in degrees?";
            if ((column == "x1i" || column == "x1f") && std::fabs(*v) > 360)
                return "longitude " + quoteForMessage(fields[k]) + " (field " + std::to_string(k + 1) +
                       ") is outside -360..360; is the file in degrees?";
        }
    }
    if (coordinatesFormat == "UTM") {
        for (std::size_t k = 1; k < fields.size(); ++k) {
            const std::string_view column = format.fileColumns[k - 1];
            const std::optional<double> v = leadingNumber(fields[k]);
            if (!v || fields[k].empty()) continue;
            // Eastings of a zone run from about 160 km to 840 km at the equator; a network may
            // reach into the next zones, but not beyond 0 or 1000 km. Northings run from 0 at
            // the equator (north) or 10,000 km (south, false northing).
            if ((column == "x1i" || column == "x1f") && (*v < 0 || *v > 1e6))
                return "easting " + quoteForMessage(fields[k]) + " (field " + std::to_string(k + 1) +
                       ") is outside 0..1000000 m, beyond any UTM zone; are these longitudes, or another zone's?";
            if ((column == "x2i" || column == "x2f") && (*v < 0 || *v > 1e7))
                return "northing " + quoteForMessage(fields[k]) + " (field " + std::to_string(k + 1) +
                       ") is outside 0..10000000 m, beyond any UTM zone";
        }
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
    FieldCursor header(all.substr(0, firstBreak));
    const std::string_view keyword = *header.next();
    const auto dimensionField = header.next();
    if (!dimensionField) {
        return refuse(1, "the header needs a format keyword (V, C, X, Xe or DEM) and a dimension (2 or 3)");
    }
    if (!StationFormats::isKeyword(keyword)) {
        return refuse(1, "unknown station format keyword " + quoteForMessage(keyword) +
                             " (expected V, C, X, Xe or DEM; case matters)");
    }
    const int dimension = leadingInt(*dimensionField);
    if (dimension != 2 && dimension != 3) {
        return refuse(1, "the dimension must be 2 or 3, not " + quoteForMessage(*dimensionField));
    }

    StationsReadResult result;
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
    if (result.newCoordinatesFormat == "UTM") {
        const std::string_view zoneText = zoneField ? *zoneField : std::string_view();
        const std::size_t sign = !zoneText.empty() && (zoneText[0] == '-' || zoneText[0] == '+') ? 1 : 0;
        const bool digits = zoneText.size() > sign && zoneText.size() <= sign + 2 &&
                            zoneText.find_first_not_of("0123456789", sign) == std::string_view::npos;
        const int zone = digits ? leadingInt(zoneText) : 0;
        if (zoneText.empty())
            return refuse(1, "UTM coordinates need their zone after the word UTM: 1 to 60, negative in the "
                             "southern hemisphere (for example UTM 10 or UTM -19)");
        if (zone == 0 || zone < -60 || zone > 60)
            return refuse(1, "the UTM zone must be 1 to 60, negative in the southern hemisphere, not " +
                                 quoteForMessage(zoneText));
        result.newUtmZone = zone;
    }

    const StationFormat& format = *StationFormats::format(result.stationsFormat);
    // One station per line at most: reserving avoids moving the stations as the list grows.
    std::size_t lineBreaks = 0;
    for (char c : all) lineBreaks += c == '\n';
    result.readStations.reserve(std::min(lineBreaks, maxStations));
    int lineNumber = 1;
    std::size_t start = firstBreak + 1;
    std::unordered_map<std::string, int> firstLineOfName;
    std::map<int, std::string> duplicates;  // by the line of the repeat, for a stable message
    for (;;) {
        ++lineNumber;
        const std::size_t end = all.find('\n', start);
        const std::string_view line = all.substr(start, end == std::string_view::npos ? end : end - start);
        if (!allFieldsEmpty(line)) {
            if (result.readStations.size() >= maxStations) {
                return refuse(lineNumber, "more than " + std::to_string(maxStations) +
                                              " stations; the reader takes no more");
            }
            if (auto fault = stationLineFault(line, format, result.newCoordinatesFormat)) return refuse(lineNumber, *fault);
            FieldCursor fields(line);
            Station& station = result.readStations.emplace_back();
            station.setStationName(std::string(*fields.next()));
            for (Station::Number Station::*field : format.fileFields) {
                const auto text = fields.next();
                if (!text) break;
                // Empty fields, "nan" and "inf" leave the value absent.
                if (const auto value = leadingNumber(*text)) station.*field = value;
            }
            const auto [first, isNew] = firstLineOfName.emplace(station.stationName(), lineNumber);
            if (!isNew)
                duplicates.emplace(lineNumber, quoteForMessage(station.stationName()) + " (lines " +
                                                   std::to_string(first->second) + " and " +
                                                   std::to_string(lineNumber) + ")");
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (result.newCoordinatesFormat == "LL") {
        if (auto why = TheOperator::tooWideForOneZone(result.readStations, "i")) return refuse(0, *why);
    }
    if (!duplicates.empty()) {
        std::string text = std::to_string(duplicates.size()) + " station name" + (duplicates.size() > 1 ? "s" : "") +
                           " used more than once: ";
        std::size_t shown = 0;
        for (const auto& [lineNo, what] : duplicates) {
            if (shown == 5) {
                text += ", ...";
                break;
            }
            text += (shown++ ? ", " : "") + what;
        }
        result.warnings.push_back(text + "; selecting or deactivating by name reaches all of them");
    }
    result.okayToRead = true;
    return result;
}

StationsReadResult stationsFromTextFile(const std::string& path) {
    const ReadFileResult file = readWholeFile(path);
    if (!file.ok) return refuse(0, file.error);
    StationsReadResult result = stationsFromText(file.bytes);
    if (!result.okayToRead) result.reason = path + ": " + result.reason;
    return result;
}

}  // namespace ostrel
