#pragma once
// Strain crosses for GMT's velocity plotter (psvelo -Sx): one line per estimate with a result,
// "lon lat eps1 eps2 azimuth", eps1 the most extensional and eps2 the most compressional
// principal value, the azimuth that of eps2 in degrees clockwise from north.

#include <string>

#include "gis/StrainEstimates.h"

namespace ostrel {

// The crosses of every estimate with a result and a longitude and latitude.
std::string strainCrossesText(const StrainEstimates& set);

}  // namespace ostrel
