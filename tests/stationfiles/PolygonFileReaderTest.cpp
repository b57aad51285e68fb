/*
 * Exercises polygonsFromText, which takes the whole text of a polygon file, the coordinates format
 * of the document receiving it and a UTM zone, and returns okayToRead, a reason and the polygons
 * read. The cases check which header words each kind of document accepts, how point lines and
 * "end" lines build polygons, and how geographic points are projected into the document's zone.
 */
#include <gtest/gtest.h>

#include "engine/TheOperator.h"
#include "stationfiles/PolygonFileReader.h"

namespace ostrel {
namespace {

TEST(PolygonFileReader, CoordinatesWordMustFitTheDocument) {
    struct Case {
        const char* marker;
        bool ll, utm, none;  // accepted by an "LL", "UTM", "" document
    };
    const Case cases[] = {
        {"Ostrelpolygon", false, true, true},        {"Ostrelpolygon noLL", false, true, true},
        {"Ostrelpolygon LL", true, true, false},     {"Ostrelpolygon UTM", false, true, false},
        {"Ostrelpolygon\t\tLL", false, false, true},  // empty second field
        {"Ostrelpolygon xyz", false, false, false},  {"ostrelpolygon", false, false, false},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(c.marker) + "\n1 2\nend\n";
        EXPECT_EQ(polygonsFromText(text, "LL", 30).okayToRead, c.ll) << c.marker;
        EXPECT_EQ(polygonsFromText(text, "UTM", 30).okayToRead, c.utm) << c.marker;
        const PolygonsReadResult none = polygonsFromText(text, "", 30);
        EXPECT_EQ(none.okayToRead, c.none) << c.marker;
        if (!none.okayToRead) {
            EXPECT_EQ(none.reason.rfind("line 1: ", 0), 0u) << none.reason;
        }
    }
    EXPECT_FALSE(polygonsFromText("Ostrelpolygon", "", 30).okayToRead);
    // A header with no line break, and a second line holding an invalid byte, are both refused.
    EXPECT_FALSE(polygonsFromText("Ostrelpolygon\n\xFF\n", "", 30).okayToRead);
}

TEST(PolygonFileReader, PolygonsCloseAtEndAndMalformedPointsAreSkipped) {
    const char* text =
        "\xEF\xBB\xBFOstrelpolygon\r"
        "1 2\r\n3, 4\n5 6 extra\nend\nend\n"  // a second "end" makes no empty polygon
        "7\n8 north\nnan 1\n9 10\nend\n"      // one number, a word, "nan": skipped
        "11 12\n";                            // no closing "end": dropped
    // The expected result follows from the text: the first polygon takes three points, the comma
    // is accepted as a separator and the trailing word is ignored; "9 10" is the only good point
    // of the second polygon.
    const PolygonsReadResult r = polygonsFromText(text, "", 30);
    ASSERT_TRUE(r.okayToRead) << r.reason;
    ASSERT_EQ(r.readPolygons.size(), 2u);
    EXPECT_EQ(r.readPolygons[0], (Polygon{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(r.readPolygons[1], (Polygon{{9, 10}}));
}

TEST(PolygonFileReader, GeographicPointsAreProjectedIntoTheDocumentZone) {
    const PolygonsReadResult r = polygonsFromText("Ostrelpolygon LL\n-70.5 -33\n-70 -33.5\nend\n", "UTM", -33);
    ASSERT_TRUE(r.okayToRead);
    ASSERT_EQ(r.readPolygons.size(), 1u);
    // The expected point is built with the same TheOperator helpers and arguments, and compared
    // exactly rather than within a tolerance.
    const double lambda0 = TheOperator::lambda0ForZoneLong(33, 6);
    const Pair expected = TheOperator::utmForLongitude(-70.5, -33, 33, 6, lambda0);
    EXPECT_EQ(r.readPolygons[0][0], expected);
    // The same points read into a geographic document stay as they are.
    const PolygonsReadResult ll = polygonsFromText("Ostrelpolygon LL\n-70.5 -33\nend\n", "LL", -33);
    EXPECT_EQ(ll.readPolygons[0][0], (Pair{-70.5, -33}));
}

}  // namespace
}  // namespace ostrel
