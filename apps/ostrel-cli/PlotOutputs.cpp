/*
 * Writes the plot outputs of ostrel-cli compute and holds the help text of their options.
 * writePlotOutputs writes the KML document first when --kml is given, and returns at once if that
 * fails, so no picture is drawn after a KML failure. The pictures are then left to
 * PlotOptions::writePictures. Failures are printed on standard error with the "ostrel-cli compute:
 * " prefix and return kExitInputOutput. The exception is data that cannot be shown as KML, which
 * is a usage error.
 */
#include "PlotOutputs.h"

#include "CliSupport.h"
#include "document/KmlExport.h"
#include "document/MyDocument.h"
#include "kml/KmlDocument.h"

namespace ostrel::cli {

// --hide-insignificant takes no value, so it appears in this help but not in kPlotOptionNames.
const char* const kPlotOptionsHelp =
    "Plot (drawn after the computations):\n"
    "  --plot FILE            picture of the plot: .pdf, .eps, .svg or .png\n"
    "  --size WxH             its size in points (pixels for PNG), default 800x600\n"
    "  --show LIST, --hide LIST\n"
    "                         layers, separated by commas: stations, labels, vectors, polygons,\n"
    "                         extension, shortening, shear, rotation, ellipses, stereonets,\n"
    "                         bestfit, points, atstations, cells, grid, frame (axes or\n"
    "                         graticule, distance scale and north arrow; shown by default),\n"
    "                         legend, colorscale (the colour scale of the cells on the map)\n"
    "  --glyph-scale auto|fixed\n"
    "                         auto: principal axes, ellipses and vectors (with arrowheads) sized\n"
    "                         by magnitude, the largest about one cell or station spacing, with\n"
    "                         reference lengths in the legend; fixed: the scales of the document\n"
    "  --title TEXT           title drawn above the map\n"
    "  --labels thinned|all   thinned: names that would overlap are left out and names and\n"
    "                         stations stay clear over cells (default); all: every name\n"
    "  --color-by Q           cell colour: extension, extension-error, shortening,\n"
    "                         shortening-error, shear, shear-error, dilatation, dilatation-error,\n"
    "                         rotation, rotation-error, second-invariant or none\n"
    "  --ramp 0..3            colour ramp: blue-white-red, blue-cyan/yellow-red, rainbow,\n"
    "                         blue-yellow-red\n"
    "  --limits auto|symmetric|robust|MIN:MAX\n"
    "                         colour limits of the cells; robust spans the 2nd to the 98th\n"
    "                         percentile of the cells; auto and robust leave out Delaunay\n"
    "                         triangles with an angle below the minimum angle (10 unless\n"
    "                         --min-angle) and are symmetric about zero for the extension,\n"
    "                         shortening, dilatation and rotation\n"
    "  --hide-insignificant   grey out the cells, triangles and glyphs whose shown quantity (the\n"
    "                         one of --color-by; the extension with none) is smaller than its\n"
    "                         error at the chosen level (--errors); they stay out of the colour\n"
    "                         limits\n"
    "  --scale-bar FILE       picture of the colour scale of the cells (.pdf, .eps, .svg or .png);\n"
    "                         needs cells with a value to colour (--delaunay, --grid-nn, --grid-dw)\n"
    "  --kml FILE             KML document of the plot for a virtual globe (LL or UTM data in a\n"
    "                         horizontal view); its ticks are as long as on a plot of --size;\n"
    "                         '-' for standard output\n";

namespace {

// Writes the KML document either to standard output or to the file given by --kml.
int writeKml(MyDocument& doc, const PlotOptions& plot, const std::string& dataName) {
    // The document is brought up to date before the menu check, so that the check sees the current
    // data and view.
    doc.bringUpToDate();
    // Whether KML may be written is decided by the document's rule for enabling its saveKML: menu
    // item, which is the same rule the application uses.
    if (!doc.validateMenuItem("saveKML:").enabled)
        return usageError("compute", "--kml needs LL or UTM data shown in a horizontal view");
    // The plot of --size gives the scale that turns tick lengths into metres.
    const double scalePlot = doc.plotScaleAt(plot.size());
    const std::string& kmlPath = *plot.kmlPath();
    QString error;
    // For standard output, the KML input is built here so that its document name can be set from
    // dataName before it is serialised. The settings are kept in a local variable because only
    // their address is passed.
    if (kmlPath == "-") {
        const PlotSettings settings = plot.settingsFor(doc);
        std::optional<KmlInput> input = kmlExportInput(doc, QStringLiteral("-"), scalePlot, &settings, &error);
        if (!input) {
            printErr("ostrel-cli compute: " + error.toStdString() + "\n");
            return kExitInputOutput;
        }
        // dataName defaults to empty, and an empty dataName leaves the document name empty.
        input->documentName = dataName;
        printOut(kmlDocument(*input));
        return kExitSuccess;
    }
    // A file goes through saveKML, and a failure prints its error after "cannot write".
    const bool ok = saveKML(doc, QString::fromStdString(kmlPath), scalePlot, plot.settingsFor(doc), &error);
    if (!ok) {
        printErr("ostrel-cli compute: cannot write " + error.toStdString() + "\n");
        return kExitInputOutput;
    }
    return kExitSuccess;
}

}  // namespace

int writePlotOutputs(MyDocument& doc, const PlotOptions& plot, const std::string& dataName) {
    // The KML is written before any picture, and any status other than success ends the call
    // before writePictures is reached.
    if (plot.kmlPath()) {
        if (const int status = writeKml(doc, plot, dataName); status != kExitSuccess) return status;
    }
    std::string error;
    // writePictures reports failure by returning false with its message in `error`, and that
    // message is printed with the command prefix.
    if (!plot.writePictures(doc, &error)) {
        printErr("ostrel-cli compute: " + error + "\n");
        return kExitInputOutput;
    }
    return kExitSuccess;
}

}  // namespace ostrel::cli
