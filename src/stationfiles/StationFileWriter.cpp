#include "StationFileWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "StationFormats.h"
#include "StationText.h"
#include "engine/TheOperator.h"
#include "records/NumberText.h"
#include "records/TextFile.h"

namespace ostrel {
namespace {

enum class Conversion { none, utmToLl, llToUtm };

void appendNumber(std::string& out, const Station::Number& value) {
    if (value) out += stationNumberText(*value);
}

// Why the arguments name no file that can be written, or nothing.
std::optional<std::string> argumentsFault(int stationsFormat, const StationFormat* format,
                                          std::string_view coordinatesFormat, std::string_view coordFormat) {
    if (!format) return "unknown station format " + std::to_string(stationsFormat);
    if (!isCoordinatesFormat(coordinatesFormat) || !isCoordinatesFormat(coordFormat))
        return std::string("coordinates formats are LL, UTM or none");
    if (coordinatesFormat.empty() && !coordFormat.empty())
        return "stations in plain coordinates cannot be written as " + std::string(coordFormat) +
               "; they have no geographic position";
    return std::nullopt;
}

// Writes the horizontal positions of the stations, converted between LL and UTM when the file's
// coordinates differ from the stations' own.
class PositionWriter {
public:
    PositionWriter(const std::vector<Station>& stations, std::string_view coordinatesFormat, int utmZone,
                   std::string_view referenceFrame, std::string_view coordFormat) {
        if (coordFormat == "LL" && coordinatesFormat == "UTM") {
            conversion_ = Conversion::utmToLl;
            zone_ = TheOperator::zoneForSignedUtmZone(utmZone);
        } else if (coordFormat == "UTM" && coordinatesFormat == "LL") {
            conversion_ = Conversion::llToUtm;
            const std::string frame(referenceFrame == "f" ? "f" : "i");
            zone_ = TheOperator::avUtmZoneOfStations(stations, frame.c_str());
        }
        headerZone_ = coordinatesFormat == "LL" && coordFormat == "UTM"
                          ? (zone_.zoneLat < 10 ? -zone_.zoneLong : zone_.zoneLong)
                          : utmZone;
    }

    // The header's zone, which the reader will convert back with.
    int headerZone() const { return headerZone_; }

    // Why the first station that cannot be written in UTM cannot, or empty.
    const std::string& unreadable() const { return unreadable_; }

    // A horizontal pair of the station `name`: converted together when both are present, else two
    // empty fields.
    void appendPair(std::string& out, const std::string& name, const Station::Number& x1, const Station::Number& x2) {
        if (conversion_ == Conversion::none) {
            appendNumber(out, x1);
            out += '\t';
            appendNumber(out, x2);
            return;
        }
        if (x1 && x2) {
            const Pair p = convert(*x1, *x2);
            if (conversion_ == Conversion::llToUtm && unreadable_.empty())
                unreadable_ = unreadableInUtm(name, *x1, *x2, p);
            out += stationNumberText(p.first);
            out += '\t';
            out += stationNumberText(p.second);
        } else {
            out += '\t';
        }
    }

private:
    Pair convert(double x1, double x2) const {
        if (conversion_ == Conversion::llToUtm)
            return TheOperator::utmForLongitude(x1, x2, zone_.zoneLong, zone_.zoneLat, zone_.lambda0);
        const Pair ll = TheOperator::llForEasting(x1, x2, zone_.zoneLong, zone_.zoneLat, zone_.lambda0);
        return Pair{TheOperator::printedLongitude(ll.first), ll.second};
    }

    // A UTM file holds, in one zone of one hemisphere, eastings from 0 to 2000 km and the
    // transverse Mercator's latitudes; a position outside them would be refused when read back,
    // or read as another place. Such a network cannot be written in UTM: why, naming the station.
    std::string unreadableInUtm(const std::string& name, double longitude, double latitude, const Pair& en) const {
        const std::string station =
            "station " + quoteForMessage(name) + " (" + cformat("%.4f %.4f", longitude, latitude) + ")";
        const std::string zoneText =
            "UTM zone " + std::to_string(std::abs(headerZone_)) + (headerZone_ < 0 ? " south" : " north");
        if (!(en.first >= 0 && en.first <= 2e6))
            return station + " would lie at easting " + cformat("%.0f", en.first) + " m of " + zoneText +
                   ", outside the 0 to 2000 km a UTM file holds: the network is too wide for one UTM zone; "
                   "keep it in LL";
        if (latitude > 84 || latitude < -80)
            return station + " lies beyond the transverse Mercator's latitudes (80 S to 84 N) of " + zoneText +
                   "; keep the network in LL";
        if ((headerZone_ < 0) != (latitude < 0))
            return station + " lies " + (latitude < 0 ? "south" : "north") + " of the equator, outside " + zoneText +
                   ": the network is too wide for one UTM zone; keep it in LL";
        return std::string();
    }

    Conversion conversion_ = Conversion::none;
    ZoneTriple zone_;
    int headerZone_ = 0;
    std::string unreadable_;
};

// The header line: the format's keyword and dimension, the coordinates word and the UTM zone.
void appendHeader(std::string& out, const StationFormat& format, std::string_view coordFormat, int headerZone) {
    out += format.keyword;
    out += '\t';
    out += cformat("%i", format.dimension);
    if (!coordFormat.empty()) {
        out += '\t';
        out += coordFormat;
    }
    if (coordFormat == "UTM") {
        out += '\t';
        out += cformat("%i", headerZone);
    }
}

// The station's name as a file holds it, with the warnings for one that will not read back as
// written.
std::string nameForFile(const Station& s, std::vector<std::string>& warnings) {
    std::string name = s.stationName();
    if (name.find_first_of("\r\n") != std::string::npos) {
        // A line break inside a name would split the station over two lines and make a
        // second, false station; write it as a space.
        for (char& c : name) {
            if (c == '\r' || c == '\n') c = ' ';
        }
        warnings.push_back("station name " + quoteForMessage(s.stationName()) +
                           " holds a line break, written as a space");
    }
    if (!name.empty() && name.front() == '#') {
        // A station line that begins with "#" reads as a comment, which station files refuse.
        warnings.push_back("station name " + quoteForMessage(name) + " begins with #, written as " +
                           quoteForMessage("_" + name) + " so that the line does not read as a comment");
        name.insert(0, "_");
    }
    if (name.find_first_of(" ,\t") != std::string::npos) {
        warnings.push_back("station name " + quoteForMessage(name) +
                           " holds a space, comma or tab and will not read back into the "
                           "same columns");
    }
    return name;
}

// The fields of one station after its name, in the format's order.
void appendStationFields(std::string& out, const Station& s, const StationFormat& format, PositionWriter& positions) {
    positions.appendPair(out, s.stationName(), s.x1i(), s.x2i());
    if (format.dimension == 3) {
        out += '\t';
        appendNumber(out, s.x3i());
    }
    const std::vector<std::string_view>& given = format.givenKeys;
    for (std::size_t k = 0; k < given.size(); ++k) {
        out += '\t';
        if (given[k] == "x1f") {
            positions.appendPair(out, s.stationName(), s.x1f(), s.x2f());
            ++k;  // x2f went with it
            continue;
        }
        appendNumber(out, *s.numberForKey(given[k]));
    }
}

// Station files have no column for the correlation of the east and north errors: said once.
void warnOfCorrelations(const std::vector<Station>& stations, std::vector<std::string>& warnings) {
    const auto correlated =
        std::count_if(stations.begin(), stations.end(), [](const Station& s) { return s.u12Corr().has_value(); });
    if (correlated > 0)
        warnings.push_back("the east-north correlations of " + std::to_string(correlated) +
                           (correlated == 1 ? " station are" : " stations are") +
                           " not written: station files have no column for them");
}

}  // namespace

std::string stationNumberText(double value) {
    if (!std::isfinite(value)) return cformat("%.4f", value);
    // Four decimals lose most of a velocity in metres per year (0.000853 would become 0.0009) and
    // ten metres of a position in degrees; where they are not exact, write the shortest text that
    // reads back as the same number instead.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return cformat("%.4f", value);
    std::string text(buffer, end);
    const std::size_t point = text.find('.');
    const std::size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
    if (decimals <= 4) return cformat("%.4f", value);
    return text;
}

StationsText stationsToText(const std::vector<Station>& stations, int stationsFormat,
                            std::string_view coordinatesFormat, int utmZone, std::string_view referenceFrame,
                            std::string_view coordFormat) {
    StationsText result;
    const StationFormat* format = StationFormats::format(stationsFormat);
    if (auto fault = argumentsFault(stationsFormat, format, coordinatesFormat, coordFormat)) {
        result.error = std::move(*fault);
        return result;
    }
    PositionWriter positions(stations, coordinatesFormat, utmZone, referenceFrame, coordFormat);
    std::string& out = result.text;
    appendHeader(out, *format, coordFormat, positions.headerZone());
    for (const Station& s : stations) {
        out += '\n';
        out += nameForFile(s, result.warnings);
        out += '\t';
        appendStationFields(out, s, *format, positions);
        if (!positions.unreadable().empty()) {
            result.text.clear();
            result.error = positions.unreadable();
            return result;
        }
        ++result.stationCount;
    }
    // Without station lines the header needs its line break to read back as a station file.
    if (stations.empty()) out += '\n';
    warnOfCorrelations(stations, result.warnings);
    result.ok = true;
    return result;
}

StationsWriteResult stationsToTextFile(const std::string& path, const std::vector<Station>& stations,
                                       int stationsFormat, std::string_view coordinatesFormat, int utmZone,
                                       std::string_view referenceFrame, std::string_view coordFormat) {
    StationsWriteResult result;
    if (stations.empty()) {
        result.error = path + ": not written: there are no stations to write";
        return result;
    }
    StationsText text =
        stationsToText(stations, stationsFormat, coordinatesFormat, utmZone, referenceFrame, coordFormat);
    result.warnings = std::move(text.warnings);
    if (!text.ok) {
        result.error = path + ": not written: " + text.error;
        return result;
    }
    const WriteFileResult written = writeFileAtomically(path, text.text);
    if (!written.ok) {
        result.error = written.error;
        return result;
    }
    result.ok = true;
    result.stationCount = text.stationCount;
    return result;
}

}  // namespace ostrel
