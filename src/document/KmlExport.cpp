/*
 * Turns a document into the KML writer's input and writes it. kmlInputForDocument copies the
 * plot's appearance settings, converting colours to RGB fractions, along with the document's
 * stations, cells and results. It also packs the cell colouring and the significance test into
 * closures that own copies of what they need. kmlExportInput brings the document up to date and
 * checks the "saveKML:" menu rule before building that input. writeKmlFile renders the text and
 * saves it atomically, and saveKML chains the two halves around the progress signals.
 */
#include "document/KmlExport.h"

#include <QFileInfo>

#include "document/CellColoring.h"
#include "document/MyDocument.h"
#include "document/SaveFile.h"

namespace ostrel {
namespace {

// Converts any colour to RGB fractions with alpha, the form KmlColor takes.
KmlColor kmlColor(const QColor& color) {
    // Calibrated RGB components in [0, 1], whatever the colour's own model.
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

}  // namespace

KmlInput kmlInputForDocument(const MyDocument& doc, const QString& path, double scalePlot) {
    // Uses the document's own plot settings.
    return kmlInputForDocument(doc, path, scalePlot, doc.plotSettings());
}

KmlInput kmlInputForDocument(const MyDocument& doc, const QString& path, double scalePlot, const PlotSettings& plot) {
    KmlInput in;
    in.documentName = path.toStdString();

    KmlPlotSettings& s = in.settings;
    s.scalePlot = scalePlot;
    s.scaleDispl = plot.scaleDispl;
    s.scalePASP = plot.scalePASP;
    s.basicTickLength = plot.basicTickLength;
    s.extensionAxesColor = kmlColor(plot.extensionAxesColor);
    s.shorteningAxesColor = kmlColor(plot.shorteningAxesColor);
    s.rLColor = kmlColor(plot.rLColor);
    s.lLColor = kmlColor(plot.lLColor);
    s.polygonsColor = kmlColor(plot.polygonsColor);
    s.displColor = kmlColor(plot.displColor);
    s.showCells = plot.showCells;
    s.colorOfCells = plot.colorOfCells;
    s.insignificantResults = plot.insignificantResults;
    s.showPolygons = plot.showPolygons;
    s.showBestFit = plot.showBestFit;
    s.showStrainAtPoints = plot.showStrainAtPoints;
    s.showExtensionAxes = plot.showExtensionAxes;
    s.showShorteningAxes = plot.showShorteningAxes;
    s.showMaxShearStrain = plot.showMaxShearStrain;
    s.showDisplVectors = plot.showDisplVectors;
    s.showStations = plot.showStations;

    in.adeqStations = doc.adeqStationsForPlot();
    // Longitude and latitude are gathered only for "LL" data, one per adequate station in the same
    // order, so index i of adeqLonLat matches index i of adeqStations.
    if (doc.coordinatesFormat() == "LL") {
        in.adeqLonLat.reserve(in.adeqStations.size());
        for (std::size_t i = 0; i < in.adeqStations.size(); ++i)
            in.adeqLonLat.push_back(doc.lonLatOfAdequateStation(i));
    }
    in.stations = doc.stations();
    in.coordinatesFormat = doc.coordinatesFormat();
    in.utmZone = doc.utmZone();
    in.referenceFrame = doc.referenceFrame();
    in.dimension = doc.dimension();
    in.f3DAs2D = doc.f3DAs2D();
    in.strainComputed = doc.strainComputed();
    in.cells = doc.cells();
    in.kindOfCells = doc.kindOfCells();
    in.polygons = doc.polygons();
    in.bestFitForAll = doc.bestFitForAll();
    in.bestFitForSelected = doc.bestFitForSelected();
    in.strainAtPoints = doc.strainAtPoints();
    in.strainAtStations = doc.strainAtStations();
    // The grid description is built from the kind of cells, the coordinate format, the parameters
    // of all three methods and the number of adequate stations.
    in.gridString = gridString(doc.kindOfCells(), doc.coordinatesFormat(), doc.paramDelaunay().toList(),
                               doc.paramNearestNeighbor().toList(), doc.paramDistWeighted().toList(),
                               doc.adeqStationsForPlot().size());

    // The colours and the limits the plot drew with: the limits are recomputed on their own events,
    // not for an export, so the globe shows what the screen shows.
    const ScaleBarLimits limits{plot.maxScaleBar, plot.minScaleBar, plot.rangeScaleBar};
    const int colorOfCells = plot.colorOfCells, colorRamp = plot.colorRamp;
    // The closure captures the limits and colour choices by value, so it stays valid after the
    // document or its plot settings change.
    in.colorOfCellWithStrain = [=](const std::optional<Strain>& strain) {
        const Rgba c = colorOfCellWithStrain(strain, colorOfCells, colorRamp, limits);
        return KmlColor{c.red, c.green, c.blue, c.alpha};
    };
    // The significance test uses the document's error-scaled copy of the given settings, captured
    // by value.
    const PlotSettings significance = doc.withErrorScaling(plot);
    in.isInsignificant = [significance](const std::optional<Strain>& strain) {
        return significance.isInsignificant(strain);
    };
    return in;
}

namespace {
// `plot` null: the document's own settings, read once the document is brought up to date.
bool writeKml(MyDocument& doc, const QString& path, double scalePlot, const PlotSettings* plot, QString* error) {
    // When the document cannot be exported, the error is already set here and no progress is
    // shown.
    std::optional<KmlInput> input = kmlExportInput(doc, path, scalePlot, plot, error);
    if (!input) return false;
    // Progress covers only rendering and writing the file.
    emit doc.progressStarted(QStringLiteral("Saving kml. PLEASE WAIT"), true);
    const bool ok = writeKmlFile(*input, path, error);
    emit doc.progressFinished();
    return ok;
}
}  // namespace

std::optional<KmlInput> kmlExportInput(MyDocument& doc, const QString& path, double scalePlot, const PlotSettings* plot,
                                       QString* error) {
    // A true result from bringUpToDate means something was recomputed, so the plot is asked to
    // redraw.
    if (doc.bringUpToDate()) emit doc.plotNeedsRedraw();
    // Uses the same rule as the menu item: "LL" or "UTM" coordinates in a horizontal view.
    if (!doc.validateMenuItem("saveKML:").enabled) {
        if (error)
            *error = path + QStringLiteral(
                                ": only documents in LL or UTM coordinates shown in a horizontal "
                                "view can be exported as KML");
        return std::nullopt;
    }
    // The name shown in the viewer is the file's name without folder and extension, as the user
    // named the data; a full path would show where it was written, on somebody else's disk.
    return kmlInputForDocument(doc, QFileInfo(path).completeBaseName(), scalePlot, plot ? *plot : doc.plotSettings());
}

bool writeKmlFile(const KmlInput& input, const QString& path, QString* error) {
    // The whole KML text is built in memory before anything is written.
    const std::string text = kmlDocument(input);
    QString reason;
    // On failure, saveFileAtomically fills reason, and the message shown is prefixed by the path.
    const bool ok = saveFileAtomically(path, QByteArrayView(text.data(), qsizetype(text.size())), &reason);
    if (!ok && error) *error = path + QStringLiteral(": ") + reason;
    return ok;
}

bool saveKML(MyDocument& doc, const QString& path, double scalePlot, QString* error) {
    // A null plot makes kmlExportInput read the document's settings after bringUpToDate has run.
    return writeKml(doc, path, scalePlot, nullptr, error);
}

bool saveKML(MyDocument& doc, const QString& path, double scalePlot, const PlotSettings& plot, QString* error) {
    return writeKml(doc, path, scalePlot, &plot, error);
}

}  // namespace ostrel
