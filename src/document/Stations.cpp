// Edits of the station list with their undo, and the preparation of plot positions.

#include <cmath>

#include "document/AddStation.h"
#include "document/ChangeStationValue.h"
#include "document/MyDocument.h"
#include "document/RemoveStation.h"

namespace ostrel {

namespace {
// Fields whose edit changes neither the derived quantities nor the plot positions.
bool keepsPositions(std::string_view key) {
    return key == "active" || key == "stationName" || key == "u1Err" || key == "u2Err" ||
           key == "u3Err" || key == "radius";
}

bool isObservedKey(std::string_view key) {
    for (std::string_view k : Station::kSavedKeys)
        if (k == key) return true;
    return false;
}
}  // namespace

MyDocument::StationValue MyDocument::stationValue(int index, std::string_view key) const {
    const Station& s = stations_.at(std::size_t(index));
    if (key == "active") return s.active();
    if (key == "stationName") return s.stationName();
    return *s.numberForKey(key);
}

bool MyDocument::setStationValue(int index, std::string_view key, const StationValue& value) {
    if (index < 0 || std::size_t(index) >= stations_.size() || !isObservedKey(key)) return false;
    const bool valueFits = key == "active"        ? std::holds_alternative<bool>(value)
                           : key == "stationName" ? std::holds_alternative<std::string>(value)
                                                  : std::holds_alternative<std::optional<double>>(value);
    if (!valueFits) return false;
    undoStack_.push(new ChangeStationValue(this, index, std::string(key), stationValue(index, key), value));
    return true;
}

void MyDocument::applyStationValue(int index, std::string_view key, const StationValue& value) {
    Station& s = stations_.at(std::size_t(index));
    if (key == "active") s.setActive(std::get<bool>(value));
    else if (key == "stationName") s.setStationName(std::get<std::string>(value));
    else *s.numberForKey(key) = std::get<std::optional<double>>(value);
    if (!keepsPositions(key)) {
        bridge::operateInStation(s, key, stationsFormat_, coordinatesFormat_);
        shouldPrepareStations_ = true;
    }
    markStationEdited(key);
}

void MyDocument::markStationEdited(std::string_view key) {
    shouldUpdateAdeqForPlot_ = true;
    if (key != "stationName" && strainComputed_) shouldComputeStrain_ = true;
}

void MyDocument::insertStation(int index, const Station& station) {
    if (index < 0 || std::size_t(index) > stations_.size()) return;
    undoStack_.push(new AddStation(this, index, station));
}

void MyDocument::removeStation(int index) {
    if (index < 0 || std::size_t(index) >= stations_.size()) return;
    undoStack_.push(new RemoveStation(this, index));
}

void MyDocument::applyInsertStation(int index, const Station& station) {
    stations_.insert(stations_.begin() + index, station);
    resetDisplayOrder();
    if (coordinatesFormat_ == "LL") shouldPrepareStations_ = true;
    markStationEdited("");
}

void MyDocument::applyRemoveStation(int index) {
    stations_.erase(stations_.begin() + index);
    resetDisplayOrder();
    if (coordinatesFormat_ == "LL") shouldPrepareStations_ = true;
    markStationEdited("");
}

void MyDocument::prepareStationsForPlotAndFrame(const std::string& frame) {
    const bool initial = frame != "f";
    const bool ll = coordinatesFormat_ == "LL";
    if (ll) avUtmZone_ = TheOperator::avUtmZoneOfStations(stations_, initial ? "i" : "f");
    for (Station& s : stations_) {
        const auto& a = initial ? s.x1i() : s.x1f();
        const auto& b = initial ? s.x2i() : s.x2f();
        if (a && b) {
            if (ll) {
                utmLl_ = TheOperator::utmForLongitude(*a, *b, avUtmZone_.zoneLong, avUtmZone_.zoneLat,
                                                      avUtmZone_.lambda0);
                s.setX1fp(utmLl_.first);
                s.setX2fp(utmLl_.second);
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
    // Polygons are drawn in the stations' plot frame: geographic points go into the same zone.
    polygonsForPlot_ = polygons_;
    if (ll)
        for (Polygon& polygon : polygonsForPlot_)
            for (Pair& p : polygon)
                p = TheOperator::utmForLongitude(p.first, p.second, avUtmZone_.zoneLong,
                                                 avUtmZone_.zoneLat, avUtmZone_.lambda0);
    shouldPrepareStations_ = false;
    emit stationsPrepared();
}

void MyDocument::makeStationReference() {
    if (selectedRows_.empty()) return;
    const Station ref = stations_[std::size_t(displayOrder_[std::size_t(selectedRows_.front())])];
    const double r1 = ref.u1().value_or(0), r2 = ref.u2().value_or(0), r3 = ref.u3().value_or(0);
    emit progressStarted(QStringLiteral("Changing displacement. PLEASE WAIT"), false);
    const bool bulk = stations_.size() > kUndoableBulkLimit;
    for (std::size_t i = 0; i < stations_.size(); ++i) {
        const Station& s = stations_[i];
        const std::array<std::pair<const char*, std::optional<double>>, 3> updates = {{
            {"u1", s.u1() ? std::optional<double>(*s.u1() - r1) : std::nullopt},
            {"u2", s.u2() ? std::optional<double>(*s.u2() - r2) : std::nullopt},
            {"u3", s.u3() ? std::optional<double>(*s.u3() - r3) : std::nullopt},
        }};
        for (const auto& [key, value] : updates) {
            if (!value) continue;
            if (bulk) *stations_[i].numberForKey(key) = value;
            else setStationValue(int(i), key, value);
        }
        if (bulk) bridge::operateInStation(stations_[i], "u1", stationsFormat_, coordinatesFormat_);
        emit progressAdvanced(95.0 / double(stations_.size()));
    }
    prepareStationsForPlotAndFrame(referenceFrame_);
    setAdeqForPlot();
    if (strainComputed_) computeStrain();
    emit plotNeedsRedraw();
    emit progressFinished();
    updateChangeCount();
}

}  // namespace ostrel
