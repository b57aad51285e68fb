// Document state: who marks derived state out of date, how often it is rebuilt, undo and redo of
// station edits, the 1000-station threshold, selection and activation.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "DocumentFixtures.h"

namespace ostrel {
namespace {

using testing::gridStations;
using testing::install;
using testing::station2D;

// Four stations at the corners of a 10 by 10 square; station2D takes a name, the two initial
// coordinates, then u1 and u2, so A is at (0, 0) with u1 0.01 and D is at (10, 10) with u1 0.02.
std::vector<Station> square() {
    return {station2D("A", 0, 0, 0.01, 0), station2D("B", 10, 0, 0.02, 0.001), station2D("C", 0, 10, 0.01, 0.003),
            station2D("D", 10, 10, 0.02, 0.004)};
}

// One edit for setStationValue: the key and value, the coordinate system given to install, and the
// three flags expected to be raised afterwards.
struct FlagCase {
    const char* key;
    MyDocument::StationValue value;
    const char* coordinates;
    bool prepare, adeq, compute;
};

// Which flag each kind of edit raises, with results present (so that "compute" shows).
TEST(DocumentFlags, EditsRaiseTheFlagsOfTheirKind) {
    // Edits of position, displacement or magnitude raise all three flags, activity, errors and
    // radius skip station preparation, and a rename raises only the plot-subset flag.
    const std::vector<FlagCase> cases = {
        {"x1i", std::optional<double>(3.0), "", true, true, true},
        {"u1", std::optional<double>(0.5), "", true, true, true},
        {"magnitude", std::optional<double>(std::nullopt), "", true, true, true},
        {"active", false, "", false, true, true},
        {"u2Err", std::optional<double>(0.2), "", false, true, true},
        {"radius", std::optional<double>(1.0), "", false, true, true},
        {"stationName", std::string("Z"), "", false, true, false},
    };
    // A fresh document per case keeps the flags and results of one case from leaking into the
    // next.
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.key);
        MyDocument doc;
        install(doc, square(), 6, c.coordinates);
        // Results must exist before the edit, because the strain flag only shows when there is
        // something to recompute; the assertion below checks that computing leaves every flag
        // clear.
        doc.computeBestFitForAll();
        ASSERT_TRUE(doc.strainComputed());
        ASSERT_FALSE(doc.derivedState().shouldPrepareStations || doc.derivedState().shouldUpdateAdeqForPlot ||
                     doc.derivedState().shouldComputeStrain);
        // Index 1 is station B.
        ASSERT_TRUE(doc.setStationValue(1, c.key, c.value));
        EXPECT_EQ(doc.derivedState().shouldPrepareStations, c.prepare);
        EXPECT_EQ(doc.derivedState().shouldUpdateAdeqForPlot, c.adeq);
        EXPECT_EQ(doc.derivedState().shouldComputeStrain, c.compute);
    }
}

// Inserting a station re-prepares stations only for "LL" data, while "" and "UTM" data need only
// the plot subset rebuilt.
TEST(DocumentFlags, InsertAndRemovePrepareOnlyGeographicData) {
    for (const char* coordinates : {"", "UTM", "LL"}) {
        SCOPED_TRACE(coordinates);
        MyDocument doc;
        install(doc, square(), 6, coordinates);
        doc.insertStation(0, station2D("E", 1, 1, 0, 0));
        EXPECT_EQ(doc.derivedState().shouldPrepareStations, std::string(coordinates) == "LL");
        EXPECT_TRUE(doc.derivedState().shouldUpdateAdeqForPlot);
        EXPECT_FALSE(doc.derivedState().shouldComputeStrain);  // no results yet
    }
}

// While the stations tab is shown, edits only raise flags; the rebuild happens once, on the switch
// to the plot tab, however many edits came before.
TEST(DocumentFlags, ManyEditsAreBroughtUpToDateOncePerNeed) {
    MyDocument doc;
    install(doc, square());
    doc.computeBestFitForAll();
    // The tab is chosen before the spies are attached, so the counts below cover only the effects
    // of the edits.
    doc.selectTab(MyDocument::StationsTab);
    QSignalSpy prepared(&doc, &MyDocument::stationsPrepared);
    QSignalSpy adeq(&doc, &MyDocument::adeqRebuilt);
    QSignalSpy recomputed(&doc, &MyDocument::strainRecomputed);
    // Station i gets u1 = 0.1 * i, so station 3 gets 0.3, the value checked on the plot copy
    // below.
    for (int i = 0; i < 4; ++i) doc.setStationValue(i, "u1", std::optional<double>(0.1 * i));
    doc.setStationValue(2, "stationName", std::string("renamed"));
    EXPECT_EQ(prepared.count() + adeq.count() + recomputed.count(), 0);
    // Five edits, yet each of the three rebuild signals fires exactly once.
    doc.selectTab(MyDocument::PlotTab);
    EXPECT_EQ(prepared.count(), 1);
    EXPECT_EQ(adeq.count(), 1);
    EXPECT_EQ(recomputed.count(), 1);
    // The plot positions followed the edit: the adequate copy of station 0 has u2 = station u1.
    EXPECT_DOUBLE_EQ(*doc.adeqStationsForPlot()[3].u2(), 0.3);
    // Going back to the stations tab triggers nothing more, so the total stays at the three
    // signals already counted.
    doc.selectTab(MyDocument::StationsTab);
    EXPECT_EQ(prepared.count() + adeq.count() + recomputed.count(), 3);
}

// Each setStationValue call is its own undo step named "Edit", and undo goes back through them in
// reverse order.
TEST(DocumentUndo, EditRestoresAbsentValuesAndRedoes) {
    MyDocument doc;
    std::vector<Station> stations = square();
    // With u2Err cleared first, undo has to put back an absent value, not a number.
    stations[0].setU2Err(std::nullopt);
    install(doc, stations);
    ASSERT_FALSE(doc.stations()[0].u2Err());
    doc.setStationValue(0, "u2Err", std::optional<double>(0.7));
    doc.setStationValue(0, "stationName", std::string("A2"));
    EXPECT_EQ(doc.undoStack()->undoText(), "Edit");
    // The first undo reverts the rename, the later edit; the second reverts u2Err.
    doc.undo();
    EXPECT_EQ(doc.stations()[0].stationName(), "A");
    doc.undo();
    EXPECT_FALSE(doc.stations()[0].u2Err());
    doc.redo();
    EXPECT_DOUBLE_EQ(*doc.stations()[0].u2Err(), 0.7);
    doc.redo();
    EXPECT_EQ(doc.stations()[0].stationName(), "A2");
    // After both redos the document is modified again.
    EXPECT_TRUE(doc.isModified());

    // Editing the displacement re-derives the final position, and undo brings the old one back.
    const auto x1f = doc.stations()[1].x1f();
    doc.setStationValue(1, "u1", std::optional<double>(5.0));
    // B starts at x1i = 10, so u1 = 5 gives x1f = 10 + 5 = 15.
    EXPECT_DOUBLE_EQ(*doc.stations()[1].x1f(), 15.0);
    doc.undo();
    EXPECT_EQ(doc.stations()[1].x1f(), x1f);
}

// Insertion and removal are undone and redone at the same index they used.
TEST(DocumentUndo, AddAndRemoveStationKeepTheirIndex) {
    MyDocument doc;
    install(doc, square());
    doc.insertStation(2, station2D("N", 5, 5, 0, 0));
    EXPECT_EQ(doc.undoStack()->undoText(), "Add Station");
    EXPECT_EQ(doc.stations()[2].stationName(), "N");
    doc.undo();
    EXPECT_EQ(doc.stations().size(), 4u);
    EXPECT_EQ(doc.stations()[2].stationName(), "C");
    doc.redo();
    EXPECT_EQ(doc.stations()[2].stationName(), "N");

    // After the redo the list reads A, B, N, C, D, so removing index 1 takes B and leaves N there.
    doc.removeStation(1);
    EXPECT_EQ(doc.undoStack()->undoText(), "Remove Station");
    EXPECT_EQ(doc.stations()[1].stationName(), "N");
    doc.undo();
    EXPECT_EQ(doc.stations()[1].stationName(), "B");
    EXPECT_EQ(doc.stations().size(), 5u);
    doc.redo();
    EXPECT_EQ(doc.stations()[1].stationName(), "N");
    // Installing a new station list cannot be undone and forgets the history.
    install(doc, square());
    doc.setReadStations(ReadStations{6, 2, "", 0, square()});
    doc.answerReplaceQuestion(MyDocument::ReplaceQuestion::ReplaceOnly, MyDocument::ReplaceAnswer::Replace);
    EXPECT_FALSE(doc.undoStack()->canUndo());
}

// Deactivating all stations is one undo step for 1000 stations and none for 1001, but both cases
// mark the document modified and recompute once.
TEST(DocumentUndo, BulkActivityIsOneUndoStepUpTo1000Stations) {
    for (int n : {1000, 1001}) {
        SCOPED_TRACE(n);
        MyDocument doc;
        std::vector<Station> stations;
        // Forty stations per row, with u1 growing by 0.001 per station so that every displacement
        // differs.
        for (int i = 0; i < n; ++i) stations.push_back(station2D("S", i % 40, i / 40, 0.001 * i, 0));
        install(doc, stations);
        doc.computeBestFitForAll();
        // Marking the document clean after computing means isModified below reflects only the
        // deactivation.
        doc.setClean();
        // The spy is attached after the first computation, so only the recomputation caused by
        // deactivateAll is counted.
        QSignalSpy recomputed(&doc, &MyDocument::strainRecomputed);
        doc.deactivateAll();
        EXPECT_EQ(doc.undoStack()->count(), n == 1000 ? 1 : 0);
        EXPECT_TRUE(doc.isModified());  // also without undo steps
        EXPECT_EQ(recomputed.count(), 1);
        // With no active station left, the plot subset is empty and the menu counts report that
        // none is active.
        EXPECT_TRUE(doc.adeqStationsForPlot().empty());
        doc.setCountForMenuItems();
        EXPECT_TRUE(doc.countForMenuItems().noneActive);
    }
}

TEST(DocumentUndo, UndoPutsBackOnlyWhatItsStepChanged) {
    // An edit, then a bulk change too large to undo, then Undo of the edit: the bulk change stays.
    MyDocument doc;
    // 1001 stations put the deactivation above the threshold, so it adds no undo step and only the
    // edit is on the stack.
    std::vector<Station> stations;
    for (int i = 0; i < 1001; ++i) stations.push_back(station2D("S", i % 40, i / 40, 0.001 * i, 0));
    install(doc, stations);
    const Station before = doc.stations()[0];
    ASSERT_TRUE(doc.setStationValue(0, "u1", std::optional<double>(0.5)));
    EXPECT_NE(doc.stations()[0].x1f(), before.x1f()) << "the final position follows the displacement";
    doc.deactivateAll();
    ASSERT_EQ(doc.undoStack()->count(), 1);
    doc.undo();
    // Undo restores station 0's u1 and x1f but leaves in place the deactivation made after the
    // edit.
    EXPECT_FALSE(doc.stations()[0].active()) << "the bulk deactivation survives the undo of the edit";
    EXPECT_EQ(doc.stations()[0].u1(), before.u1());
    EXPECT_EQ(doc.stations()[0].x1f(), before.x1f()) << "derived fields come back to the last digit";
    doc.redo();
    EXPECT_EQ(doc.stations()[0].u1(), 0.5);
    EXPECT_FALSE(doc.stations()[0].active());
}

TEST(DocumentUndo, BulkUndoAndRedoReachEveryStation) {
    // Deactivation, and a reference station (every displacement changes), each one step over all.
    MyDocument doc;
    // Sixteen stations on a 4 by 4 grid, 100 units apart.
    install(doc, gridStations(4, 100.0));
    // Bringing the document up to date before copying makes the comparison include the derived
    // fields.
    doc.bringUpToDate(false);
    const std::vector<Station> original = doc.stations();
    // Each comparison first brings the document up to date, so pending flags cannot hide a
    // difference.
    auto current = [&doc] {
        doc.bringUpToDate(false);
        return doc.stations();
    };
    doc.deactivateAll();
    doc.undo();
    EXPECT_EQ(current(), original);
    doc.redo();
    for (const Station& s : doc.stations()) EXPECT_FALSE(s.active()) << s.stationName();
    doc.undo();
    // Making row 5 the reference station changes every displacement, so the whole list differs
    // from the original.
    doc.setSelectedRows({5});
    doc.makeStationReference();
    ASSERT_NE(current(), original);
    // Pushing the reference step after an undo discards the redo of the deactivation, leaving one
    // step.
    EXPECT_EQ(doc.undoStack()->count(), 1) << "the undone deactivation gave way to the new step";
    doc.undo();
    EXPECT_EQ(current(), original);
}

TEST(DocumentSelection, SelectionFollowsTheDisplayedOrder) {
    MyDocument doc;
    install(doc, square());
    // With the order reversed, row 0 shows station 3 (D) and row 1 shows station 2 (C).
    doc.setDisplayOrder({3, 2, 1, 0});
    doc.setSelectedRows({0, 1});  // D and C
    // The selected plot subset follows the displayed order, so D comes first.
    ASSERT_EQ(doc.adeqSelStationsForPlot().size(), 2u);
    EXPECT_EQ(doc.adeqSelStationsForPlot()[0].stationName(), "D");
    // The rows map through the display order to stations 3 and 2; A and B stay active, and the
    // selected subset empties because both selected stations are now inactive.
    doc.deactivateSelectedTable();
    EXPECT_FALSE(doc.stations()[3].active());
    EXPECT_FALSE(doc.stations()[2].active());
    EXPECT_TRUE(doc.stations()[0].active());
    EXPECT_EQ(doc.adeqStationsForPlot().size(), 2u);
    EXPECT_TRUE(doc.adeqSelStationsForPlot().empty());

    // The lasso activates inactive stations too; it tests (east, north) plot points.
    doc.selectActivateCursorInt(MouseTool::ActivateInsideLasso,
                                [](double x, double) { return x < 5; });  // x = 0: A and C
    // C, inactive but at x = 0, is switched back on by the lasso, while D at x = 10 lies outside
    // it and stays off.
    EXPECT_TRUE(doc.stations()[2].active());
    EXPECT_FALSE(doc.stations()[3].active());
    // C and D have y = 10 and fall inside; A and B, at y = 0, are outside and become the
    // selection.
    doc.selectActivateCursorInt(MouseTool::SelectOutsideLasso,
                                [](double, double y) { return y > 5; });  // outside: A, B
    // Selected rows are mapped back through the display order; B shows at row 2 and A at row 3,
    // which gives the order B, A.
    std::vector<std::string> names;
    for (int row : doc.selectedRows())
        names.push_back(doc.stations()[std::size_t(doc.displayOrder()[std::size_t(row)])].stationName());
    EXPECT_EQ(names, (std::vector<std::string>{"B", "A"}));
}

TEST(DocumentSelection, ClickSelectionToleranceShrinksWithZoom) {
    MyDocument doc;
    install(doc, square());
    // Scale 1 view unit per real unit: tolerance 3 at zoom 1, 1.5 at zoom 4.
    doc.selectStationAtPoint(12.0, 0, MyDocument::ClickOption::Replace, 4, 1);
    EXPECT_TRUE(doc.selectedRows().empty());
    // At zoom 1 the tolerance is 3, so B (row 1) is hit and replaces the selection.
    doc.selectStationAtPoint(12.0, 0, MyDocument::ClickOption::Replace, 1, 1);
    EXPECT_EQ(doc.selectedRows(), std::vector<int>{1});
    // (0.5, 10.5) lies about 0.71 from C, so Add appends row 2.
    doc.selectStationAtPoint(0.5, 10.5, MyDocument::ClickOption::Add, 4, 1);
    EXPECT_EQ(doc.selectedRows(), (std::vector<int>{1, 2}));
    // Replace keeps only A, about 0.71 from the click.
    doc.selectStationAtPoint(0.5, 0.5, MyDocument::ClickOption::Replace, 4, 1);
    EXPECT_EQ(doc.selectedRows(), std::vector<int>{0});
}

// Deselecting everything clears the best fit of the selected stations and its computed flag.
TEST(DocumentSelection, DeselectAllDropsTheSelectedBestFit) {
    MyDocument doc;
    install(doc, square());
    doc.selectAllStations();
    doc.computeBestFitForSelected();
    ASSERT_EQ(doc.bestFitForSelected().size(), 1u);
    doc.deselectAllStations();
    EXPECT_TRUE(doc.bestFitForSelected().empty());
    EXPECT_FALSE(doc.bestFitForSelectedComputed());
}

// A second file may be added only when its coordinates and zone match the document's; the cases
// also show format 4 accepted next to the document's 6, and format 7 refused.
TEST(DocumentLoading, ReplaceOrAddDependsOnMatchingFormats) {
    MyDocument doc;
    install(doc, square(), 6, "UTM", 31);
    struct Case {
        std::string coordinates;
        int zone, format;
        MyDocument::ReplaceQuestion expected;
    };
    const std::vector<Case> cases = {
        {"UTM", 31, 6, MyDocument::ReplaceQuestion::ReplaceOrAdd},
        {"UTM", 32, 6, MyDocument::ReplaceQuestion::ReplaceOnly},
        {"LL", 31, 6, MyDocument::ReplaceQuestion::ReplaceOnly},
        {"UTM", 31, 7, MyDocument::ReplaceQuestion::ReplaceOnly},
        {"UTM", 31, 4, MyDocument::ReplaceQuestion::ReplaceOrAdd},
    };
    for (const Case& c : cases) {
        doc.setReadStations(ReadStations{c.format, c.format % 2 ? 3 : 2, c.coordinates, c.zone, {}});
        // The read stations are not taken yet; a question must be answered first.
        EXPECT_FALSE(doc.acceptReadStations());
        EXPECT_EQ(doc.replaceQuestion(), c.expected) << c.coordinates << c.zone << c.format;
    }
    // Adding puts the file's stations first, and cancelling leaves the document as it was.
    doc.setReadStations(ReadStations{6, 2, "UTM", 31, {station2D("F", 1, 2, 0, 0)}});
    // Add puts the file's stations before the existing ones: F, then A to D.
    doc.answerReplaceQuestion(MyDocument::ReplaceQuestion::ReplaceOrAdd, MyDocument::ReplaceAnswer::Add);
    ASSERT_EQ(doc.stations().size(), 5u);
    EXPECT_EQ(doc.stations()[0].stationName(), "F");
    EXPECT_EQ(doc.stations()[1].stationName(), "A");
    doc.setReadStations(ReadStations{6, 2, "UTM", 31, {station2D("G", 1, 2, 0, 0)}});
    // Cancel leaves the five stations untouched.
    doc.answerReplaceQuestion(MyDocument::ReplaceQuestion::ReplaceOrAdd, MyDocument::ReplaceAnswer::Cancel);
    EXPECT_EQ(doc.stations().size(), 5u);
}

TEST(DocumentLoading, StationFileResetsGridParametersFromTheExtent) {
    // 500 km of UTM extent: spacing 10 km, distances 20 km.
    MyDocument doc;
    // The east extent is 500 to 1000 km and the north extent 200 km; the expectations use the 500
    // km.
    install(doc,
            {station2D("A", 500000, 4000000, 0.01, 0), station2D("B", 1000000, 4100000, 0.02, 0),
             station2D("C", 600000, 4200000, 0.0, 0.01)},
            6, "UTM", 31);
    EXPECT_DOUBLE_EQ(doc.paramNearestNeighbor().spacing, 10);
    EXPECT_DOUBLE_EQ(doc.paramNearestNeighbor().maxDistance, 20);
    EXPECT_DOUBLE_EQ(doc.paramDistWeighted().alpha, 20);
    EXPECT_DOUBLE_EQ(doc.paramStrainAtPoint().distance, 20);
    // 0.02 is the largest displacement among the three stations, so the scale is 0.1 * 500000 /
    // 0.02 = 2.5e6.
    EXPECT_DOUBLE_EQ(doc.plotSettings().scaleDispl, 0.1 * 500000 / 0.02);
}

TEST(DocumentParameters, UnchangedSettingsChangeNothing) {
    MyDocument doc;
    install(doc, square());
    doc.computeBestFitForAll();
    doc.setClean();
    QSignalSpy prepared(&doc, &MyDocument::stationsPrepared);
    QSignalSpy adeq(&doc, &MyDocument::adeqRebuilt);
    QSignalSpy recomputed(&doc, &MyDocument::strainRecomputed);
    // Passing back the current parameters leaves the document unmodified.
    doc.setComputationParameters(doc.parMD());
    EXPECT_FALSE(doc.isModified());
    // Only the error level: results are recomputed, stations neither prepared nor re-subset.
    ParMD p = doc.parMD();
    p.errorKind = "2s";
    // Changing the error kind recomputes the results once, with no station preparation and no
    // plot-subset rebuild.
    doc.setComputationParameters(p);
    EXPECT_EQ(prepared.count(), 0);
    EXPECT_EQ(adeq.count(), 0);
    EXPECT_EQ(recomputed.count(), 1);
    // Slice settings of 2D data are ignored.
    p.slice3D = "XZ";
    doc.setComputationParameters(p);
    // For 2D data the slice stays "XY" whatever is asked.
    EXPECT_EQ(doc.slice3D(), "XY");
}

TEST(DocumentParameters, AdjustingDisplacementsScalesMagnitudesAndErrors) {
    MyDocument doc;
    install(doc, square());
    const Station before = doc.stations()[3];
    // A factor of 1 changes nothing and leaves no undo step.
    doc.adjustDisplVectors(1);
    EXPECT_FALSE(doc.undoStack()->canUndo());
    // A factor of 2 doubles D's magnitude, both components (0.02 and 0.004) and the errors.
    doc.adjustDisplVectors(2);
    const Station& after = doc.stations()[3];
    EXPECT_DOUBLE_EQ(*after.magnitude(), 2 * *before.magnitude());
    EXPECT_NEAR(*after.u1(), 2 * *before.u1(), 1e-15);
    EXPECT_NEAR(*after.u2(), 2 * *before.u2(), 1e-15);
    EXPECT_DOUBLE_EQ(*after.u1Err(), 2 * *before.u1Err());
}

TEST(DocumentReference, ReferenceStationZeroesItsDisplacement) {
    MyDocument doc;
    std::vector<Station> stations = square();
    install(doc, stations);
    doc.setSelectedRows({3});
    // D becomes the reference: its displacement turns to zero, and D's is subtracted from each
    // other station.
    doc.makeStationReference();
    EXPECT_DOUBLE_EQ(*doc.stations()[3].u1(), 0);
    EXPECT_DOUBLE_EQ(*doc.stations()[3].u2(), 0);
    // A's u1 becomes 0.01 - 0.02 = -0.01.
    EXPECT_NEAR(*doc.stations()[0].u1(), 0.01 - 0.02, 1e-15);
    EXPECT_FALSE(doc.stations()[0].u3());  // absent components stay absent
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

TEST(DocumentSlices, SlabsKeepStationsWithinTheirHalfWidth) {
    // Heights 0, 10, ..., 100 at distinct places; the top layer lies exactly on the slab's face.
    std::vector<Station> stations;
    for (int i = 0; i <= 10; ++i)
        stations.push_back(testing::station3D("S" + std::to_string(i), i, 2 * i, 10 * i, 0.1, 0.2, 0.3));
    // S3 is inactive, so 10 of the 11 stations count as active.
    stations[3].setActive(false);
    MyDocument doc;
    testing::install(doc, stations, 7);
    EXPECT_EQ(doc.adeqStationsForPlot().size(), 10u);  // datum 0, width 1: all active stations
    // The map view's frame: north, east, down.
    const AdequateStation& top = doc.adeqStationsForPlot().back();
    // The top station S10 lies at x1 = 10, x2 = 20, height 100; in the north, east, down frame
    // these become 20, 10 and -100, and its u2 of 0.2 and u3 of 0.3 become 0.2 and -0.3.
    EXPECT_DOUBLE_EQ(*top.x1fp(), 20);
    EXPECT_DOUBLE_EQ(*top.x2fp(), 10);
    EXPECT_NEAR(*top.x3fp(), -100, 1e-12);
    EXPECT_NEAR(*top.u1(), 0.2, 1e-15);
    EXPECT_NEAR(*top.u3(), -0.3, 1e-15);
    EXPECT_NEAR(*top.u3Err(), 0.001, 1e-12);

    ParMD p = doc.parMD();
    // S4 to S6, at heights 40 to 60, are kept; S7 at 70 is 20 from the datum and left out.
    p.datum3D = 0.5;
    p.width3D = 0.1;
    doc.setComputationParameters(p);
    std::vector<std::string> kept;
    for (const AdequateStation& s : doc.adeqStationsForPlot()) kept.push_back(s.stationName());
    EXPECT_EQ(kept, (std::vector<std::string>{"S4", "S5", "S6"}));  // within 10.01 of height 50

    // A vertical section normal to x2 (north): the slab holds the stations near the datum's y.
    p = doc.parMD();
    // For the section normal to north, station Si lies at y = 2i; only S0, at y = 0, falls within
    // the narrow slab around datum 0, and the view is no longer horizontal.
    p.slice3D = "XZ";
    p.datum3D = 0;
    p.width3D = 0.05;
    doc.setComputationParameters(p);
    kept.clear();
    for (const AdequateStation& s : doc.adeqStationsForPlot()) kept.push_back(s.stationName());
    EXPECT_EQ(kept, (std::vector<std::string>{"S0"}));
    EXPECT_FALSE(doc.isHorizontal());
}

}  // namespace
}  // namespace ostrel
