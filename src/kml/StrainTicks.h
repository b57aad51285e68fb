#pragma once
// KML placemarks that draw one strain result on the globe: the principal extension axis, the
// principal shortening axis, and the right- and left-lateral planes of maximum shear strain, each
// a straight segment centred on the result's location.
//
// The location is in the plot's exchanged frame (`x2` easting, `x1` northing, metres) of the UTM
// zone (utmZone1, utmZone2, lambda0). Lengths follow the plot's ticks: a half length of
// (1 + scalePASP e) basicTickLength / 2 plot units, times scaleReal metres per plot unit. A value
// that does not exceed its error gets the thin style. `heading` is text put before the description
// and must already be safe for XML.

#include <string>

#include "records/Strain.h"

namespace ostrel {

// The ticks are drawn in the grid along the strain's grid trends and their ends converted to
// longitude and latitude, so on the globe they point the true way. `convergence` (geographic data:
// the grid azimuth of true north at the strain's location, degrees) turns the orientations the
// descriptions print into azimuths from true north.
std::string extTickString(const Strain& strain, double utmZone1, double utmZone2, double lambda0,
                          const std::string& heading, double scaleReal, double scalePASP, double basicTickLength,
                          double convergence = 0);
std::string shTickString(const Strain& strain, double utmZone1, double utmZone2, double lambda0,
                         const std::string& heading, double scaleReal, double scalePASP, double basicTickLength,
                         double convergence = 0);
// Two placemarks, right-lateral first.
std::string maxShTickString(const Strain& strain, double utmZone1, double utmZone2, double lambda0,
                            const std::string& heading, double scaleReal, double scalePASP, double basicTickLength,
                            double convergence = 0);

}  // namespace ostrel
