// ostrel-cli convert IN OUT --to LL|UTM|none: writes a station file again with the station
// writer, converting positions between geographic and UTM coordinates where asked.

#include "CliSupport.h"
#include "stationfiles/DisplacementDerivations.h"
#include "stationfiles/StationFileWriter.h"
#include "stationfiles/StationFormats.h"

namespace ostrel::cli {
namespace {

// runConvert prints this text for help, followed by inputOptionsHelp().
constexpr const char* kHelp =
    "Usage: ostrel-cli convert IN OUT --to LL|UTM|none [--frame i|f]\n"
    "Reads the station text file IN and writes its stations to OUT in the same station format.\n"
    "  --to LL     longitude and latitude; UTM positions are converted from the file's zone\n"
    "  --to UTM    easting and northing; LL positions are projected into the zone of the centre\n"
    "              of the stations' bounding box, which the header then names; a network that\n"
    "              one zone cannot hold (eastings below 0 or beyond 2000 km, both sides of the\n"
    "              equator) is refused\n"
    "  --to none   the positions as they are, with no coordinates word in the header\n"
    "  --frame     which positions choose that zone: initial (i, the default) or final (f)\n"
    "Plain (no coordinates) files can be written only with --to none. OUT is replaced\n"
    "atomically; nothing is written when IN holds no stations.\n"
    "Examples:\n"
    "  ostrel-cli convert stations.txt stations_utm.txt --to UTM\n"
    "  ostrel-cli convert velocities.vel stations.txt --to LL      (psvelo mm/yr to m/yr)\n"
    "  cat solution.csv | ostrel-cli convert - stations.txt --to LL --units mm/yr\n"
    "Exit status: 0 success, 1 usage error, 2 IN cannot be read or OUT cannot be written.\n";

}  // namespace

int runConvert(const std::vector<std::string>& args) {
    // Help is answered before any parsing.
    if (wantsHelp(args)) {
        printOut(kHelp);
        printOut(inputOptionsHelp());
        return kExitSuccess;
    }
    std::vector<std::string_view> valued = {"--to", "--frame"};
    valued.insert(valued.end(), std::begin(kInputOptionNames), std::end(kInputOptionNames));
    const ParsedArgs parsed = parseArgs(args, valued);
    if (!parsed.problem.empty()) return usageError("convert", parsed.problem);
    std::string problem;
    const std::optional<StationInputOptions> input = inputOptions(parsed, &problem);
    if (!input) return usageError("convert", problem);
    // There must be exactly IN then OUT; one path or three paths both fail.
    if (parsed.positional.size() != 2) return usageError("convert", "give an input and an output file");
    const std::optional<std::string> to = parsed.option("--to");
    if (!to) return usageError("convert", "say which coordinates to write: --to LL, --to UTM or --to none");
    // The match is case-sensitive, so "utm" is refused.
    if (*to != "LL" && *to != "UTM" && *to != "none") {
        return usageError("convert", "--to takes LL, UTM or none, not '" + *to + "'");
    }
    // Without --frame, the initial positions choose the zone.
    const std::string frame = parsed.option("--frame").value_or("i");
    if (frame != "i" && frame != "f") return usageError("convert", "--frame takes i or f, not '" + frame + "'");
    const std::string& in = parsed.positional[0];
    const std::string& out = parsed.positional[1];
    // An empty string stands for --to none, both in the checks below and in what the writer is
    // given.
    const std::string coordFormat = *to == "none" ? "" : *to;
    // Both output checks run before IN is read, so a bad OUT costs no reading.
    if (const int refused = refuseOutputOverInput("convert", {out}, {in})) return refused;
    if (const std::string problem = outputPathProblem(out); !problem.empty()) {
        printErr("ostrel-cli convert: cannot write " + problem + "\n");
        return kExitInputOutput;
    }

    std::optional<StationsReadResult> read = readStationsOrReport(in, *input);
    // The read and the zone check report their own errors. The check for a network too wide for
    // one zone runs only for --to UTM.
    if (!read || (coordFormat == "UTM" && refuseTooWideForOneZone(in, *read))) return kExitInputOutput;
    // A file with no coordinates word can go only to --to none; asking for LL or UTM from it is
    // refused.
    if (read->newCoordinatesFormat.empty() && !coordFormat.empty()) {
        printErr("ostrel-cli: " + in + ": the positions are plain coordinates, not LL or UTM; use --to none\n");
        return kExitInputOutput;
    }
    // Complete the stations as the application does when it takes them, so that final positions
    // exist for the --frame f zone.
    for (Station& s : read->readStations) {
        // Each station is completed in place before writing.
        operateInStation(s, read->stationsFormat, read->newCoordinatesFormat);
    }
    // The writer gets the file's own format, coordinates word and UTM zone to convert from, along
    // with the frame and the target format.
    const StationsWriteResult written =
        stationsToTextFile(out, read->readStations, read->stationsFormat, read->newCoordinatesFormat, read->newUtmZone,
                           frame, coordFormat);
    // Warnings are printed even when the write then fails.
    for (const std::string& w : written.warnings) printErr("ostrel-cli convert: warning: " + w + "\n");
    if (!written.ok) {
        printErr("ostrel-cli convert: cannot write " + written.error + "\n");
        return kExitInputOutput;
    }
    // The count printed is the one the writer reports, and the format name is looked up from the
    // format that was read.
    printOut("Wrote " + std::to_string(written.stationCount) + " stations (" +
             std::string(StationFormats::format(read->stationsFormat)->name) + ", " +
             (coordFormat.empty() ? std::string("no coordinates format") : coordFormat) + ") to " + out + "\n");
    return kExitSuccess;
}

}  // namespace ostrel::cli
