#pragma once
// Deriving what a station's format does not supply: displacement components from azimuth, plunge
// and magnitude or from initial and final positions, final positions from the displacement, and
// azimuth, plunge and magnitude from the components. In geographic ("LL") data positions are
// degrees and displacements metres east and north, so the derivations pass through the UTM zone
// of the station's own initial position.
//
// Every derivation reads a field only when it is present and leaves its results untouched when an
// input it needs is absent. Angles are degrees: azimuths clockwise from north in [0, 360),
// plunges positive downwards.

#include <optional>
#include <string_view>

#include "engine/TheOperator.h"
#include "records/Station.h"

namespace ostrel {

// The last zone triple and coordinate pair the geographic derivations obtained, for a caller
// that keeps them (the document's `avUtmZone` and `utmLl`).
struct UtmScratch {
    std::optional<ZoneTriple> avUtmZone;
    std::optional<Pair> utmLl;
};

// Derives the station's missing quantities by its station format (0 to 9).
void operateInStation(Station& station, int stationsFormat, std::string_view coordinatesFormat,
                      UtmScratch* scratch = nullptr);

// Re-derives after one field of the station, named by its key, was edited.
void operateInStation(Station& station, std::string_view keyPath, int stationsFormat,
                      std::string_view coordinatesFormat, UtmScratch* scratch = nullptr);

// magnitude = |(u1, u2, u3)|, u3 counting as 0 when absent. Needs u1 and u2.
void computeMagnitudeOfStation(Station& station);
// Azimuth of (u1, u2) clockwise from north; a zero displacement has azimuth 90. Needs u1 and u2.
void computeAzimuthOfStation(Station& station);
// plunge = -asin(u3 / magnitude), 0 for a zero magnitude. Needs u3 and magnitude.
void computePlungeOfStation(Station& station);
// u1, u2 (and u3 with a plunge) from azimuth, plunge and magnitude; a plunge beyond +-90 degrees
// or not a number is reset to 0. Needs azimuth and magnitude.
void computeDisplFromAzPlMag(Station& station);
// Final position from initial position and displacement.
void computeFinalFromInitAndDispl(Station& station, std::string_view coordinatesFormat, UtmScratch* scratch = nullptr);
// Displacement from initial and final positions.
void computeDisplFromInitAndFinal(Station& station, std::string_view coordinatesFormat, UtmScratch* scratch = nullptr);

}  // namespace ostrel
