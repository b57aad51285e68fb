#pragma once
// The computation engine: pure operations on stations and strain records. It keeps no state
// between calls, so one instance may be used from several threads at once.

#include <vector>

#include "records/Station.h"
#include "records/Strain.h"

namespace ostrel {

// A UTM zone as the conversions use it: longitude zone, latitude zone (8-degree bands numbered from
// 80 S, so 10 is the first northern band) and the central meridian lambda0 in radians.
struct ZoneTriple {
    int zoneLong = 31;
    int zoneLat = 10;
    double lambda0 = 0.05235987755982988;
    bool operator==(const ZoneTriple&) const = default;
};

// An (x, y) pair of doubles: (easting, northing) or (longitude, latitude).
struct Pair {
    double first = 0, second = 0;
    bool operator==(const Pair&) const = default;
};

class TheOperator {
public:
    static constexpr double radian = 57.29577951308232;  // degrees per radian
    static constexpr double pai = 3.141592653589793;

    // Geographic and UTM conversion on the WGS 84 ellipsoid: transverse Mercator by the series of
    // Snyder, "Map Projections: A Working Manual", USGS Professional Paper 1395 (1987), eqs. 8-9 to
    // 8-25, and the universal polar stereographic projection beyond 84 N and 80 S (eqs. 21-33 to
    // 21-40 and 7-9). The series is accurate to about a millimetre within 3 degrees of the central
    // meridian; see tests/engine for the figures measured against an exact implementation.
    static ZoneTriple zoneForLongitude(double longitude, double latitude);
    static double lambda0ForZoneLong(int zoneLong, int zoneLat);
    static Pair utmForLongitude(double longitude, double latitude, int zoneLong, int zoneLat,
                                double lambda0);
    static Pair llForEasting(double easting, double northing, int zoneLong, int zoneLat, double lambda0);
    // The zone of the centre of the stations' geographic bounding box, in the initial ("i") or
    // final ("f") positions; stations lacking a coordinate do not count.
    static ZoneTriple avUtmZoneOfStations(const std::vector<Station>& stations, const char* frame);
    // The zone triple of a document's signed UTM zone (negative in the southern hemisphere), as the
    // station writer, the polygon reader and the KML writer build it.
    static ZoneTriple zoneForSignedUtmZone(int utmZone);
};

}  // namespace ostrel
