// What a saved document holds, for `ostrel-cli info`.

#include <QFile>

#include "CliSupport.h"
#include "document/MyDocument.h"
#include "document/SavedDocumentFile.h"
#include "records/NumberText.h"
#include "stationfiles/StationFormats.h"

namespace ostrel::cli {

// Forwards to ostrel::isSavedDocumentFile, so that runInfo in this namespace can send a saved
// document to runInfoDocument before it tries to read the path as a station file.
bool isSavedDocumentFile(const std::string& path) { return ostrel::isSavedDocumentFile(path); }

// Loads the saved document and prints one labelled line per property on standard output. If
// loading fails, the loader's message goes to standard error with the "ostrel-cli: " prefix,
// nothing is printed on standard output, and the status is kExitInputOutput.
int runInfoDocument(const std::string& path) {
    MyDocument doc;
    QString error;
    if (!doc.loadFromFile(QString::fromStdString(path), &error)) {
        printErr("ostrel-cli: " + error.toStdString() + "\n");
        return kExitInputOutput;
    }
    // Pads the label so that every value starts in one column: a label shorter than 20 characters
    // gets 20 - size spaces after its colon, and a longer one gets a single space. For example,
    // "UTM zone" (8 characters) becomes "UTM zone:" plus 12 spaces, 21 characters before the
    // value.
    auto line = [](std::string_view label, const std::string& value) {
        std::string out(label);
        out += ':';
        out.append(label.size() < 20 ? 20 - label.size() : 1, ' ');
        return out + value + "\n";
    };
    const StationFormat& format = *StationFormats::format(doc.stationsFormat());
    std::size_t active = 0;
    // Counts the active stations for the "N (M active)" line below.
    for (const Station& s : doc.stations()) active += s.active() ? 1 : 0;
    // The names are indexed by the integer value of kindOfCells() on the Cells line, so their
    // order follows the order of that value.
    const char* kinds[] = {"none", "Delaunay triangles", "nearest-neighbour grid", "distance-weighted grid"};
    std::string out;
    out += line("Document", path);
    out += line("Station format", std::string(format.name) + " (" + formatInWords(format) + ")");
    out += line("Dimension", std::to_string(doc.dimension()));
    out += line("Coordinates format", coordinatesInWords(doc.coordinatesFormat()));
    // Only a UTM document shows a zone here; an LL document reads "none", with no zone derived
    // from its stations.
    out += line("UTM zone", doc.coordinatesFormat() == "UTM" ? zoneInWords(doc.utmZone()) : "none");
    out += line("Stations", std::to_string(doc.stations().size()) + " (" + std::to_string(active) + " active)");
    out += line("Polygons", std::to_string(doc.polygons().size()));
    // Prints one "Overlay" line per overlay, so this label can repeat, or be missing when there
    // are no overlays.
    for (const MapSettings::Overlay& o : doc.plotSettings().map.overlays)
        out += line("Overlay", o.path.toStdString() + " (" + o.color.name().toStdString() + ", width " +
                                   QString::number(o.width).toStdString() + ")");
    // Only "f" reads as final positions; any other value is reported as initial positions.
    out += line("Reference frame",
                doc.referenceFrame() == "f" ? "final positions (Eulerian)" : "initial positions (Lagrangian)");
    // Only "2s" reads as two sigma, and only "perturbation" as perturbation; any other value falls
    // to one sigma or to covariance propagation.
    out += line("Errors",
                std::string(doc.errorKind() == "2s" ? "two sigma" : "one sigma") +
                    (doc.errorMethod() == "perturbation" ? ", by perturbation" : ", propagated from the covariance"));
    // The slice line appears only for 3D documents.
    if (doc.dimension() == 3) out += line("Slice", doc.slice3D() + (doc.f3DAs2D() ? " (3D data as 2D)" : ""));
    out += line("Best fit for all", std::to_string(doc.bestFitForAll().size()));
    out += line("Best fit selected", std::to_string(doc.bestFitForSelected().size()));
    out += line("Strain at points", std::to_string(doc.strainAtPoints().size()));
    out += line("Strain at stations", std::to_string(doc.strainAtStations().size()));
    out += line("Cells", std::to_string(doc.cells().size()) + " (" + kinds[int(doc.kindOfCells())] + ")");
    printOut(out);
    return kExitSuccess;
}

}  // namespace ostrel::cli
