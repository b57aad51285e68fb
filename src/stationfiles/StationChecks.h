#pragma once
// Checks of a whole set of stations whose lines each read well but which together look wrong:
// errors that dwarf the displacements they belong to (the columns in another order), and speeds
// that no plate moves at (velocities in another unit than the one declared). They warn rather than
// refuse, since a real data set may be unusual; every reader of station inputs adds them to its
// warnings, so that the command line and the window show the same words.

#include <optional>
#include <string>
#include <vector>

#include "records/Station.h"

namespace ostrel {

// The horizontal speeds plate motions allow, in metres per year: 0.1 mm/yr to 250 mm/yr. The
// fastest plate boundaries close at about 240 mm/yr (Tonga trench); a network's median below
// 0.1 mm/yr is below what a GNSS velocity resolves.
inline constexpr double kSlowestPlateSpeed = 1e-4;
inline constexpr double kFastestPlateSpeed = 0.25;

// How the stations' displacements were declared: as velocities per year or not, and in which
// unit they were given before conversion to metres (1000 for mm and mm/yr, 1 for m and m/yr;
// absent when nobody said, as for a station file read alone, whose LL and UTM displacements are
// metres by its format).
struct DisplacementUnits {
    bool ratesPerYear = false;
    std::optional<double> givenUnitsPerMetre;
};

// The warnings for `stations` read under station format `stationsFormat` (0 to 9) and coordinates
// format `coordinatesFormat`, their displacements in metres (per year) for "LL" and "UTM":
// - the errors of more than half the stations with errors exceed their displacements more than
//   tenfold, or the u1 errors are a median of more than ten times the u2 errors (or less than a
//   tenth of them);
// - velocities (`units.ratesPerYear`) whose median horizontal speed lies outside
//   kSlowestPlateSpeed..kFastestPlateSpeed, naming the unit the values look like when a factor of
//   1000 would bring them into that range.
std::vector<std::string> stationDataWarnings(const std::vector<Station>& stations, int stationsFormat,
                                             const std::string& coordinatesFormat, const DisplacementUnits& units);

}  // namespace ostrel
