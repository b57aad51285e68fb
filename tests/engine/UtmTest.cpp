// UTM conversion: the fixed reference values of the zone rules, and accuracy against
// GeographicLib's exact transverse Mercator (Karney 2011, accurate to 5 nm) as the oracle.

#include <GeographicLib/PolarStereographic.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "engine/TheOperator.h"

namespace ostrel {
namespace {

using Op = TheOperator;

TEST(UtmZones, ReferenceValues) {
    struct Case {
        double lon, lat;
        int zoneLong, zoneLat;
        double lambda0;
    };
    const Case cases[] = {
        {-70.5, -33, 19, 6, -1.2042771838760873},
        {3, 45, 31, 16, 0.05235987755982988},
        {180, 0, 61, 10, (6.0 * 60 - 180 + 3) * Op::pai / 180},
        {0, 80, 31, 20, 0.05235987755982988},
        {0, 84, 31, 21, 0.05235987755982988},
        {-180, -80, 1, 0, -177 * Op::pai / 180},
        {-179.9, -84, 1, -1, -177 * Op::pai / 180},  // band -0.5 rounds away from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon << "," << c.lat);
        const ZoneTriple z = Op::zoneForLongitude(c.lon, c.lat);
        EXPECT_EQ(z.zoneLong, c.zoneLong);
        EXPECT_EQ(z.zoneLat, c.zoneLat);
        EXPECT_DOUBLE_EQ(z.lambda0, c.lambda0);
    }
    EXPECT_DOUBLE_EQ(Op::lambda0ForZoneLong(31, 99), 0.05235987755982988);
    EXPECT_EQ(Op::zoneForSignedUtmZone(-33), (ZoneTriple{33, 6, Op::lambda0ForZoneLong(33, 6)}));
    EXPECT_EQ(Op::zoneForSignedUtmZone(30), (ZoneTriple{30, 15, Op::lambda0ForZoneLong(30, 15)}));
}

TEST(UtmProjection, ReferenceValues) {
    const ZoneTriple z31 = Op::zoneForLongitude(3, 45);
    Pair p = Op::utmForLongitude(3, 45, z31.zoneLong, z31.zoneLat, z31.lambda0);
    EXPECT_NEAR(p.first, 500000.0, 1e-6);
    EXPECT_NEAR(p.second, 4982950.40, 0.005);
    p = Op::utmForLongitude(4, 45, z31.zoneLong, z31.zoneLat, z31.lambda0);
    EXPECT_NEAR(p.first, 578815.30, 0.005);
    EXPECT_NEAR(p.second, 4983436.77, 0.005);
    const ZoneTriple z19 = Op::zoneForLongitude(-70.5, -33);
    p = Op::utmForLongitude(-70.5, -33, z19.zoneLong, z19.zoneLat, z19.lambda0);
    EXPECT_NEAR(p.first, 359869.69, 0.005);
    EXPECT_NEAR(p.second, 6347713.89, 0.005);

    const ZoneTriple e = Op::zoneForLongitude(3, 0);
    p = Op::utmForLongitude(3, 0, e.zoneLong, e.zoneLat, e.lambda0);
    EXPECT_NEAR(p.first, 500000.0, 1e-9);
    EXPECT_NEAR(p.second, 0.0, 1e-9);
    const Pair back = Op::llForEasting(500000, 0, e.zoneLong, e.zoneLat, e.lambda0);
    EXPECT_NEAR(back.first, 3.0, 1e-12);
    EXPECT_NEAR(back.second, 0.0, 1e-12);
}

// The largest horizontal difference (m) from GeographicLib's UTM and the largest round-trip error
// (degrees) over random points at most `maxOffset` degrees from the central meridian.
struct Accuracy {
    double forward = 0, roundTrip = 0;
};

Accuracy measureTransverseMercator(double maxOffset, double minLat, double maxLat) {
    const GeographicLib::TransverseMercator& exact = GeographicLib::TransverseMercator::UTM();
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> offset(-maxOffset, maxOffset), lat(minLat, maxLat), zone(1, 60);
    Accuracy acc;
    for (int i = 0; i < 20000; ++i) {
        const int zl = static_cast<int>(zone(rng));
        const double lambda0deg = 6.0 * (zl - 1) - 180.0 + 3.0;
        const double lon = lambda0deg + offset(rng);
        const double la = lat(rng);
        const ZoneTriple z = Op::zoneForLongitude(lambda0deg, la);
        const Pair p = Op::utmForLongitude(lon, la, z.zoneLong, z.zoneLat, z.lambda0);
        double x, y;
        exact.Forward(lambda0deg, la, lon, x, y);
        x += 500000;
        if (z.zoneLat < 10) y += 10000000;
        acc.forward = std::max(acc.forward, std::hypot(p.first - x, p.second - y));
        const Pair back = Op::llForEasting(p.first, p.second, z.zoneLong, z.zoneLat, z.lambda0);
        acc.roundTrip = std::max({acc.roundTrip, std::fabs(back.first - lon), std::fabs(back.second - la)});
    }
    return acc;
}

TEST(UtmProjection, AgreesWithGeographicLibWithinTheSeriesAccuracy) {
    // Measured: within 3 degrees of the central meridian the series stays within 1 mm of the exact
    // projection, within 6 degrees within 12 mm (latitudes 79 S to 83 N, both hemispheres and the
    // band between 4 S and the equator included). The tolerances leave a margin over those figures.
    const Accuracy near3 = measureTransverseMercator(3.0, -79.0, 83.0);
    const Accuracy near6 = measureTransverseMercator(6.0, -79.0, 83.0);
    RecordProperty("forward3", std::to_string(near3.forward));
    RecordProperty("forward6", std::to_string(near6.forward));
    std::printf(
        "UTM series vs exact: within 3 deg %.4g m (round trip %.3g deg); within 6 deg %.4g m "
        "(round trip %.3g deg)\n",
        near3.forward, near3.roundTrip, near6.forward, near6.roundTrip);
    EXPECT_LT(near3.forward, 0.002);
    EXPECT_LT(near6.forward, 0.02);
    EXPECT_LT(near3.roundTrip, 1e-7);
    EXPECT_LT(near6.roundTrip, 1e-5);
}

TEST(UtmProjection, PolarStereographicAgreesWithGeographicLib) {
    const GeographicLib::PolarStereographic& ups = GeographicLib::PolarStereographic::UPS();
    // 84.5 N and 80.5 S lie in the edge bands: 84.5 N takes the polar branch, 80.5 S (latitude
    // zone 0) transverse Mercator; both must come back whatever the branch.
    for (double lat : {84.5, 86.0, 89.0, -80.5, -85.0, -89.5}) {
        for (double lon : {-170.0, -45.0, 0.0, 33.0, 120.0}) {
            SCOPED_TRACE(testing::Message() << lon << "," << lat);
            const ZoneTriple z = Op::zoneForLongitude(lon, lat);
            const Pair p = Op::utmForLongitude(lon, lat, z.zoneLong, z.zoneLat, z.lambda0);
            const double band = 8.0 * z.zoneLat - 80.0;
            if (band > 84 || band < -80) {
                // Our polar projection turns the grid by the zone's central meridian.
                double x, y;
                ups.Forward(lat > 0, lat, lon - z.lambda0 * 180 / Op::pai, x, y);
                EXPECT_NEAR(p.first, x + 2000000, 1e-3);
                EXPECT_NEAR(p.second, y + 2000000, 1e-3);
            }
            const Pair back = Op::llForEasting(p.first, p.second, z.zoneLong, z.zoneLat, z.lambda0);
            EXPECT_NEAR(std::remainder(back.first - lon, 360.0), 0.0, 1e-7);
            EXPECT_NEAR(back.second, lat, 1e-8);
        }
    }
}

TEST(UtmProjection, DataAcrossTheEquatorStayContinuousAndConvertBack) {
    // A zone centred at 2 S (latitude zone 10): southern points keep negative northings.
    const ZoneTriple z = Op::zoneForLongitude(-78.0, -2.0);
    ASSERT_EQ(z.zoneLat, 10);
    const Pair south = Op::utmForLongitude(-78.0, -3.0, z.zoneLong, z.zoneLat, z.lambda0);
    const Pair north = Op::utmForLongitude(-78.0, 0.5, z.zoneLong, z.zoneLat, z.lambda0);
    EXPECT_NEAR(north.second - south.second, 3.5 * 110570, 2000);
    const Pair back = Op::llForEasting(south.first, south.second, z.zoneLong, z.zoneLat, z.lambda0);
    EXPECT_NEAR(back.second, -3.0, 1e-9);
    // A southern zone (centre 10 S): a point north of the equator gets the false northing too.
    const ZoneTriple s = Op::zoneForLongitude(-78.0, -10.0);
    const Pair n2 = Op::utmForLongitude(-78.0, 1.0, s.zoneLong, s.zoneLat, s.lambda0);
    EXPECT_GT(n2.second, 10000000.0);
    EXPECT_NEAR(Op::llForEasting(n2.first, n2.second, s.zoneLong, s.zoneLat, s.lambda0).second, 1.0, 1e-9);
}

TEST(UtmZones, AverageZoneOfStations) {
    std::vector<Station> none(2);
    EXPECT_EQ(Op::avUtmZoneOfStations(none, "i"), Op::zoneForLongitude(0, 0));
    std::vector<Station> st(3);
    st[0].setX1i(-122.0);
    st[0].setX2i(37.0);
    st[1].setX1i(-118.0);
    st[2].setX2i(41.0);
    st[2].setX1f(10.0);
    st[2].setX2f(50.0);
    EXPECT_EQ(Op::avUtmZoneOfStations(st, "i"), Op::zoneForLongitude(-120.0, 39.0));
    EXPECT_EQ(Op::avUtmZoneOfStations(st, "f"), Op::zoneForLongitude(10.0, 50.0));
}

}  // namespace
}  // namespace ostrel
