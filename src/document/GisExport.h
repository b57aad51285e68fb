#pragma once
// The document's strain estimates for the GIS and table writers: positions carried from the
// computation frame back to the data's own coordinates and to longitude and latitude, cell
// outlines, station names of strain at stations, and the rows of estimates without a result.

#include <string>
#include <utility>
#include <vector>

#include "gis/StrainEstimates.h"

namespace ostrel {

class MyDocument;

// `perYear`: the stations hold velocities, so strain quantities are rates. `metadata` is copied
// into the result's provenance after the document's own settings.
StrainEstimates strainEstimatesForDocument(MyDocument& doc, bool perYear,
                                           std::vector<std::pair<std::string, std::string>> metadata = {});

}  // namespace ostrel
