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
#include "GridCompareOption.h"
#include "ProjectVersion.h"
#include "OverlayOption.h"
#include "PlotOptions.h"
#include "document/GisExport.h"
#include "document/MyDocument.h"
#include "gis/StrainCrosses.h"
#include "gis/StrainRaster.h"
#include "gis/TidyTable.h"
#include "gis/VectorLayers.h"
#include "document/SaveFile.h"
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
        printErr("\r[" + std::string(std::size_t(filled), '#') + std::string(std::size_t(30 - filled), ' ') +
                 "] " + cformat("%3d%%", int(value_)) + " " + text_);
    }

    bool enabled_;
    bool shown_ = false;
    std::string text_;
    double value_ = 0;
    std::chrono::steady_clock::time_point started_;
};

std::vector<std::string> splitList(const std::string& text, char sep) {
    std::vector<std::string> out;
    for (std::string_view item : splitAll(text, sep)) out.emplace_back(item);
    return out;
}

// Numbers separated by ':' that must all be present and complete.
std::optional<std::vector<double>> numbers(const std::vector<std::string>& items) {
    std::vector<double> out;
    for (const std::string& item : items) {
        if (item.empty() || leadingNumberLength(item) != item.size()) return std::nullopt;
        const std::optional<double> x = leadingNumber(item);  // nothing beyond the range of double
        if (!x) return std::nullopt;
        out.push_back(*x);
    }
    return out;
}

bool writeText(const std::string& path, const QByteArray& bytes, std::string* error) {
    QString reason;
    if (!saveFileAtomically(QString::fromStdString(path), bytes, &reason)) {
        *error = path + ": " + reason.toStdString();
        return false;
    }
    return true;
}

// The outline as the plot would hold it had it been drawn at scale 1 with the origin at zero: the
// polygon is taken into the stations' computation frame as they are (geographic points into the
// document's UTM zone, then the frame's axes), and its view point is (x2, x1) of that frame.
// About 10 GB of cells and results.
constexpr double kMaxCliGridCells = 3e7;

CellsPath outlineInComputationFrame(MyDocument& doc, const Polygon& polygon) {
    doc.bringUpToDate(false);
    const bool ll = doc.coordinatesFormat() == "LL";
    const ZoneTriple z = doc.avUtmZone();
    CellsPath path;
    for (const Pair& p : polygon) {
        const Pair en = ll ? TheOperator::utmForLongitude(p.first, p.second, z.zoneLong, z.zoneLat, z.lambda0) : p;
        double x1 = en.second, x2 = en.first;  // 2D: the frame's first axis is northing-like
        if (doc.computationDimension() == 3) {
            const bridge::Vec3 px = bridge::projectCoordinates({en.first, en.second, 0}, doc.poleOfSlice());
            x1 = px[0];
            x2 = px[1];
        }
        path.outline.append(QPointF(x2, x1));
    }
    path.scaleAndOrigin = {0, 0, 0, 0, 1};
    return path;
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
    return !doc.bestFitForAll().empty() || !doc.bestFitForSelected().empty() ||
           !doc.strainAtPoints().empty() || !doc.strainAtStations().empty() ||
           std::any_of(doc.cells().begin(), doc.cells().end(),
                       [](const Cell& c) { return c.strain.has_value(); });
}

}  // namespace

int runCompute(const std::vector<std::string>& argsIn) {
    if (wantsHelp(argsIn)) {
        printOut(kHelp);
        printOut(kPlotOptionsHelp);
        printOut(inputOptionsHelp());
        printOut(kExitHelp);
        return kExitSuccess;
    }
    bool bestFit = false, bestFitSelected = false, as2D = false, delaunay = false, dwEverywhere = false,
         scaleErrors = false, hideInsignificant = false, flagOutliers = false, deactivateOutliers = false;
    bool gridCompare = false;
    std::vector<std::string> args;
    for (const std::string& a : argsIn) {
        if (a == "--best-fit") bestFit = true;
        else if (a == "--grid-compare") gridCompare = true;
        else if (a == "--dw-everywhere") dwEverywhere = true;
        else if (a == "--best-fit-selected") bestFitSelected = true;
        else if (a == "--as-2d") as2D = true;
        else if (a == "--delaunay") delaunay = true;
        else if (a == "--scale-errors") scaleErrors = true;
        else if (a == "--hide-insignificant") hideInsignificant = true;
        else if (a == "--flag-outliers") flagOutliers = true;
        else if (a == "--deactivate-outliers") flagOutliers = deactivateOutliers = true;
        else args.push_back(a);
    }
    std::vector<std::string_view> valued = {"--frame",      "--errors",   "--error-method",   "--slice",   "--datum",
                                            "--width",      "--inclined", "--deactivate", "--select",
                                            "--at-stations", "--at-point", "--results", "--history", "--save",
                                            "--min-angle",  "--grid-nn",  "--grid-dw",  "--outline", "--polygons", "--overlay",
                                            "--table", "--export", "--export-raster", "--crosses"};
    valued.insert(valued.end(), std::begin(kPlotOptionNames), std::end(kPlotOptionNames));
    valued.insert(valued.end(), std::begin(kInputOptionNames), std::end(kInputOptionNames));
    const ParsedArgs parsed = parseArgs(args, valued);
    if (!parsed.problem.empty()) return usageError("compute", parsed.problem);
    std::string inputProblem;
    const std::optional<StationInputOptions> input = inputOptions(parsed, &inputProblem);
    if (!input) return usageError("compute", inputProblem);
    if (parsed.positional.size() != 1) return usageError("compute", "give exactly one station file or document");
    const std::string& path = parsed.positional.front();

    // Check every option before reading anything.
    std::optional<ParamStrainAtPoint> method;
    std::vector<std::pair<double, double>> points;
    std::optional<double> datum, width;
    std::optional<std::vector<double>> inclined;
    std::optional<double> minAngle;
    std::optional<ParamNearestNeighbor> gridNN;
    std::optional<ParamDistWeighted> gridDW;
    for (const auto& [name, value] : parsed.options) {
        if (name == "--frame" && value != "i" && value != "f") return usageError("compute", "--frame takes i or f");
        if (name == "--errors" && value != "1s" && value != "2s")
            return usageError("compute", "--errors takes 1s or 2s");
        if (name == "--error-method" && value != "propagated" && value != "perturbation")
            return usageError("compute", "--error-method takes propagated or perturbation");
        if (name == "--slice" && value != "XY" && value != "XZ" && value != "YZ" && value != "avgZ")
            return usageError("compute", "--slice takes XY, XZ, YZ or avgZ");
        if (name == "--datum" || name == "--width") {
            const auto v = numbers({value});
            if (!v) return usageError("compute", name + " takes a number");
            (name == "--datum" ? datum : width) = v->front();
        }
        if (name == "--inclined") {
            inclined = numbers(splitList(value, ':'));
            if (!inclined || inclined->size() != 6)
                return usageError("compute", "--inclined takes X:Y:Z:STRIKE:DIP:WIDTH");
        }
        if (name == "--at-stations") {
            const std::vector<std::string> items = splitList(value, ':');
            const auto v = numbers(std::vector<std::string>(items.begin() + 1, items.end()));
            ParamStrainAtPoint p;
            if (items[0] == "nn" && v && v->size() == 2 && (*v)[0] >= 1 && (*v)[0] == std::floor((*v)[0]) &&
                (*v)[1] > 0) {
                p.method = 0;
                p.neighbours = int((*v)[0]);
                p.distance = (*v)[1];
            } else if (items[0] == "dw" && v && v->size() == 1 && (*v)[0] > 0) {
                p.method = 1;
                p.distance = (*v)[0];
            } else {
                return usageError("compute", "--at-stations takes nn:COUNT:MAXDIST or dw:ALPHA");
            }
            method = p;
        }
        if (name == "--min-angle") {
            const auto v = numbers({value});
            if (!v || v->front() < 0 || v->front() > 60) return usageError("compute", "--min-angle takes degrees from 0 to 60");
            minAngle = v->front();
        }
        if (name == "--grid-nn") {
            const auto v = numbers(splitList(value, ':'));
            if (!v || v->size() != 3 || !((*v)[0] > 0) || !((*v)[1] >= 1) || (*v)[1] != std::floor((*v)[1]) ||
                (*v)[1] > 1e9 || !((*v)[2] > 0))
                return usageError("compute", "--grid-nn takes SPACING:COUNT:MAXDIST (positive, COUNT a whole number)");
            ParamNearestNeighbor p;
            p.spacing = (*v)[0];
            p.neighbours = int((*v)[1]);
            p.maxDistance = (*v)[2];
            gridNN = p;
        }
        if (name == "--grid-dw") {
            const auto v = numbers(splitList(value, ':'));
            if (!v || v->size() != 2 || !((*v)[0] > 0) || !((*v)[1] > 0))
                return usageError("compute", "--grid-dw takes SPACING:ALPHA (both positive)");
            ParamDistWeighted p;
            p.spacing = (*v)[0];
            p.alpha = (*v)[1];
            gridDW = p;
        }
        if (name == "--at-point") {
            const auto v = numbers(splitList(value, ':'));
            if (!v || v->size() != 2) return usageError("compute", "--at-point takes X:Y");
            points.emplace_back((*v)[0], (*v)[1]);
        }
    }

    const int cellKinds = int(delaunay) + int(gridNN.has_value()) + int(gridDW.has_value());
    if (gridCompare) {
        if (const std::string problem = gridCompareProblem(delaunay, gridNN, gridDW); !problem.empty())
            return usageError("compute", problem);
    } else if (cellKinds > 1) {
        return usageError("compute", "give only one of --delaunay, --grid-nn and --grid-dw");
    }
    if (minAngle && !delaunay && !gridCompare) return usageError("compute", "--min-angle needs --delaunay");
    const std::optional<std::string> outlinePath = parsed.option("--outline");
    if (outlinePath && cellKinds == 0) return usageError("compute", "--outline needs --delaunay, --grid-nn or --grid-dw");

    if (const auto vectors = parsed.option("--export"); vectors && !isVectorExportPath(*vectors))
        return usageError("compute", "--export writes .gpkg, .geojson, .shp or .fgb files, not '" + *vectors + "'");
    if (const auto raster = parsed.option("--export-raster")) {
        if (!isRasterExportPath(*raster))
            return usageError("compute", "--export-raster writes .tif or .nc files, not '" + *raster + "'");
        if (!gridNN && !gridDW && !isSavedDocumentFile(path))
            return usageError("compute", "--export-raster needs --grid-nn or --grid-dw");
    }

    std::vector<MapSettings::Overlay> overlays;
    for (const auto& [name, value] : parsed.options) {
        if (name != "--overlay") continue;
        std::string problem;
        const auto overlay = parseOverlayOption(value, &problem);
        if (!overlay) return usageError("compute", problem);
        overlays.push_back(*overlay);
    }

    std::string plotProblem;
    std::optional<PlotOptions> plotOptions = PlotOptions::parse(parsed, &plotProblem);
    if (!plotOptions) return usageError("compute", plotProblem);
    if (hideInsignificant) plotOptions->greyOutInsignificant();

    std::vector<std::string> outputs;
    {
        std::vector<std::string> inputs = {path};
        for (const auto& [name, value] : parsed.options) {
            if (name == "--outline") inputs.push_back(value);
            if (name == "--results" || name == "--history" || name == "--save" || name == "--plot" ||
                name == "--scale-bar" || name == "--kml" || name == "--table" || name == "--export" ||
                name == "--crosses" || name == "--export-raster")
                outputs.push_back(value);
        }
        if (const int refused = refuseOutputOverInput("compute", outputs, inputs)) return refused;
        // Standard output takes one text output; files of other kinds need a name.
        std::vector<std::string> toStandardOutput;
        for (const auto& [name, value] : parsed.options) {
            if (value != "-") continue;
            if (name == "--save" || name == "--plot" || name == "--scale-bar" || name == "--export" ||
                name == "--export-raster")
                return usageError("compute", name + " needs a file name; '-' (standard output) takes the results, "
                                                    "history, table, crosses or KML");
            if (name == "--outline" || name == "--polygons")
                return usageError("compute", name + " needs a file name; '-' is the station input only");
            if (std::find(toStandardOutput.begin(), toStandardOutput.end(), name) == toStandardOutput.end() &&
                std::find(outputs.begin(), outputs.end(), value) != outputs.end())
                toStandardOutput.push_back(name);
        }
        if (toStandardOutput.size() > 1)
            return usageError("compute", toStandardOutput[0] + " and " + toStandardOutput[1] +
                                             " cannot both go to standard output ('-')");
    }

    // Outputs of results (the results file, history, table, crosses, raster) need an estimate; the
    // map, the KML, the GIS layers and the document can show the stations alone.
    const bool computes =
        bestFit || bestFitSelected || parsed.option("--at-stations") || !points.empty() || cellKinds > 0;
    std::optional<std::string> resultsOutput;
    bool mapOutput = false;
    for (const auto& [name, value] : parsed.options) {
        if (!resultsOutput && (name == "--results" || name == "--history" || name == "--table" ||
                               name == "--crosses" || name == "--export-raster"))
            resultsOutput = name;
        if (name == "--plot" || name == "--scale-bar" || name == "--kml" || name == "--save" ||
            name == "--export")
            mapOutput = true;
    }
    const bool savedDocument = isSavedDocumentFile(path);
    const auto nothingToCompute = [&](const std::string& why) {
        return usageError("compute", "nothing to compute" +
                                         (resultsOutput ? " for " + *resultsOutput : std::string()) + why +
                                         ": give --best-fit, --best-fit-selected, --at-stations, --at-point, "
                                         "--delaunay, --grid-nn or --grid-dw");
    };
    if (parsed.option("--scale-bar") && cellKinds == 0 && !savedDocument)
        return usageError("compute",
                          "--scale-bar draws the colour scale of the cells: give --delaunay, --grid-nn or "
                          "--grid-dw");

    // Every output is checked before anything is read or computed, so that a mistyped folder costs
    // no work.
    for (const std::string& output : outputs) {
        if (const std::string problem = outputPathProblem(output); !problem.empty()) {
            printErr("ostrel-cli compute: cannot write " + problem + "\n");
            return kExitInputOutput;
        }
    }

    MyDocument doc;
    doc.setDwSupportRule(!dwEverywhere);
    ProgressBar progress(doc);
    if (savedDocument) {
        QString error;
        if (!doc.loadFromFile(QString::fromStdString(path), &error)) {
            printErr("ostrel-cli: " + error.toStdString() + "\n");
            return kExitInputOutput;
        }
    } else {
        std::optional<StationsReadResult> read = readStationsOrReport(path, *input);
        if (!read || refuseTooWideForOneZone(path, *read)) return kExitInputOutput;
        doc.setReadStations(ReadStations{read->stationsFormat, read->newDimension, read->newCoordinatesFormat,
                                         read->newUtmZone, std::move(read->readStations), read->ratesPerYear});
        doc.acceptReadStations();
    }
    const bool threeD = doc.dimension() == 3;
    if (const auto polygonsPath = parsed.option("--polygons")) {
        PolygonsReadResult read = doc.readPolygonsFile(*polygonsPath);
        if (!read.okayToRead) {
            printErr("ostrel-cli: " + read.reason + "\n");
            return kExitInputOutput;
        }
        doc.installReadPolygons(std::move(read.readPolygons), MyDocument::ReplaceAnswer::Replace);
    }
    // Overlays a saved document lists but whose files cannot be read now are told and left undrawn.
    for (const QString& problem : doc.overlayProblems())
        printErr("ostrel-cli: " + problem.toStdString() + " (warning: the overlay is not drawn)\n");
    if (!overlays.empty()) {
        MapSettings map = doc.plotSettings().map;
        for (const MapSettings::Overlay& overlay : overlays) {
            const QString error = doc.checkOverlayFile(overlay.path);
            if (!error.isEmpty()) {
                printErr("ostrel-cli: " + error.toStdString() + "\n");
                return kExitInputOutput;
            }
            // A file listed already takes the new style.
            std::erase_if(map.overlays, [&](const MapSettings::Overlay& o) { return o.path == overlay.path; });
            map.overlays.push_back(overlay);
        }
        doc.setMapSettings(map, QStringLiteral("Add Overlays"));
    }

    ParMD c = doc.parMD();
    bool sliceOption = false;
    for (const auto& [name, value] : parsed.options) {
        if (name == "--frame") c.referenceFrame = value;
        if (name == "--errors") c.errorKind = value;
        if (name == "--error-method") c.errorMethod = value;
        if (name == "--slice") c.slice3D = value, sliceOption = true;
    }
    if (datum) c.datum3D = *datum, sliceOption = true;
    if (width) c.width3D = *width, sliceOption = true;
    if (inclined) {
        sliceOption = true;
        c.altSlice = true;
        c.xSlice = (*inclined)[0];
        c.ySlice = (*inclined)[1];
        c.zSlice = (*inclined)[2];
        c.strikeSlice = (*inclined)[3];
        c.dipSlice = (*inclined)[4];
        c.widthAltSlice = (*inclined)[5];
    }
    if (sliceOption && !threeD) return usageError("compute", "slice options need 3D data");
    if (as2D && !threeD) return usageError("compute", "--as-2d needs 3D data");
    doc.setComputationParameters(c);
    doc.setScaleReportErrors(scaleErrors);
    if (as2D && !doc.f3DAs2D()) doc.toggle3DAs2D();

    for (const auto& [name, value] : parsed.options) {
        if (name != "--deactivate" && name != "--select") continue;
        std::vector<std::string> missing;
        const std::vector<std::string> names = splitList(value, ',');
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
        if (!found) return usageError("compute", "no station named '" + missing.front() + "' in " + path);
    }

    // The outlier screen runs on the stations as the run leaves them active, before any estimate,
    // so that the estimates leave out the stations it deactivates.
    if (flagOutliers) {
        const OutlierMarks& marks = doc.screenOutliers();
        std::string names;
        for (const std::string& n : doc.outlierNames()) names += (names.empty() ? ": " : ", ") + n;
        printErr("ostrel-cli compute: " + std::string(marks.screen.outliers.empty() ? "" : "warning: ") +
                 outlierSummary(marks.screen) + names + "\n");
        if (deactivateOutliers && doc.deactivateOutliers())
            printErr("ostrel-cli compute: deactivated " + std::to_string(marks.stationIndexes.size()) +
                     (marks.stationIndexes.size() == 1 ? " station" : " stations") + " that disagree with their neighbours\n");
    }

    if (!computes && !hasAnyResult(doc) && (resultsOutput || (!mapOutput && !flagOutliers)))
        return nothingToCompute(savedDocument ? " (" + path + " holds no results)" : "");

    // A fit needs at least 3 (2D) or 4 (3D) stations: fewer neighbours can give no estimate.
    const int fitMinimum = doc.computationDimension() == 3 ? 4 : 3;
    if (method && method->method == 0 && method->neighbours < fitMinimum)
        return usageError("compute", "--at-stations nn: COUNT must be at least " + std::to_string(fitMinimum) +
                                         " for " + std::to_string(doc.computationDimension()) + "D strain");
    if (gridNN && gridNN->neighbours < fitMinimum)
        return usageError("compute", "--grid-nn: COUNT must be at least " + std::to_string(fitMinimum) + " for " +
                                         std::to_string(doc.computationDimension()) + "D strain");

    int status = kExitSuccess;
    auto tooFew = [&](const char* what, int count) {
        printErr(std::string("ostrel-cli compute: ") + what + ": too few adequate stations (" +
                 std::to_string(count) + ", at least " + (doc.computationDimension() == 3 ? "4" : "3") +
                 " needed)\n");
        status = kExitInputOutput;
    };
    // The estimates of a computation without a result, and its ill-conditioned fits; an empty
    // product is a failure of the run.
    auto reportEstimates = [&](const char* what, MyDocument::Estimates which, std::size_t results) {
        const MyDocument::EstimateFaults& f = doc.estimateFaults(which);
        if (f.failed.count() > 0)
            printErr(std::string("ostrel-cli compute: ") + what + ": " + f.failed.summary("have no result") + "\n");
        if (f.illConditioned.count() > 0)
            printErr(std::string("ostrel-cli compute: ") + what + ": warning: " +
                     f.illConditioned.summary("are ill-conditioned") + "; their errors are large in some direction\n");
        if (results == 0 && f.failed.count() > 0) status = kExitInputOutput;
    };
    if (bestFit) {
        doc.computeBestFitForAll();
        reportEstimates("best fit", MyDocument::Estimates::bestFitForAll, doc.bestFitForAll().size());
        if (doc.bestFitForAll().empty() && doc.estimateFaults(MyDocument::Estimates::bestFitForAll).failed.count() == 0)
            tooFew("best fit", int(doc.adeqStationsForPlot().size()));
    }
    if (bestFitSelected) {
        doc.computeBestFitForSelected();
        reportEstimates("best fit for the selected stations", MyDocument::Estimates::bestFitForSelected,
                        doc.bestFitForSelected().size());
        if (doc.bestFitForSelected().empty() &&
            doc.estimateFaults(MyDocument::Estimates::bestFitForSelected).failed.count() == 0)
            tooFew("best fit for the selected stations", int(doc.adeqSelStationsForPlot().size()));
    }
    if (method) {
        ParamStrainAtPoint p = doc.paramStrainAtPoint();
        p.method = method->method;
        p.neighbours = method->method == 0 ? method->neighbours : p.neighbours;
        p.distance = method->distance;
        doc.setParamStrainAtPoint(p);
    }
    if (std::any_of(parsed.options.begin(), parsed.options.end(),
                    [](const auto& o) { return o.first == "--at-stations"; })) {
        doc.computeStrainAtStations();
        reportEstimates("strain at stations", MyDocument::Estimates::strainAtStations, doc.strainAtStations().size());
        if (doc.strainAtStations().empty() &&
            doc.estimateFaults(MyDocument::Estimates::strainAtStations).failed.count() == 0)
            tooFew("strain at stations", int(doc.adeqStationsForPlot().size()));
    }
    if (outlinePath) {
        if (!doc.isHorizontal())
            return usageError("compute", "--outline needs a horizontal view (2D data, or an XY or avgZ slice)");
        const PolygonsReadResult read = polygonsFromTextFile(*outlinePath, doc.coordinatesFormat(), doc.utmZone());
        if (!read.okayToRead) {
            printErr("ostrel-cli: " + read.reason + "\n");
            return kExitInputOutput;
        }
        if (read.readPolygons.empty() || read.readPolygons.front().size() < 3) {
            printErr("ostrel-cli: " + *outlinePath + ": the outline needs a polygon of at least three points\n");
            return kExitInputOutput;
        }
        if (read.readPolygons.size() > 1)
            printErr("ostrel-cli: " + *outlinePath + ": warning: only the first polygon limits the cells\n");
        doc.setCellsPath(outlineInComputationFrame(doc, read.readPolygons.front()));
    }
    // A grid too fine for memory is refused before anything is computed.
    if (gridNN || gridDW) {
        doc.bringUpToDate(false);
        const double spacing = (gridNN ? gridNN->spacing : gridDW->spacing) * doc.distanceFactor();
        const double count = MyDocument::gridCellCount(spacing, doc.adeqStationsForPlot());
        if (!doc.adeqStationsForPlot().empty() && count > kMaxCliGridCells)
            return usageError("compute", "the grid spacing gives " + cformat("%.3g", count) + " cells, more than " +
                                             cformat("%.0f", kMaxCliGridCells) + "; choose a larger spacing");
    }
    auto reportCells = [&](const char* what) {
        std::size_t withStrain = 0;
        for (const Cell& cell : doc.cells()) withStrain += cell.strain.has_value();
        reportEstimates(what, MyDocument::Estimates::cells, withStrain);
        if (doc.cells().empty()) {
            printErr(std::string("ostrel-cli compute: ") + what +
                     (outlinePath ? ": no cell lies inside the outline\n" : ": no cell\n"));
            status = kExitInputOutput;
        } else if (withStrain == 0) {
            printErr(std::string("ostrel-cli compute: ") + what + ": no cell has a result\n");
            status = kExitInputOutput;
        }
    };
    if (delaunay) {
        ParamDelaunay p = doc.paramDelaunay();
        p.excludeDistorted = minAngle.has_value();
        if (minAngle) p.minAngle = *minAngle;
        doc.setParamDelaunay(p);
        doc.computeDelaunay();
        if (doc.kindOfCells() != 1) tooFew("triangles", int(doc.adeqStationsForPlot().size()));
        else reportCells("triangles");
    }
    std::optional<GridComparison> comparison;
    if (gridCompare) {
        comparison.emplace();
        const int compared =
            runGridCompare(doc, *gridNN, *gridDW, minAngle, outlinePath.has_value(), *comparison);
        if (compared == kExitUsage) return compared;
        if (compared != kExitSuccess) status = compared;
    }
    if (gridNN && !gridCompare) {
        ParamNearestNeighbor p = doc.paramNearestNeighbor();
        p.spacing = gridNN->spacing;
        p.neighbours = gridNN->neighbours;
        p.maxDistance = gridNN->maxDistance;
        doc.setParamNearestNeighbor(p);
        doc.computeGridNearestNeighbor();
        if (doc.kindOfCells() != 2) tooFew("grid", int(doc.adeqStationsForPlot().size()));
        else reportCells("grid");
    }
    if (gridDW && !gridCompare) {
        ParamDistWeighted p = doc.paramDistWeighted();
        p.spacing = gridDW->spacing;
        p.alpha = gridDW->alpha;
        doc.setParamDistWeighted(p);
        doc.computeGridDistanceWeighted();
        if (doc.kindOfCells() != 3) tooFew("grid", int(doc.adeqStationsForPlot().size()));
        else reportCells("grid");
    }
    EstimateRequests requests{.bestFitForAll = bestFit, .bestFitForSelected = bestFitSelected, .points = {}};
    if (comparison) requests.gridComparison = &*comparison;
    if (!points.empty()) {
        ParamStrainAtPoint p = doc.paramStrainAtPoint();
        p.keepPoint = true;
        p.replacePoints = false;
        p.writeReport = true;
        doc.setParamStrainAtPoint(p);
        for (const auto& [x, y] : points) {
            double east = x, north = y;
            if (doc.coordinatesFormat() == "LL") {
                const ZoneTriple z = doc.avUtmZone();
                const Pair en = TheOperator::utmForLongitude(x, y, z.zoneLong, z.zoneLat, z.lambda0);
                east = en.first;
                north = en.second;
            }
            const std::size_t before = doc.strainAtPoints().size();
            doc.computeStrainAtPoint(east, north, 1);
            doc.computeStrainAtPoint(east, north, 3);
            requests.points.push_back(
                {east, north, doc.strainAtPoints().size() > before,
                 doc.coordinatesFormat() == "LL" ? std::optional(Pair{x, y}) : std::nullopt});
            if (doc.strainAtPoints().size() == before) {
                const EstimateTally& failed = doc.estimateFaults(MyDocument::Estimates::strainAtPoints).failed;
                printErr("ostrel-cli compute: no result at point " + cformat("%g:%g", x, y) + " (" +
                         (failed.count() > 0 ? failed.reasons() : std::string("too few stations within reach")) +
                         ")\n");
                status = kExitInputOutput;
            } else {
                reportEstimates("strain at point", MyDocument::Estimates::strainAtPoints, 1);
            }
        }
    }

    // A run without any result writes nothing: each failed product has said why.
    const bool anyResult = hasAnyResult(doc) || (comparison && comparison->anyValue());
    if (computes && !anyResult) {
        printErr("ostrel-cli compute: no estimate has a result; nothing written\n");
        return kExitInputOutput;
    }
    if (const std::string problem = plotOptions->scaleBarProblem(doc); !problem.empty()) {
        printErr("ostrel-cli compute: cannot draw " + problem + "\n");
        return kExitInputOutput;
    }

    std::string error;
    const std::optional<std::string> results = parsed.option("--results");
    const std::optional<std::string> table = parsed.option("--table"), vectors = parsed.option("--export"),
                                     raster = parsed.option("--export-raster"), crosses = parsed.option("--crosses");
    // Another output on standard output takes the place of the results there.
    const bool standardOutputTaken =
        table == "-" || crosses == "-" || parsed.option("--kml") == "-" || parsed.option("--history") == "-";
    if (results && *results != "-") {
        QString failure;
        if (!doc.writeStrainToText(QString::fromStdString(*results), &failure)) {
            printErr("ostrel-cli compute: cannot write " + failure.toStdString() + "\n");
            return kExitInputOutput;
        }
    } else if (!standardOutputTaken && anyResult) {
        doc.produceStrainResults([](std::string_view piece) {
            printOut(piece);
            return true;
        });
    }
    if (const auto history = parsed.option("--history")) {
        if (*history == "-") {
            printOut(doc.strainHistory().toStdString());
        } else if (!writeText(*history, doc.strainHistory().toUtf8(), &error)) {
            printErr("ostrel-cli compute: cannot write " + error + "\n");
            return kExitInputOutput;
        }
    }
    if (table || vectors || raster || crosses) {
        StrainEstimates set =
            strainEstimatesForDocument(doc, doc.ratesPerYear(), provenance(path, argsIn), requests);
        set.scaleErrors = scaleErrors;
        if (scaleErrors) set.metadata.emplace_back("errors", "scaled by the square root of the reduced chi-square");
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
            std::none_of(doc.cells().begin(), doc.cells().end(),
                         [](const Cell& c) { return c.strain.has_value(); }) &&
            !(comparison && comparison->anyValue())) {
            // The grid failed (and said so); a raster of NaN alone would pass for one.
            printErr("ostrel-cli compute: " + *raster + ": not written: no cell has a result\n");
        } else if (raster) {
            if (const std::string problem = writeStrainRaster(set, *raster); !problem.empty()) {
                printErr("ostrel-cli compute: cannot write " + problem + "\n");
                return kExitInputOutput;
            }
        }
    }
    if (const auto save = parsed.option("--save")) {
        plotOptions->applyTo(doc);
        QString why;
        if (!doc.saveToFile(QString::fromStdString(*save), &why)) {
            printErr("ostrel-cli compute: cannot write " + why.toStdString() + "\n");
            return kExitInputOutput;
        }
    }
    const std::string dataName = path == "-" ? "standard input" : QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
    const int written = plotOptions->write(doc, dataName);
    return written != kExitSuccess ? written : status;
}

}  // namespace ostrel::cli
