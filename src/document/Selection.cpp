// The table selection and the activity of stations.

#include <algorithm>
#include <cmath>

#include "document/MyDocument.h"

namespace ostrel {

// Every selection change passes through here, so the plot's selected-station data is refreshed
// before selectionChanged is emitted.
void MyDocument::setSelectedRows(std::vector<int> rows) {
    selection_.selectRows(std::move(rows));
    setAdeqSelForPlot();
    emit selectionChanged();
}

// Collects display rows, not station indexes: each name is matched against every station in
// display order, so a name shared by several stations selects all of them. The selection is
// replaced even when names are missing, and the result is false if any name matched nothing.
bool MyDocument::selectStationsNamed(const std::vector<std::string>& names, std::vector<std::string>* missing) {
    std::vector<int> rows;
    bool all = true;
    for (const std::string& name : names) {
        bool found = false;
        for (std::size_t r = 0; r < selection_.displayOrder.size(); ++r)
            if (data_.stations[std::size_t(selection_.displayOrder[r])].stationName() == name) {
                rows.push_back(int(r));
                found = true;
            }
        if (!found) {
            all = false;
            if (missing) missing->push_back(name);
        }
    }
    setSelectedRows(std::move(rows));
    return all;
}

void MyDocument::selectAllStations() {
    std::vector<int> rows(selection_.displayOrder.size());
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = int(r);
    setSelectedRows(std::move(rows));
    // A best fit for the selection that was already computed is recomputed for the new, full
    // selection.
    if (results_.bestFitForSelectedComputed) computeBestFitForSelected();
    emit plotNeedsRedraw();
}

void MyDocument::deselectAllStations() {
    setSelectedRows({});
    // With nothing selected, the best fit for the selection no longer applies, so it is dropped
    // instead of recomputed.
    if (results_.bestFitForSelectedComputed) {
        results_.bestFitForSelected.clear();
        results_.bestFitForSelectedComputed = false;
    }
    emit plotNeedsRedraw();
}

void MyDocument::setActivity(const std::vector<int>& stationIndexes, bool active, std::size_t listSize) {
    // One undo step for the whole action; above the bulk limit none.
    EditBatch batch;
    batch.undoable = listSize <= kUndoableBulkLimit;
    // Only stations whose activity would change get an edit, so activating already active stations
    // leaves nothing to undo.
    for (int i : stationIndexes)
        if (data_.stations[std::size_t(i)].active() != active) addEdit(batch, {i, "active", active});
    finishEdits(batch);
}

// Refreshes the plot's adequacy data, and recomputes strain if it was already computed, since the
// active set it used has changed.
void MyDocument::afterActivityChange() {
    setAdeqForPlot();
    if (results_.strainComputed) computeStrain();
    emit plotNeedsRedraw();
}

void MyDocument::activateSelectedTable() {
    if (selection_.selectedRows.empty()) return;
    setActivity(selection_.selectedStations(), true, selection_.displayOrder.size());
    afterActivityChange();
}

void MyDocument::deactivateSelectedTable() {
    if (selection_.selectedRows.empty()) return;
    setActivity(selection_.selectedStations(), false, selection_.displayOrder.size());
    afterActivityChange();
}

void MyDocument::activateAll() {
    std::vector<int> indexes(data_.stations.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = int(i);
    setActivity(indexes, true, data_.stations.size());
    afterActivityChange();
}

void MyDocument::deactivateAll() {
    std::vector<int> indexes(data_.stations.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = int(i);
    setActivity(indexes, false, data_.stations.size());
    afterActivityChange();
}

// Matches station indexes in file order, not display rows. When no name matched, nothing is
// changed or recomputed.
bool MyDocument::setActiveNamed(const std::vector<std::string>& names, bool active, std::vector<std::string>* missing) {
    std::vector<int> indexes;
    bool all = true;
    for (const std::string& name : names) {
        bool found = false;
        for (std::size_t i = 0; i < data_.stations.size(); ++i)
            if (data_.stations[i].stationName() == name) {
                indexes.push_back(int(i));
                found = true;
            }
        if (!found) {
            all = false;
            if (missing) missing->push_back(name);
        }
    }
    if (!indexes.empty()) {
        setActivity(indexes, active, data_.stations.size());
        afterActivityChange();
    }
    return all;
}

void MyDocument::selectActivateCursorInt(MouseTool tool, const std::function<bool(double, double)>& inside,
                                         bool withStrain) {
    // The lasso tool decides three things: select or change activity, inside or outside the lasso,
    // and activate or deactivate.
    if (!isLasso(tool)) return;
    const bool selects = tool == MouseTool::SelectInsideLasso || tool == MouseTool::SelectOutsideLasso;
    const bool wantInside = tool == MouseTool::SelectInsideLasso || tool == MouseTool::ActivateInsideLasso ||
                            tool == MouseTool::DeactivateInsideLasso;
    const bool activates = tool == MouseTool::ActivateInsideLasso || tool == MouseTool::ActivateOutsideLasso;
    // The progress display is shown only once the available data reach kProgressLimit.
    const bool progress = derived_.available.size() >= kProgressLimit;
    if (progress) emit progressStarted(QStringLiteral("Updating. PLEASE WAIT"), true);
    if (selects) selection_.selectedRows.clear();
    const bridge::Axis pole = poleOfSlice();
    const double halfWidth = sliceHalfWidth();
    std::vector<int> rows;
    std::vector<int> toChange;
    for (std::size_t r = 0; r < selection_.displayOrder.size(); ++r) {
        const int i = selection_.displayOrder[r];
        const Station& s = data_.stations[std::size_t(i)];
        // Stations without both horizontal plot coordinates cannot be placed, so they are skipped.
        if (!s.x1fp() || !s.x2fp()) continue;
        double px, py;  // the plot point: horizontal then vertical
        // In 3D the point is projected along the slice's pole. Only stations within half the slice
        // width of the datum on the third axis count, with projected component 1 plotted
        // horizontally and component 0 vertically.
        if (data_.dimension == 3) {
            if (!s.x3fp()) continue;
            const bridge::Vec3 p = bridge::projectCoordinates({*s.x1fp(), *s.x2fp(), *s.x3fp()}, pole);
            if (std::fabs(p[2] - derived_.extent.datum) > halfWidth) continue;
            px = p[1];
            py = p[0];
        } else {
            px = *s.x1fp();
            py = *s.x2fp();
        }
        // Comparing with wantInside lets outside tools keep exactly the stations the lasso test
        // rejects.
        if (inside(px, py) != wantInside) continue;
        if (selects)
            rows.push_back(int(r));
        else
            toChange.push_back(i);
    }
    // Strain is only flagged here; the work happens in bringUpToDate below.
    if (selects) {
        setSelectedRows(std::move(rows));
        if (results_.bestFitForSelectedComputed) derived_.shouldComputeStrain = true;
    } else if (!toChange.empty()) {
        setActivity(toChange, activates, selection_.displayOrder.size());
        derived_.shouldUpdateAdeqForPlot = true;
        if (results_.strainComputed) derived_.shouldComputeStrain = true;
    }
    // The plot brings the state up to date after the lasso.
    if (bringUpToDate(withStrain)) emit plotNeedsRedraw();
    if (progress) emit progressFinished();
}

// Picks the nearest active station in the visible slice, measured in the plot's
// horizontal-then-vertical coordinates.
void MyDocument::selectStationAtPoint(double p1, double p2, ClickOption option, double zoomFactor, double scalePlot) {
    const bridge::Axis pole = poleOfSlice();
    const double halfWidth = sliceHalfWidth();
    int best = -1;
    double bestDistance = 0;
    for (std::size_t r = 0; r < selection_.displayOrder.size(); ++r) {
        const Station& s = data_.stations[std::size_t(selection_.displayOrder[r])];
        if (!s.active() || !s.x1fp() || !s.x2fp()) continue;
        double d;
        if (data_.dimension == 3) {
            if (!s.x3fp()) continue;
            const bridge::Vec3 p = bridge::projectCoordinates({*s.x1fp(), *s.x2fp(), *s.x3fp()}, pole);
            if (std::fabs(p[2] - derived_.extent.datum) > halfWidth) continue;
            d = std::hypot(p1 - p[1], p2 - p[0]);
        } else {
            d = std::hypot(p1 - *s.x1fp(), p2 - *s.x2fp());
        }
        if (best < 0 || d < bestDistance) {
            best = int(r);
            bestDistance = d;
        }
    }
    // The click misses when the distance scaled to plot units exceeds 3 divided by the square root
    // of the zoom. For example, at zoom 4 the limit is 1.5.
    if (best < 0 || bestDistance * scalePlot > 3 / std::sqrt(zoomFactor)) return;
    // Replace starts a fresh selection; otherwise the row is appended to the current selection.
    std::vector<int> rows = option == ClickOption::Replace ? std::vector<int>{} : selection_.selectedRows;
    rows.push_back(best);
    setSelectedRows(std::move(rows));
}

void MyDocument::toggle3DAs2D() {
    const bool switchingOff = settings_.f3DAs2D;
    settings_.f3DAs2D = !settings_.f3DAs2D;
    // Delaunay cells are cleared only when the mode is being turned off; other kinds of cells are
    // kept.
    if (switchingOff && results_.kindOfCells == KindOfCells::Delaunay) clearCells();
    if (results_.strainComputed) {
        computeStrain();
        emit plotNeedsRedraw();
    }
    emit settingsChanged();
    updateChangeCount();
}

}  // namespace ostrel
