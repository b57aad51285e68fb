// Cell drivers (triangles of the adequate stations and the two square grids), the cells outline,
// the colour limits of the cells and the cell interval.

#include "document/MyDocument.h"

#include <cmath>

#include "document/CellColoring.h"
#include "document/StrainJob.h"
#include "records/FrameAxes.h"

namespace ostrel {

// The outline is kept in the computation frame, which is the view at the identity scale and origin.
std::vector<int> MyDocument::indexesForDelaunay(const std::vector<AdequateStation>& list) const {
    return stationsInsideOutline(list, view_.cellsOutline, ScaleAndOrigin{});
}

void MyDocument::setCellsOutlineFromPolygon(const Polygon& polygon) {
    // Brought up to date first, so that the coordinate format and the average UTM zone used for
    // the conversion below are current.
    bringUpToDate(false);
    const bool ll = data_.coordinatesFormat == "LL";
    const ZoneTriple z = derived_.avUtmZone;
    QPolygonF outline;
    for (const Pair& p : polygon) {
        // In "LL" format each vertex is taken as longitude and latitude and converted to easting
        // and northing in the document's average zone; in other formats the pair is used as it
        // stands.
        const Pair en = ll ? TheOperator::utmForLongitude(p.first, p.second, z.zoneLong, z.zoneLat, z.lambda0) : p;
        FramePoint f = framePointOf(en.first, en.second);
        // In 3D computation the point from framePointOf is replaced by the projection of (east,
        // north, 0) onto the slice's pole, keeping only its first two components.
        if (computationDimension() == 3) {
            const bridge::Vec3 px = bridge::projectCoordinates({en.first, en.second, 0}, poleOfSlice());
            f = {px[0], px[1]};
        }
        // The outline is kept as the plot shows the frame.
        const MapPoint m = mapPointOf(f);
        outline.append(QPointF(m.horizontal, m.vertical));
    }
    // The whole outline is replaced, so an empty polygon leaves an empty outline.
    view_.cellsOutline = outline;
}

double MyDocument::gridCellCount(double spacing, const std::vector<AdequateStation>& a) {
    return ostrel::gridCellCount(spacing, a);
}

std::string MyDocument::gridRefusal(double spacing) {
    bringUpToDate(false);
    // Too few stations make no grid for another reason, told by the drivers.
    if (derived_.adeqStations->empty()) return {};
    // The spacing is scaled by distanceFactor() before the cells are counted, so the limit applies
    // to the grid that would really be built.
    const double count = gridCellCount(spacing * distanceFactor(), *derived_.adeqStations);
    if (count <= kMaxGridCells) return {};
    // With %.3g a count such as 2500000 prints as "2.5e+06"; an empty string from this method
    // means the grid is accepted.
    return QString::asprintf("the grid spacing gives %.3g cells, more than %.0f; choose a larger spacing", count,
                             kMaxGridCells)
        .toStdString();
}

// Only the two grid kinds can be refused; any other kind gets an empty string.
std::string MyDocument::gridRefusal(StrainJobKind kind) {
    if (kind == StrainJobKind::GridNearestNeighbor) return gridRefusal(settings_.paramNearestNeighbor.spacing);
    if (kind == StrainJobKind::GridDistanceWeighted) return gridRefusal(settings_.paramDistWeighted.spacing);
    return {};
}

std::vector<Cell> MyDocument::gridWithSpacing(double spacing, const std::vector<AdequateStation>& a) const {
    // The grid is clipped by the current cells outline, read in the same identity frame as
    // indexesForDelaunay.
    return gridCells(spacing, a, view_.cellsOutline, ScaleAndOrigin{});
}

// The three drivers differ only in the job kind they hand to runDriver.
void MyDocument::computeDelaunay() { runDriver(StrainJobKind::Delaunay); }

void MyDocument::computeGridNearestNeighbor() { runDriver(StrainJobKind::GridNearestNeighbor); }

void MyDocument::computeGridDistanceWeighted() { runDriver(StrainJobKind::GridDistanceWeighted); }

void MyDocument::updateParamStrainAtPoint() {
    ParamStrainAtPoint p = settings_.paramStrainAtPoint;
    // With no cells or a nearest-neighbour grid, strain at a point follows the grid's neighbour
    // count and maximum distance. With a distance-weighted grid, every adequate station is a
    // neighbour and the distance field carries alpha. With triangles, the settings are left as
    // they were.
    if (results_.kindOfCells == KindOfCells::None || results_.kindOfCells == KindOfCells::GridNearestNeighbor) {
        p.method = ParamStrainAtPoint::kNearestNeighbours;
        p.neighbours = settings_.paramNearestNeighbor.neighbours;
        p.distance = settings_.paramNearestNeighbor.maxDistance;
    } else if (results_.kindOfCells == KindOfCells::GridDistanceWeighted) {
        p.method = ParamStrainAtPoint::kDistanceWeighted;
        p.neighbours = int(derived_.adeqStations->size());
        p.distance = settings_.paramDistWeighted.alpha;
    }
    settings_.paramStrainAtPoint = p;
}

ScaleBarLimits MyDocument::limitsScaleBarFor(const PlotSettings& plot) const {
    std::vector<bool> slivers;
    // Distorted triangles are sought only for Delaunay cells; for the grids the empty vector is
    // passed.
    if (results_.kindOfCells == KindOfCells::Delaunay)
        slivers = distortedTriangles(results_.cells, *derived_.adeqStations, settings_.paramDelaunay.minAngle);
    return ostrel::setLimitsScaleBar(results_.cells, plot.colorOfCells, plot.insignificantResults, plot.scaleLimits,
                                     {plot.maxScaleBar, plot.minScaleBar, plot.rangeScaleBar}, slivers);
}

void MyDocument::setLimitsScaleBar() {
    // Colour limits over the cells, shown or hidden; user-defined limits (mode 2) are kept.
    const ScaleBarLimits limits = limitsScaleBarFor(view_.plot);
    view_.plot.maxScaleBar = limits.maxScaleBar;
    view_.plot.minScaleBar = limits.minScaleBar;
    view_.plot.rangeScaleBar = limits.rangeScaleBar;
    // Both signals are sent only after all three limits are stored, so listeners never see a
    // partial update.
    emit scaleLimitsChanged();
    emit scaleBarChanged();
}

void MyDocument::setCellInterval(int interval) {
    // An unchanged interval returns early, so that no redraw, settings signal or change count is
    // caused.
    if (view_.plot.cellInterval == interval) return;
    view_.plot.cellInterval = interval;
    // A redraw is asked for only when there are cells or station results to draw; the settings
    // change is signalled in either case.
    if (!results_.cells.empty() || !results_.strainAtStations.empty()) emit plotNeedsRedraw();
    emit settingsChanged();
    updateChangeCount();
}

}  // namespace ostrel
