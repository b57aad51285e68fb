// Edits of the station list with their undo, and the preparation of plot positions.

#include <cmath>

#include "document/AddStation.h"
#include "document/ChangeStationValues.h"
#include "document/MyDocument.h"
#include "document/RemoveStation.h"

namespace ostrel {

namespace {
// Fields whose edit changes neither the derived quantities nor the plot positions.
bool keepsPositions(std::string_view key) {
    // applyStationValue and applyStationChanges test these keys to skip the coordinate
    // recomputation and the re-preparation of plot positions.
    return key == "active" || key == "stationName" || key == "u1Err" || key == "u2Err" || key == "u3Err" ||
           key == "radius";
}

// Only keys listed in Station::kSavedKeys can be edited through setStationValue.
bool isObservedKey(std::string_view key) {
    for (std::string_view k : Station::kSavedKeys)
        if (k == key) return true;
    return false;
}
}  // namespace

MyDocument::StationValue MyDocument::stationValue(int index, std::string_view key) const {
    const Station& s = data_.stations.at(std::size_t(index));
    if (key == "active") return s.active();
    if (key == "stationName") return s.stationName();
    // Any other key is read as a number and dereferenced unchecked, so the key must name a numeric
    // field.
    return *s.numberForKey(key);
}

// Refuses an index out of range, a key that is not saved, or a value of the wrong alternative:
// bool for active, string for stationName, optional double otherwise. An accepted edit becomes one
// undo step.
bool MyDocument::setStationValue(int index, std::string_view key, const StationValue& value) {
    if (index < 0 || std::size_t(index) >= data_.stations.size() || !isObservedKey(key)) return false;
    const bool valueFits = key == "active"        ? std::holds_alternative<bool>(value)
                           : key == "stationName" ? std::holds_alternative<std::string>(value)
                                                  : std::holds_alternative<std::optional<double>>(value);
    if (!valueFits) return false;
    undoStack_.push(new ChangeStationValues(this, {StationEdit{index, std::string(key), value}}));
    return true;
}

void MyDocument::addEdit(EditBatch& batch, StationEdit edit) {
    // An undoable batch only collects edits for finishEdits to push as one command. Otherwise each
    // edit is applied at once, and the batch tracks the row range and the key.
    if (batch.undoable) {
        batch.edits.push_back(std::move(edit));
        return;
    }
    applyStationValue(edit.index, edit.key, edit.value);
    batch.first = batch.first < 0 ? edit.index : std::min(batch.first, edit.index);
    batch.last = std::max(batch.last, edit.index);
    // The key stays while every edit shares it; after a second key, severalKeys keeps it empty.
    // For example, u1 then u2 leaves "".
    if (batch.key.empty() && !batch.severalKeys)
        batch.key = edit.key;
    else if (batch.key != edit.key) {
        batch.key.clear();
        batch.severalKeys = true;
    }
}

void MyDocument::finishEdits(EditBatch& batch) {
    if (batch.undoable) {
        if (!batch.edits.empty()) undoStack_.push(new ChangeStationValues(this, std::move(batch.edits)));
        batch.edits.clear();
    } else if (batch.first >= 0) {
        emit stationsEdited(batch.first, batch.last, QString::fromStdString(batch.key));
        updateChangeCount();
    }
}

void MyDocument::applyStationEdits(const std::vector<StationEdit>& edits) {
    if (edits.empty()) return;
    // Applies the edits in order and reports a single range; the key sent is the shared one, or
    // empty when the keys differ.
    int first = edits.front().index, last = first;
    std::string_view key = edits.front().key;
    for (const StationEdit& e : edits) {
        applyStationValue(e.index, e.key, e.value);
        first = std::min(first, e.index);
        last = std::max(last, e.index);
        if (e.key != key) key = {};
    }
    emit stationsEdited(first, last, QString::fromUtf8(key.data(), qsizetype(key.size())));
}

// For each saved key, sets the value from after (redo) or before (undo), skipping keys equal in
// both.
void MyDocument::applyStationChanges(const std::vector<StationChange>& changes, bool redo) {
    if (changes.empty()) return;
    int first = changes.front().index, last = first;
    std::optional<std::string_view> key;  // the one key changed, "" for several
    for (const StationChange& c : changes) {
        Station& s = data_.stations.at(std::size_t(c.index));
        const Station& to = redo ? c.after : c.before;
        for (std::string_view k : Station::kSavedKeys) {
            if (k == "active") {
                if (c.before.active() == c.after.active()) continue;
                s.setActive(to.active());
            } else if (k == "stationName") {
                if (c.before.stationName() == c.after.stationName()) continue;
                s.setStationName(to.stationName());
            } else {
                const Station::Number &b = *c.before.numberForKey(k), &a = *c.after.numberForKey(k);
                // Numbers count as equal when both are absent, equal, or both NaN, so NaN values
                // do not appear changed.
                if (b.has_value() == a.has_value() && (!b || *b == *a || (std::isnan(*b) && std::isnan(*a)))) continue;
                *s.numberForKey(k) = *to.numberForKey(k);
            }
            // The derived fields are among those put back; only the plot positions follow.
            if (!keepsPositions(k)) derived_.shouldPrepareStations = true;
            markStationEdited(k);
            first = std::min(first, c.index);
            last = std::max(last, c.index);
            // key becomes the first changed key and turns empty once a different key changes. If
            // nothing changed it stays unset, and "" is sent.
            key = !key || *key == k ? k : std::string_view();
        }
    }
    const std::string_view one = key.value_or(std::string_view());
    emit stationsEdited(first, last, QString::fromUtf8(one.data(), qsizetype(one.size())));
}

void MyDocument::applyStationValue(int index, std::string_view key, const StationValue& value) {
    Station& s = data_.stations.at(std::size_t(index));
    if (key == "active")
        s.setActive(std::get<bool>(value));
    else if (key == "stationName")
        s.setStationName(std::get<std::string>(value));
    else
        *s.numberForKey(key) = std::get<std::optional<double>>(value);
    // Only edits that can move a station recompute its derived values and mark the plot positions
    // for preparation.
    if (!keepsPositions(key)) {
        bridge::operateInStation(s, key, data_.format, data_.coordinatesFormat);
        derived_.shouldPrepareStations = true;
    }
    markStationEdited(key);
}

void MyDocument::markStationEdited(std::string_view key) {
    derived_.shouldUpdateAdeqForPlot = true;
    // An outlier screen judged the stations' values and positions: a change of them (not of a
    // station's activity or name) leaves it out of date.
    if (key != "active" && key != "stationName") clearOutliers();
    // A name change keeps strain valid. Any other edit, activity included, marks strain for
    // recomputation and tells listeners.
    if (key != "stationName" && results_.strainComputed) {
        derived_.shouldComputeStrain = true;
        emit strainOutOfDate();
    }
}

void MyDocument::insertStation(int index, const Station& station) {
    if (index < 0 || std::size_t(index) > data_.stations.size()) return;
    undoStack_.push(new AddStation(this, index, station));
}

void MyDocument::removeStation(int index) {
    if (index < 0 || std::size_t(index) >= data_.stations.size()) return;
    undoStack_.push(new RemoveStation(this, index));
}

void MyDocument::removeStations(std::vector<int> indexes) {
    // Out-of-range indexes are dropped first; if none remain, nothing is pushed.
    std::erase_if(indexes, [&](int i) { return i < 0 || std::size_t(i) >= data_.stations.size(); });
    if (indexes.empty()) return;
    // From the last, so that each index still names its station; repeats are removed once.
    std::sort(indexes.rbegin(), indexes.rend());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // All removals form one macro, so a single undo restores every station.
    undoStack_.beginMacro(QStringLiteral("Remove Station"));
    for (int i : indexes) undoStack_.push(new RemoveStation(this, i));
    undoStack_.endMacro();
}

void MyDocument::applyInsertStation(int index, const Station& station) {
    emit stationAboutToBeInserted(index);
    data_.stations.insert(data_.stations.begin() + index, station);
    resetDisplayOrder();
    // For LL data the average UTM zone depends on every station, so the positions must be prepared
    // again.
    if (data_.coordinatesFormat == "LL") derived_.shouldPrepareStations = true;
    // The empty key counts as a value change: outliers are cleared and any computed strain is
    // marked out of date.
    markStationEdited("");
    emit stationInserted(index);
}

void MyDocument::applyRemoveStation(int index) {
    emit stationAboutToBeRemoved(index);
    data_.stations.erase(data_.stations.begin() + index);
    resetDisplayOrder();
    if (data_.coordinatesFormat == "LL") derived_.shouldPrepareStations = true;
    markStationEdited("");
    emit stationRemoved(index);
}

void MyDocument::prepareStationsForPlotAndFrame(const std::string& frame) {
    // Any frame other than "f" uses the initial coordinates.
    const bool initial = frame != "f";
    const bool ll = data_.coordinatesFormat == "LL";
    // For LL data the zone is averaged over the frame's coordinates. Every station and polygon
    // point is projected into that zone, so both share one plot frame.
    if (ll) derived_.avUtmZone = TheOperator::avUtmZoneOfStations(data_.stations, initial ? "i" : "f");
    for (Station& s : data_.stations) {
        const auto& a = initial ? s.x1i() : s.x1f();
        const auto& b = initial ? s.x2i() : s.x2f();
        // A station missing either horizontal coordinate gets no plot position; its vertical
        // coordinate is copied as it is.
        if (a && b) {
            if (ll) {
                derived_.utmLl = TheOperator::utmForLongitude(*a, *b, derived_.avUtmZone.zoneLong,
                                                              derived_.avUtmZone.zoneLat, derived_.avUtmZone.lambda0);
                s.setX1fp(derived_.utmLl.first);
                s.setX2fp(derived_.utmLl.second);
            } else {
                s.setX1fp(*a);
                s.setX2fp(*b);
            }
        } else {
            s.setX1fp(std::nullopt);
            s.setX2fp(std::nullopt);
        }
        s.setX3fp(initial ? s.x3i() : s.x3f());
    }
    preparePolygonsForPlot();
    // Clearing the flag marks the positions as current until an edit sets it again.
    derived_.shouldPrepareStations = false;
    emit stationsPrepared();
}

void MyDocument::preparePolygonsForPlot() {
    // Polygons are drawn in the stations' plot frame: geographic points go into the same zone.
    derived_.polygonsForPlot = data_.polygons;
    if (data_.coordinatesFormat == "LL")
        for (Polygon& polygon : derived_.polygonsForPlot)
            for (Pair& p : polygon)
                p = TheOperator::utmForLongitude(p.first, p.second, derived_.avUtmZone.zoneLong,
                                                 derived_.avUtmZone.zoneLat, derived_.avUtmZone.lambda0);
    refreshOverlays();
}

// Subtracts the first selected station's displacements from every station's, with a missing
// reference component taken as 0. For example, u1 = 5 against a reference of 2 becomes 3, and
// absent components stay absent.
void MyDocument::makeStationReference() {
    if (selection_.selectedRows.empty()) return;
    const Station ref =
        data_.stations[std::size_t(selection_.displayOrder[std::size_t(selection_.selectedRows.front())])];
    const double r1 = ref.u1().value_or(0), r2 = ref.u2().value_or(0), r3 = ref.u3().value_or(0);
    emit progressStarted(QStringLiteral("Changing displacement. PLEASE WAIT"), false);
    EditBatch batch;
    // Same rule as setActivity: above kUndoableBulkLimit stations, the change is applied without
    // an undo step.
    batch.undoable = data_.stations.size() <= kUndoableBulkLimit;
    for (std::size_t i = 0; i < data_.stations.size(); ++i) {
        const Station& s = data_.stations[i];
        if (s.u1()) addEdit(batch, {int(i), "u1", std::optional<double>(*s.u1() - r1)});
        if (s.u2()) addEdit(batch, {int(i), "u2", std::optional<double>(*s.u2() - r2)});
        if (s.u3()) addEdit(batch, {int(i), "u3", std::optional<double>(*s.u3() - r3)});
        // Each station adds 95 divided by the count, so the loop fills 95 percent of the progress.
        emit progressAdvanced(95.0 / double(data_.stations.size()));
    }
    finishEdits(batch);
    // Positions, adequacy and strain are refreshed at once here, not through the deferred flags.
    prepareStationsForPlotAndFrame(settings_.referenceFrame);
    setAdeqForPlot();
    if (results_.strainComputed) computeStrain();
    emit plotNeedsRedraw();
    emit progressFinished();
}

}  // namespace ostrel
