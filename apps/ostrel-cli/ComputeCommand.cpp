// ostrel-cli compute: strain from a station file or a saved document, through the same document
// model as the application, with its results file, strain history and saved document.

#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "CliSupport.h"
#include "ComputeRequest.h"
#include "PlotOutputs.h"
#include "ProjectVersion.h"
#include "document/ComputeSteps.h"
#include "document/GisExport.h"
#include "document/MyDocument.h"
#include "document/RunSettings.h"
#include "document/SaveFile.h"
#include "gis/StrainCrosses.h"
#include "gis/StrainRaster.h"
#include "gis/TidyTable.h"
#include "gis/VectorLayers.h"
#include "records/MemoryBudget.h"
#include "records/NumberText.h"

namespace ostrel::cli {
namespace {

constexpr const char* kHelp =
    "Usage: ostrel-cli compute STATIONS_OR_DOCUMENT [OPTIONS]\n"
    "Computes strain from a station text file or a saved document (.ostrel) and writes the\n"
    "results, the strain history and the document.\n"
    "\n"
    "Settings (applied first, in this order):\n"
    "  --frame i|f            reference frame: initial (Lagrangian) or final (Eulerian) positions\n"
    "  --errors 1s|2s         one- or two-sigma errors\n"
    "  --error-method propagated|perturbation\n"
    "                         errors propagated from the fit's full covariance (the default), or\n"
    "                         each quantity's change when every gradient component is shifted by\n"
    "                         its own error (as results made before propagation; for comparison)\n"
    "  --slice XY|XZ|YZ|avgZ  3D slice kind\n"
    "  --datum F              slice position along its normal, a fraction 0..1 of the range\n"
    "  --width F              slice half-thickness, a fraction of the range\n"
    "  --inclined X:Y:Z:STRIKE:DIP:WIDTH\n"
    "                         inclined slice through the point (fractions of the x, y, z ranges)\n"
    "                         with strike and dip in degrees and half-thickness WIDTH (a fraction)\n"
    "  --as-2d                treat 3D data as 2D\n"
    "  --deactivate NAME,...  deactivate the named stations\n"
    "  --select NAME,...      select the named stations (for --best-fit-selected)\n"
    "  --flag-outliers        test each active station's displacement against the fit of its 8\n"
    "                         nearest neighbours that leaves it out (both covariances, scaled by\n"
    "                         the neighbours' own scatter about the fit); the stations that\n"
    "                         disagree (a 1 % chance of naming any station of data that agree)\n"
    "                         are named on standard error, marked on the plot and flagged in the\n"
    "                         table's station rows and the stations layer (outlier, outlier_f,\n"
    "                         outlier_p); nothing is removed\n"
    "  --deactivate-outliers  as --flag-outliers, and deactivate the stations it names before\n"
    "                         any estimate\n"
    "Computations (at least one, unless the input is a document with results or the run only draws\n"
    "or saves the stations with --plot, --kml, --export or --save):\n"
    "  --best-fit             best fit for all adequate stations\n"
    "  --best-fit-selected    best fit for the selected adequate stations\n"
    "  --at-stations nn:COUNT:MAXDIST | dw:ALPHA\n"
    "                         strain at every station from its COUNT nearest neighbours within\n"
    "                         MAXDIST, or from all stations weighted with ALPHA\n"
    "  --at-point X:Y         strain at a point (repeatable): X east or longitude, Y north or\n"
    "                         latitude, in the file's own coordinates (for vertical and inclined\n"
    "                         slices: the plot's coordinates in the slice plane); uses the method\n"
    "                         of --at-stations, else the document's own\n"
    "  --delaunay             strain in the triangles of a Delaunay triangulation of the stations\n"
    "  --min-angle DEG        with --delaunay (or --grid-compare): leave out triangles with an angle\n"
    "                         below DEG (0..60)\n"
    "  --grid-nn SPACING:COUNT:MAXDIST\n"
    "                         strain in square cells of side SPACING from the COUNT nearest\n"
    "                         stations of each cell centre within MAXDIST\n"
    "  --grid-dw SPACING:ALPHA\n"
    "                         strain in square cells of side SPACING from all stations weighted\n"
    "                         with ALPHA\n"
    "  --dw-everywhere        distance weighting (dw at points, --grid-dw) gives a result also\n"
    "                         where the data do not surround the point; by default a point needs\n"
    "                         stations within 2 ALPHA of it on every side (inside their convex\n"
    "                         hull), at least 3 (2D) or 4 (3D) of them\n"
    "  --grid-compare         with --grid-nn and --grid-dw of one SPACING (2D): the grid computed\n"
    "                         three ways, from the nearest stations, by distance weighting and\n"
    "                         from the Delaunay triangles of all the stations (a cell takes the\n"
    "                         triangle holding its centre), and compared: the table, layers and\n"
    "                         rasters get for each cell how many methods give a value (methods)\n"
    "                         and per quantity (principal values, maximum shear, dilatation,\n"
    "                         rotation, second invariant, gradient and strain tensor) the mean\n"
    "                         over those methods, their spread (the sample standard deviation,\n"
    "                         where two or more give a value) and each method's value, as\n"
    "                         dilatation_mean, _spread, _nn, _dw, _delaunay (before the units:\n"
    "                         rotation_spread_rad_per_yr); directions are not compared. The\n"
    "                         results, plot, KML and saved document show the nearest-neighbour grid\n"
    "  --outline FILE         with a cell option: only cells whose centre (triangles: stations)\n"
    "                         lies inside the first polygon of FILE, a polygon file in the data's\n"
    "                         own horizontal coordinates\n"
    "  --polygons FILE        display polygons from FILE (a polygon file in the data's own\n"
    "                         coordinates), drawn on plots and kept in the saved document; they\n"
    "                         replace those a saved document holds\n"
    "  --overlay FILE[:COLOR[:WIDTH]]\n"
    "                         lines of a GIS file (coastlines, faults, borders; GeoPackage,\n"
    "                         Shapefile, GeoJSON or any vector format GDAL reads) drawn over the\n"
    "                         plot in the data's projection; COLOR a name or #RRGGBB (default\n"
    "                         dark grey), WIDTH in points (default 1). Repeatable; kept in the\n"
    "                         saved document by the file's path\n"
    "  Distances (MAXDIST, ALPHA, SPACING) are kilometres for LL and UTM data, data units otherwise.\n"
    "Output:\n"
    "  --results FILE         the strain results file (tab-separated); without it (or with '-')\n"
    "                         the results are printed on standard output, unless another output\n"
    "                         goes there\n"
    "  --history FILE         the strain history: every calculation report; '-' for standard output\n"
    "  --save FILE            the document, saved for ostrel-cli and the application, with the\n"
    "                         plot options given (layers, colours, limits, glyph scales, title)\n"
    "  --table FILE           a tidy CSV table: one row per estimate (kind, name, position, every\n"
    "                         quantity with its error, the significance |value| / error of\n"
    "                         dilatation, rotation, maximum shear and second invariant (_snr),\n"
    "                         stations used, chi-square, the gradient gradient_ij = d(u_i)/d(x_j)\n"
    "                         and the strain tensor strain_ij, x east and y north on the Earth);\n"
    "                         '-' for standard output\n"
    "  --export FILE          GIS layers of the stations and every result (.gpkg: all layers in\n"
    "                         one file; .geojson, .shp, .fgb: one file a layer, FILE_<layer>.ext)\n"
    "  --crosses FILE         strain crosses for GMT's psvelo -Sx: lon lat eps1 eps2 azimuth (of\n"
    "                         eps2, the shortening), one line per result; '-' for standard output\n"
    "  --scale-errors         errors times the square root of their fit's reduced chi-square, in\n"
    "                         the calculation reports (--history; each says its factor), the table,\n"
    "                         layers and rasters (the factor is the field error_scale); the results\n"
    "                         file has no errors, the saved document keeps the unscaled ones\n"
    "  --export-raster FILE   the grid's quantities as raster bands (.tif or .nc), NaN where a\n"
    "                         cell has no result\n"
    "Estimates without a result (a singular fit, a point the data do not surround) are counted on\n"
    "standard error, naming the first few, and left out of the results file and the pictures; the\n"
    "table and the layers keep every estimate asked for in its place, with empty values. Ill-\n"
    "conditioned fits (some combination of the gradient determined over 1000 times less well than\n"
    "the best one) are counted too. A run in which no estimate has a result writes no file; every\n"
    "output's folder is checked before the input is read.\n"
    "Examples:\n"
    "  ostrel-cli compute velocities.vel --best-fit --table strain.csv\n"
    "  ostrel-cli compute solution.csv --units mm/yr --columns name=Site,ve=dE,vn=dN --best-fit\n"
    "  ostrel-cli compute norcal.txt --grid-dw 25:40 --export strain.gpkg --export-raster strain.tif\n";
constexpr const char* kExitHelp =
    "Exit status: 0 success, 1 usage error, 2 input or output error, or a requested result that\n"
    "came out empty.\n";

// A progress bar on standard error, drawn only on a terminal and only once a run has taken more
// than a second, so that quick runs print nothing.
class ProgressBar {
public:
    explicit ProgressBar(MyDocument& doc) : enabled_(isatty(STDERR_FILENO) != 0) {
        if (!enabled_) return;
        QObject::connect(&doc, &MyDocument::progressStarted, [this](const QString& text, bool) {
            text_ = text.toStdString();
            value_ = 0;
            started_ = std::chrono::steady_clock::now();
            shown_ = false;
        });
        QObject::connect(&doc, &MyDocument::progressAdvanced, [this](double by) {
            const int before = int(value_);
            value_ = std::min(100.0, value_ + by);
            if (int(value_) != before && std::chrono::steady_clock::now() - started_ >= std::chrono::seconds(1)) {
                shown_ = true;
                draw();
            }
        });
        QObject::connect(&doc, &MyDocument::progressFinished, [this] {
            if (shown_) printErr("\r\033[K");
            shown_ = false;
            text_.clear();
        });
    }

private:
    void draw() {
        const int filled = int(value_ * 30 / 100);
        printErr("\r[" + std::string(std::size_t(filled), '#') + std::string(std::size_t(30 - filled), ' ') + "] " +
                 cformat("%3d%%", int(value_)) + " " + text_);
    }

    bool enabled_;
    bool shown_ = false;
    std::string text_;
    double value_ = 0;
    std::chrono::steady_clock::time_point started_;
};

bool writeText(const std::string& path, const QByteArray& bytes, std::string* error) {
    QString reason;
    if (!saveFileAtomically(QString::fromStdString(path), bytes, &reason)) {
        *error = path + ": " + reason.toStdString();
        return false;
    }
    return true;
}

// Where the outputs came from: the program, the input and every option given, flags included,
// in the order given.
std::vector<std::pair<std::string, std::string>> provenance(const std::string& input,
                                                            const std::vector<std::string>& args) {
    std::vector<std::pair<std::string, std::string>> out = {{"program", std::string("ostrel-cli ") + kProjectVersion},
                                                            {"input_file", input}};
    std::string settings;
    bool inputSkipped = false;
    for (const std::string& a : args) {
        if (!inputSkipped && a == input) {
            inputSkipped = true;
            continue;
        }
        settings += (settings.empty() ? "" : " ") + a;
    }
    out.emplace_back("settings", settings);
    return out;
}

// True when the document holds an estimate with a result.
bool hasAnyResult(const MyDocument& doc) {
    return !doc.bestFitForAll().empty() || !doc.bestFitForSelected().empty() || !doc.strainAtPoints().empty() ||
           !doc.strainAtStations().empty() ||
           std::any_of(doc.cells().begin(), doc.cells().end(), [](const Cell& c) { return c.strain.has_value(); });
}

int printHelp() {
    printOut(kHelp);
    printOut(kPlotOptionsHelp);
    printOut(inputOptionsHelp());
    printOut(kExitHelp);
    return kExitSuccess;
}

int loadDocument(MyDocument& doc, const std::string& path) {
    QString error;
    if (!doc.loadFromFile(QString::fromStdString(path), &error)) {
        printErr("ostrel-cli: " + error.toStdString() + "\n");
        return kExitInputOutput;
    }
    return kExitSuccess;
}

// Reads a station file into the document. A file that cannot be read, or geographic stations too
// wide for one UTM zone, are told (naming the file) and give kExitInputOutput.
int readStations(MyDocument& doc, const std::string& path, const StationInputOptions& input) {
    std::optional<StationsReadResult> read = readStationsOrReport(path, input);
    if (!read || refuseTooWideForOneZone(path, *read)) return kExitInputOutput;
    doc.setReadStations(std::move(*read));
    doc.acceptReadStations();
    // The reader's working memory (the file's text, its notes on every line) is freed by now.
    returnFreedMemory();
    return kExitSuccess;
}

// The display polygons of a polygon file, replacing those the document holds.
int addPolygons(MyDocument& doc, const std::optional<std::string>& path) {
    if (!path) return kExitSuccess;
    PolygonsReadResult read = doc.readPolygonsFile(*path);
    if (!read.okayToRead) {
        printErr("ostrel-cli: " + read.reason + "\n");
        return kExitInputOutput;
    }
    doc.installReadPolygons(std::move(read.readPolygons), MyDocument::ReplaceAnswer::Replace);
    return kExitSuccess;
}

// Overlays a saved document lists but whose files cannot be read now are told and left undrawn.
void warnOfUnreadableOverlays(const MyDocument& doc) {
    for (const QString& problem : doc.overlayProblems())
        printErr("ostrel-cli: " + problem.toStdString() + " (warning: the overlay is not drawn)\n");
}

// Adds the overlays to the document's map, in one step. A file that cannot be read is told and
// gives kExitInputOutput, with no overlay added.
int addOverlays(MyDocument& doc, const std::vector<MapSettings::Overlay>& overlays) {
    const QString error = doc.addOverlays(overlays);
    if (error.isEmpty()) return kExitSuccess;
    printErr("ostrel-cli: " + error.toStdString() + "\n");
    return kExitInputOutput;
}

// Frame, errors and slice, the scaling of the reports' errors and 3D data taken as 2D. Slice
// options and --as-2d are usage errors for 2D data.
int applyComputationParameters(MyDocument& doc, const ComputeRequest& request) {
    const std::string problem = applyRunSettings(doc, request.settings);
    return problem.empty() ? kExitSuccess : usageError("compute", problem);
}

// Deactivates or selects the named stations, in the order given; a name that matches no station
// is a usage error, one that matches several a warning.
int applyStationNames(MyDocument& doc, const ComputeRequest& request) {
    for (const auto& [name, names] : request.stationNames) {
        std::vector<std::string> missing;
        for (const std::string& n : names) {
            const auto matches = std::count_if(doc.stations().begin(), doc.stations().end(),
                                               [&](const Station& s) { return s.stationName() == n; });
            if (matches > 1)
                printErr("ostrel-cli compute: warning: " + name + ": the name '" + n + "' matches " +
                         std::to_string(matches) + " stations; all of them are " +
                         (name == "--select" ? "selected" : "deactivated") + "\n");
        }
        const bool found = name == "--deactivate" ? doc.setActiveNamed(names, false, &missing)
                                                  : doc.selectStationsNamed(names, &missing);
        if (!found) return usageError("compute", "no station named '" + missing.front() + "' in " + request.path);
    }
    return kExitSuccess;
}

// Names the stations that disagree with their neighbours and, when asked, deactivates them.
void screenOutliers(MyDocument& doc, bool deactivate) {
    for (const std::string& line : screenOutliersStep(doc, deactivate)) printErr("ostrel-cli compute: " + line + "\n");
}

int applySettings(MyDocument& doc, const ComputeRequest& request) {
    if (const int status = applyComputationParameters(doc, request)) return status;
    if (const int status = applyStationNames(doc, request)) return status;
    // The outlier screen runs on the stations as the run leaves them active, before any estimate,
    // so that the estimates leave out the stations it deactivates.
    if (request.flagOutliers) screenOutliers(doc, request.deactivateOutliers);
    return kExitSuccess;
}

// The usage errors that need the stations: nothing to compute, or too few neighbours for a fit.
int checkComputations(const MyDocument& doc, const ComputeRequest& request) {
    const std::optional<std::string> resultsOutput = request.firstResultsOutput();
    if (!request.computes() && !hasAnyResult(doc) && (resultsOutput || (!request.mapOutput() && !request.flagOutliers)))
        return usageError("compute", "nothing to compute" + (resultsOutput ? " for " + *resultsOutput : std::string()) +
                                         (request.savedDocument ? " (" + request.path + " holds no results)" : "") +
                                         ": give --best-fit, --best-fit-selected, --at-stations, --at-point, "
                                         "--delaunay, --grid-nn or --grid-dw");

    // A fit needs at least 3 (2D) or 4 (3D) stations: fewer neighbours can give no estimate.
    if (const std::string problem = neighbourCountProblem(doc, request.atStations, request.gridNN); !problem.empty())
        return usageError("compute", problem);
    return kExitSuccess;
}

// What the computations leave for the outputs: the run's status so far (kExitInputOutput once a
// product asked for has come out empty) and the estimates asked for.
struct Computed {
    int status = kExitSuccess;
    std::optional<GridComparison> comparison;
    EstimateRequests requests;
};

// Says what a computation told and notes an empty product in `status`.
void report(const ComputeNotes& notes, int& status) {
    for (const std::string& message : notes.messages) printErr("ostrel-cli compute: " + message + "\n");
    if (notes.failed) status = kExitInputOutput;
}

void computeBestFits(MyDocument& doc, const ComputeRequest& request, int& status) {
    for (const bool selected : {false, true}) {
        if (!(selected ? request.bestFitSelected : request.bestFit)) continue;
        ComputeNotes notes;
        computeBestFitStep(doc, selected, notes);
        report(notes, status);
    }
}

// The method of --at-stations becomes the document's (points use it too), and strain is
// computed at every station.
void computeAtStations(MyDocument& doc, const ComputeRequest& request, int& status) {
    if (!request.atStations) return;
    ComputeNotes notes;
    computeStrainAtStationsStep(doc, *request.atStations, notes);
    report(notes, status);
}

// Limits the cells to the first polygon of the outline file.
int setOutline(MyDocument& doc, const std::string& outlinePath) {
    const OutlineOutcome outline = setOutlineFromFile(doc, outlinePath);
    if (!outline.usageProblem.empty()) return usageError("compute", outline.usageProblem);
    if (!outline.refusal.empty()) {
        printErr("ostrel-cli: " + outline.refusal + "\n");
        return kExitInputOutput;
    }
    for (const std::string& warning : outline.warnings) printErr("ostrel-cli: " + warning + "\n");
    return kExitSuccess;
}

// A grid too fine for memory is refused before anything is computed.
int refuseTooFineGrid(MyDocument& doc, const ComputeRequest& request) {
    if (!request.gridNN && !request.gridDW) return kExitSuccess;
    const std::string why = doc.gridRefusal(request.gridNN ? request.gridNN->spacing : request.gridDW->spacing);
    return why.empty() ? kExitSuccess : usageError("compute", why);
}

// The triangles or the grid, or the grid computed by every method and compared.
int computeCells(MyDocument& doc, const ComputeRequest& request, Computed& computed) {
    const bool outline = request.outline.has_value();
    if (request.delaunay) {
        ComputeNotes notes;
        computeDelaunayStep(doc, request.minAngle, outline, notes);
        report(notes, computed.status);
    }
    if (request.gridCompare) {
        computed.comparison.emplace();
        ComputeNotes notes;
        const std::string problem = computeGridComparisonStep(doc, *request.gridNN, *request.gridDW, request.minAngle,
                                                              outline, *computed.comparison, notes);
        if (!problem.empty()) return usageError("compute", problem);
        report(notes, computed.status);
    }
    if (request.gridNN && !request.gridCompare) {
        ComputeNotes notes;
        computeGridNearestNeighborStep(doc, *request.gridNN, outline, notes);
        report(notes, computed.status);
    }
    if (request.gridDW && !request.gridCompare) {
        ComputeNotes notes;
        computeGridDistWeightedStep(doc, *request.gridDW, outline, notes);
        report(notes, computed.status);
    }
    return kExitSuccess;
}

// Strain at each point asked for, kept and reported; the points join the estimates the outputs
// show, with or without a result.
void computeAtPoints(MyDocument& doc, const ComputeRequest& request, Computed& computed) {
    ComputeNotes notes;
    computeStrainAtPointsStep(doc, request.points, computed.requests, notes);
    report(notes, computed.status);
}

// Every computation asked for, in a fixed order, each reporting the estimates without a result.
// Returns an exit status when the run must stop at once (a usage error that needs the stations,
// an outline that cannot be read); the products that came out empty are in `computed.status`.
int compute(MyDocument& doc, const ComputeRequest& request, Computed& computed) {
    computeBestFits(doc, request, computed.status);
    computeAtStations(doc, request, computed.status);
    if (request.outline) {
        if (const int status = setOutline(doc, *request.outline)) return status;
    }
    if (const int status = refuseTooFineGrid(doc, request)) return status;
    if (const int status = computeCells(doc, request, computed)) return status;
    computed.requests.bestFitForAll = request.bestFit;
    computed.requests.bestFitForSelected = request.bestFitSelected;
    if (computed.comparison) computed.requests.gridComparison = &*computed.comparison;
    computeAtPoints(doc, request, computed);
    return kExitSuccess;
}

// The results file, or the results on standard output when no other output goes there.
int writeResults(MyDocument& doc, const ComputeRequest& request, bool anyResult) {
    // Another output on standard output takes the place of the results there.
    const bool standardOutputTaken =
        request.table == "-" || request.crosses == "-" || request.kml == "-" || request.history == "-";
    if (request.results && *request.results != "-") {
        QString failure;
        if (!doc.writeStrainToText(QString::fromStdString(*request.results), &failure)) {
            printErr("ostrel-cli compute: cannot write " + failure.toStdString() + "\n");
            return kExitInputOutput;
        }
    } else if (!standardOutputTaken && anyResult) {
        doc.produceStrainResults([](std::string_view piece) {
            printOut(piece);
            return true;
        });
    }
    return kExitSuccess;
}

int writeHistory(const MyDocument& doc, const std::optional<std::string>& history) {
    if (!history) return kExitSuccess;
    std::string error;
    if (*history == "-") {
        printOut(doc.strainHistory().toStdString());
    } else if (!writeText(*history, doc.strainHistory().toUtf8(), &error)) {
        printErr("ostrel-cli compute: cannot write " + error + "\n");
        return kExitInputOutput;
    }
    return kExitSuccess;
}

// The estimates as a table, strain crosses, GIS layers and raster bands.
int writeEstimates(MyDocument& doc, const ComputeRequest& request, const Computed& computed) {
    const auto& table = request.table;
    const auto& crosses = request.crosses;
    const auto& vectors = request.vectors;
    const auto& raster = request.raster;
    if (!table && !vectors && !raster && !crosses) return kExitSuccess;
    StrainEstimates set = strainEstimatesForDocument(doc, doc.ratesPerYear(),
                                                     provenance(request.path, request.arguments), computed.requests);
    set.scaleErrors = request.settings.scaleErrors.value_or(false);
    if (set.scaleErrors) set.metadata.emplace_back("errors", "scaled by the square root of the reduced chi-square");
    if (table && !writeOutput("compute", *table, tidyTableText(set))) return kExitInputOutput;
    if (crosses && !writeOutput("compute", *crosses, strainCrossesText(set))) return kExitInputOutput;
    if (vectors) {
        const VectorExportResult written = writeVectorLayers(set, *vectors);
        if (!written.ok) {
            printErr("ostrel-cli compute: cannot write " + written.error + "\n");
            return kExitInputOutput;
        }
    }
    if (raster &&
        std::none_of(doc.cells().begin(), doc.cells().end(), [](const Cell& c) { return c.strain.has_value(); }) &&
        !(computed.comparison && computed.comparison->anyValue())) {
        // The grid failed (and said so); a raster of NaN alone would pass for one.
        printErr("ostrel-cli compute: " + *raster + ": not written: no cell has a result\n");
    } else if (raster) {
        if (const std::string problem = writeStrainRaster(set, *raster); !problem.empty()) {
            printErr("ostrel-cli compute: cannot write " + problem + "\n");
            return kExitInputOutput;
        }
    }
    return kExitSuccess;
}

// The document, with the plot options given made its own.
int saveDocument(MyDocument& doc, const ComputeRequest& request) {
    if (!request.save) return kExitSuccess;
    request.plot.applyTo(doc);
    QString why;
    if (!doc.saveToFile(QString::fromStdString(*request.save), &why)) {
        printErr("ostrel-cli compute: cannot write " + why.toStdString() + "\n");
        return kExitInputOutput;
    }
    return kExitSuccess;
}

// Every output asked for, in a fixed order; the first that fails ends the run.
int writeOutputs(MyDocument& doc, const ComputeRequest& request, const Computed& computed) {
    // A run without any result writes nothing: each failed product has said why.
    const bool anyResult = hasAnyResult(doc) || (computed.comparison && computed.comparison->anyValue());
    if (request.computes() && !anyResult) {
        printErr("ostrel-cli compute: no estimate has a result; nothing written\n");
        return kExitInputOutput;
    }
    if (const std::string problem = request.plot.scaleBarProblem(doc); !problem.empty()) {
        printErr("ostrel-cli compute: cannot draw " + problem + "\n");
        return kExitInputOutput;
    }
    if (const int status = writeResults(doc, request, anyResult)) return status;
    if (const int status = writeHistory(doc, request.history)) return status;
    if (const int status = writeEstimates(doc, request, computed)) return status;
    if (const int status = saveDocument(doc, request)) return status;
    const std::string dataName = request.path == "-"
                                     ? "standard input"
                                     : QFileInfo(QString::fromStdString(request.path)).completeBaseName().toStdString();
    const int written = writePlotOutputs(doc, request.plot, dataName);
    return written != kExitSuccess ? written : computed.status;
}

}  // namespace

int runCompute(const std::vector<std::string>& args) {
    if (wantsHelp(args)) return printHelp();
    ComputeRequest request;
    if (const int status = readRequest(args, request)) return status;
    if (const int status = checkRequest(request)) return status;

    MyDocument doc;
    doc.setDwSupportRule(!request.dwEverywhere);
    // The fits' gradients and strain tensors are shown only by the estimate outputs (and compared
    // by --grid-compare); without those they are not kept, which halves the memory of the cells.
    doc.setFitTensorsKept(request.table || request.crosses || request.vectors || request.raster || request.gridCompare);
    ProgressBar progress(doc);
    if (const int status =
            request.savedDocument ? loadDocument(doc, request.path) : readStations(doc, request.path, request.input))
        return status;
    if (const int status = addPolygons(doc, request.polygons)) return status;
    warnOfUnreadableOverlays(doc);
    if (const int status = addOverlays(doc, request.overlays)) return status;
    if (const int status = applySettings(doc, request)) return status;
    if (const int status = checkComputations(doc, request)) return status;
    Computed computed;
    if (const int status = compute(doc, request, computed)) return status;
    return writeOutputs(doc, request, computed);
}

}  // namespace ostrel::cli
