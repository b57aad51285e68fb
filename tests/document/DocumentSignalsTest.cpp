// The document's typed signals and undo as views use them: a table model following every change,
// undo driven through the stack itself or a group, the modified state following the clean state,
// one undo step per bulk action, settings changed only through mutators.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAbstractTableModel>
#include <QSignalSpy>
#include <QUndoGroup>

#include "DocumentFixtures.h"

namespace ostrel {
namespace {

using testing::install;
using testing::station2D;

// Four stations on the corners of a 10 by 10 square, each with its own displacement. `install`
// gets no format here, so it uses format 6, which it maps to dimension 2.
std::vector<Station> square() {
    return {station2D("A", 0, 0, 0.01, 0), station2D("B", 10, 0, 0.02, 0.001), station2D("C", 0, 10, 0.01, 0.003),
            station2D("D", 10, 10, 0.02, 0.004)};
}

// A stations table as a window would build it: rows follow the document only through its signals.
class StationsModel : public QAbstractTableModel {
public:
    // Each `about to` signal opens the matching begin call and the next signal closes it.
    // `rowCount` reads the document's list directly, so the document must change its list between
    // the two signals for `QAbstractItemModelTester` to see the row counts it expects. Inserts and
    // removals each name a single row.
    explicit StationsModel(MyDocument& doc) : doc_(doc) {
        connect(&doc, &MyDocument::stationAboutToBeInserted, this, [this](int i) { beginInsertRows({}, i, i); });
        connect(&doc, &MyDocument::stationInserted, this, [this] { endInsertRows(); });
        connect(&doc, &MyDocument::stationAboutToBeRemoved, this, [this](int i) { beginRemoveRows({}, i, i); });
        connect(&doc, &MyDocument::stationRemoved, this, [this] { endRemoveRows(); });
        connect(&doc, &MyDocument::stationsAboutToBeReset, this, [this] { beginResetModel(); });
        connect(&doc, &MyDocument::stationsReset, this, [this] { endResetModel(); });
        // Only the first two arguments of `stationsEdited` are used, the first and last row. The
        // change is reported over every column of those rows.
        connect(&doc, &MyDocument::stationsEdited, this,
                [this](int first, int last) { emit dataChanged(index(first, 0), index(last, columnCount() - 1)); });
    }
    // Only the root has rows; a valid parent gets none, as a flat table must report.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(doc_.stations().size());
    }
    // Three columns: the station name, its active flag and u1.
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        // Only the display role is answered; any other role gets an empty `QVariant`.
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const Station& s = doc_.stations()[std::size_t(index.row())];
        switch (index.column()) {
            case 0:
                return QString::fromStdString(s.stationName());
            case 1:
                return s.active();
            default:
                // `u1` is optional, and an unset value shows as an invalid `QVariant` rather than
                // zero.
                return s.u1() ? QVariant(*s.u1()) : QVariant();
        }
    }

private:
    // A reference, so the model must not outlive the document. The test declares the document
    // first, so the model is destroyed before it.
    MyDocument& doc_;
};

// `install` resets the list and adds no undo step. Four stack steps follow: insert, set u1,
// remove, deactivate all. Making a reference with no selection adds nothing, so the count is 4.
TEST(DocumentSignals, ATableModelFollowsEveryChangeAndItsUndo) {
    MyDocument doc;
    StationsModel model(doc);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    install(doc, square());
    EXPECT_EQ(model.rowCount(), 4);

    QSignalSpy edited(&doc, &MyDocument::stationsEdited);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    doc.insertStation(1, station2D("N", 5, 5, 0, 0));
    doc.setStationValue(3, "u1", std::optional<double>(0.5));
    doc.removeStation(0);
    doc.deactivateAll();
    doc.makeStationReference();  // no selection: nothing
    ASSERT_EQ(doc.undoStack()->count(), 4);
    for (int k = 0; k < 4; ++k) doc.undo();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.index(1, 0).data().toString(), "B");
    for (int k = 0; k < 4; ++k) doc.redo();
    EXPECT_EQ(model.rowCount(), 4);
    // After redo, N was inserted at 1 and A was removed from 0, so N is now first.
    EXPECT_EQ(model.index(0, 0).data().toString(), "N");
    EXPECT_FALSE(model.index(3, 1).data().toBool());
    // Each edit, its undo and its redo: one signal each, the bulk deactivation one for all rows.
    EXPECT_EQ(edited.count(), 6);
    // The last edit is the redo of `deactivateAll`: rows 0 to 3, field `active`. The count of 6 is
    // three for the u1 change (do, undo, redo) and three for the deactivation. Inserts and
    // removals send their own signals instead.
    EXPECT_EQ(edited.last(), (QList<QVariant>{0, 3, QStringLiteral("active")}));
    // The model turns each `stationsEdited` into exactly one `dataChanged`.
    EXPECT_EQ(changed.count(), 6);
}

TEST(DocumentSignals, EachChangeEmitsItsSignal) {
    // Each case pairs an action with one signal it must send. An action can appear twice to check
    // two signals.
    struct Case {
        const char* name;
        std::function<void(MyDocument&)> action;
        const char* signal;  // the signature QSignalSpy wants
    };
    const std::vector<Case> cases = {
        {"best fit", [](MyDocument& d) { d.computeBestFitForAll(); }, SIGNAL(resultsChanged())},
        {"best fit report", [](MyDocument& d) { d.computeBestFitForAll(); }, SIGNAL(historyChanged())},
        {"strain at stations", [](MyDocument& d) { d.computeStrainAtStations(); }, SIGNAL(resultsChanged())},
        {"triangles", [](MyDocument& d) { d.computeDelaunay(); }, SIGNAL(resultsChanged())},
        {"clear", [](MyDocument& d) { d.clearStrain(); }, SIGNAL(resultsChanged())},
        {"clear history", [](MyDocument& d) { d.clearStrainHistory(); }, SIGNAL(historyChanged())},
        {"method list",
         [](MyDocument& d) {
             d.setParamDelaunay(ParamDelaunay{false, 5, false, false});
         },
         SIGNAL(settingsChanged())},
        {"cell interval", [](MyDocument& d) { d.setCellInterval(4); }, SIGNAL(settingsChanged())},
        {"error level",
         [](MyDocument& d) {
             ParMD p = d.parMD();
             p.errorKind = "2s";
             d.setComputationParameters(p);
         },
         SIGNAL(settingsChanged())},
        {"appearance",
         [](MyDocument& d) {
             PlotSettings p = d.plotSettings();
             p.showLabels = true;
             d.setPlotSettings(p);
         },
         SIGNAL(settingsChanged())},
        {"plot rectangle fixed", [](MyDocument& d) { d.setUserDefinedScale(true, QRectF(-5, -5, 20, 20)); },
         SIGNAL(settingsChanged())},
        {"plot rectangle redrawn", [](MyDocument& d) { d.setUserDefinedScale(true, QRectF(-5, -5, 20, 20)); },
         SIGNAL(plotNeedsRedraw())},
        {"polygons",
         [](MyDocument& d) {
             d.installReadPolygons({{{0, 0}, {5, 0}, {5, 5}}});
         },
         SIGNAL(polygonsChanged())},
        {"polygons redrawn",
         [](MyDocument& d) {
             d.installReadPolygons({{{0, 0}, {5, 0}, {5, 5}}});
         },
         SIGNAL(plotNeedsRedraw())},
        {"selection", [](MyDocument& d) { d.selectAllStations(); }, SIGNAL(selectionChanged())},
        {"station file",
         [](MyDocument& d) {
             // Zone 0 with no coordinate format. The answer chooses to replace the installed
             // square.
             d.setReadStations(ReadStations{6, 2, "", 0, square()});
             d.answerReplaceQuestion(MyDocument::ReplaceQuestion::ReplaceOnly, MyDocument::ReplaceAnswer::Replace);
         },
         SIGNAL(stationsReset())},
    };
    // Each case gets a fresh document marked clean, so `isModified` reflects only that action.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyDocument doc;
        install(doc, square());
        doc.setClean();
        QSignalSpy spy(&doc, c.signal);
        c.action(doc);
        // At least once, since an action may send its signal more than once.
        EXPECT_GE(spy.count(), 1);
        const std::string name = c.name;
        // For these three actions the test makes no claim on the modified state.
        if (name != "selection" && name != "clear history" && name != "station file") {
            EXPECT_TRUE(doc.isModified());
        }
    }
}

// Setting the stack index jumps back over both edits in one call. The group undoes them one at a
// time.
TEST(DocumentUndo, TheStackDrivenFromOutsideDoesWhatTheMenuDoes) {
    // A QUndoView sets the stack's index; a QUndoGroup undoes its active stack. Both must bring the
    // results up to date and redraw as the Edit menu does.
    for (bool throughGroup : {false, true}) {
        SCOPED_TRACE(throughGroup ? "group" : "stack index");
        MyDocument doc;
        install(doc, square());
        doc.computeBestFitForAll();
        // The best fit is captured before the two edits change u1 and u2.
        const Strain before = doc.bestFitForAll().front();
        doc.setStationValue(1, "u1", std::optional<double>(0.5));
        doc.setStationValue(2, "u2", std::optional<double>(0.5));
        // The spies start after the edits, so they count only what the undo itself sends.
        QSignalSpy redraw(&doc, &MyDocument::plotNeedsRedraw);
        QSignalSpy progress(&doc, &MyDocument::progressStarted);
        QSignalSpy finished(&doc, &MyDocument::progressFinished);
        QUndoGroup group;
        if (throughGroup) {
            group.addStack(doc.undoStack());
            group.setActiveStack(doc.undoStack());
            group.undo();
            group.undo();
        } else {
            // Index 0 is before both value edits. `install` and `computeBestFitForAll` put nothing
            // on the stack, as `BulkActionsAreOneStep` shows.
            doc.undoStack()->setIndex(0);
        }
        // Undo recomputes at once: no strain computation is left pending, and the fit matches the
        // one before the edits.
        EXPECT_FALSE(doc.derivedState().shouldComputeStrain);
        EXPECT_EQ(doc.bestFitForAll().front().emax, before.emax);
        EXPECT_GE(redraw.count(), 1);
        ASSERT_GE(progress.count(), 1);
        EXPECT_EQ(progress.first().first().toString(), "Undoing. PLEASE WAIT");
        EXPECT_EQ(finished.count(), progress.count());
        // The stack is taken out of the group before the group goes out of scope at the end of
        // each pass.
        group.removeStack(doc.undoStack());
    }
}

TEST(DocumentUndo, ModifiedFollowsTheCleanState) {
    MyDocument doc;
    install(doc, square());
    doc.computeBestFitForAll();
    doc.setClean();
    QSignalSpy modified(&doc, &MyDocument::modifiedChanged);
    doc.setStationValue(0, "u1", std::optional<double>(0.3));
    EXPECT_TRUE(doc.isModified());
    doc.undo();  // the recomputed best fit is the saved one again: not a change
    EXPECT_FALSE(doc.isModified());
    doc.redo();
    EXPECT_TRUE(doc.isModified());
    doc.setClean();  // saved here
    doc.undo();
    EXPECT_TRUE(doc.isModified());
    doc.redo();
    EXPECT_FALSE(doc.isModified());
    // Six flips: true, false on undo, true on redo, false on `setClean`, true on undo, false on
    // redo.
    EXPECT_EQ(modified.count(), 6);
    // A change outside the stack keeps the document modified whatever the stack does.
    doc.clearStrain();
    doc.undo();
    doc.redo();
    EXPECT_TRUE(doc.isModified());
}

// Each bulk action must be a single step labelled `Edit`. Its undo must restore the active flags,
// u1 and its error, the best fit and the clean state.
TEST(DocumentUndo, BulkActionsAreOneStep) {
    struct Case {
        const char* name;
        std::function<void(MyDocument&)> action;
    };
    const std::vector<Case> cases = {
        {"deactivate all", [](MyDocument& d) { d.deactivateAll(); }},
        {"deactivate selected",
         [](MyDocument& d) {
             d.selectAllStations();
             d.deactivateSelectedTable();
         }},
        {"lasso deactivation",
         [](MyDocument& d) {
             // The predicate accepts every point, so the lasso covers all four stations.
             d.selectActivateCursorInt(MouseTool::DeactivateInsideLasso, [](double, double) { return true; });
         }},
        {"reference station",
         [](MyDocument& d) {
             // Row 1 is selected so the reference has a station to be made from.
             d.setSelectedRows({1});
             d.makeStationReference();
         }},
        {"displacement scale", [](MyDocument& d) { d.adjustDisplVectors(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyDocument doc;
        install(doc, square());
        doc.computeBestFitForAll();
        const std::vector<Station> before = doc.stations();
        const Strain fit = doc.bestFitForAll().front();
        doc.setClean();
        c.action(doc);
        EXPECT_NE(doc.stations(), before);
        // A count of 1 holds only because installing and computing the best fit add no steps.
        ASSERT_EQ(doc.undoStack()->count(), 1);
        EXPECT_EQ(doc.undoStack()->undoText(), "Edit");
        doc.undo();
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(doc.stations()[i].active(), before[i].active());
            EXPECT_EQ(doc.stations()[i].u1(), before[i].u1());
            EXPECT_EQ(doc.stations()[i].u1Err(), before[i].u1Err());
        }
        // Undo returns to the index marked clean, so the document is no longer modified.
        EXPECT_FALSE(doc.isModified());
        ASSERT_EQ(doc.bestFitForAll().size(), 1u);
        // The best fit is recomputed after undo and must equal the fit from before the action.
        EXPECT_EQ(doc.bestFitForAll().front().emax, fit.emax);
    }
}

}  // namespace
}  // namespace ostrel
