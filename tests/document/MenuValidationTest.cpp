// Menu enabling and check marks over a table of document states.

#include <gtest/gtest.h>

#include "DocumentFixtures.h"

namespace ostrel {
namespace {

using testing::install;
using testing::station2D;

// Each value names one document setup that prepare() builds; a table row pairs a setup with an
// action name and the menu state it must produce.
enum class State {
    Empty3DFormat,  // a new document set to a 3D format, no stations
    TwoD2Adequate,  // 2D, two adequate stations
    TwoD3Adequate,  // 2D, three adequate stations, all active, plot shown
    ThreeD3Adequate,
    ThreeD4Adequate,
    ThreeD4AsTwoD,
    TwoDOneSelectedTableShown,  // stations tab, one row selected, one station inactive
    TwoDWithBestFit,
    UtmXZSlice,
};

// Builds a fresh document into state `s`. Every branch falls through to setCountForMenuItems, so
// it always runs after install and after the case's later edits, and the counts it takes see the
// finished document.
void prepare(MyDocument& doc, State s) {
    // The three stations sit at (0, 0), (1, 0) and (0, 1), the corners of a right triangle, so no
    // two-dimensional case starts with all stations in a line.
    const std::vector<Station> three = {station2D("A", 0, 0, 0.001, 0), station2D("B", 1, 0, 0, 0.001),
                                        station2D("C", 0, 1, 0.001, 0.001)};
    std::vector<Station> four3D;
    // Four stations named "S": i % 2 and i / 2 give (0, 0), (1, 0), (0, 1) and (1, 1), and only
    // the fourth (i == 3) has a third coordinate of 1, which lifts it off the plane of the other
    // three.
    for (int i = 0; i < 4; ++i) four3D.push_back(testing::station3D("S", i % 2, i / 2, i == 3 ? 1 : 0, 1, 0, 0));
    switch (s) {
        case State::Empty3DFormat:
            // Format 7 is the format these tests use for 3D data; here it is installed with an
            // empty list of stations.
            install(doc, {}, 7);
            break;
        case State::TwoD2Adequate: {
            std::vector<Station> two = three;
            // Clearing station C's second coordinate leaves two stations with full positions, one
            // below the two-dimensional best-fit threshold of three.
            two[2].setX2i(std::nullopt);
            install(doc, two);
            break;
        }
        case State::TwoD3Adequate:
            install(doc, three);
            break;
        case State::ThreeD3Adequate:
            // Dropping the raised fourth station leaves three 3D stations, one short of the four
            // that a 3D best fit needs according to the table.
            four3D.pop_back();
            install(doc, four3D, 7);
            break;
        case State::ThreeD4Adequate:
            install(doc, four3D, 7);
            break;
        case State::ThreeD4AsTwoD:
            install(doc, four3D, 7);
            // The document now treats its 3D data as 2D; the table expects the same action to be
            // enabled and checked afterwards.
            doc.toggle3DAs2D();
            break;
        case State::TwoDOneSelectedTableShown:
            install(doc, three);
            // Index 1 is made inactive so that the activation actions have a station to act on;
            // the selected row {2} is a different station.
            doc.setStationValue(1, "active", false);
            doc.selectTab(MyDocument::StationsTab);
            doc.setSelectedRows({2});
            break;
        case State::TwoDWithBestFit:
            install(doc, three);
            // Gives the document results, which the strain-writing, clearing and result-display
            // rows need.
            doc.computeBestFitForAll();
            break;
        case State::UtmXZSlice: {
            // Projected (UTM, zone 31) 3D data whose slice is changed to XZ by copying the
            // parameters, editing the copy and writing it back. KML is expected to be off in this
            // vertical slice.
            install(doc, four3D, 7, "UTM", 31);
            ParMD p = doc.parMD();
            p.slice3D = "XZ";
            doc.setComputationParameters(p);
            break;
        }
    }
    doc.setCountForMenuItems();
}

// One expectation of the table. Rows that give only three values rely on `checked` defaulting to
// false, so they expect an unchecked item.
struct Row {
    State state;
    const char* action;
    bool enabled;
    bool checked = false;
};

TEST(MenuValidation, EnablingAndCheckMarksFollowTheDocument) {
    // A row for an action that has no rule of its own ("someOtherAction:") expects it enabled and
    // unchecked.
    const std::vector<Row> rows = {
        // No stations: station actions are off, even the 3D switch of a 3D format.
        {State::Empty3DFormat, "toggle3DAs2D:", false},
        {State::Empty3DFormat, "writeStationsToText:", false},
        {State::Empty3DFormat, "deactivateAll:", false},
        {State::Empty3DFormat, "bestFitForAll:", false},
        {State::Empty3DFormat, "set3DXeFormat:", false, true},  // plot tab shown; checked format
        // Best-fit thresholds: 3 adequate stations in 2D, 4 in 3D.
        {State::TwoD2Adequate, "bestFitForAll:", false},
        {State::TwoD3Adequate, "bestFitForAll:", true},
        {State::ThreeD3Adequate, "bestFitForAll:", false},
        {State::ThreeD4Adequate, "bestFitForAll:", true},
        {State::ThreeD4AsTwoD, "toggle3DAs2D:", true, true},
        {State::TwoD3Adequate, "toggle3DAs2D:", false},
        {State::TwoD3Adequate, "bestFitForSelected:", false},
        // All active: activation off, deactivation by its own rules.
        {State::TwoD3Adequate, "activateAll:", false},
        {State::TwoD3Adequate, "activateInsideLasso:", false},
        {State::TwoD3Adequate, "deactivateAll:", true},
        {State::TwoD3Adequate, "deactivateInsideLasso:", true},
        {State::TwoD3Adequate, "deactivateSelectedTable:", false},
        {State::TwoD3Adequate, "selectInsideLasso:", true},
        {State::TwoD3Adequate, "makeStationReference:", false},
        {State::TwoD3Adequate, "togglePolygons:", false, true},
        {State::TwoD3Adequate, "toggleStations:", true, true},
        {State::TwoD3Adequate, "toggleLabels:", true, false},
        // Stations tab with one selected row and an inactive station.
        {State::TwoDOneSelectedTableShown, "activateAll:", true},
        {State::TwoDOneSelectedTableShown, "activateSelectedTable:", true},
        {State::TwoDOneSelectedTableShown, "selectInsideLasso:", false},
        {State::TwoDOneSelectedTableShown, "makeStationReference:", true},
        {State::TwoDOneSelectedTableShown, "addStation:", true},
        {State::TwoDOneSelectedTableShown, "set2DCFormat:", true},
        {State::TwoDOneSelectedTableShown, "set3DCFormat:", false},
        {State::TwoD3Adequate, "addStation:", false},
        {State::TwoD3Adequate, "set2DCFormat:", false},
        // Results.
        {State::TwoD3Adequate, "writeStrainToText:", false},
        {State::TwoDWithBestFit, "writeStrainToText:", true},
        {State::TwoDWithBestFit, "clearBestFit:", true},
        {State::TwoDWithBestFit, "clearCells:", false},
        {State::TwoDWithBestFit, "toggleCells:", false, true},
        {State::TwoDWithBestFit, "toggleBestFit:", true, true},
        {State::TwoDWithBestFit, "toggleStereonets:", false, true},
        {State::TwoDWithBestFit, "toggleEllipses:", true, false},
        {State::TwoDWithBestFit, "colorCellsByExtension:", false, true},
        // Marking and leaving out act on cells; greying out reaches every result's glyph.
        {State::TwoDWithBestFit, "markInsignificantResults:", false},
        {State::TwoDWithBestFit, "greyOutInsignificantResults:", true},
        {State::TwoD3Adequate, "greyOutInsignificantResults:", false},
        {State::TwoDWithBestFit, "strainEveryCell:", true, true},
        {State::TwoDWithBestFit, "strainTwoCells:", true, false},
        // KML needs projected or geographic data in a horizontal slice.
        {State::TwoD3Adequate, "saveKML:", false},
        {State::UtmXZSlice, "saveKML:", false},
        {State::ThreeD4Adequate, "saveKML:", false},
        {State::TwoDWithBestFit, "someOtherAction:", true},
    };
    // Each row gets its own document, so no edit made by one row can leak into the next one.
    for (const Row& r : rows) {
        MyDocument doc;
        prepare(doc, r.state);
        const auto state = doc.validateMenuItem(r.action);
        // The message names the action and the state's enumerator number, which identifies the
        // failing row.
        EXPECT_EQ(state.enabled, r.enabled) << r.action << " in state " << int(r.state);
        EXPECT_EQ(state.checked, r.checked) << r.action << " in state " << int(r.state);
    }
}

// The stations' third coordinates are 0 to 3, and they are projected data. The default slice
// offers KML.
TEST(MenuValidation, KmlIsOfferedForHorizontalProjectedData) {
    MyDocument doc;
    std::vector<Station> stations;
    for (int i = 0; i < 4; ++i) stations.push_back(testing::station3D("S", i % 2, i / 2, i, 1, 0, 0));
    install(doc, stations, 7, "UTM", 31);
    EXPECT_TRUE(doc.validateMenuItem("saveKML:").enabled);
    ParMD p = doc.parMD();
    p.altSlice = true;
    // A strike 0.0001 degrees away from 90 already withdraws KML, so the check allows no tolerance
    // of that size.
    p.strikeSlice = 90.0001;
    doc.setComputationParameters(p);
    EXPECT_FALSE(doc.validateMenuItem("saveKML:").enabled);
    // The same parameters are reused with altSlice still true. A strike of exactly 90 offers KML
    // again.
    p.strikeSlice = 90;
    doc.setComputationParameters(p);
    EXPECT_TRUE(doc.validateMenuItem("saveKML:").enabled);
}

}  // namespace
}  // namespace ostrel
