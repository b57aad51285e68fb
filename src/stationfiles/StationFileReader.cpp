#include "StationFileReader.h"

#include <algorithm>

#include "StationFormats.h"
#include "StationText.h"
#include "records/NumberText.h"
#include "records/MemoryBudget.h"
#include "records/TextFile.h"

namespace ostrel {
namespace {

StationsReadResult refuse(int line, std::string what) {
    StationsReadResult r;
    r.errorLine = line;
    r.reason = line > 0 ? "line " + std::to_string(line) + ": " + what : std::move(what);
    return r;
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
    if (const auto coordinates = header.next()) {
        if (*coordinates == "LL" || *coordinates == "UTM") result.newCoordinatesFormat = *coordinates;
    }
    if (const auto zoneField = header.next()) {
        const long long zone = leadingInt(*zoneField);
        if (zone != 0 && zone >= -60 && zone <= 60) result.newUtmZone = static_cast<int>(zone);
    }

    const StationFormat& format = *StationFormats::format(result.stationsFormat);
    // One station per line at most: reserving avoids moving the stations as the list grows.
    std::size_t lineBreaks = 0;
    for (char c : all) lineBreaks += c == '\n';
    const std::size_t lines = std::min(lineBreaks, maxStations);
    const std::size_t needed =
        lines > std::size_t(-1) / kMemoryPerStation ? std::size_t(-1) : lines * kMemoryPerStation;
    if (const auto shortfall = memoryShortfall(needed))
        return refuse(0, "its " + std::to_string(lineBreaks) + " lines " + *shortfall);
    result.readStations.reserve(lines);
    int lineNumber = 1;
    std::size_t start = firstBreak + 1;
    for (;;) {
        ++lineNumber;
        const std::size_t end = all.find('\n', start);
        const std::string_view line = all.substr(start, end == std::string_view::npos ? end : end - start);
        if (!allFieldsEmpty(line)) {
            if (result.readStations.size() >= maxStations) {
                return refuse(lineNumber, "more than " + std::to_string(maxStations) +
                                              " stations; the reader takes no more");
            }
            FieldCursor fields(line);
            Station& station = result.readStations.emplace_back();
            station.setStationName(std::string(*fields.next()));
            for (Station::Number Station::*field : format.fileFields) {
                const auto text = fields.next();
                if (!text) break;
                // Only a text that begins with a number sets the field; "nan", "inf", words and
                // empty fields leave it absent.
                if (const auto value = leadingNumber(*text)) station.*field = value;
            }
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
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
