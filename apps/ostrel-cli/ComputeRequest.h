#pragma once
// ostrel-cli compute: what a command line asks for (the input, the settings, the computations and
// the outputs), read from its options and checked before any file is read.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CliSupport.h"
#include "PlotOutputs.h"
#include "document/Parameters.h"
#include "document/PlotSettings.h"
#include "document/RunSettings.h"

namespace ostrel::cli {

// --deactivate or --select with the station names it gives.
struct StationNamesOption {
    std::string option;  // "--deactivate" or "--select"
    std::vector<std::string> names;
};

struct ComputeRequest {
    // The arguments as given, flags included (the outputs record them as their provenance), and
    // every option that takes a value, in the order given.
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> options;

    // The input: a station file ("-" for standard input) or a saved document.
    std::string path;
    bool savedDocument = false;
    StationInputOptions input;
    std::optional<std::string> polygons, outline;
    std::vector<MapSettings::Overlay> overlays;

    // Settings, applied to the document before any computation.
    bool dwEverywhere = false;
    RunSettings settings;                          // frame, errors, slices, --as-2d, --scale-errors
    std::vector<StationNamesOption> stationNames;  // in the order given
    bool flagOutliers = false, deactivateOutliers = false;

    // Computations.
    bool bestFit = false, bestFitSelected = false, delaunay = false, gridCompare = false;
    std::optional<ParamStrainAtPoint> atStations;  // the method of --at-stations, used at points too
    std::vector<std::pair<double, double>> points;
    std::optional<double> minAngle;
    std::optional<ParamNearestNeighbor> gridNN;
    std::optional<ParamDistWeighted> gridDW;

    // Outputs (the last one given of each).
    std::optional<std::string> results, history, save, table, vectors, raster, crosses, kml;
    PlotOptions plot;
    bool hideInsignificant = false;  // grey out the insignificant results in the pictures

    // How many kinds of cells are asked for (--delaunay, --grid-nn, --grid-dw).
    int cellKinds() const;
    // True when any estimate is asked for.
    bool computes() const;
    // The first option given that writes results (the results file, history, table, crosses,
    // raster), which need an estimate.
    std::optional<std::string> firstResultsOutput() const;
    // True when an output can show the stations alone (the map, scale bar, KML, document, layers).
    bool mapOutput() const;
    // Every file the outputs write, in the order given.
    std::vector<std::string> outputPaths() const;
};

// Reads the command line into `request`. Returns kExitSuccess, or kExitUsage having said what is
// wrong: with the options' values, the way the computations combine, an overlay or a plot option.
int readRequest(const std::vector<std::string>& args, ComputeRequest& request);

// Checks the outputs before anything is read or computed: none overwrites an input, standard
// output takes one of them, a scale bar has cells to colour, and every output's folder can be
// written to. Returns kExitSuccess, kExitUsage or kExitInputOutput, having said why.
int checkRequest(const ComputeRequest& request);

}  // namespace ostrel::cli
