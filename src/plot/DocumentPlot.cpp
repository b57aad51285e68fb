/*
 * Three functions turn a document's current state into plot inputs: updateSceneFromDocument pushes
 * settings, the plot rectangle and the station, polygon and overlay lists into a PlotScene;
 * plotSourceForDocument copies the fields drawing reads into a PlotSource; scaleBarForDocument
 * builds the colour scale bar's values from a caller-supplied PlotSettings. None of them changes
 * the document.
 */
#include "plot/DocumentPlot.h"

#include "document/CellColoring.h"
#include "document/MyDocument.h"

namespace ostrel {

void updateSceneFromDocument(PlotScene& scene, const MyDocument& doc) {
    const PlotSettings& settings = doc.plotSettings();
    // The scene receives the settings after the document's error scaling has been applied, not the
    // raw stored ones.
    scene.setSettings(doc.withErrorScaling(settings));
    scene.mapping().setUserDefinedScale(settings.userDefinedScale);
    // The stored rectangle is passed on only when the user-defined scale is on; otherwise the
    // mapping keeps whatever rectangle it already has.
    if (settings.userDefinedScale) scene.mapping().setUserDefinedRect(settings.userDefinedRect);
    scene.setAdeqStations(doc.adeqStationsForPlot());
    scene.setAdeqSelStations(doc.adeqSelStationsForPlot());
    scene.setNearestStationsPoint(doc.nearestStationsPoint());
    scene.setOutlierStations(doc.outlierStationsForPlot());
    // Polygon vertices arrive as (easting, northing) in the plot frame: (x2, x1).
    std::vector<std::vector<QPointF>> polygons;
    for (const auto& polygon : doc.polygonsForPlot()) {
        std::vector<QPointF>& out = polygons.emplace_back();
        // Each Pair's first value becomes x and its second value becomes y, without conversion.
        for (const Pair& p : polygon) out.emplace_back(p.first, p.second);
    }
    scene.setPolygons(polygons);
    scene.setOverlayLines(doc.overlaysForPlot());
    scene.setCursorInt(doc.cursorInt());
}

PlotSource plotSourceForDocument(const MyDocument& doc) {
    PlotSource s;
    s.referenceFrame = doc.referenceFrame();
    s.dimension = doc.dimension();
    s.f3DAs2D = doc.f3DAs2D();
    s.cells = doc.cells();
    s.kindOfCells = doc.kindOfCells();
    s.bestFitForAll = doc.bestFitForAll();
    s.bestFitForSelected = doc.bestFitForSelected();
    s.strainAtPoints = doc.strainAtPoints();
    s.strainAtStations = doc.strainAtStations();
    s.isHorizontal = doc.isHorizontal();
    s.paramStrainAtPoint = doc.paramStrainAtPoint().toList();
    s.drawAlphaCircles = doc.drawAlphaCircles();
    s.coordinatesFormat = doc.coordinatesFormat();
    s.ratesPerYear = doc.ratesPerYear();
    // Only LL and UTM data get a zone: LL uses the document's average UTM zone, UTM converts its
    // signed zone, and any other format leaves the zone at its default.
    if (s.coordinatesFormat == "LL")
        s.zone = doc.avUtmZone();
    else if (s.coordinatesFormat == "UTM")
        s.zone = TheOperator::zoneForSignedUtmZone(doc.utmZone());
    return s;
}

ScaleBarScene scaleBarForDocument(const MyDocument& doc, const PlotSettings& settings) {
    ScaleBarScene bar;
    bar.hasCells = !doc.cells().empty();
    bar.colorOfCells = settings.colorOfCells;
    bar.colorRamp = settings.colorRamp;
    // Open ends are flagged only for the robust limit mode.
    bar.openEnds = settings.scaleLimits == kLimitsRobust;
    bar.perYear = doc.ratesPerYear();
    bar.limits = {settings.maxScaleBar, settings.minScaleBar, settings.rangeScaleBar};
    // The grid description depends on the kind of cells and on each gridding method's parameters;
    // the count of adequate stations passed here is the same number the Weighted panel displays as
    // its neighbours.
    bar.gridString = altGridString(doc.kindOfCells(), doc.coordinatesFormat(), doc.paramDelaunay().toList(),
                                   doc.paramNearestNeighbor().toList(), doc.paramDistWeighted().toList(),
                                   doc.adeqStationsForPlot().size());
    return bar;
}

}  // namespace ostrel
