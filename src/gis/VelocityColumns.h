#pragma once
// Which column of a velocity table or which field of a point layer holds each quantity, and the
// station one row of them makes. Shared by the text and the vector-layer readers.

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/Station.h"

namespace ostrel {

enum class VelocityKey { Name, Lon, Lat, Ve, Vn, Se, Sn, Corr };
inline constexpr int kVelocityKeyCount = 8;

struct VelocityColumnIndexes {
    std::array<int, kVelocityKeyCount> index{-1, -1, -1, -1, -1, -1, -1, -1};
    bool has(VelocityKey k) const { return index[std::size_t(k)] >= 0; }
    int operator[](VelocityKey k) const { return index[std::size_t(k)]; }
};

// psvelo's fixed places: lon lat ve vn se sn corr, then the name.
VelocityColumnIndexes psveloColumnIndexes();

// The column of each quantity found among `names` by the names in common use (Lon, Longitude,
// dE, sig_ve, Site, ...), a column serving one quantity at most; -1 where none is found.
VelocityColumnIndexes velocityColumnGuess(const std::vector<std::string>& names);

// Finds each quantity among the column names: first the user's choices (exact name, then the
// name in any case; an empty name takes none), then the names in common use.
// Position columns are needed when `needPosition`. On failure says which columns were expected
// and which the input has.
std::optional<VelocityColumnIndexes> velocityColumnIndexes(
    const std::vector<std::string>& names, const std::vector<std::pair<std::string, std::string>>& chosen,
    bool needPosition, std::string* problem);

// One row of a velocity input: the text of each quantity found (absent where the row has none);
// a position from a point geometry replaces the text of lon and lat.
struct VelocityRow {
    std::array<std::optional<std::string>, kVelocityKeyCount> text;
    std::optional<double> lon, lat;
    const std::optional<std::string>& operator[](VelocityKey k) const { return text[std::size_t(k)]; }
};

// The station of a row: longitude in (-180, 180], latitude, velocities and errors converted to
// metres from `unitsPerMetre` units (by metresFromUnits, so that 1.42 mm/yr gives the double
// nearest 0.00142). Rows without a name are named by their 1-based number. A row with a missing
// or non-numeric position or velocity, a latitude beyond ±90°, a negative error or a correlation
// outside -1..1 is refused with the reason in `problem`. The correlation of the east and north
// errors, when the row has one, becomes the station's u12Corr.
std::optional<Station> velocityStation(const VelocityRow& row, double unitsPerMetre, std::size_t rowNumber,
                                       std::string* problem);

}  // namespace ostrel
