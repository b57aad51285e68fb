/*
 * Builds the plot's resting lower status text from the document. It starts with a fixed measuring
 * hint; when cells exist and are shown, it adds a description chosen by the document's kind of
 * cells.
 */
#include "panels/PlotStatusText.h"

#include "document/MyDocument.h"
#include "records/NumberText.h"

namespace ostrel {

QString lowerFieldString(const MyDocument& doc) {
    std::string s = "Hold MB1 and drag to see coordinates.\t\t";
    if (doc.cells().empty() || !doc.plotSettings().showCells) return QString::fromStdString(s);
    // A non-empty coordinates format labels the spacing, distance and alpha in kilometres.
    const bool km = !doc.coordinatesFormat().empty();
    switch (doc.kindOfCells()) {
    case 1:
        s += "Delaunay. ";
        // The minimum angle appears only when distorted triangles are excluded; otherwise only
        // "Delaunay. " follows the hint.
        if (doc.paramDelaunay().excludeDistorted) s += cformat("Minimum angle = %.2f", doc.paramDelaunay().minAngle);
        break;
    case 2: {
        const ParamNearestNeighbor& p = doc.paramNearestNeighbor();
        s += "Nearest Neighbor. ";
        s += cformat(km ? "Grid spacing (km) = %.2f. " : "Grid spacing = %.2f. ", p.spacing);
        s += cformat("Neighbors = %d. ", p.neighbours);
        s += cformat(km ? "Max. distance (km) = %.2f. " : "Max. distance = %.2f. ", p.maxDistance);
        break;
    }
    case 3: {
        const ParamDistWeighted& p = doc.paramDistWeighted();
        s += "Distance Weighted. ";
        s += cformat(km ? "Grid spacing (km) = %.2f. " : "Grid spacing = %.2f. ", p.spacing);
        // The neighbour count shown here is the number of stations usable for the plot, not a
        // stored parameter.
        s += cformat("Neighbors = %d. ", int(doc.adeqStationsForPlot().size()));
        s += cformat(km ? "Alpha (km) = %.2f. " : "Alpha = %.2f. ", p.alpha);
        break;
    }
    // Any other kind adds nothing after the hint.
    default:
        break;
    }
    return QString::fromStdString(s);
}

}  // namespace ostrel
