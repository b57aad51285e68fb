// The application controller: the "emptyDocumentFlag" preference and its window, quitting with
// unsaved documents, the enabling of the panel commands and the panels following the front window.

#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "PanelsTestSupport.h"
#include "document/MyDocument.h"
#include "panels/AppController.h"
#include "panels/DocumentWindow.h"
#include "panels/InspectorPanel.h"
#include "panels/NearestController.h"
#include "panels/NumberField.h"
#include "panels/PreferencesDialog.h"

namespace ostrel {

// Each slot builds its own AppController and makes any document it modified clean before leaving,
// so nothing unsaved is left behind.
class AppControllerTest : public QObject {
    Q_OBJECT

private slots:
    // The default QSettings constructor uses this organization name, so the preferences written
    // here go to a store of their own, cleared so that every run starts from the defaults.
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("OstrelTest"));
        QSettings().clear();
    }

    // The first controller is scoped so that it is gone before the second one reads the stored
    // preference.
    void emptyDocumentAtStartFollowsThePreference() {
        {
            AppController app;
            app.start({});
            QCOMPARE(app.windows().size(), 1);  // a fresh user gets an empty document
            app.showPreferencePanel();
            QCheckBox* box = app.preferences()->newEmptyDocButton();
            QVERIFY(box->isChecked());
            // Clicking the checked box unchecks it, and the preference must be stored as false at
            // once.
            QTest::mouseClick(box, Qt::LeftButton);
            QVERIFY(!QSettings().value(QStringLiteral("emptyDocumentFlag")).toBool());
        }
        AppController app;
        app.start({});
        // With the flag now false, starting opens no document window.
        QCOMPARE(app.windows().size(), 0);
        // Restores the default so that later slots again get an empty document at start.
        QSettings().clear();
    }

    // On a screen too narrow for both, document windows open beside the inspector, not under it
    // (or at the screen's left edge, as narrow as they may be, where even that is too wide).
    void documentWindowsOpenBesideTheInspector() {
        AppController app;
        app.start({});
        const QRect panel = app.inspectorPanel()->frameGeometry();
        auto beside = [&](DocumentWindow* w) {
            const QRect area = w->screen()->availableGeometry();
            // Either no overlap with the inspector, or the fallback position: the screen's left
            // edge at the window's minimum width.
            return !w->frameGeometry().intersects(panel) ||
                   (w->frameGeometry().left() == area.left() && w->width() == w->minimumSizeHint().width());
        };
        QCOMPARE(app.windows().size(), 1);
        QVERIFY(beside(app.windows().front()));
        // Both the window made at start and one made later must obey the placement.
        QVERIFY(beside(app.newDocument()));
        QSettings().clear();
    }

    // The panel commands by computation dimension and adequate stations.
    void panelCommandEnabling_data() {
        QTest::addColumn<QByteArray>("text");
        // The number of leading table rows deactivated; the remaining stations are the adequate
        // ones counted in the row names.
        QTest::addColumn<int>("deactivate");
        QTest::addColumn<QStringList>("enabled");
        const QStringList all{"showSAPPanel:",      "sAPWithoutPanel:",  "showSASPanel:",
                              "showDelaunayPanel:", "showNearestPanel:", "showWeightedPanel:"};
        QStringList allButDelaunay = all;
        allButDelaunay.removeAll(QStringLiteral("showDelaunayPanel:"));
        // Five 3D stations with one deactivated leave four; 3D data never enables the Delaunay
        // command, and three 3D stations enable nothing.
        QTest::newRow("3D, four adequate: all but Delaunay") << testing::kFive3D << 1 << allButDelaunay;
        QTest::newRow("3D, three adequate: none") << testing::kFive3D << 2 << QStringList{};
        QTest::newRow("2D, three adequate: all six") << testing::kFiveUtm << 2 << all;
        QTest::newRow("2D, two adequate: none") << testing::kFiveUtm << 3 << QStringList{};
    }
    void panelCommandEnabling() {
        QFETCH(QByteArray, text);
        QFETCH(int, deactivate);
        QFETCH(QStringList, enabled);
        AppController app;
        DocumentWindow* w = app.newDocument();
        testing::installText(*w->document(), text);
        std::vector<int> rows;
        // Selects rows 0 to deactivate - 1, e.g. 0 and 1 for deactivate 2, before deactivating the
        // selection.
        for (int i = 0; i < deactivate; ++i) rows.push_back(i);
        w->document()->setSelectedRows(rows);
        w->document()->deactivateSelectedTable();
        // Command enabling is recomputed only here, after the table has changed.
        w->updateActions();
        for (const char* name : {"showSAPPanel:", "sAPWithoutPanel:", "showSASPanel:", "showDelaunayPanel:",
                                 "showNearestPanel:", "showWeightedPanel:"})
            QCOMPARE(w->action(QString::fromLatin1(name))->isEnabled(), enabled.contains(QLatin1String(name)));
        // Leaves the document unmodified before the controller is destroyed.
        w->document()->setClean();
    }

    void panelsFollowTheFrontWindowAndForgetTheLast() {
        AppController app;
        DocumentWindow* utm = app.newDocument();
        testing::installText(*utm->document(), testing::kFiveUtm);
        DocumentWindow* plain = app.newDocument();
        testing::installText(*plain->document(), testing::kFour2D);
        app.showNearestPanel();
        NearestController* panel = app.nearestController();
        // The window made last is the front one, so the panel shows its document.
        QCOMPARE(panel->currentDocument(), plain->document());
        // Plain coordinates have no unit to show, while the UTM document shows kilometres.
        QCOMPARE(panel->units1TextField()->text(), QString());
        app.setFrontWindow(utm);
        QCOMPARE(panel->currentDocument(), utm->document());
        QCOMPARE(panel->units1TextField()->text(), QStringLiteral("km"));
        // Switching documents also refills the fields from that document's nearest-neighbour
        // parameters.
        QCOMPARE(panel->spacingTextField()->value(), utm->document()->paramNearestNeighbor().spacing);
        utm->document()->setClean();
        // Deleting the front window hands the panel back to the remaining document; deleting that
        // one too leaves it with none.
        delete utm;
        QCOMPARE(panel->currentDocument(), plain->document());
        plain->document()->setClean();
        delete plain;
        QVERIFY(!panel->currentDocument());
        QVERIFY(!app.frontDocument());
        // Starting with no current document must return without effect.
        panel->startNearest();  // no document: nothing happens
    }

    // A station file opened is a document as read: nothing to save, so quitting asks nothing. The
    // same file loaded into an open document is a change of that document.
    void stationFileOpenedIsNotModified() {
        // Records the title of every question asked and hands out the scripted answers and file
        // paths the test pushes.
        testing::ScriptedQuestions q;
        QTemporaryDir dir;
        const QString path = testing::writeFile(dir, QStringLiteral("five.txt"), testing::kFiveUtm);
        AppController app;
        DocumentWindow* w = app.openPath(path);
        QVERIFY(w);
        // Lets queued events run before the document is inspected.
        QCoreApplication::processEvents();
        QCOMPARE(w->document()->stations().size(), std::size_t(5));
        QVERIFY(!w->document()->isModified());
        QVERIFY(!w->isWindowModified());
        // quit() returns true when no question stopped it; none was asked because the opened
        // document is unmodified.
        QVERIFY(app.quit());
        QVERIFY(q.titles.isEmpty());

        DocumentWindow* empty = app.newDocument();
        q.files.push_back(path);
        // The load command takes its file from q.files rather than from a dialog.
        empty->action(QStringLiteral("loadStationsFromText:"))->trigger();
        QVERIFY(empty->document()->isModified());
        empty->document()->setClean();
    }

    // Two modified documents are asked about in turn; the first is closed unsaved, and Cancel on
    // the second stops the quit.
    void quitStopsAtTheFirstCancel() {
        testing::ScriptedQuestions q;
        AppController app;
        DocumentWindow* first = app.newDocument();
        DocumentWindow* second = app.newDocument();
        first->document()->updateChangeCount();
        second->document()->updateChangeCount();
        q.answers = {QStringLiteral("Don't Save"), QStringLiteral("Cancel")};
        QVERIFY(!app.quit());
        QCOMPARE(q.titles.size(), 2);
        // Runs the pending deferred deletions so that the closed window is really gone before
        // windows() is counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(app.windows().size(), 1);
        // The surviving document is still modified and is made clean before the controller goes.
        app.windows().front()->document()->setClean();
    }
};

}  // namespace ostrel

QTEST_MAIN(ostrel::AppControllerTest)
#include "AppControllerTest.moc"
