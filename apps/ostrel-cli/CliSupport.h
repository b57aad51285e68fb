#pragma once
// What every ostrel-cli subcommand shares: exit statuses, message output and argument scanning.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/StrainJob.h"
#include "gis/StationInput.h"
#include "stationfiles/StationFileReader.h"
#include "stationfiles/StationFormats.h"

namespace ostrel::cli {

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitUsage = 1,        // the command line is wrong
    kExitInputOutput = 2,  // a file could not be read, converted or written
};

// A subcommand: its name, a one-line summary for the general help, and its entry point, which
// receives the arguments after the subcommand's name.
struct Command {
    std::string_view name;
    std::string_view summary;
    int (*run)(const std::vector<std::string>& args);
};

void printOut(std::string_view text);
void printErr(std::string_view text);
// Flushes standard output; when anything printed there was lost (a full disk, a closed pipe),
// reports it on standard error and turns a success `status` into kExitInputOutput.
int finishStandardOutput(int status);

// Prints "ostrel-cli <command>: <problem>" and the hint to ask for help; returns kExitUsage.
int usageError(std::string_view command, std::string_view problem);

// True when the arguments ask for help ("--help" or "-h" anywhere).
bool wantsHelp(const std::vector<std::string>& args);

// Splits arguments into positional ones and "--name value" / "--name=value" options.
// `valued` lists the options that take a value. Unknown options and missing values are reported
// through `problem`.
struct ParsedArgs {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;
    std::string problem;
    std::optional<std::string> option(std::string_view name) const;
};
ParsedArgs parseArgs(const std::vector<std::string>& args, const std::vector<std::string_view>& valued);

// The options that say how to read a station input, and their help text.
inline constexpr std::string_view kInputOptionNames[] = {"--input-format", "--columns", "--units"};
std::string inputOptionsHelp();
// The input options given; on a bad value returns nothing and says why in `problem`.
std::optional<StationInputOptions> inputOptions(const ParsedArgs& parsed, std::string* problem);

// Reads a station file or velocity table ("-" for standard input); on refusal prints
// "ostrel-cli: FILE:LINE: what is wrong" on standard error and returns nothing.
std::optional<StationsReadResult> readStationsOrReport(const std::string& path, const StationInputOptions& options = {},
                                                       StationLayout* layoutUsed = nullptr);

// Writes `bytes` to `path` atomically, or to standard output for "-"; on failure prints
// "ostrel-cli <command>: cannot write PATH: reason" and returns false.
bool writeOutput(std::string_view command, const std::string& path, std::string_view bytes);

// Why a file cannot be written at `path` ("PATH: reason"), as far as can be told before writing
// it: its folder is missing, is no folder or cannot be written to, or a folder stands in the
// file's place. Empty when the write can be tried, and for "-" (standard output).
std::string outputPathProblem(const std::string& path);

// Geographic stations that one UTM zone cannot hold: prints why (naming the file) and returns
// true. Projecting them would put stations thousands of kilometres off.
bool refuseTooWideForOneZone(const std::string& path, const StationsReadResult& read);

// The estimates of a computation named `what` that have no result, and its ill-conditioned fits
// (a warning), each as a line "ostrel-cli compute: WHAT: ..." on standard error; nothing when
// there are none.
void printEstimateFaults(const std::string& what, const EstimateFaults& faults);

// True when both paths name one existing file (the same device and inode, so links and other
// spellings of the path count too).
bool sameFile(const std::string& a, const std::string& b);
// Refuses, as a usage error of `command`, an output among `outputs` that is one of the `inputs`:
// writing it would destroy the data it is computed from. Returns kExitSuccess when none is.
int refuseOutputOverInput(std::string_view command, const std::vector<std::string>& outputs,
                          const std::vector<std::string>& inputs);

// Words for what info shows: a station format's columns ("displacements with their errors, 2D"),
// a coordinates format, and a signed UTM zone ("19 south").
std::string formatInWords(const StationFormat& format);
std::string coordinatesInWords(const std::string& coordinates);
std::string zoneInWords(int signedZone);

// True when the file holds a saved document rather than station text.
bool isSavedDocumentFile(const std::string& path);
// `info` for a saved document: its stations, settings and results.
int runInfoDocument(const std::string& path);

}  // namespace ostrel::cli
