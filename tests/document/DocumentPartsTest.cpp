// The parts a document owns, each on its own: the station list's format rules, the table
// selection, the computation settings and the results; the slice extent through a document.

#include <gtest/gtest.h>

#include "DocumentFixtures.h"
#include "document/ComputationSettings.h"
#include "document/StationList.h"
#include "document/StrainResults.h"
#include "document/TableSelection.h"
#include "records/UtmZone.h"

namespace ostrel {
namespace {

TEST(StationList, ZonesFormatsAndCoordinatesChangeOnlyWhileEmpty) {
    const struct {
        int zone;
        bool refused;
        int held;
    } zones[] = {{60, false, 60}, {-60, false, -60}, {1, false, 1},   {-1, false, -1},
                 {0, false, 30},  {61, true, 30},    {-61, true, 30}, {1000, true, 30}};
    for (const auto& c : zones) {
        StationList list;
        bool refused = false;
        EXPECT_EQ(list.setUtmZone(c.zone, &refused), c.held != 30) << c.zone;
        EXPECT_EQ(refused, c.refused) << c.zone;
        EXPECT_EQ(list.utmZone, c.held) << c.zone;
        EXPECT_EQ(isSignedUtmZone(c.zone), c.zone != 0 && !c.refused) << c.zone;
    }
    StationList list;
    bool refused = true;
    EXPECT_TRUE(list.setFormat(7, &refused));
    EXPECT_FALSE(refused);
    EXPECT_EQ(list.dimension, 3);
    EXPECT_FALSE(list.setFormat(7, &refused));  // unchanged, not refused
    EXPECT_FALSE(refused);
    EXPECT_FALSE(list.setFormat(10, &refused));
    EXPECT_TRUE(refused);
    list.stations.resize(1);
    EXPECT_FALSE(list.setFormat(6, &refused));  // another dimension
    EXPECT_TRUE(refused);
    EXPECT_TRUE(list.setFormat(5, &refused));  // the same dimension
    EXPECT_FALSE(list.setCoordinatesFormat("LL", &refused));
    EXPECT_TRUE(refused);
    EXPECT_FALSE(list.setUtmZone(12, &refused));
    EXPECT_TRUE(refused);
    EXPECT_EQ(list.utmZone, 30);
}

TEST(TableSelection, SelectionFollowsItsStationsIntoANewOrder) {
    TableSelection t;
    t.reset(5);
    EXPECT_EQ(t.displayOrder, (std::vector<int>{0, 1, 2, 3, 4}));
    t.selectRows({4, 1, 1, -1, 9});  // sorted, unique, inside the table
    EXPECT_EQ(t.selectedRows, (std::vector<int>{1, 4}));
    EXPECT_EQ(t.selectedStations(), (std::vector<int>{1, 4}));
    EXPECT_TRUE(t.reorder({4, 3, 2, 1, 0}));
    EXPECT_EQ(t.selectedRows, (std::vector<int>{0, 3}));
    EXPECT_EQ(t.selectedStations(), (std::vector<int>{4, 1}));
    // Not a permutation of the stations: nothing changes.
    for (const std::vector<int>& bad :
         {std::vector<int>{0, 1, 2, 3}, std::vector<int>{0, 0, 1, 2, 3}, std::vector<int>{0, 1, 2, 3, 5}})
        EXPECT_FALSE(t.reorder(bad));
    EXPECT_EQ(t.displayOrder, (std::vector<int>{4, 3, 2, 1, 0}));
    t.reset(2);
    EXPECT_TRUE(t.selectedRows.empty());
}

TEST(ComputationSettings, DimensionAndSliceDefaults) {
    ComputationSettings c;
    EXPECT_EQ(c.computationDimension(2), 2);
    EXPECT_EQ(c.computationDimension(3), 3);
    c.f3DAs2D = true;
    EXPECT_EQ(c.computationDimension(3), 2);
    c.slice3D = "avgZ";
    c.datum3D = 0.4;
    c.width3D = 0.2;
    c.strikeSlice = 30;
    c.resetSliceFor(3);  // "avgZ" keeps no datum or width; the inclined slice stays
    EXPECT_EQ(c.slice3D, "avgZ");
    EXPECT_EQ(c.datum3D, 0.0);
    EXPECT_EQ(c.width3D, 1.0);
    EXPECT_EQ(c.strikeSlice, 30.0);
    c.resetSliceFor(2);
    EXPECT_EQ(static_cast<const ParMD&>(c), ParMD{});
}

TEST(StrainResults, AnyResultButNotTheHistory) {
    StrainResults r;
    EXPECT_FALSE(r.any());
    r.strainHistory = QStringLiteral("a report");
    EXPECT_FALSE(r.any());
    r.kindOfCells = KindOfCells::Delaunay;  // cells computed, even none made
    EXPECT_TRUE(r.any());
    r = StrainResults{};
    r.strainAtPoints.emplace_back();
    EXPECT_TRUE(r.any());
}

TEST(SliceExtent, NamesTheStationsExtentAndTheSliceDatum) {
    MyDocument doc;
    testing::install(doc,
                     {testing::station3D("A", 0, 0, -10, 0, 0, 0), testing::station3D("B", 40, 0, 0, 0, 0, 0),
                      testing::station3D("C", 0, 20, 30, 0, 0, 0)},
                     7);
    ParMD c = doc.parMD();
    c.datum3D = 0.25;
    doc.setComputationParameters(c);
    doc.bringUpToDate(false);
    const SliceExtent& e = doc.sliceExtent();
    // The frame's axes: x1 northing-like, x2 easting-like, x3 up.
    EXPECT_DOUBLE_EQ(e.normalMin, -10);
    EXPECT_DOUBLE_EQ(e.normalRange, 40);
    EXPECT_DOUBLE_EQ(e.datum, 0);  // a quarter of the way up from -10 over 40
    EXPECT_DOUBLE_EQ(e.plotExtent(), 40);
    EXPECT_DOUBLE_EQ(std::max(e.range[0], e.range[1]), 40);
    EXPECT_DOUBLE_EQ(std::min(e.range[0], e.range[1]), 20);
    EXPECT_DOUBLE_EQ(e.range[2], 40);
}

}  // namespace
}  // namespace ostrel
