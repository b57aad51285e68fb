#pragma once
// The station data set of a document: the stations in file order, their format, dimension,
// coordinates and zone, the polygons drawn with them, and the rules for changing the formats.

#include <string>
#include <vector>

#include "records/Station.h"
#include "stationfiles/PolygonFileReader.h"

namespace ostrel {

struct StationList {
    std::vector<Station> stations;
    int format = 6;  // the station format, 0 to 9; odd formats are 3D
    int dimension = 2;
    std::string coordinatesFormat;  // "LL", "UTM" or "" (plain Cartesian)
    bool ratesPerYear = false;      // displacements are velocities per year
    int utmZone = 30;               // the zone of "UTM" data, signed (negative south)
    std::vector<Polygon> polygons;

    // Each setter refuses what the stations present cannot take and returns whether the value now
    // differs from before (false as well when refused); `refused`, when given, says which.
    // A format 0 to 9; with stations only one of their dimension.
    bool setFormat(int newFormat, bool* refused = nullptr);
    // "LL", "UTM" or ""; the coordinates of present stations cannot be reinterpreted.
    bool setCoordinatesFormat(const std::string& newFormat, bool* refused = nullptr);
    // A signed zone; 0 stands for 30; no change while there are stations.
    bool setUtmZone(int zone, bool* refused = nullptr);
};

}  // namespace ostrel
