/*
 * Tests the tick placemarks written by extTickString, shTickString and maxShTickString for a
 * strain. One test pins the exact text of an extension tick and of the pair of shear planes. A
 * geometry test reads each placemark's coordinate lines back with coordinates(), projects them
 * into zone 31 with GeographicLib through utm(), and checks the midpoint, half length and azimuth
 * against a table of cases. Further tests check that the thin style is used when a value is not
 * above its error, and that a strain which cannot be placed gives no text at all.
 */
#include "kml/StrainTicks.h"

#include <gtest/gtest.h>
#include <GeographicLib/UTMUPS.hpp>

#include <cmath>
#include <limits>
#include <sstream>

#include "KmlFixture.h"

namespace ostrel {
namespace {

using kmltest::coord;

// Every writer call below gets this zone's lambda0, so the written longitudes match those of the
// fixture's coord() for zone 31.
const ZoneTriple kZone = TheOperator::zoneForSignedUtmZone(31);

// Every coordinate line of a text as (longitude, latitude).
std::vector<Pair> coordinates(const std::string& text) {
    // Collects points in the order they are written, so points[0] is the segment's first end and
    // points[1] its second.
    std::vector<Pair> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Only the five-tab lines written inside <coordinates> have this shape; tag lines and the
        // description are skipped.
        if (line.rfind("\t\t\t\t\t", 0) != 0 || line.find(',') == std::string::npos) continue;
        const auto comma = line.find(',');
        // The text between the five tabs and the comma is the longitude, the rest the latitude;
        // for "\t\t\t\t\t3.0,45.0" the comma is at 8 and substr(5, 3) gives "3.0".
        out.push_back({*leadingNumber(line.substr(5, comma - 5)), *leadingNumber(line.substr(comma + 1))});
    }
    return out;
}

// Easting and northing of a written point in zone 31 north, by an independent projection.
Pair utm(const Pair& lonLat) {
    int zone;
    bool north;
    double x, y;
    // GeographicLib takes latitude before longitude, hence second then first; the final 31 forces
    // zone 31 even for points past the zone's edge, so all points share one grid.
    GeographicLib::UTMUPS::Forward(lonLat.second, lonLat.first, zone, north, x, y, 31);
    return {x, y};
}

// With trend 90 the tick lies east-west; 20 units of 1000 m make a 20 km segment, so its ends sit
// 10 km either side of easting 500000.
TEST(StrainTicks, ExactTextOfAnAxisTickAndOfThePairOfShearPlanes) {
    Strain s;
    s.x1 = 5000000;
    s.x2 = 500000;
    s.emax = 0.2;
    s.emaxErr = 0.05;
    s.trendEmax = 90;
    s.trendEmaxErr = 1.5;
    // With scalePASP 0 every segment is basicTickLength long: 20 units of 1000 m.
    EXPECT_EQ(extTickString(s, 31, 15, kZone.lambda0, "Best fit for all; ", 1000, 0, 20),
              "\t\t<Placemark>\n"
              "\t\t\t<description>Best fit for all; Extension magnitude = 2.0000e-01; Extension error = "
              "5.0000e-02; Orientation = 90.00; Orientation error = 1.50</description>\n"
              "\t\t\t<styleUrl>#extN</styleUrl>\n\t\t\t<LineString>\n\t\t\t\t<tessellate>1</tessellate>\n"
              "\t\t\t\t<coordinates>\n" +
                  coord(510000, 5000000) + coord(490000, 5000000) +
                  "\t\t\t\t</coordinates>\n\t\t\t</LineString>\n\t\t</Placemark>\n");

    // The right-lateral plane lies at trend plus maxShOr (0 + 90 = 90) and the left-lateral one at
    // trend minus maxShOr (0 - 90, written as 270), so the same segment appears in both
    // directions. maxSh 0.1 does not exceed its error 0.2, hence the thin "NT" styles.
    s.trendEmax = 0;
    s.maxSh = 0.1;
    s.maxShErr = 0.2;
    s.maxShOr = 90;
    EXPECT_EQ(maxShTickString(s, 31, 15, kZone.lambda0, "H; ", 1000, 0, 20),
              "\t\t<Placemark>\n"
              "\t\t\t<description>H; RL shear plane: Shear magnitude = 1.0000e-01; Shear error = 2.0000e-01; "
              "Orientation = 90.00</description>\n"
              "\t\t\t<styleUrl>#rlNT</styleUrl>\n\t\t\t<LineString>\n\t\t\t\t<tessellate>1</tessellate>\n"
              "\t\t\t\t<coordinates>\n" +
                  coord(510000, 5000000) + coord(490000, 5000000) +
                  "\t\t\t\t</coordinates>\n\t\t\t</LineString>\n\t\t</Placemark>\n"
                  "\t\t<Placemark>\n"
                  "\t\t\t<description>H; LL shear plane: Shear magnitude = 1.0000e-01; Shear error = "
                  "2.0000e-01; Orientation = 270.00</description>\n"
                  "\t\t\t<styleUrl>#llNT</styleUrl>\n\t\t\t<LineString>\n\t\t\t\t<tessellate>1</tessellate>\n"
                  "\t\t\t\t<coordinates>\n" +
                  coord(490000, 5000000) + coord(510000, 5000000) +
                  "\t\t\t\t</coordinates>\n\t\t\t</LineString>\n\t\t</Placemark>\n");
}

// Both shear kinds come from one maxShTickString call; the kind picks which of its two placemarks
// is checked.
enum class Kind { Extension, Shortening, RightLateral, LeftLateral };

// One row of the geometry table; halfLength is the expected distance from the strain's location to
// each end.
struct GeometryCase {
    const char* what;
    Kind kind;
    double value;      // emax, emin or maxSh
    double trendEmax;  // also trendEmin for the shortening
    double maxShOr;
    double scalePASP;
    double azimuth;     // of the segment from its second to its first end point
    double halfLength;  // metres
};

// The end points, projected back by an independent library, must lie on the strain's location at
// the tick's azimuth and length.
TEST(StrainTicks, SegmentsHaveThePlotTickLengthAndTheStrainAzimuth) {
    // The half length is (1 + scalePASP * value) * 20 units * 1000 m / 2, e.g. shortening -0.25
    // with scalePASP 1 gives 0.75 * 10000 = 7500. Shortening below -100 % is clamped to a point,
    // while shear -2 gives -1 * 10000: a 10 km half length pointing at 0 + 45 + 180 = 225.
    // Right-lateral azimuths are trend plus 45 (350 + 45 wraps to 35), left-lateral trend minus 45
    // (20 - 45 wraps to 335).
    const GeometryCase cases[] = {
        {"tick grows with strain: (1 + 10 * 0.02) * 20 units", Kind::Extension, 0.02, 30, 45, 10, 30, 12000},
        {"scalePASP 0 keeps the basic length", Kind::Extension, 0.5, 200, 45, 0, 200, 10000},
        {"trend 90 runs east-west", Kind::Extension, 0, 90, 45, 1, 90, 10000},
        {"shortening shortens the tick", Kind::Shortening, -0.25, 300, 45, 1, 300, 7500},
        {"shortening of more than 100 % leaves a point", Kind::Shortening, -1.5, 10, 45, 1, 10, 0},
        {"right-lateral plane wraps past north", Kind::RightLateral, 0.1, 350, 45, 1, 35, 11000},
        {"left-lateral plane", Kind::LeftLateral, 0.1, 350, 45, 1, 305, 11000},
        {"left-lateral plane wraps below zero", Kind::LeftLateral, 0.1, 20, 45, 1, 335, 11000},
        // The shear planes are not clamped: a negative length flips the segment end for end.
        {"shear length below zero is not clamped", Kind::RightLateral, -2, 0, 45, 1, 225, 10000},
    };
    // As in the fixture, x1 holds the northing and x2 the easting.
    const double e0 = 480000, n0 = 4990000;
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.what);
        Strain s;
        s.x1 = n0;
        s.x2 = e0;
        // The shortening axis reads trendEmin, so both trends get the case's value.
        s.trendEmax = s.trendEmin = c.trendEmax;
        s.maxShOr = c.maxShOr;
        std::string text;
        switch (c.kind) {
            case Kind::Extension:
                s.emax = c.value;
                text = extTickString(s, 31, 15, kZone.lambda0, "", 1000, c.scalePASP, 20);
                break;
            case Kind::Shortening:
                s.emin = c.value;
                text = shTickString(s, 31, 15, kZone.lambda0, "", 1000, c.scalePASP, 20);
                break;
            case Kind::RightLateral:
            case Kind::LeftLateral: {
                s.maxSh = c.value;
                const std::string both = maxShTickString(s, 31, 15, kZone.lambda0, "", 1000, c.scalePASP, 20);
                // Searching from offset 1 skips the first placemark at offset 0 and finds where
                // the left-lateral one begins.
                const auto split = both.find("\t\t<Placemark>", 1);
                text = c.kind == Kind::RightLateral ? both.substr(0, split) : both.substr(split);
                break;
            }
        }
        const auto points = coordinates(text);
        // An ASSERT failure returns from the test, so the remaining cases are not run.
        ASSERT_EQ(points.size(), 2u);
        const Pair a = utm(points[0]), b = utm(points[1]);
        // The segment must be centred on the strain's location to within a millimetre.
        EXPECT_NEAR((a.first + b.first) / 2, e0, 1e-3);
        EXPECT_NEAR((a.second + b.second) / 2, n0, 1e-3);
        // fabs also covers the flipped shear case, whose length is the same as a positive one.
        EXPECT_NEAR(std::hypot(a.first - b.first, a.second - b.second) / 2, std::fabs(c.halfLength), 1e-3);
        // A zero-length tick has no direction, so its azimuth is not checked.
        if (c.halfLength > 0) {
            // atan2 of the easting and northing differences gives the azimuth from the second end
            // to the first, clockwise from grid north, then taken into [0, 360).
            double azimuth = std::atan2(a.first - b.first, a.second - b.second) * TheOperator::radian;
            if (azimuth < 0) azimuth += 360;
            EXPECT_NEAR(azimuth, c.azimuth, 1e-6);
        }
    }
}

// The magnitude is compared: -0.2 with error 0.1 is thick, -0.2 with error 0.3 thin, and a value
// equal to its error is thin.
TEST(StrainTicks, AValueNotAboveItsErrorGetsTheThinStyle) {
    struct Case {
        double value, error;
        bool thick;
    } cases[] = {{0.2, 0.05, true}, {0.2, 0.3, false}, {0.2, 0.2, false}, {-0.2, 0.1, true}, {-0.2, 0.3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(cformat("value %g error %g", c.value, c.error));
        Strain s;
        s.emax = s.emin = s.maxSh = c.value;
        s.emaxErr = s.eminErr = s.maxShErr = c.error;
        const auto style = [](const std::string& text) {
            // 10 is the length of "<styleUrl>"; the style runs from there to the next '<'.
            const auto at = text.find("<styleUrl>") + 10;
            return text.substr(at, text.find('<', at) - at);
        };
        EXPECT_EQ(style(extTickString(s, 31, 15, kZone.lambda0, "", 1, 1, 20)), c.thick ? "#extN" : "#extNT");
        EXPECT_EQ(style(shTickString(s, 31, 15, kZone.lambda0, "", 1, 1, 20)), c.thick ? "#shN" : "#shNT");
        const std::string planes = maxShTickString(s, 31, 15, kZone.lambda0, "", 1, 1, 20);
        EXPECT_EQ(style(planes), c.thick ? "#rlN" : "#rlNT");
        // The left-lateral placemark's style is the first one after its "LL shear" description.
        EXPECT_EQ(style(planes.substr(planes.find("LL shear"))), c.thick ? "#llN" : "#llNT");
    }
}

// A NaN position, a NaN shear orientation or an infinite length must give an empty string rather
// than a placemark.
TEST(StrainTicks, AStrainThatCannotBePlacedGivesNoPlacemark) {
    Strain s;
    s.x1 = 5000000;
    s.x2 = std::nan("");
    EXPECT_EQ(extTickString(s, 31, 15, kZone.lambda0, "", 1000, 1, 20), "");
    s.x2 = 500000;
    s.maxShOr = std::nan("");
    EXPECT_EQ(maxShTickString(s, 31, 15, kZone.lambda0, "", 1000, 1, 20), "");
    // A scale of zero plot units per metre makes every length infinite.
    EXPECT_EQ(shTickString(s, 31, 15, kZone.lambda0, "", std::numeric_limits<double>::infinity(), 1, 20), "");
}

}  // namespace
}  // namespace ostrel
