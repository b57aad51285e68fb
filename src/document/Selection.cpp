// The table selection and the activity of stations.

#include <algorithm>
#include <cmath>

#include "document/MyDocument.h"

namespace ostrel {

void MyDocument::setSelectedRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](int r) { return r < 0 || std::size_t(r) >= displayOrder_.size(); }),
               rows.end());
    selectedRows_ = std::move(rows);
    setAdeqSelForPlot();
    emit selectionChanged();
}

bool MyDocument::selectStationsNamed(const std::vector<std::string>& names,
                                     std::vector<std::string>* missing) {
    std::vector<int> rows;
    bool all = true;
    for (const std::string& name : names) {
        bool found = false;
        for (std::size_t r = 0; r < displayOrder_.size(); ++r)
            if (stations_[std::size_t(displayOrder_[r])].stationName() == name) {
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
    std::vector<int> rows(displayOrder_.size());
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = int(r);
    setSelectedRows(std::move(rows));
    if (bestFitForSelectedComputed_) computeBestFitForSelected();
    emit plotNeedsRedraw();
}

void MyDocument::deselectAllStations() {
    setSelectedRows({});
    if (bestFitForSelectedComputed_) {
        bestFitForSelected_.clear();
        bestFitForSelectedComputed_ = false;
    }
    emit plotNeedsRedraw();
}

void MyDocument::setActivity(const std::vector<int>& stationIndexes, bool active, std::size_t listSize) {
    // One undo step for the whole action; above the bulk limit none.
    EditBatch batch;
    batch.undoable = listSize <= kUndoableBulkLimit;
    for (int i : stationIndexes)
        if (stations_[std::size_t(i)].active() != active) addEdit(batch, {i, "active", active});
    finishEdits(batch);
}

void MyDocument::afterActivityChange() {
    setAdeqForPlot();
    if (strainComputed_) computeStrain();
    emit plotNeedsRedraw();
}

void MyDocument::activateSelectedTable() {
    if (selectedRows_.empty()) return;
    std::vector<int> indexes;
    for (int row : selectedRows_) indexes.push_back(displayOrder_[std::size_t(row)]);
    setActivity(indexes, true, displayOrder_.size());
    afterActivityChange();
}

void MyDocument::deactivateSelectedTable() {
    if (selectedRows_.empty()) return;
    std::vector<int> indexes;
    for (int row : selectedRows_) indexes.push_back(displayOrder_[std::size_t(row)]);
    setActivity(indexes, false, displayOrder_.size());
    afterActivityChange();
}

void MyDocument::activateAll() {
    std::vector<int> indexes(stations_.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = int(i);
    setActivity(indexes, true, stations_.size());
    afterActivityChange();
}

void MyDocument::deactivateAll() {
    std::vector<int> indexes(stations_.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = int(i);
    setActivity(indexes, false, stations_.size());
    afterActivityChange();
}

bool MyDocument::setActiveNamed(const std::vector<std::string>& names, bool active,
                                std::vector<std::string>* missing) {
    std::vector<int> indexes;
    bool all = true;
    for (const std::string& name : names) {
        bool found = false;
        for (std::size_t i = 0; i < stations_.size(); ++i)
            if (stations_[i].stationName() == name) {
                indexes.push_back(int(i));
                found = true;
            }
        if (!found) {
            all = false;
            if (missing) missing->push_back(name);
        }
    }
    if (!indexes.empty()) {
        setActivity(indexes, active, stations_.size());
        afterActivityChange();
    }
    return all;
}

void MyDocument::selectActivateCursorInt(int tool, const std::function<bool(double, double)>& inside,
                                         bool withStrain) {
    if (tool < 1 || tool > 6) return;
    const bool progress = available_.size() >= kProgressLimit;
    if (progress) emit progressStarted(QStringLiteral("Updating. PLEASE WAIT"), true);
    if (tool <= 2) selectedRows_.clear();
    const bridge::Axis pole = poleOfSlice();
    const double halfWidth = altSlice_ ? widthAltSlice_ * 1.001 * arrayLim_[10]
                                       : width3D_ * 1.001 * arrayLim_[1];
    std::vector<int> rows;
    std::vector<int> toChange;
    for (std::size_t r = 0; r < displayOrder_.size(); ++r) {
        const int i = displayOrder_[r];
        const Station& s = stations_[std::size_t(i)];
        if (!s.x1fp() || !s.x2fp()) continue;
        double px, py;  // the plot point: horizontal then vertical
        if (dimension_ == 3) {
            if (!s.x3fp()) continue;
            const bridge::Vec3 p = bridge::projectCoordinates({*s.x1fp(), *s.x2fp(), *s.x3fp()}, pole);
            if (std::fabs(p[2] - arrayLim_[11]) > halfWidth) continue;
            px = p[1];
            py = p[0];
        } else {
            px = *s.x1fp();
            py = *s.x2fp();
        }
        const bool in = inside(px, py);
        switch (tool) {
        case 1: if (in) rows.push_back(int(r)); break;
        case 2: if (!in) rows.push_back(int(r)); break;
        default: {
            const bool wanted = tool == 3 ? in : tool == 4 ? !in : tool == 5 ? in : !in;
            if (wanted) toChange.push_back(i);
        }
        }
    }
    if (tool <= 2) {
        setSelectedRows(std::move(rows));
        if (bestFitForSelectedComputed_) shouldComputeStrain_ = true;
    } else if (!toChange.empty()) {
        setActivity(toChange, tool <= 4, displayOrder_.size());
        shouldUpdateAdeqForPlot_ = true;
        if (strainComputed_) shouldComputeStrain_ = true;
    }
    // The plot brings the state up to date after the lasso.
    if (bringUpToDate(withStrain)) emit plotNeedsRedraw();
    if (progress) emit progressFinished();
}

void MyDocument::selectStationAtPoint(double p1, double p2, ClickOption option, double zoomFactor,
                                      double scalePlot) {
    const bridge::Axis pole = poleOfSlice();
    const double halfWidth = altSlice_ ? widthAltSlice_ * 1.001 * arrayLim_[10]
                                       : width3D_ * 1.001 * arrayLim_[1];
    int best = -1;
    double bestDistance = 0;
    for (std::size_t r = 0; r < displayOrder_.size(); ++r) {
        const Station& s = stations_[std::size_t(displayOrder_[r])];
        if (!s.active() || !s.x1fp() || !s.x2fp()) continue;
        double d;
        if (dimension_ == 3) {
            if (!s.x3fp()) continue;
            const bridge::Vec3 p = bridge::projectCoordinates({*s.x1fp(), *s.x2fp(), *s.x3fp()}, pole);
            if (std::fabs(p[2] - arrayLim_[11]) > halfWidth) continue;
            d = std::hypot(p1 - p[1], p2 - p[0]);
        } else {
            d = std::hypot(p1 - *s.x1fp(), p2 - *s.x2fp());
        }
        if (best < 0 || d < bestDistance) {
            best = int(r);
            bestDistance = d;
        }
    }
    if (best < 0 || bestDistance * scalePlot > 3 / std::sqrt(zoomFactor)) return;
    std::vector<int> rows = option == ClickOption::Replace ? std::vector<int>{} : selectedRows_;
    rows.push_back(best);
    setSelectedRows(std::move(rows));
}

void MyDocument::toggle3DAs2D() {
    const bool switchingOff = f3DAs2D_;
    f3DAs2D_ = !f3DAs2D_;
    if (switchingOff && kindOfCells_ == 1) clearCells();
    if (strainComputed_) {
        computeStrain();
        emit plotNeedsRedraw();
    }
    emit settingsChanged();
    updateChangeCount();
}

}  // namespace ostrel
