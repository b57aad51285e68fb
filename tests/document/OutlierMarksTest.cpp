// The document's outlier screen: it names the one bumped station of a homogeneous field, keeps the
// marks through a change of activity, deactivates them in one undo step, and forgets them when a
// station's values change.

#include <gtest/gtest.h>

#include "DocumentFixtures.h"

namespace ostrel {
namespace {

using testing::gridStations;
using testing::install;

TEST(OutlierMarks, ScreenDeactivateUndoAndForget) {
    MyDocument doc;
    std::vector<Station> stations = gridStations(6, 1000.0);
    stations[14].setU1(*stations[14].u1() + 0.05);  // fifty times its error
    install(doc, stations);
    EXPECT_FALSE(doc.validateMenuItem("deactivateOutliers:").enabled);
    EXPECT_TRUE(doc.validateMenuItem("flagOutliers:").enabled);

    const OutlierMarks& marks = doc.screenOutliers();
    EXPECT_EQ(marks.screen.tested, 36);
    EXPECT_EQ(doc.outlierNames(), std::vector<std::string>{"S14"});
    ASSERT_TRUE(doc.outlierTestOfStation(14));
    EXPECT_TRUE(doc.outlierTestOfStation(14)->outlier);
    EXPECT_FALSE(doc.outlierTestOfStation(13)->outlier);
    EXPECT_EQ(doc.outlierStationsForPlot().size(), 1u);
    EXPECT_TRUE(doc.stations()[14].active()) << "the screen removes nothing";

    ASSERT_TRUE(doc.validateMenuItem("deactivateOutliers:").enabled);
    const int steps = doc.undoStack()->count();
    EXPECT_TRUE(doc.deactivateOutliers());
    EXPECT_FALSE(doc.stations()[14].active());
    EXPECT_EQ(doc.undoStack()->count(), steps + 1);
    EXPECT_EQ(doc.adeqStationsForPlot().size(), 35u);
    EXPECT_FALSE(doc.validateMenuItem("deactivateOutliers:").enabled);
    // Activity is not a value: the marks stay, and the ring stays on the map.
    EXPECT_EQ(doc.outlierStationsForPlot().size(), 1u);
    doc.undo();
    EXPECT_TRUE(doc.stations()[14].active());
    EXPECT_EQ(doc.outlierNames(), std::vector<std::string>{"S14"});

    // Mended, the station's test is out of date.
    ASSERT_TRUE(doc.setStationValue(14, "u1", std::optional<double>(*stations[14].u1() - 0.05)));
    EXPECT_FALSE(doc.outliers().has_value());
    EXPECT_TRUE(doc.outlierStationsForPlot().empty());
    EXPECT_TRUE(doc.screenOutliers().screen.outliers.empty());
}

}  // namespace
}  // namespace ostrel
