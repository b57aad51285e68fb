/*
 * Parses polygon text into point outlines for a document's coordinates format, directly or from a
 * file. polygonsFromText checks the marker line and uses its coordinates word to decide whether
 * the points fit the document and need projecting. It then walks the remaining lines, gathering
 * points until an "end" line closes each polygon. Every refusal keeps its faulting line apart from
 * the reason, so polygonsFromTextFile can rewrite it in the "FILE:LINE:" form.
 */
#include "PolygonFileReader.h"

#include <cmath>

#include "StationText.h"
#include "records/NumberText.h"
#include "records/TextFile.h"

namespace ostrel {
namespace {

// A polygon file holds at most this many points: a bound on the memory a hostile file can claim.
constexpr std::size_t kMaxPolygonPoints = 10'000'000;

PolygonsReadResult refuse(int line, std::string what) {
    PolygonsReadResult r;
    r.errorLine = line;
    r.reason = line > 0 ? "line " + std::to_string(line) + ": " + what : std::move(what);
    return r;
}

std::string documentName(std::string_view coordinatesFormat) {
    return coordinatesFormat.empty() ? std::string("no coordinates format")
                                     : "coordinates format " + std::string(coordinatesFormat);
}

}  // namespace

PolygonsReadResult polygonsFromText(std::string_view bytes, std::string_view coordinatesFormat, int utmZone) {
    bytes = withoutByteOrderMark(bytes);
    if (auto fault = checkText(bytes)) return refuse(fault->line, "the file holds " + fault->what);
    const std::string text = normaliseSeparators(bytes);
    const std::string_view all(text);

    const std::size_t firstBreak = all.find('\n');
    if (firstBreak == std::string_view::npos) {
        return refuse(1, "a marker line followed by point lines is needed; the file has one line only");
    }
    FieldCursor header(all.substr(0, firstBreak));
    const std::string_view marker = *header.next();
    if (marker != "Ostrelpolygon") {
        return refuse(1, "the first line must begin with Ostrelpolygon, not " + quoteForMessage(marker));
    }
    const auto wordField = header.next();
    // A marker line with no coordinates word reads as "noLL".
    const std::string_view word = wordField ? *wordField : std::string_view("noLL");

    // Which coordinates of the points fit which document; anything else is refused.
    bool accepted = false;
    // Example: "Ostrelpolygon LL" fits an "LL" or "UTM" document; "UTM" fits only a UTM one; the
    // empty word fits only a document with no coordinates format; any other word fits none.
    if (word == "noLL")
        accepted = coordinatesFormat == "UTM" || coordinatesFormat.empty();
    else if (word == "LL")
        accepted = coordinatesFormat == "LL" || coordinatesFormat == "UTM";
    else if (word == "UTM")
        accepted = coordinatesFormat == "UTM";
    else if (word.empty())
        accepted = coordinatesFormat.empty();
    if (!accepted) {
        return refuse(1, "points marked " + (word.empty() ? std::string("with an empty word") : quoteForMessage(word)) +
                             " do not fit a document with " + documentName(coordinatesFormat));
    }
    // Only geographic points read into a UTM document are converted, into the zone of utmZone;
    // otherwise the zone goes unused.
    const bool project = word == "LL" && coordinatesFormat == "UTM";
    const ZoneTriple zone = TheOperator::zoneForSignedUtmZone(utmZone);

    PolygonsReadResult result;
    Polygon current;
    std::size_t points = 0;
    int lineNumber = 1;
    std::size_t start = firstBreak + 1;
    for (;;) {
        ++lineNumber;
        const std::size_t end = all.find('\n', start);
        // A last line without a newline runs to the end of the text.
        FieldCursor fields(all.substr(start, end == std::string_view::npos ? end : end - start));
        const std::string_view first = *fields.next();
        if (first == "end") {
            // A second "end" in a row adds no empty polygon.
            if (!current.empty()) result.readPolygons.push_back(std::move(current));
            current.clear();
        } else if (const auto second = fields.next()) {
            const auto x = leadingNumber(first);
            const auto y = leadingNumber(*second);
            if (x && y) {
                // Points are counted before projection, so points later dropped as non-finite
                // still count. The 10,000,001st point refuses the file at its line.
                if (++points > kMaxPolygonPoints) {
                    return refuse(lineNumber, "more than " + std::to_string(kMaxPolygonPoints) +
                                                  " points; the reader takes no more");
                }
                Pair p{*x, *y};
                if (project) {
                    p = TheOperator::utmForLongitude(p.first, p.second, zone.zoneLong, zone.zoneLat, zone.lambda0);
                }
                // A point the projection cannot place would draw nowhere; leave it out.
                if (std::isfinite(p.first) && std::isfinite(p.second)) current.push_back(p);
            }
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Points after the last "end" belong to no closed polygon and are dropped.
    result.okayToRead = true;
    return result;
}

PolygonsReadResult polygonsFromTextFile(const std::string& path, std::string_view coordinatesFormat, int utmZone) {
    const ReadFileResult file = readWholeFile(path);
    // A read failure keeps readWholeFile's message, which already names the file.
    if (!file.ok) return refuse(0, file.error);
    PolygonsReadResult result = polygonsFromText(file.bytes, coordinatesFormat, utmZone);
    if (!result.okayToRead) result.reason = fileLineMessage(path, result.errorLine, result.reason);
    return result;
}

}  // namespace ostrel
