// Format, coordinates and zone changes: free while the document is empty, locked to the present
// dimension and coordinates once it holds stations.

#include <gtest/gtest.h>

#include "DocumentFixtures.h"

namespace ostrel {
namespace {

using testing::install;
using testing::station2D;

TEST(StationFormats, EmptyDocumentTakesAnyFormatAndCoordinates) {
    MyDocument doc;
    // On an empty document a stations format is accepted freely; format 7 gives dimension 3, and
    // the change marks the document modified.
    EXPECT_TRUE(doc.setStationsFormat(7));
    EXPECT_EQ(doc.dimension(), 3);
    EXPECT_TRUE(doc.isModified());
    EXPECT_TRUE(doc.setCoordinatesFormat("UTM"));
    EXPECT_EQ(doc.coordinatesFormat(), "UTM");
    // Coordinates names are matched exactly, so lowercase "utm" is refused.
    EXPECT_FALSE(doc.setCoordinatesFormat("utm"));
    // A refused format leaves the earlier one in place, so the format stays 7.
    EXPECT_FALSE(doc.setStationsFormat(10));
    EXPECT_EQ(doc.stationsFormat(), 7);
}

TEST(StationFormats, StationsLockDimensionCoordinatesAndZone) {
    MyDocument doc;
    install(doc, {station2D("A", 0, 0, 1, 1)}, 6, "UTM", 33);
    // With a station held, format 7 (dimension 3) is refused, while format 4 keeps dimension 2 and
    // is accepted.
    EXPECT_FALSE(doc.setStationsFormat(7));
    EXPECT_TRUE(doc.setStationsFormat(4));
    EXPECT_EQ(doc.dimension(), 2);
    EXPECT_FALSE(doc.setCoordinatesFormat("LL"));
    // setUtmZone returns the zone held afterwards; with stations present it stays 33.
    EXPECT_EQ(doc.setUtmZone(12), 33);
}

TEST(StationFormats, ZoneField) {
    // Zero and values beyond ±60 give 30 on a fresh document, while -33, 60 and other values
    // within range are kept.
    const struct { int typed, held; } cases[] = {{0, 30}, {-33, -33}, {60, 60}, {61, 30}, {-61, 30}};
    for (const auto& c : cases) {
        MyDocument doc;
        EXPECT_EQ(doc.setUtmZone(c.typed), c.held) << c.typed;
    }
}

TEST(DisplaySwitches, ChangeMarksAndRedrawsOnlyWhenSomethingChanged) {
    MyDocument doc;
    int redraws = 0;
    QObject::connect(&doc, &MyDocument::plotNeedsRedraw, [&] { ++redraws; });
    // Writing back the same value counts as no change, so nothing is marked and no redraw is
    // signalled.
    doc.changePlotSettings([](PlotSettings& p) { p.showLabels = p.showLabels; });
    EXPECT_FALSE(doc.isModified());
    doc.changePlotSettings([](PlotSettings& p) { p.showLabels = !p.showLabels; });
    EXPECT_TRUE(doc.isModified());
    // Only the real toggle redraws, so the count is one.
    EXPECT_EQ(redraws, 1);
}

}  // namespace
}  // namespace ostrel
