#pragma once
// The document's strain estimates for the GIS and table writers: positions carried from the
// computation frame back to the data's own coordinates and to longitude and latitude, cell
// outlines, station names of strain at stations, and the rows of estimates without a result.
// Whatever lies at a station (a triangle's corner, strain at the station) is placed at the
// station's own longitude and latitude.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/TheOperator.h"
#include "gis/StrainEstimates.h"

namespace ostrel {

class MyDocument;
struct GridComparison;

// What a run asked for, so that an estimate without a result keeps its row (with empty values)
// in its place and under its name.
struct EstimateRequests {
    bool bestFitForAll = false, bestFitForSelected = false;
    // A point asked for, at (east, north) of the plot frame as computeStrainAtPoint takes it; for
    // geographic data also its longitude and latitude as asked, which its row keeps.
    struct Point {
        double east = 0, north = 0;
        bool hasResult = false;
        std::optional<Pair> lonLat;
    };
    // The points of this run in the order asked; those with a result are the last ones of the
    // document's strainAtPoints(), in the same order.
    std::vector<Point> points;
    // A comparison of methods on the document's grid (compareGridMethods), its cells those of
    // the document: each grid cell carries the strain of every method.
    const GridComparison* gridComparison = nullptr;
};

// `perYear`: the stations hold velocities, so strain quantities are rates. `metadata` is copied
// into the result's provenance after the document's own settings. Points are named by their
// number among the document's points, those asked for in `requests` counting whether or not they
// have a result.
StrainEstimates strainEstimatesForDocument(MyDocument& doc, bool perYear,
                                           std::vector<std::pair<std::string, std::string>> metadata = {},
                                           const EstimateRequests& requests = {});

}  // namespace ostrel
