// ostrel-cli info FILE: what a station file holds.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "CliSupport.h"
#include "engine/TheOperator.h"
#include "records/NumberText.h"
#include "stationfiles/DisplacementDerivations.h"
#include "stationfiles/StationFileWriter.h"
#include "stationfiles/StationFormats.h"

namespace ostrel::cli {
namespace {

// Printed by --help, followed by the help of the shared input options.
constexpr const char* kHelp =
    "Usage: ostrel-cli info FILE\n"
    "Describes the station text file FILE: its station format (for example 2DXe), dimension,\n"
    "coordinates format (LL, UTM or none), UTM zone, number of stations and the extent of the\n"
    "initial positions, and the range of the displacement magnitudes (with their median) in the\n"
    "file's own units, so that data in mm or mm/yr stand out from data in m or m/yr.\n"
    "For LL files the zone is the one the stations are projected into: the zone of the centre of\n"
    "their bounding box, negative in the southern hemisphere.\n"
    "Examples:\n"
    "  ostrel-cli info examples/norcal_gnss_velocities_m.txt\n"
    "  ostrel-cli info velocities.vel                      (psvelo columns, mm/yr)\n"
    "  ostrel-cli info solution.txt --units mm/yr --columns name=Station,ve=Ve,vn=Vn\n"
    "Exit status: 0 success, 1 usage error, 2 the file cannot be read.\n";

// Uses the same column layout as runInfoDocument: the label, a colon, padding up to 21 characters,
// then the value and a newline. For example, "File" becomes "File:" plus 16 spaces.
std::string line(std::string_view label, std::string_view value) {
    std::string out(label);
    out += ':';
    out.append(label.size() < 20 ? 20 - label.size() : 1, ' ');
    out += value;
    out += '\n';
    return out;
}

// The range label of a position axis: what the coordinates are.
std::string axisInWords(int axis, const std::string& coordinates) {
    // The third axis is always heights. The first two axes are named by the coordinates format,
    // and any format other than LL or UTM gives X1 and X2.
    if (axis == 2) return "Heights";
    if (coordinates == "LL") return axis == 0 ? "Longitudes" : "Latitudes";
    if (coordinates == "UTM") return axis == 0 ? "Eastings" : "Northings";
    return axis == 0 ? "X1 positions" : "X2 positions";
}

// The velocity layouts are listed as converted to metres (per year). The default branch covers
// StationLayout::Ostrel and any other value.
std::string layoutInWords(StationLayout layout) {
    switch (layout) {
        case StationLayout::Psvelo:
            return "GMT psvelo velocities, converted to metres (per year)";
        case StationLayout::Csv:
            return "CSV velocity table, converted to metres (per year)";
        case StationLayout::Table:
            return "velocity table under a header line, converted to metres (per year)";
        case StationLayout::Ogr:
            return "point layer of a vector data set, converted to metres (per year)";
        default:
            return "Ostrel station file";
    }
}

// The longitudes of the stations from west to east, the short way round: a network across the
// antimeridian reads "179.6 to -179.5 (across 180 degrees)", not "-179.5 to 179.6", which would be
// the rest of the globe. Longitudes show in (-180, 180].
std::string longitudeRange(const std::vector<Station>& stations) {
    // Needs at least one station with an initial longitude, since both the central longitude and
    // front() are dereferenced. runInfo calls it only after finding one.
    std::vector<double> longitudes;
    for (const Station& s : stations)
        if (s.x1i()) longitudes.push_back(*s.x1i());
    const double centre = *TheOperator::centralLongitude(longitudes);
    double west = longitudes.front(), east = west;
    // std::remainder turns each longitude into a signed offset from the centre in [-180, 180], and
    // the smallest and largest offsets mark the west and east ends. For a centre of 180, the
    // longitudes 179.6 and -179.5 give offsets -0.4 and 0.5, so the range is 179.6 to -179.5.
    auto offset = [&](double l) { return std::remainder(l - centre, 360.0); };
    for (double l : longitudes) {
        if (offset(l) < offset(west)) west = l;
        if (offset(l) > offset(east)) east = l;
    }
    west = TheOperator::printedLongitude(west);
    east = TheOperator::printedLongitude(east);
    // After printedLongitude, a west end greater than the east end can only come from a range that
    // crosses 180 degrees.
    return stationNumberText(west) + " to " + stationNumberText(east) + (west > east ? " (across 180 degrees)" : "");
}

}  // namespace

// A saved document is described by runInfoDocument. Any other path is read as a station file and
// described by its format, zone, axis ranges and displacement magnitudes.
int runInfo(const std::vector<std::string>& args) {
    if (wantsHelp(args)) {
        printOut(kHelp);
        printOut(inputOptionsHelp());
        return kExitSuccess;
    }
    const ParsedArgs parsed = parseArgs(args, {std::begin(kInputOptionNames), std::end(kInputOptionNames)});
    // Problems are checked in order: the parse, then the input options, then the number of
    // positional arguments. Each one is a usage error that names the info command.
    if (!parsed.problem.empty()) return usageError("info", parsed.problem);
    std::string problem;
    const std::optional<StationInputOptions> input = inputOptions(parsed, &problem);
    if (!input) return usageError("info", problem);
    if (parsed.positional.size() != 1) return usageError("info", "give exactly one station file");
    const std::string& path = parsed.positional.front();
    // Saved documents are detected before stations are read, so the input options are parsed but
    // have no effect on them.
    if (isSavedDocumentFile(path)) return runInfoDocument(path);

    StationLayout layout = StationLayout::Ostrel;
    // No message is printed here when reading fails; a read that fails returns kExitInputOutput at
    // once.
    const std::optional<StationsReadResult> read = readStationsOrReport(path, *input, &layout);
    if (!read) return kExitInputOutput;
    const StationFormat& format = *StationFormats::format(read->stationsFormat);
    const std::string& coordinates = read->newCoordinatesFormat;
    const std::vector<Station>& stations = read->readStations;

    std::string zone;
    if (coordinates == "UTM") {
        zone = zoneInWords(read->newUtmZone);
    } else if (coordinates == "LL") {
        const ZoneTriple z = TheOperator::avUtmZoneOfStations(stations, "i");
        // For LL data the zone comes from the stations' initial positions ("i"). A zoneLat below
        // 10 makes the zone number negative.
        zone = zoneInWords(z.zoneLat < 10 ? -z.zoneLong : z.zoneLong) + ", the zone of the centre of the stations";
    } else {
        zone = "none (plain coordinates)";
    }

    std::string out;
    out += line("File", path);
    out += line("Read as", layoutInWords(layout));
    out += line("Station format", std::string(format.name) + " (" + formatInWords(format) + ")");
    out += line("Dimension", cformat("%i", format.dimension));
    out += line("Coordinates format", coordinatesInWords(coordinates));
    out += line("UTM zone", zone);
    out += line("Stations", std::to_string(stations.size()));

    const int axes = format.dimension;
    std::size_t withoutPosition = 0;
    for (const Station& s : stations) {
        // A station counts once however many initial coordinates it lacks; the third coordinate
        // matters only in 3D formats.
        if (!s.x1i() || !s.x2i() || (axes == 3 && !s.x3i())) ++withoutPosition;
    }
    for (int axis = 0; axis < axes; ++axis) {
        // lo and hi cover only the stations that have this coordinate; when none has it, the axis
        // reads "none".
        std::optional<double> lo, hi;
        for (const Station& s : stations) {
            const Station::Number& v = axis == 0 ? s.x1i() : axis == 1 ? s.x2i() : s.x3i();
            if (!v) continue;
            if (!lo || *v < *lo) lo = *v;
            if (!hi || *v > *hi) hi = *v;
        }
        // Longitudes go through longitudeRange, so a network across 180 degrees shows its short
        // range. A set lo guarantees the at least one longitude that longitudeRange needs.
        if (axis == 0 && coordinates == "LL" && lo) {
            out += line(axisInWords(axis, coordinates), longitudeRange(stations));
            continue;
        }
        out += line(axisInWords(axis, coordinates),
                    lo ? stationNumberText(*lo) + " to " + stationNumberText(*hi) : "none");
    }
    if (withoutPosition > 0) out += line("Without a position", std::to_string(withoutPosition));
    std::vector<double> sizes;
    // Each station is a copy, so operateInStation's derived values never touch read->readStations.
    for (Station s : stations) {
        operateInStation(s, read->stationsFormat, coordinates);
        if (s.magnitude()) sizes.push_back(*s.magnitude());
    }
    if (sizes.empty()) {
        out += line("Displacement", "none");
    } else {
        // The median takes the middle element of an odd count, or the mean of the two middle ones.
        // For example, {1, 2, 3} gives 2, and {1, 2, 3, 4} gives h = 2 and (2 + 3) / 2 = 2.5.
        std::sort(sizes.begin(), sizes.end());
        const std::size_t h = sizes.size() / 2;
        const double median = sizes.size() % 2 ? sizes[h] : (sizes[h - 1] + sizes[h]) / 2;
        // Velocity layouts are converted to metres per year; station files keep their own units
        // unless --units names them.
        const char* unit = layout != StationLayout::Ostrel ? "m/yr"
                           : !input->unitsPerMetre         ? "file units"
                           : read->ratesPerYear            ? "m/yr"
                                                           : "m";
        // %.4g keeps four significant digits, so 0.0123456 prints as 0.01235.
        out += line("Displacement",
                    cformat("%.4g to %.4g, median %.4g (magnitude, %s)", sizes.front(), sizes.back(), median, unit));
    }
    printOut(out);
    return kExitSuccess;
}

}  // namespace ostrel::cli
