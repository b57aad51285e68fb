// Cell drivers (triangles of the adequate stations and the two square grids), the cells outline,
// the colour limits of the cells and the cell interval.

#include "document/MyDocument.h"

#include <cmath>

#include "document/CellColoring.h"
#include "document/StrainJob.h"

namespace ostrel {

std::array<double, 5> MyDocument::presentScaleAndOrigin() const {
    return scaleAndOriginSource_ ? scaleAndOriginSource_() : cellsPath_.scaleAndOrigin;
}

QPolygonF MyDocument::transformCellsPathToCurrentScaleAndOrigin() const {
    const QPolygonF& outline = cellsPath_.outline;
    if (outline.isEmpty()) return {};
    const std::array<double, 5>& then = cellsPath_.scaleAndOrigin;
    const std::array<double, 5> now = presentScaleAndOrigin();
    const double x0 = then[0], y0 = then[1], p0 = then[2], q0 = then[3], s0 = then[4];
    const double x = now[0], y = now[1], p = now[2], q = now[3], s = now[4];
    // A stored scale of zero (an outline from a damaged file) cannot be mapped: use it as drawn.
    if (s0 == 0 || !std::isfinite(s0)) return outline;
    const double k = s / s0;
    const double tx = (x0 - x) * s - p0 * k + p;
    const double ty = (y0 - y) * s - q0 * k + q;
    QPolygonF mapped;
    mapped.reserve(outline.size());
    for (const QPointF& v : outline) mapped.append(QPointF(v.x() * k + tx, v.y() * k + ty));
    return mapped;
}

std::vector<int> MyDocument::indexesForDelaunay(const std::vector<AdequateStation>& list) const {
    return stationsInsideOutline(list, transformCellsPathToCurrentScaleAndOrigin(),
                                 ScaleAndOrigin::fromArray(presentScaleAndOrigin()));
}

double MyDocument::gridCellCount(double spacing, const std::vector<AdequateStation>& a) {
    return ostrel::gridCellCount(spacing, a);
}

std::vector<Cell> MyDocument::gridWithSpacing(double spacing, const std::vector<AdequateStation>& a) const {
    return gridCells(spacing, a, transformCellsPathToCurrentScaleAndOrigin(),
                     ScaleAndOrigin::fromArray(presentScaleAndOrigin()));
}

void MyDocument::computeDelaunay() { runDriver(StrainJobKind::Delaunay); }

void MyDocument::computeGridNearestNeighbor() { runDriver(StrainJobKind::GridNearestNeighbor); }

void MyDocument::computeGridDistanceWeighted() { runDriver(StrainJobKind::GridDistanceWeighted); }

void MyDocument::updateParamStrainAtPoint() {
    ParamStrainAtPoint p = paramStrainAtPoint_;
    if (kindOfCells_ == 0 || kindOfCells_ == 2) {
        p.method = 0;
        p.neighbours = paramNearestNeighbor_.neighbours;
        p.distance = paramNearestNeighbor_.maxDistance;
    } else if (kindOfCells_ == 3) {
        p.method = 1;
        p.neighbours = int(adeqStations_.size());
        p.distance = paramDistWeighted_.alpha;
    }
    paramStrainAtPoint_ = p;
}

void MyDocument::setLimitsScaleBar() {
    // Colour limits over the shown cells; user-defined limits (mode 2) are kept.
    ScaleBarLimits limits = ostrel::setLimitsScaleBar(
        cells_, plot_.colorOfCells, plot_.showCells, plot_.insignificantResults, plot_.scaleLimits,
        {plot_.maxScaleBar, plot_.minScaleBar, plot_.rangeScaleBar});
    plot_.maxScaleBar = limits.maxScaleBar;
    plot_.minScaleBar = limits.minScaleBar;
    plot_.rangeScaleBar = limits.rangeScaleBar;
    emit scaleLimitsChanged();
    emit scaleBarChanged();
}

void MyDocument::setCellInterval(int interval) {
    if (plot_.cellInterval == interval) return;
    plot_.cellInterval = interval;
    if (!cells_.empty() || !strainAtStations_.empty()) emit plotNeedsRedraw();
    emit settingsChanged();
    updateChangeCount();
}

}  // namespace ostrel
