#include "CliSupport.h"

#include "engine/TheOperator.h"
#include "records/TextFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace ostrel::cli {

namespace {
int standardOutputErrno = 0;  // the first failure writing standard output
}  // namespace

void printOut(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && standardOutputErrno == 0)
        standardOutputErrno = errno ? errno : EIO;
}

int finishStandardOutput(int status) {
    if (std::fflush(stdout) != 0 && standardOutputErrno == 0) standardOutputErrno = errno ? errno : EIO;
    if (standardOutputErrno == 0) return status;
    printErr("ostrel-cli: cannot write standard output: " +
             std::error_code(standardOutputErrno, std::generic_category()).message() + "\n");
    return status == kExitSuccess ? kExitInputOutput : status;
}

void printErr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

int usageError(std::string_view command, std::string_view problem) {
    printErr("ostrel-cli " + std::string(command) + ": " + std::string(problem) + "\n");
    printErr("Try 'ostrel-cli " + std::string(command) + " --help'.\n");
    return kExitUsage;
}

bool wantsHelp(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--") return false;
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

std::optional<std::string> ParsedArgs::option(std::string_view name) const {
    std::optional<std::string> value;
    for (const auto& [n, v] : options) {
        if (n == name) value = v;  // the last one given wins
    }
    return value;
}

ParsedArgs parseArgs(const std::vector<std::string>& args, const std::vector<std::string_view>& valued) {
    ParsedArgs parsed;
    bool onlyPositional = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyPositional || a.size() < 2 || a[0] != '-' || a == "-") {
            parsed.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = a;
        std::optional<std::string> value;
        if (const std::size_t eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        bool known = false;
        for (std::string_view v : valued) known = known || name == v;
        if (!known) {
            if (parsed.problem.empty()) parsed.problem = "unknown option " + name;
            continue;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                if (parsed.problem.empty()) parsed.problem = "option " + name + " needs a value";
                continue;
            }
            value = args[++i];
        }
        parsed.options.emplace_back(name, *value);
    }
    return parsed;
}

const char* const kInputOptionsHelp =
    "Station inputs:\n"
    "  Ostrel station files (a header line such as 'Xe 2 LL', then one station a line), and GNSS\n"
    "  velocity files, read as LL stations with velocities in metres per year:\n"
    "    psvelo   lon lat ve vn se sn corr [name], whitespace-separated, mm/yr unless --units says\n"
    "    csv      comma-separated columns under a header line naming them\n"
    "    table    whitespace-separated columns under a header line (it may begin with '#')\n"
    "    ogr      the first point layer of a vector data set (.gpkg, .geojson, .shp, .fgb, ...)\n"
    "  --input-format ostrel|psvelo|csv|table|ogr\n"
    "                         the layout of the input; recognised from its name and first lines\n"
    "                         when not given\n"
    "  --columns KEY=COLUMN,...\n"
    "                         which column holds each quantity, KEY one of name, lon, lat, ve, vn,\n"
    "                         se, sn, corr; columns with common names (Lon, Latitude, dE, sig_ve,\n"
    "                         Site, ...) are found without it\n"
    "  --units mm/yr|m/yr|mm|m\n"
    "                         the unit of the velocities and errors; needed for csv, table and ogr\n"
    "  '-' as the input reads standard input.\n";

std::optional<StationInputOptions> inputOptions(const ParsedArgs& parsed, std::string* problem) {
    StationInputOptions options;
    if (const auto format = parsed.option("--input-format")) {
        const std::optional<StationLayout> layout = stationLayoutForName(*format);
        if (!layout) {
            *problem = "--input-format takes ostrel, psvelo, csv, table or ogr, not '" + *format + "'";
            return std::nullopt;
        }
        options.layout = *layout;
    }
    if (const auto units = parsed.option("--units")) {
        options.unitsPerMetre = unitsPerMetreForName(*units);
        if (!options.unitsPerMetre) {
            *problem = "--units takes mm/yr, m/yr, mm or m, not '" + *units + "'";
            return std::nullopt;
        }
    }
    if (const auto columns = parsed.option("--columns")) {
        const auto chosen = parseColumnChoice(*columns, problem);
        if (!chosen) return std::nullopt;
        options.columns = *chosen;
    }
    return options;
}

bool writeOutput(std::string_view command, const std::string& path, std::string_view bytes) {
    if (path == "-") {
        printOut(bytes);
        return true;
    }
    const WriteFileResult written = writeFileAtomically(path, bytes);
    if (!written.ok) printErr("ostrel-cli " + std::string(command) + ": cannot write " + written.error + "\n");
    return written.ok;
}

std::optional<StationsReadResult> readStationsOrReport(const std::string& path, const StationInputOptions& options,
                                                       StationLayout* layoutUsed) {
    StationsReadResult read = readStationInput(path, options, layoutUsed);
    if (!read.okayToRead) {
        printErr("Cannot read file\n" + read.reason + "\n");
        return std::nullopt;
    }
    for (const std::string& w : read.warnings) printErr("ostrel-cli: " + path + ": warning: " + w + "\n");
    return read;
}

}  // namespace ostrel::cli

namespace ostrel::cli {

bool refuseTooWideForOneZone(const std::string& path, const StationsReadResult& read) {
    if (read.newCoordinatesFormat != "LL") return false;
    const std::optional<std::string> why = TheOperator::tooWideForOneZone(read.readStations, "i");
    if (!why) return false;
    printErr("Cannot read file\n" + path + ": " + *why + "\n");
    return true;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int refuseOutputOverInput(std::string_view command, const std::vector<std::string>& outputs,
                          const std::vector<std::string>& inputs) {
    for (const std::string& out : outputs)
        for (const std::string& in : inputs)
            if (sameFile(out, in))
                return usageError(command, "the output " + out + " is the input " + in + "; writing it would destroy it");
    return kExitSuccess;
}

}  // namespace ostrel::cli
