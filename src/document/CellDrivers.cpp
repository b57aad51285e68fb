// Cell drivers: triangles and the two grids. Until they compute, the cells held (for example those
// read from a saved document) stay as they are.

#include "document/MyDocument.h"

#include "document/CellColoring.h"

namespace ostrel {

void MyDocument::computeDelaunay() { bringUpToDate(false); }
void MyDocument::computeGridNearestNeighbor() { bringUpToDate(false); }
void MyDocument::computeGridDistanceWeighted() { bringUpToDate(false); }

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
    updateChangeCount();
}

}  // namespace ostrel
