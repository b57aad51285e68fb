#pragma once
// One measured station: its name, activity, positions, displacement with errors and the quantities
// derived from them. Absent numbers are not zero: every computation tests presence first.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OptionalNumber.h"

namespace ostrel {

class Station {
public:
    // Eight bytes each, with the interface of std::optional<double>.
    using Number = OptionalNumber;

    // The eighteen keys that are saved and observed for undo, in archive order.
    static constexpr std::array<std::string_view, 18> kSavedKeys = {
        "active", "stationName", "x1i", "x2i", "x3i", "u1",      "u2",     "u3",        "u1Err",
        "u2Err",  "u3Err",       "x1f", "x2f", "x3f", "azimuth", "plunge", "magnitude", "radius"};

    // The sixteen optional numbers among the saved keys (x1i ... radius), in archive order.
    static const std::array<Number Station::*, 16>& savedNumbers();

    Station() = default;

    bool active() const { return active_; }
    void setActive(bool v) { active_ = v; }
    const std::string& stationName() const { return stationName_; }
    void setStationName(std::string v) { stationName_ = std::move(v); }

    OSTREL_NUMBER_ACCESSORS(x1i, setX1i)
    OSTREL_NUMBER_ACCESSORS(x2i, setX2i)
    OSTREL_NUMBER_ACCESSORS(x3i, setX3i)
    OSTREL_NUMBER_ACCESSORS(u1, setU1)
    OSTREL_NUMBER_ACCESSORS(u2, setU2)
    OSTREL_NUMBER_ACCESSORS(u3, setU3)
    OSTREL_NUMBER_ACCESSORS(u1Err, setU1Err)
    OSTREL_NUMBER_ACCESSORS(u2Err, setU2Err)
    OSTREL_NUMBER_ACCESSORS(u3Err, setU3Err)
    OSTREL_NUMBER_ACCESSORS(x1f, setX1f)
    OSTREL_NUMBER_ACCESSORS(x2f, setX2f)
    OSTREL_NUMBER_ACCESSORS(x3f, setX3f)
    OSTREL_NUMBER_ACCESSORS(azimuth, setAzimuth)
    OSTREL_NUMBER_ACCESSORS(plunge, setPlunge)
    OSTREL_NUMBER_ACCESSORS(magnitude, setMagnitude)
    OSTREL_NUMBER_ACCESSORS(radius, setRadius)
    // The correlation coefficient of the errors of u1 and u2 (east and north), in [-1, 1], as
    // GNSS velocity solutions publish it; absent when the input gives none (then independent).
    // Not one of the eighteen saved keys: the saved document keeps it beside the depository.
    OSTREL_NUMBER_ACCESSORS(u12Corr, setU12Corr)
    OSTREL_NUMBER_ACCESSORS(x1fp, setX1fp)
    OSTREL_NUMBER_ACCESSORS(x2fp, setX2fp)
    OSTREL_NUMBER_ACCESSORS(x3fp, setX3fp)

    double distance() const { return distance_; }
    void setDistance(double v) { distance_ = v; }

    // Access by key, as the table, the undo records and aggregate queries name the fields.
    // Returns nullptr for keys that are not optional numbers (active, stationName, distance, ...).
    Number* numberForKey(std::string_view key);
    const Number* numberForKey(std::string_view key) const;

    // The one-string archive form: "%d" of active, the name, then ",nil" or ",%e" for each of
    // the sixteen numbers (the "depository" string of the saved document).
    std::string encode() const;
    // Decodes an archive string (17 or 18 items; a name holding commas spreads over the extra
    // items and is joined back). Returns nothing for a string of fewer than 17 items.
    static std::optional<Station> decode(std::string_view depository);

    bool operator==(const Station&) const = default;

private:
    bool active_ = true;
    std::string stationName_;
    Number x1i_, x2i_, x3i_, u1_, u2_, u3_, u1Err_, u2Err_, u3Err_, x1f_, x2f_, x3f_;
    Number azimuth_, plunge_, magnitude_, radius_, u12Corr_;
    Number x1fp_, x2fp_, x3fp_;
    double distance_ = 0;
};

// Splits text at every occurrence of `sep`, keeping empty items.
std::vector<std::string_view> splitAll(std::string_view text, char sep);

}  // namespace ostrel
