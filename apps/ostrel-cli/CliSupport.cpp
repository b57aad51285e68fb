/*
 * Shared command-line plumbing for the ostrel-cli subcommands. printOut records the first failed
 * write to standard output in a file-local errno, and finishStandardOutput reports it once at the
 * end, turning a success into kExitInputOutput. parseArgs splits arguments into positional ones
 * and valued options and keeps only the first problem; ParsedArgs::option returns the last value
 * given for a name. The station helpers build the input help, turn the parsed options into
 * StationInputOptions, and read stations, printing refusals and warnings on standard error. The
 * output helpers check a path's folder before writing, refuse an output that is the same file as
 * an input, and write atomically, or to standard output for "-".
 */
#include "CliSupport.h"

#include "document/MyDocument.h"
#include "engine/TheOperator.h"
#include "records/TextFile.h"
#include "stationfiles/StationFormats.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ostrel::cli {

namespace {
// Written only while still zero, so later failures never replace the first errno reported by
// finishStandardOutput.
int standardOutputErrno = 0;  // the first failure writing standard output
}  // namespace

void printOut(std::string_view text) {
    // A short write records errno, falling back to EIO when errno is zero, because zero here means
    // that nothing failed.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && standardOutputErrno == 0)
        standardOutputErrno = errno ? errno : EIO;
}

int finishStandardOutput(int status) {
    // Errors held in stdio's buffer (a closed pipe, a full disk) may surface only at the flush,
    // after every fwrite seemed to succeed.
    if (std::fflush(stdout) != 0 && standardOutputErrno == 0) standardOutputErrno = errno ? errno : EIO;
    if (standardOutputErrno == 0) return status;
    printErr("ostrel-cli: cannot write standard output: " +
             std::error_code(standardOutputErrno, std::generic_category()).message() + "\n");
    // A status that already reports a failure, such as kExitUsage, is kept; only success becomes
    // an input/output failure.
    return status == kExitSuccess ? kExitInputOutput : status;
}

// A failed write to standard error is ignored, since there is nowhere left to report it.
void printErr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

int usageError(std::string_view command, std::string_view problem) {
    printErr("ostrel-cli " + std::string(command) + ": " + std::string(problem) + "\n");
    printErr("Try 'ostrel-cli " + std::string(command) + " --help'.\n");
    return kExitUsage;
}

bool wantsHelp(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        // Anything after "--" is positional, so {"--", "-h"} names a file called "-h" and gives
        // false.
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
        // Arguments after "--", a lone "-" (standard input), one-character arguments and anything
        // not starting with '-' are positional.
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
        // Only "--" options split at '='. For example, "--units=mm/yr" gives name "--units" and
        // value "mm/yr", while "-u=1" keeps the whole text as its name.
        if (const std::size_t eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        bool known = false;
        // An option is accepted only when `valued` lists it, and every accepted option takes a
        // value.
        for (std::string_view v : valued) known = known || name == v;
        if (!known) {
            // Only the first problem is kept; scanning goes on, so later positional arguments are
            // still collected.
            if (parsed.problem.empty()) parsed.problem = "unknown option " + name;
            continue;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                if (parsed.problem.empty()) parsed.problem = "option " + name + " needs a value";
                continue;
            }
            // The next argument is taken as the value even when it starts with '-'. For example,
            // "--units --columns" gives --units the value "--columns".
            value = args[++i];
        }
        parsed.options.emplace_back(name, *value);
    }
    return parsed;
}

namespace {

// A station format's file columns as the help names them.
std::string columnsInWords(const StationFormat& format) {
    std::string out = "name";
    for (std::string_view key : format.fileColumns) {
        std::string word(key);
        // Key shapes become help words: "x1i" gives "x1", "x2f" gives "x2_final", "u1Err" gives
        // "err1"; any other key is kept as written.
        if (key.size() == 3 && key[0] == 'x' && key[2] == 'i')
            word = key.substr(0, 2);  // initial position
        else if (key.size() == 3 && key[0] == 'x' && key[2] == 'f')
            word = std::string(key.substr(0, 2)) + "_final";
        else if (key.size() == 5 && key.substr(2) == "Err")
            word = "err" + std::string(1, key[1]);
        out += " " + word;
    }
    return out;
}

}  // namespace

std::string inputOptionsHelp() {
    std::string text =
        "Station inputs:\n"
        "  Ostrel station files: a header line 'KEYWORD DIMENSION [LL|UTM [ZONE]]' (such as 'Xe 2 LL'\n"
        "  or 'X 2 UTM -19', a negative zone lying south of the equator), then one station a line\n"
        "  with its fields separated by spaces or tabs:\n";
    for (int n = 0; n < StationFormats::count; ++n) {
        const StationFormat& f = *StationFormats::format(n);
        std::string head = "    " + std::string(f.keyword) + " " + std::to_string(f.dimension);
        // Pads keyword and dimension to 12 characters so the column lists line up; resize would
        // cut a longer head.
        head.resize(12, ' ');
        text += head + columnsInWords(f) + "\n";
    }
    text +=
        "  x1 x2 x3 are longitude, latitude (degrees) and height for LL data, easting, northing and\n"
        "  height for UTM data, plain coordinates otherwise; u1 u2 u3 the displacements (or velocities)\n"
        "  east, north and up with their errors err1 err2 err3, in metres (per year) for LL and UTM\n"
        "  data; azimuth and plunge of the displacement in degrees; _final the final position;\n"
        "  radius the DEM error. GNSS velocity files are read as LL stations with velocities in\n"
        "  metres per year:\n"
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
        "                         the unit of the velocities and errors; needed for csv, table and ogr.\n"
        "                         For an LL or UTM station file, the unit of its displacements and\n"
        "                         errors (metres when not given); mm/yr or m/yr declare them velocities\n"
        "                         per year. Velocities whose median speed lies outside what plate\n"
        "                         motions allow (0.1 to 250 mm/yr) are warned of.\n"
        "  '-' as the input reads standard input.\n";
    return text;
}

std::optional<StationInputOptions> inputOptions(const ParsedArgs& parsed, std::string* problem) {
    // stationInputOptions does the checking and fills `problem` when it returns nothing.
    return stationInputOptions(parsed.option("--input-format"), parsed.option("--units"), parsed.option("--columns"),
                               problem);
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
    // On refusal only the reader's reason is printed, after the program prefix.
    if (!read.okayToRead) {
        printErr("ostrel-cli: " + read.reason + "\n");
        return std::nullopt;
    }
    // Warnings do not stop the read; each is prefixed with the path so several inputs can be told
    // apart.
    for (const std::string& w : read.warnings) printErr("ostrel-cli: " + path + ": warning: " + w + "\n");
    return read;
}

}  // namespace ostrel::cli

namespace ostrel::cli {

void printEstimateFaults(const std::string& what, const EstimateFaults& faults) {
    // Each text is printed only when non-empty; ill-conditioned fits are marked as a warning,
    // estimates without a result are not.
    if (const std::string text = faults.noResultText(); !text.empty())
        printErr("ostrel-cli compute: " + what + ": " + text + "\n");
    if (const std::string text = faults.illConditionedText(); !text.empty())
        printErr("ostrel-cli compute: " + what + ": warning: " + text + "\n");
}

bool refuseTooWideForOneZone(const std::string& path, const StationsReadResult& read) {
    // MyDocument decides the refusal and writes its text; here it is only printed.
    const std::optional<std::string> why = MyDocument::oneZoneRefusal(path, read);
    if (why) printErr("ostrel-cli: " + *why + "\n");
    return why.has_value();
}

std::string outputPathProblem(const std::string& path) {
    if (path == "-") return {};
    auto reason = [&](int error) { return path + ": " + std::error_code(error, std::generic_category()).message(); };
    struct stat st {};
    // A folder standing at the path itself is reported as EISDIR before its parent is checked.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return reason(EISDIR);
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has an empty parent path, so "out.csv" checks the current folder ".".
    if (folder.empty()) folder = ".";
    // stat's errno says why the folder cannot be reached, for example ENOENT when it is missing.
    if (::stat(folder.c_str(), &st) != 0) return reason(errno);
    if (!S_ISDIR(st.st_mode)) return reason(ENOTDIR);
    // Creating a file in the folder needs both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return reason(errno);
    return {};
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // A path that cannot be stat'ed, such as an output not yet created, never counts as the same
    // file.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int refuseOutputOverInput(std::string_view command, const std::vector<std::string>& outputs,
                          const std::vector<std::string>& inputs) {
    // Every output is compared with every input; the first match ends the check with a usage
    // error.
    for (const std::string& out : outputs)
        for (const std::string& in : inputs)
            if (sameFile(out, in))
                return usageError(command,
                                  "the output " + out + " is the input " + in + "; writing it would destroy it");
    return kExitSuccess;
}

// What a station format's columns hold, in words.
std::string formatInWords(const StationFormat& format) {
    const std::string_view k = format.keyword;
    // Any keyword other than V, C, X and Xe is described as displacements with a DEM error.
    const std::string what = k == "V"    ? "displacements as azimuth, plunge and magnitude"
                             : k == "C"  ? "initial and final positions"
                             : k == "X"  ? "displacements"
                             : k == "Xe" ? "displacements with their errors"
                                         : "displacements with a DEM error";
    return what + ", " + std::to_string(format.dimension) + "D";
}

std::string coordinatesInWords(const std::string& coordinates) {
    if (coordinates == "LL") return "LL (longitude and latitude in degrees)";
    if (coordinates == "UTM") return "UTM (easting and northing in metres)";
    // Any other string, the empty one included, is taken as plain coordinates.
    return "none (plain coordinates)";
}

std::string zoneInWords(int signedZone) {
    // The sign gives the hemisphere: -19 gives "19 south", 19 gives "19 north", and 0 gives "0
    // north".
    return std::to_string(std::abs(signedZone)) + (signedZone < 0 ? " south" : " north");
}

}  // namespace ostrel::cli
