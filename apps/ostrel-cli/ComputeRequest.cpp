// ostrel-cli compute: the command line read into a request and checked before any file is read.

#include "ComputeRequest.h"

#include <algorithm>
#include <cmath>

#include "document/ComputeSteps.h"
#include "document/OverlayOption.h"
#include "gis/StrainRaster.h"
#include "gis/VectorLayers.h"
#include "records/NumberText.h"

namespace ostrel::cli {
namespace {

// Turns each piece from splitAll into its own std::string; the ':' lists of --inclined and
// --at-point and the ',' name lists of --deactivate and --select come through here.
std::vector<std::string> splitList(const std::string& text, char sep) {
    std::vector<std::string> out;
    for (std::string_view item : splitAll(text, sep)) out.emplace_back(item);
    return out;
}

// Numbers separated by ':' that must all be present and complete.
std::optional<std::vector<double>> numbers(const std::vector<std::string>& items) {
    std::vector<double> out;
    for (const std::string& item : items) {
        // An item counts only when leadingNumberLength covers every one of its characters, so
        // "12m" is refused instead of being read as 12, and one bad item makes the whole list
        // nullopt.
        if (item.empty() || leadingNumberLength(item) != item.size()) return std::nullopt;
        const std::optional<double> x = leadingNumber(item);  // nothing beyond the range of double
        if (!x) return std::nullopt;
        out.push_back(*x);
    }
    // The numbers keep the order of the items, so callers read them by position, such as X then Y
    // for --at-point.
    return out;
}

// Takes the flags out of `args` into the request and returns the rest.
std::vector<std::string> readFlags(const std::vector<std::string>& args, ComputeRequest& request) {
    std::vector<std::string> rest;
    for (const std::string& a : args) {
        // Flags take no value, so each is matched exactly and taken out before parseArgs sees the
        // rest. A repeated flag just sets its field again, and --deactivate-outliers also turns on
        // flagOutliers.
        if (a == "--best-fit")
            request.bestFit = true;
        else if (a == "--grid-compare")
            request.gridCompare = true;
        else if (a == "--dw-everywhere")
            request.dwEverywhere = true;
        else if (a == "--best-fit-selected")
            request.bestFitSelected = true;
        else if (a == "--as-2d")
            request.settings.as2D = true;
        else if (a == "--delaunay")
            request.delaunay = true;
        else if (a == "--scale-errors")
            request.settings.scaleErrors = true;
        else if (a == "--hide-insignificant")
            request.hideInsignificant = true;
        else if (a == "--flag-outliers")
            request.flagOutliers = true;
        else if (a == "--deactivate-outliers")
            request.flagOutliers = request.deactivateOutliers = true;
        else
            rest.push_back(a);
    }
    // Anything that is not a known flag passes through in its original order, including
    // positionals and option values such as the "i" after --frame, so parseArgs can pair the
    // values with their options.
    return rest;
}

// Splits the arguments into the input, its reading options and the valued options.
int readArguments(const std::vector<std::string>& args, ParsedArgs& parsed, ComputeRequest& request) {
    // These are the names whose next argument parseArgs takes as a value. The plot and input
    // option names are added so that those options are split off here too, for PlotOptions::parse
    // and inputOptions to read later.
    std::vector<std::string_view> valued = {
        "--frame",    "--errors",     "--error-method", "--slice",       "--datum",         "--width",
        "--inclined", "--deactivate", "--select",       "--at-stations", "--at-point",      "--results",
        "--history",  "--save",       "--min-angle",    "--grid-nn",     "--grid-dw",       "--outline",
        "--polygons", "--overlay",    "--table",        "--export",      "--export-raster", "--crosses"};
    valued.insert(valued.end(), std::begin(kPlotOptionNames), std::end(kPlotOptionNames));
    valued.insert(valued.end(), std::begin(kInputOptionNames), std::end(kInputOptionNames));
    // Flags are stripped first, so parseArgs only sees positionals and valued options.
    parsed = parseArgs(readFlags(args, request), valued);
    if (!parsed.problem.empty()) return usageError("compute", parsed.problem);
    std::string inputProblem;
    const std::optional<StationInputOptions> input = inputOptions(parsed, &inputProblem);
    if (!input) return usageError("compute", inputProblem);
    // This runs after the input options, so their errors are reported first; no path at all and
    // two paths both fail here.
    if (parsed.positional.size() != 1) return usageError("compute", "give exactly one station file or document");
    // arguments keeps the whole line with its flags, while options holds only the valued pairs, in
    // the order given.
    request.arguments = args;
    request.options = parsed.options;
    request.path = parsed.positional.front();
    request.input = *input;
    return kExitSuccess;
}

// The method parser fills problem when it refuses the value. An empty optional then ends the read
// with that problem as a usage error.
int readAtStations(const std::string& value, ComputeRequest& request) {
    std::string problem;
    request.atStations = strainAtStationsMethod(value, &problem);
    return request.atStations ? kExitSuccess : usageError("compute", problem);
}

// This follows the same pattern as readAtStations, for the nearest-neighbour grid method.
int readGridNN(const std::string& value, ComputeRequest& request) {
    std::string problem;
    request.gridNN = gridNearestNeighborMethod(value, &problem);
    return request.gridNN ? kExitSuccess : usageError("compute", problem);
}

// This follows the same pattern again, for the distance-weighted grid method.
int readGridDW(const std::string& value, ComputeRequest& request) {
    std::string problem;
    request.gridDW = gridDistWeightedMethod(value, &problem);
    return request.gridDW ? kExitSuccess : usageError("compute", problem);
}

// One option of the settings, computations and inputs into the request; the value is checked
// here, its fit with the other options later.
int readOption(const std::string& name, const std::string& value, ComputeRequest& request) {
    // Every option's value goes through runSettingValueProblem before any field is set, so a value
    // it refuses is never stored.
    if (const std::string problem = runSettingValueProblem(name, value); !problem.empty())
        return usageError("compute", problem);
    // The name tests are separate ifs, not an else chain. Each name matches at most one of them,
    // and names outside them, such as --results, fall through to success.
    RunSettings& settings = request.settings;
    if (name == "--frame") settings.frame = value;
    if (name == "--errors") settings.errors = value;
    if (name == "--error-method") settings.errorMethod = value;
    if (name == "--slice") settings.slice = value;
    if (name == "--datum" || name == "--width") {
        // The single value is wrapped as a one-item list, so "12" gives 12 while "12m" or "" is
        // refused.
        const auto v = numbers({value});
        if (!v) return usageError("compute", name + " takes a number");
        (name == "--datum" ? settings.datum : settings.width) = v->front();
    }
    if (name == "--inclined") {
        // For example, "0:0:0:30:60:5" gives six numbers. Five numbers or a non-number fails, even
        // though a short list is left stored in settings.inclined.
        settings.inclined = numbers(splitList(value, ':'));
        if (!settings.inclined || settings.inclined->size() != 6)
            return usageError("compute", "--inclined takes X:Y:Z:STRIKE:DIP:WIDTH");
    }
    // --deactivate and --select share one list in command-line order, each entry holding its
    // option and its comma-separated names.
    if (name == "--deactivate" || name == "--select") request.stationNames.push_back({name, splitList(value, ',')});
    // This returns at once, since no later branch handles --at-stations.
    if (name == "--at-stations") return readAtStations(value, request);
    if (name == "--min-angle") {
        const auto v = numbers({value});
        // A value that is not a number is reported with the message minAngleProblem gives for -1.
        if (!v) return usageError("compute", minAngleProblem(-1));
        if (const std::string problem = minAngleProblem(v->front()); !problem.empty())
            return usageError("compute", problem);
        // The angle is stored only after the range check; a repeated --min-angle keeps the last
        // one given.
        request.minAngle = v->front();
    }
    if (name == "--grid-nn") return readGridNN(value, request);
    if (name == "--grid-dw") return readGridDW(value, request);
    // Each --at-point appends one point, so "--at-point 10:20" adds (10, 20), and repeating the
    // option gives several points.
    if (name == "--at-point") {
        const auto v = numbers(splitList(value, ':'));
        if (!v || v->size() != 2) return usageError("compute", "--at-point takes X:Y");
        request.points.emplace_back((*v)[0], (*v)[1]);
    }
    // When these options repeat, the last --polygons or --outline given wins.
    if (name == "--polygons") request.polygons = value;
    if (name == "--outline") request.outline = value;
    // Output options such as --results reach this line unchanged; readRequest took their values
    // directly.
    return kExitSuccess;
}

// The computations that cannot go together, and outputs that need a computation of cells.
int checkComputationOptions(const ComputeRequest& request) {
    // With --grid-compare, gridCompareProblem decides which cell methods may go together. Without
    // it, at most one is allowed, so --delaunay with --grid-dw is refused.
    if (request.gridCompare) {
        if (const std::string problem = gridCompareProblem(request.delaunay, request.gridNN, request.gridDW);
            !problem.empty())
            return usageError("compute", problem);
    } else if (request.cellKinds() > 1) {
        return usageError("compute", "give only one of --delaunay, --grid-nn and --grid-dw");
    }
    // --grid-compare also lets --min-angle through without --delaunay.
    if (request.minAngle && !request.delaunay && !request.gridCompare)
        return usageError("compute", "--min-angle needs --delaunay");
    if (request.outline && request.cellKinds() == 0)
        return usageError("compute", "--outline needs --delaunay, --grid-nn or --grid-dw");

    // Only the kind of file the name gives is checked here; whether its folder can be written is
    // left to checkRequest.
    if (request.vectors && !isVectorExportPath(*request.vectors))
        return usageError("compute",
                          "--export writes .gpkg, .geojson, .shp or .fgb files, not '" + *request.vectors + "'");
    if (request.raster) {
        if (!isRasterExportPath(*request.raster))
            return usageError("compute", "--export-raster writes .tif or .nc files, not '" + *request.raster + "'");
        // This calls isSavedDocumentFile directly because request.savedDocument is only set after
        // this check. A saved document lets --export-raster through without a grid option.
        if (!request.gridNN && !request.gridDW && !isSavedDocumentFile(request.path))
            return usageError("compute", "--export-raster needs --grid-nn or --grid-dw");
    }
    return kExitSuccess;
}

// The overlays and the plot options.
int readMapOptions(const ParsedArgs& parsed, ComputeRequest& request) {
    // Each --overlay is parsed in the order given, and the first bad one ends the read with its
    // problem.
    for (const auto& [name, value] : parsed.options) {
        if (name != "--overlay") continue;
        std::string problem;
        const auto overlay = parseOverlayOption(value, &problem);
        if (!overlay) return usageError("compute", problem);
        request.overlays.push_back(*overlay);
    }
    std::string plotProblem;
    std::optional<PlotOptions> plot = PlotOptions::parse(parsed.options, &plotProblem);
    if (!plot) return usageError("compute", plotProblem);
    request.plot = *plot;
    // This is applied after parsing, so --hide-insignificant greys out results whatever plot
    // options were given.
    if (request.hideInsignificant) request.plot.greyOutInsignificant();
    return kExitSuccess;
}

}  // namespace

// Each of the three counts as 0 or 1, so the result is 0 to 3; "--delaunay --grid-nn" gives 2.
int ComputeRequest::cellKinds() const { return int(delaunay) + int(gridNN.has_value()) + int(gridDW.has_value()); }

bool ComputeRequest::computes() const {
    // --grid-compare and --min-angle on their own count as no computation here.
    return bestFit || bestFitSelected || atStations || !points.empty() || cellKinds() > 0;
}

// The scan follows the order given, so "--table a.txt --results b.txt" returns "--table". Without
// any of these five options the result is nullopt, and --kml is not among them.
std::optional<std::string> ComputeRequest::firstResultsOutput() const {
    for (const auto& [name, value] : options) {
        if (name == "--results" || name == "--history" || name == "--table" || name == "--crosses" ||
            name == "--export-raster")
            return name;
    }
    return std::nullopt;
}

bool ComputeRequest::mapOutput() const {
    // --kml, --save and --export count here but not in firstResultsOutput.
    return std::any_of(options.begin(), options.end(), [](const auto& o) {
        return o.first == "--plot" || o.first == "--scale-bar" || o.first == "--kml" || o.first == "--save" ||
               o.first == "--export";
    });
}

std::vector<std::string> ComputeRequest::outputPaths() const {
    std::vector<std::string> outputs;
    // Every occurrence adds its path, so "--results a --results b" lists both a and b.
    for (const auto& [name, value] : options) {
        if (name == "--results" || name == "--history" || name == "--save" || name == "--plot" ||
            name == "--scale-bar" || name == "--kml" || name == "--table" || name == "--export" ||
            name == "--crosses" || name == "--export-raster")
            outputs.push_back(value);
    }
    return outputs;
}

int readRequest(const std::vector<std::string>& args, ComputeRequest& request) {
    ParsedArgs parsed;
    // A nonzero status has already been reported, and it is passed on unchanged.
    if (const int status = readArguments(args, parsed, request)) return status;
    request.results = parsed.option("--results");
    request.history = parsed.option("--history");
    request.save = parsed.option("--save");
    request.table = parsed.option("--table");
    // The output paths are taken before the options are checked, because checkComputationOptions
    // tests vectors and raster.
    request.vectors = parsed.option("--export");
    request.raster = parsed.option("--export-raster");
    request.crosses = parsed.option("--crosses");
    request.kml = parsed.option("--kml");
    // Every option is checked before anything is read: first each value, then how they combine.
    for (const auto& [name, value] : parsed.options) {
        if (const int status = readOption(name, value, request)) return status;
    }
    // The combination checks run only after every option is read, so "--min-angle 20 --delaunay"
    // passes whatever the order.
    if (const int status = checkComputationOptions(request)) return status;
    if (const int status = readMapOptions(parsed, request)) return status;
    request.savedDocument = isSavedDocumentFile(request.path);
    return kExitSuccess;
}

int checkRequest(const ComputeRequest& request) {
    const std::vector<std::string> outputs = request.outputPaths();
    // The station path and each --outline value are the inputs that no output may overwrite.
    std::vector<std::string> inputs = {request.path};
    for (const auto& [name, value] : request.options) {
        if (name == "--outline") inputs.push_back(value);
    }
    // refuseOutputOverInput reports the clash itself, and its nonzero status is returned.
    if (const int refused = refuseOutputOverInput("compute", outputs, inputs)) return refused;
    // Standard output takes one text output; files of other kinds need a name.
    std::vector<std::string> toStandardOutput;
    for (const auto& [name, value] : request.options) {
        if (value != "-") continue;
        if (name == "--save" || name == "--plot" || name == "--scale-bar" || name == "--export" ||
            name == "--export-raster")
            return usageError("compute", name +
                                             " needs a file name; '-' (standard output) takes the results, "
                                             "history, table, crosses or KML");
        if (name == "--outline" || name == "--polygons")
            return usageError("compute", name + " needs a file name; '-' is the station input only");
        // A name counts once, and only when "-" is among the output paths, so "--results -
        // --results -" counts one output.
        if (std::find(toStandardOutput.begin(), toStandardOutput.end(), name) == toStandardOutput.end() &&
            std::find(outputs.begin(), outputs.end(), value) != outputs.end())
            toStandardOutput.push_back(name);
    }
    // Two different outputs on "-", such as "--results - --table -", are refused, naming the first
    // two found.
    if (toStandardOutput.size() > 1)
        return usageError("compute", toStandardOutput[0] + " and " + toStandardOutput[1] +
                                         " cannot both go to standard output ('-')");

    const bool scaleBar = std::any_of(request.options.begin(), request.options.end(),
                                      [](const auto& o) { return o.first == "--scale-bar"; });
    // A saved document lets --scale-bar through without any cell option.
    if (scaleBar && request.cellKinds() == 0 && !request.savedDocument)
        return usageError("compute",
                          "--scale-bar draws the colour scale of the cells: give --delaunay, --grid-nn or "
                          "--grid-dw");

    // Every output is checked before anything is read or computed, so that a mistyped folder costs
    // no work.
    for (const std::string& output : outputs) {
        // An empty problem means the path can be written. The first path that fails ends the run
        // with kExitInputOutput, not a usage error.
        if (const std::string problem = outputPathProblem(output); !problem.empty()) {
            printErr("ostrel-cli compute: cannot write " + problem + "\n");
            return kExitInputOutput;
        }
    }
    return kExitSuccess;
}

}  // namespace ostrel::cli
