#include <gtest/gtest.h>
#include <GeographicLib/TransverseMercator.hpp>

#include <cmath>

#include "stationfiles/DisplacementDerivations.h"

namespace ostrel {
namespace {

Station displaced(std::optional<double> u1, std::optional<double> u2, std::optional<double> u3 = {}) {
    Station s;
    s.setU1(u1);
    s.setU2(u2);
    s.setU3(u3);
    return s;
}

TEST(Derivations, AzimuthQuadrantsAndZeroDisplacement) {
    const struct {
        double u1, u2, azimuth;
    } cases[] = {{1, 1, 45},   {-1, 1, 315}, {-1, -1, 225}, {1, -1, 135}, {1, 0, 90},
                 {-1, 0, 270}, {0, 0, 90},   {0, 1, 0},     {0, -1, 180}};
    for (const auto& c : cases) {
        Station s = displaced(c.u1, c.u2);
        computeAzimuthOfStation(s);
        ASSERT_TRUE(s.azimuth());
        EXPECT_NEAR(*s.azimuth(), c.azimuth, 1e-12) << c.u1 << " " << c.u2;
        EXPECT_GE(*s.azimuth(), 0);
        EXPECT_LT(*s.azimuth(), 360);
    }
    Station missing = displaced(1, std::nullopt);
    computeAzimuthOfStation(missing);
    computeMagnitudeOfStation(missing);
    EXPECT_FALSE(missing.azimuth());
    EXPECT_FALSE(missing.magnitude());
}

TEST(Derivations, MagnitudeAndPlunge) {
    Station flat = displaced(3, 4);
    operateInStation(flat, 4, "");
    EXPECT_DOUBLE_EQ(*flat.magnitude(), 5);
    EXPECT_FALSE(flat.plunge());

    Station down = displaced(3, 4, -5);
    operateInStation(down, 5, "");
    EXPECT_DOUBLE_EQ(*down.magnitude(), std::sqrt(50.0));
    EXPECT_NEAR(*down.plunge(), 45, 1e-12);

    Station zero = displaced(0, 0, 0);
    operateInStation(zero, 5, "");
    EXPECT_EQ(*zero.plunge(), 0);
}

TEST(Derivations, DisplacementFromAzimuthPlungeMagnitude) {
    Station s;
    s.setAzimuth(90);
    s.setMagnitude(2);
    computeDisplFromAzPlMag(s);
    EXPECT_NEAR(*s.u1(), 2, 1e-12);
    EXPECT_NEAR(*s.u2(), 0, 1e-12);
    EXPECT_FALSE(s.u3());

    for (double bad : {95.0, -90.5, std::nan("")}) {
        Station p;
        p.setAzimuth(0);
        p.setMagnitude(1);
        p.setPlunge(bad);
        computeDisplFromAzPlMag(p);
        EXPECT_EQ(*p.plunge(), 0);
        EXPECT_NEAR(*p.u2(), 1, 1e-12);
        EXPECT_EQ(*p.u3(), 0);
    }

    // A 3DV station: a plunge of 30 down-dip towards the south-west, then its final position.
    Station v;
    v.setX1i(100);
    v.setX2i(200);
    v.setX3i(10);
    v.setAzimuth(225);
    v.setPlunge(30);
    v.setMagnitude(2);
    operateInStation(v, 1, "UTM");
    EXPECT_NEAR(*v.u3(), -1, 1e-12);
    EXPECT_NEAR(*v.u1(), -std::sqrt(1.5), 1e-12);
    EXPECT_NEAR(*v.x2f(), 200 - std::sqrt(1.5), 1e-12);
    EXPECT_NEAR(*v.x3f(), 9, 1e-12);
}

TEST(Derivations, EditsInPlainCoordinates) {
    Station s;
    s.setX1i(1000);
    s.setU1(5);
    s.setX2i(0);
    s.setU2(0);
    operateInStation(s, 4, "UTM");
    EXPECT_EQ(*s.x1f(), 1005);
    s.setX1f(990);
    operateInStation(s, "x1f", 4, "UTM");
    EXPECT_EQ(*s.u1(), -10);
    EXPECT_EQ(*s.azimuth(), 270);

    // In a format that supplies the displacement, moving the initial position keeps it.
    s.setX1i(2000);
    operateInStation(s, "x1i", 4, "UTM");
    EXPECT_EQ(*s.u1(), -10);
    EXPECT_EQ(*s.x1f(), 1990);
    // In a format that supplies final positions, the displacement follows instead.
    s.setX1i(1000);
    operateInStation(s, "x1i", 2, "UTM");
    EXPECT_EQ(*s.u1(), 990);

    EXPECT_EQ(*s.azimuth(), 90);
    s.setMagnitude(4);
    operateInStation(s, "magnitude", 0, "");
    EXPECT_NEAR(*s.u1(), 4, 1e-12);
    EXPECT_NEAR(*s.x1f(), 1004, 1e-12);

    const double before = *s.u1();
    s.setU1Err(3);
    operateInStation(s, "u1Err", 6, "");
    EXPECT_EQ(*s.u1(), before);
}

// Geographic stations: the displacement is metres of UTM grid in the zone of the initial
// position. Checked against an independent transverse Mercator implementation; the tolerance is
// the agreement of the forward and inverse series, a fraction of a millimetre.
TEST(Derivations, GeographicDisplacementsAreMetresInTheStationZone) {
    const GeographicLib::TransverseMercator& utm = GeographicLib::TransverseMercator::UTM();
    const struct {
        double lon, lat, u1, u2;
    } cases[] = {{3.2, 45.1, 1234.5, -250.25}, {-70.5, -33, 0.02, 0.015}, {21.2, 38.9, -0.0142, 0.0080}};
    for (const auto& c : cases) {
        Station s;
        s.setX1i(c.lon);
        s.setX2i(c.lat);
        s.setU1(c.u1);
        s.setU2(c.u2);
        UtmScratch scratch;
        operateInStation(s, 6, "LL", &scratch);
        ASSERT_TRUE(s.x1f() && s.x2f());
        ASSERT_TRUE(scratch.avUtmZone);
        const double lon0 = scratch.avUtmZone->lambda0 * TheOperator::radian;
        double e0, n0, e1, n1, gamma, k;
        utm.Forward(lon0, c.lat, c.lon, e0, n0, gamma, k);
        utm.Forward(lon0, *s.x2f(), *s.x1f(), e1, n1, gamma, k);
        EXPECT_NEAR(e1 - e0, c.u1, 5e-4);
        EXPECT_NEAR(n1 - n0, c.u2, 5e-4);

        // And the derivation of the C formats turns the final position back into the displacement.
        Station back;
        back.setX1i(c.lon);
        back.setX2i(c.lat);
        back.setX1f(s.x1f());
        back.setX2f(s.x2f());
        operateInStation(back, 2, "LL");
        EXPECT_NEAR(*back.u1(), c.u1, 5e-4);
        EXPECT_NEAR(*back.u2(), c.u2, 5e-4);
        EXPECT_NEAR(*back.magnitude(), std::hypot(c.u1, c.u2), 5e-4);
    }
    // Far beyond the globe (a mistyped file): no final position rather than a non-number, and no
    // undefined conversion on the way (the sanitizer build checks).
    for (const auto& [lon, lat] : {std::pair{0.0, 1e6}, {1e300, 4.4e10}, {-1e300, -1e300}}) {
        Station far;
        far.setX1i(lon);
        far.setX2i(lat);
        far.setU1(1);
        far.setU2(1);
        operateInStation(far, 4, "LL");
        if (far.x1f()) {
            EXPECT_TRUE(std::isfinite(*far.x1f()) && std::isfinite(*far.x2f()));
        }
        far.setX1f(lon);
        far.setX2f(lat);
        operateInStation(far, 2, "LL");
    }
}

}  // namespace
}  // namespace ostrel
