// The document window driven as a user would: its menu items, buttons, table cells and answers
// to its questions; the assertions are on the document.

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

#include <tuple>

#include "PanelsTestSupport.h"
#include "document/MyDocument.h"
#include "panels/AppController.h"
#include "panels/ColorWell.h"
#include "panels/DocumentWindow.h"
#include "panels/InspectorPanel.h"
#include "panels/MapControls.h"
#include "panels/NumberField.h"
#include "panels/ProgressPanel.h"
#include "panels/StationTableModel.h"
#include "panels/StationTableView.h"
#include "panels/VelocityColumnsDialog.h"
#include "records/NumberText.h"

namespace ostrel {

using testing::kFour2D;
using testing::kThreeUtm;
using testing::kTwo2D;
using testing::kTwo3D;
using testing::readFile;
using testing::ScriptedQuestions;
using testing::writeFile;

class DocumentWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // One controller serves every test function and data row; the windows it makes are deleted in
    // cleanup(), so a test starts with no windows left from the one before, while the controller's
    // own state (such as the recent files) carries over.
    AppController app_;

    // Each call opens a fresh untitled document window through the controller; tests never delete
    // these themselves except where a window's deletion is what they check, since cleanup()
    // removes whatever the controller still lists.
    DocumentWindow* window() { return app_.newDocument(); }
    // Loads a station file through the menu item, answering the open dialog with `path`.
    void load(DocumentWindow* w, ScriptedQuestions& q, const QString& path) {
        // The path is queued before the menu item fires because the open dialog it raises is
        // answered from q.files during the trigger; queuing it afterwards would leave that dialog
        // without a file.
        q.files.push_back(path);
        w->action(QStringLiteral("loadStationsFromText:"))->trigger();
    }
    // Station names in the document's order, so comparisons also check where added stations went:
    // "Add" must put the file's stations before the existing ones.
    std::vector<std::string> names(DocumentWindow* w) {
        std::vector<std::string> out;
        for (const Station& s : w->document()->stations()) out.push_back(s.stationName());
        return out;
    }
    // updateActions runs first because enabled states are only refreshed by it; reading an action
    // without it would report the state from before the last change.
    bool enabled(DocumentWindow* w, const char* name) {
        w->updateActions();
        return w->action(QString::fromLatin1(name))->isEnabled();
    }

private slots:
    // Qt keys its stored settings by organization name; setting it before any window exists keeps
    // what the application stores, such as the Open Recent list checked in saveAndReopen, apart
    // from a real installation's.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("OstrelTest")); }
    // Runs after every test function and every data row. Each window is marked clean before it is
    // deleted, so no window is torn down holding unsaved changes.
    void cleanup() {
        for (DocumentWindow* w : app_.windows()) {
            w->document()->setClean();
            delete w;
        }
    }

    // Each row loads kFour2D first, then the `second` bytes; `answer` goes to the question the
    // second load raises, `question` is the title expected for it and `expected` the station names
    // that should result, in order.
    void stationFileIntoEmptyAndFullDocument_data() {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("expected");
        // Asked when the second file holds stations of the same kind as the document, so adding
        // them is possible.
        const QString replaceOrAdd = QStringLiteral("Replace or add to the current stations?");
        // Asked when the coordinates or the dimension differ; then the only choices are replacing
        // the stations or cancelling.
        const QString replaceOnly = QStringLiteral("Replace the current stations?");
        QTest::newRow("same kind, Replace") << kTwo2D << "Replace" << replaceOrAdd << QStringList{"E", "F"};
        // Adding puts the two new stations E and F before A to D, giving six rows.
        QTest::newRow("same kind, Add: the file's stations first")
            << kTwo2D << "Add" << replaceOrAdd << QStringList{"E", "F", "A", "B", "C", "D"};
        QTest::newRow("same kind, Cancel") << kTwo2D << "Cancel" << replaceOrAdd << QStringList{"A", "B", "C", "D"};
        // kThreeUtm's coordinates cannot be mixed with plain ones, so only the replace question
        // appears; answering Replace leaves the three UTM stations.
        QTest::newRow("other coordinates, Replace")
            << kThreeUtm << "Replace" << replaceOnly << QStringList{"U1", "U2", "U3"};
        // A 3D file into a 2D document also offers only replacement; Cancel leaves the four
        // original stations untouched.
        QTest::newRow("other dimension, Cancel")
            << kTwo3D << "Cancel" << replaceOnly << QStringList{"A", "B", "C", "D"};
    }
    void stationFileIntoEmptyAndFullDocument() {
        QFETCH(QByteArray, second);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(QStringList, expected);
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        // The document has no stations yet, so the load must install them without recording any
        // question title.
        QVERIFY2(q.titles.isEmpty(), "an empty document takes the stations without a question");
        QCOMPARE(w->document()->stations().size(), 4u);
        // Loading counts as a change: the window shows itself modified even though nothing was
        // typed.
        QVERIFY(w->isWindowModified());

        // The answer is queued before the load so the replace question can take it when it is
        // asked.
        q.answers.push_back(answer);
        load(w, q, writeFile(dir_, "second.txt", second));
        // q.titles records every question asked, so this proves exactly one question was raised
        // and that its title matches the kind of file.
        QCOMPARE(q.titles, QStringList{question});
        QCOMPARE(q.texts.back(), QStringLiteral("There is no undo for this operation."));
        std::vector<std::string> want;
        for (const QString& s : expected) want.push_back(s.toStdString());
        QCOMPARE(names(w), want);
        // The table model must follow the document at once; its row count matches the station
        // list.
        QCOMPARE(w->tableModel()->rowCount(), int(want.size()));
    }

    // No answer is queued for the replace question here; the count staying at four shows that an
    // unanswered question ends the load as a cancel.
    void replacingStrainSaysSo() {
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        // With strain computed, the replace question's text gains a sentence saying the strain
        // will be deleted.
        w->action(QStringLiteral("bestFitForAll:"))->trigger();
        QVERIFY(w->document()->strainComputed());
        load(w, q, writeFile(dir_, "two.txt", kTwo2D));
        QCOMPARE(q.texts.back(), QStringLiteral("Strain will be deleted. There is no undo for this operation."));
        QCOMPARE(w->document()->stations().size(), 4u);  // cancelled
    }

    // Each row holds bytes that the station reader must refuse after a good file has been loaded.
    void refusedFilesChangeNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The header keyword is upper case in the accepted files; a lower-case one is refused.
        QTest::newRow("lower-case keyword") << QByteArray("v 2\nA 1 2 3 4\n");
        // Only dimensions 2 and 3 appear in the accepted files; a header declaring 4 is refused.
        QTest::newRow("dimension 4") << QByteArray("X 4\nA 1 2 3 4\n");
        // A header alone, without even a final newline or any station, is refused.
        QTest::newRow("header only") << QByteArray("X 2");
        // Arbitrary bytes with embedded zero bytes; the explicit length of 16 keeps QByteArray
        // from stopping at the first zero.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01garbage\x00\n\x7f\x80", 16);
        // One zone cannot hold a network reaching 20 degrees either side of its central meridian.
        QTest::newRow("too wide for one zone") << QByteArray("X 2 LL\nA 0 0 0 0\nB 40 0 0 0\nC 20 10 0 0\n");
    }
    // For every refused file the document must be exactly as the first file left it, and the
    // single question must name the refused path.
    void refusedFilesChangeNothing() {
        QFETCH(QByteArray, bytes);
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        const QString bad = writeFile(dir_, "bad.txt", bytes);
        load(w, q, bad);
        // Only the "Cannot read file" question is recorded; the first load asked nothing.
        QCOMPARE(q.titles, QStringList{QStringLiteral("Cannot read file")});
        QVERIFY2(q.texts.back().contains(bad), qPrintable(q.texts.back()));
        QCOMPARE(w->document()->stations().size(), 4u);
        // The stations format set by kFour2D survives the refused load.
        QCOMPARE(w->document()->stationsFormat(), 6);
    }

    // A velocity table is read with the columns and the unit chosen in the column chooser: prefilled
    // with the columns found by their common names, completed by hand where the names are unusual,
    // giving the stations the command line reads with --columns; Cancel reads nothing.
    void velocityTablesThroughTheColumnChooser() {
        // ScriptedQuestions stands in for the dialogs; its chooseColumns hook, when set, runs
        // inside the column chooser before it returns.
        ScriptedQuestions q;
        DocumentWindow* w = window();
        // Finds a list in the chooser by its accessible name; qFatal ends the run if no list has
        // that name, so a renamed list fails at once instead of as a null dereference, and the
        // return after it only satisfies the lambda's return type.
        auto box = [](VelocityColumnsDialog& d, const QString& accessibleName) {
            for (QComboBox* b : d.findChildren<QComboBox*>())
                if (b->accessibleName() == accessibleName) return b;
            qFatal("no list named %s", qPrintable(accessibleName));
            return static_cast<QComboBox*>(nullptr);
        };
        // The OK button of the chooser's button box, whose enabled state tells whether the current
        // choice is complete.
        auto ok = [](VelocityColumnsDialog& d) {
            return d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        };

        // Common names: every column found, only the unit left to choose.
        const QString common = writeFile(dir_, "v.csv",
                                         "Site,Lon,Lat,dE,dN,sE,sN\nA,-122.5,38.25,12.5,-3.1,0.2,0.4\n"
                                         "B,-122.0,38.5,10,-2,0.2,0.4\nC,-121.5,38.0,11,-1,0.2,0.4\n");
        // No chooseColumns hook is set yet, so the chooser is shown, its title recorded, but not
        // accepted: nothing is read.
        load(w, q, common);
        QCOMPARE(q.titles, QStringList{QStringLiteral("Columns of the velocities")});
        QVERIFY(w->document()->stations().empty());
        // The hook checks the prefill found from the common names, then completes the choice by
        // hand.
        q.chooseColumns = [&](VelocityColumnsDialog& d) {
            QCOMPARE(box(d, QStringLiteral("Column of the east velocity"))->currentText(), QStringLiteral("dE"));
            QCOMPARE(box(d, QStringLiteral("Column of the correlation"))->currentText(), QStringLiteral("none"));
            // Even with every column found, OK stays disabled until a unit is picked.
            QVERIFY(!ok(d)->isEnabled());
            // The errors left out although their columns are there.
            box(d, QStringLiteral("Column of the east error"))->setCurrentText(QStringLiteral("none"));
            box(d, QStringLiteral("Column of the north error"))->setCurrentText(QStringLiteral("none"));
            box(d, QStringLiteral("Unit of the velocities"))->setCurrentText(QStringLiteral("mm/yr"));
            QVERIFY(ok(d)->isEnabled());
            ok(d)->click();
        };
        load(w, q, common);
        QCOMPARE(w->document()->stations().size(), 3u);
        // 12.5 in the file, read as mm/yr, becomes 12.5 / 1000 = 0.0125 in the document's metres
        // per year.
        QCOMPARE(*w->document()->stations()[0].u1(), 0.0125);
        // The longitude and latitude columns make the document's coordinates geographic.
        QCOMPARE(w->document()->coordinatesFormat(), std::string("LL"));
        // The format that results with both errors set to none; compare the format after the
        // unusual table below, whose errors are read.
        QCOMPARE(w->document()->stationsFormat(), 4);

        // Unusual names: the velocities and errors chosen by hand, the errors both or neither.
        const QString unusual = writeFile(dir_, "unusual.csv",
                                          "Site,PosLon,PosLat,RateE,RateN,UncE,UncN,Note\n"
                                          "P1,-122.5,38.25,12.5,-3.1,0.2,0.4,x\nP2,-122.0,38.5,10,-2,0.3,0.5,y\n"
                                          "P3,-121.5,38.0,11,-1,0.2,0.6,z\nP4,-121.9,38.6,9,-2.5,0.25,0.45,w\n");
        // Collects the chooser's problem text after each step, to check what it says while the
        // choice is still incomplete or inconsistent.
        QStringList problems;
        q.chooseColumns = [&](VelocityColumnsDialog& d) {
            QCOMPARE(box(d, QStringLiteral("Column of the station name"))->currentText(), QStringLiteral("Site"));
            // Index -1 shows that no column was prefilled for an east velocity with an unusual
            // name.
            QCOMPARE(box(d, QStringLiteral("Column of the east velocity"))->currentIndex(), -1);
            // Sets every list but the north error, leaving the errors half chosen.
            for (const auto& [list, column] :
                 std::initializer_list<std::pair<const char*, const char*>>{{"Column of the longitude", "PosLon"},
                                                                            {"Column of the latitude", "PosLat"},
                                                                            {"Column of the east velocity", "RateE"},
                                                                            {"Column of the north velocity", "RateN"},
                                                                            {"Column of the east error", "UncE"},
                                                                            {"Unit of the velocities", "mm/yr"}})
                box(d, QString::fromLatin1(list))->setCurrentText(QString::fromLatin1(column));
            // With only the east error chosen the chooser names the rule that both errors go
            // together.
            problems << d.problem();
            // The same column for both errors gives a different problem, naming the column.
            box(d, QStringLiteral("Column of the north error"))->setCurrentText(QStringLiteral("UncE"));
            problems << d.problem();
            // Distinct error columns complete the choice; the problem text is then empty, and OK
            // can be clicked.
            box(d, QStringLiteral("Column of the north error"))->setCurrentText(QStringLiteral("UncN"));
            problems << d.problem();
            ok(d)->click();
        };
        // The document already holds the three stations of the common table, so loading again asks
        // whether to replace them.
        q.answers.push_back(QStringLiteral("Replace"));
        load(w, q, unusual);
        QCOMPARE(problems, (QStringList{QStringLiteral("Choose both errors, or neither."),
                                        QStringLiteral("UncE is chosen for both the east error and the north error."),
                                        QString()}));
        std::string why;
        StationInputOptions cli;
        // The same choice in the command line's form, parsed to serve as the reference; `why`
        // would receive the parser's reason if it failed.
        cli.columns = *parseColumnChoice("lon=PosLon,lat=PosLat,ve=RateE,vn=RateN,se=UncE,sn=UncN", &why);
        cli.unitsPerMetre = unitsPerMetreForName("mm/yr");
        // Reading the same file the way the command line does gives the stations the window should
        // have installed.
        const StationsReadResult expected = readStationInput(unusual.toStdString(), cli);
        QVERIFY(expected.okayToRead);
        const std::vector<Station>& read = w->document()->stations();
        // Same count as the reference, then each station compared by name and by the values taken
        // from the file.
        QCOMPARE(read.size(), expected.readStations.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            QCOMPARE(read[i].stationName(), expected.readStations[i].stationName());
            // What the file gives (the document adds the final positions).
            for (const char* key : {"x1i", "x2i", "u1", "u2", "u1Err", "u2Err"})
                QVERIFY2(*read[i].numberForKey(key) == *expected.readStations[i].numberForKey(key), key);
        }
        // With both errors read the stations format differs from the one after the common table.
        QCOMPARE(w->document()->stationsFormat(), 6);

        // Cancel opens nothing: the document keeps its stations.
        q.chooseColumns = [&](VelocityColumnsDialog& d) {
            // Cancel in the chooser: nothing is read and no replace question follows.
            d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        };
        load(w, q, common);
        // The four stations of the unusual table are still there, P1 first.
        QCOMPARE(w->document()->stations().size(), 4u);
        QCOMPARE(w->document()->stations()[0].stationName(), std::string("P1"));
    }

    // A station file whose header separates its fields by commas opens as a station file, without
    // the velocity tables' column chooser.
    void stationHeadersSeparatedByCommas_data() {
        // Each row: a station file whose header fields are separated by commas, and the
        // coordinates format expected after reading it.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("coordinates");
        // A UTM header with its zone, all fields comma-separated.
        QTest::newRow("Xe,2,UTM,10") << QByteArray(
                                            "Xe,2,UTM,10\nU1,500000,4000000,0.01,0.001,0.02,0.001\n"
                                            "U2,510000,4000000,0.02,0.001,0.02,0.001\n")
                                     << QStringLiteral("UTM");
        // Plain coordinates, with spaces after the commas; the expected coordinates format is an
        // empty string.
        QTest::newRow("X, 2") << QByteArray("X, 2\nA, 0, 0, 0.01, 0.02\nB, 10, 0, 0.02, 0.02\n") << QString();
    }
    void stationHeadersSeparatedByCommas() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, coordinates);
        ScriptedQuestions q;
        const QString path = writeFile(dir_, "commas.txt", bytes);
        // Loaded into a window, and opened in a new one.
        DocumentWindow* loaded = window();
        // Loaded through the menu item into an empty window.
        load(loaded, q, path);
        // The same file opened directly by path in a new window must give the same stations, and
        // neither way may raise the column chooser or any other question.
        for (DocumentWindow* w : {loaded, app_.openPath(path)}) {
            QVERIFY(w);
            QCOMPARE(q.titles, QStringList());
            QCOMPARE(w->document()->stations().size(), 2u);
            QCOMPARE(QString::fromStdString(w->document()->coordinatesFormat()), coordinates);
            // The second station's name tells that the rows were split the way the header says: B
            // for the plain file, U2 for the UTM one.
            QCOMPARE(w->document()->stations()[1].stationName(), std::string(coordinates.isEmpty() ? "B" : "U2"));
        }
    }

    // Velocities a thousand times slower than plates move (a psvelo file holding m/yr, read as
    // its mm/yr) are installed, and the window says what they look like.
    void velocitiesOutsidePlateSpeedsAreTold() {
        // Each row holds longitude, latitude, two velocities, two errors, a correlation and a
        // name; the velocities, near 0.01, are the m/yr values that should have been mm/yr.
        ScriptedQuestions q;
        const QString path = writeFile(dir_, "m.vel",
                                       "-122.60 42.10 0.010 0.002 0.001 0.001 0 A\n"
                                       "-122.40 42.10 0.012 0.002 0.001 0.001 0 B\n"
                                       "-122.60 42.30 0.010 0.004 0.001 0.001 0 C\n");
        // Loaded into a window, and opened in a new one.
        DocumentWindow* loaded = window();
        // Loaded into a window through the menu, then opened by path in another.
        load(loaded, q, path);
        DocumentWindow* opened = app_.openPath(path);
        // Each way of reading gives one warning question, so two in all, and the stations are
        // still installed.
        QCOMPARE(q.titles, QStringList(2, QStringLiteral("Stations read with warnings")));
        for (DocumentWindow* w : {loaded, opened}) {
            QVERIFY(w);
            QCOMPARE(w->document()->stations().size(), 3u);
            // The document reads the values as rates per year in both windows.
            QVERIFY(w->document()->ratesPerYear());
        }
        // Every warning states what the values look like.
        for (const QString& text : q.texts)
            QVERIFY2(text.contains(QLatin1String("the values look like m/yr, not mm/yr")), qPrintable(text));
    }

    // A fit without a result is told, never installed as zero strain; duplicate names are warned of.
    void failedEstimatesAndReaderWarningsAreTold() {
        // A, B, C and the second A lie on the line x = y (0,0), (1,1), (2,2), (3,3), so a best fit
        // to them has no unique solution; the repeated name A also draws a reader warning.
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "line.txt", "X 2\nA 0 0 1 0\nB 1 1 2 0\nC 2 2 3 0\nA 3 3 4 0\n"));
        QCOMPARE(q.titles, QStringList{QStringLiteral("Stations read with warnings")});
        // The warning names the duplicated station.
        QVERIFY2(q.texts.back().contains(QLatin1String("A")), qPrintable(q.texts.back()));
        w->action(QStringLiteral("bestFitForAll:"))->trigger();
        // The fit reports "No result" with the reason, instead of a zero strain.
        QCOMPARE(q.titles.back(), QStringLiteral("No result"));
        QVERIFY2(q.texts.back().contains(QLatin1String("singular")), qPrintable(q.texts.back()));
        // Nothing is installed as the best fit.
        QVERIFY(w->document()->bestFitForAll().empty());
    }

    // `count` is the number of polygons after loading a one-polygon file over two: Replace leaves
    // 1, Add 2 + 1 = 3, Cancel the original 2.
    void polygonsIntoEmptyAndFullDocument_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("count");
        QTest::newRow("Replace") << "Replace" << 1;
        QTest::newRow("Add") << "Add" << 3;
        QTest::newRow("Cancel") << "Cancel" << 2;
    }
    void polygonsIntoEmptyAndFullDocument() {
        QFETCH(QString, answer);
        QFETCH(int, count);
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        // Two polygons, each closed by an "end" line.
        q.files.push_back(writeFile(dir_, "two.txt", "Ostrelpolygon\t\n0 0\n1 1\nend\n5 5\n6 6\nend\n"));
        w->action(QStringLiteral("loadPolygonsFromText:"))->trigger();
        // The document has no polygons yet, so the first file is taken without a question.
        QVERIFY(q.titles.isEmpty());
        QCOMPARE(w->document()->polygons().size(), 2u);
        q.answers.push_back(answer);
        q.files.push_back(writeFile(dir_, "one.txt", "Ostrelpolygon\t\n0 0\n9 9\nend\n"));
        w->action(QStringLiteral("loadPolygonsFromText:"))->trigger();
        // The second file asks once whether to replace or add.
        QCOMPARE(q.titles, QStringList{QStringLiteral("Replace or add to the current polygons?")});
        QCOMPARE(int(w->document()->polygons().size()), count);

        // Geographic outlines do not fit plain coordinates.
        q.files.push_back(writeFile(dir_, "ll.txt", "Ostrelpolygon LL\n0 0\n1 1\nend\n"));
        // A geographic outline cannot go into a document with plain coordinates: refused, the
        // polygon count unchanged.
        w->action(QStringLiteral("loadPolygonsFromText:"))->trigger();
        QCOMPARE(q.titles.back(), QStringLiteral("Cannot read file"));
        QCOMPARE(int(w->document()->polygons().size()), count);
    }

    // Each row: the stations read, the answer to the Lat-Long or UTM question (empty when none is
    // asked) and the start expected in the written file, empty when nothing should be written.
    void writeStations_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("header");
        // Plain coordinates are written without any question.
        QTest::newRow("plain coordinates: no question") << kFour2D << "" << QByteArray("Xe\t2\n");
        QTest::newRow("UTM written as Lat-Long") << kThreeUtm << "Lat-Long" << QByteArray("Xe\t2\tLL\n");
        QTest::newRow("UTM written as UTM") << kThreeUtm << "UTM" << QByteArray("Xe\t2\tUTM\t10\n");
        // Cancel at the question must write no file at all.
        QTest::newRow("Cancel writes nothing") << kThreeUtm << "Cancel" << QByteArray();
    }
    void writeStations() {
        QFETCH(QByteArray, input);
        QFETCH(QString, answer);
        QFETCH(QByteArray, header);
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "in.txt", input));
        // One output path per row, so a file written by an earlier row cannot pass a later one.
        const QString out = dir_.filePath(QStringLiteral("out-%1.txt").arg(QTest::currentDataTag()));
        q.files.push_back(out);
        // An answer is queued only where the question is expected; the title check below then
        // proves no question was asked for plain coordinates.
        if (!answer.isEmpty()) q.answers.push_back(answer);
        w->action(QStringLiteral("writeStationsToText:"))->trigger();
        QCOMPARE(q.titles, answer.isEmpty() ? QStringList{} : QStringList{QStringLiteral("Lat-Long or UTM?")});
        // An empty header matches any start, so the Cancel row is proved by the existence check
        // that follows, not by this one.
        QVERIFY2(readFile(out).startsWith(header), readFile(out).left(40).constData());
        // A file exists exactly when a header was expected.
        QCOMPARE(header.isEmpty(), !QFile::exists(out));
    }

    // Each export action with the suffix of the file it writes.
    void exportsWriteOrSayWhy_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("stations") << "writeStationsToText:"
                                  << "txt";
        QTest::newRow("strain results") << "writeStrainToText:"
                                        << "txt";
        QTest::newRow("KML") << "saveKML:"
                             << "kml";
        QTest::newRow("PDF") << "savePlotAsPDF:"
                             << "pdf";
        QTest::newRow("EPS") << "savePlotAsEPS:"
                             << "eps";
        QTest::newRow("PNG") << "savePlotAsPNG:"
                             << "png";
        QTest::newRow("SVG") << "savePlotAsSVG:"
                             << "svg";
        QTest::newRow("document") << "saveDocumentAs"
                                  << "ostrel";
    }
    // Each export is tried twice: once to a writable path, once into a folder that does not exist,
    // which must fail with a message naming the path.
    void exportsWriteOrSayWhy() {
        QFETCH(QString, action);
        QFETCH(QString, suffix);
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "utm.txt", kThreeUtm));
        w->action(QStringLiteral("bestFitForAll:"))->trigger();
        const QString good = dir_.filePath(QStringLiteral("export-%1.%2").arg(QTest::currentDataTag(), suffix));
        const QString bad = dir_.filePath(QStringLiteral("no-such-folder/export.") + suffix);
        for (const QString& path : {good, bad}) {
            q.files.push_back(path);
            // Queued on every pass, even for exports that ask no such question, so that the
            // stations export always finds its answer.
            q.answers.push_back(QStringLiteral("UTM"));  // the stations' "Lat-Long or UTM?"
            // Refreshed before the trigger, since the exports need the best fit just computed to
            // be enabled.
            w->updateActions();
            w->action(action)->trigger();
        }
        // On failure the message lists every question title asked, showing why nothing was
        // written.
        QVERIFY2(QFileInfo(good).size() > 0, qPrintable(q.titles.join(QLatin1Char('|'))));
        // The failing path leaves no file behind.
        QVERIFY(!QFile::exists(bad));
        // The last message names the path that could not be written.
        QVERIFY2(q.texts.back().contains(bad), qPrintable(q.texts.back()));
    }

    // A document change asked for while a save runs on another thread (as the inspector's idle
    // timer may) waits until the save has ended, then runs: the worker never reads a document
    // that changes under it.
    void changesWaitForWorkOnAnotherThread() {
        // A file large enough that saving it takes a noticeable time on the worker thread.
        ScriptedQuestions q;
        DocumentWindow* w = window();
        std::string big = "Xe 2\n";
        // For i = 201 the station sits at 500000 + 37 = 500037 east and 4000000 + 8241 = 4008241
        // north; the northing grows with every i, so no two stations share a position.
        for (int i = 0; i < 40000; ++i)
            big += cformat("S%d %d %d 0.001 0.0001 0.002 0.0001\n", i, 500000 + 37 * (i % 200), 4000000 + 41 * i);
        load(w, q, writeFile(dir_, "many.txt", QByteArray::fromStdString(big)));
        const QString saved = dir_.filePath(QStringLiteral("many.ostrel"));
        bool ran = false, savedFirst = false;
        // The zero-delay timer fires on an event-loop pass once the save has begun; the work
        // handed to runDriver records whether the saved file already had content when it finally
        // ran.
        QTimer::singleShot(0, w, [&] {
            w->runDriver([&] {
                ran = true;
                savedFirst = QFileInfo(saved).size() > 0;
            });
        });
        q.files.push_back(saved);
        // Answered with `saved` from q.files; the save must report success.
        QVERIFY(w->saveDocumentAs());
        // The change may still be waiting when the save returns, so the check keeps processing
        // events until it has run.
        QTRY_VERIFY(ran);
        // When the change ran the file had already been written, so it waited for the save.
        QVERIFY(savedFirst);
    }

    void editCellThenUndoAndRedo() {
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        // Tab 1 holds the station table, where the cell editor can be opened.
        w->tabs()->setCurrentIndex(1);
        StationTableView* table = w->table();
        const QModelIndex u1 = w->tableModel()->index(1, 5);  // station B, u1
        table->setCurrentIndex(u1);
        // Opening the editor puts a line edit into the table's viewport, found below and typed
        // into like a user would.
        table->edit(u1);
        auto* editor = table->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("7.5"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(*w->document()->stations()[1].u1(), 7.5);  // the delegate commits from the event loop
        // The commit is one undo step, named after the edit.
        QCOMPARE(w->action(QStringLiteral("undo:"))->text(), QStringLiteral("Undo Edit"));
        w->action(QStringLiteral("undo:"))->trigger();
        // Undo restores B's original value, and the model's displayed text follows.
        QCOMPARE(*w->document()->stations()[1].u1(), 2.0);
        QCOMPARE(w->tableModel()->data(u1, Qt::DisplayRole).toString(), QStringLiteral("2"));
        w->action(QStringLiteral("redo:"))->trigger();
        QCOMPARE(*w->document()->stations()[1].u1(), 7.5);

        // An empty cell is an absent value.
        QVERIFY(w->tableModel()->setData(u1, QString(), Qt::EditRole));
        QVERIFY(!w->document()->stations()[1].u1());
    }

    void resultsFollowAnEditOnTheWayToThePlot() {
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        w->action(QStringLiteral("bestFitForAll:"))->trigger();
        // The strain before the edit, to show later that the recomputation changed it.
        const double before = w->document()->bestFitForAll().front().emax;
        w->tabs()->setCurrentIndex(1);
        // Edited through the model directly, while the table is shown.
        QVERIFY(w->tableModel()->setData(w->tableModel()->index(1, 5), QStringLiteral("7.5"), Qt::EditRole));
        // The edit marks the strain out of date without recomputing it on the table tab.
        QVERIFY(w->document()->derivedState().shouldComputeStrain);
        w->tabs()->setCurrentIndex(0);  // recomputed on a worker thread on the way to the plot
        // Checked at once, not with a retry, so switching to the plot tab returns only after the
        // recomputation has finished.
        QVERIFY(!w->document()->derivedState().shouldComputeStrain);

        // A separate document read from the edited text is the reference the recomputed strain
        // must equal.
        MyDocument fresh;
        QByteArray edited = kFour2D;
        // The text pattern must match B's row in kFour2D exactly; if it did not, `fresh` would
        // equal the unedited document and the check that emax changed would fail.
        edited.replace("B 1000 0 2 ", "B 1000 0 7.5 ");
        testing::installText(fresh, edited);
        fresh.computeBestFitForAll();
        const Strain& got = w->document()->bestFitForAll().front();
        const Strain& want = fresh.bestFitForAll().front();
        QVERIFY(got.emax != before);
        QCOMPARE(got.emax, want.emax);
        QCOMPARE(got.emin, want.emin);
        QCOMPARE(got.rotation, want.rotation);
        QVERIFY(w->document()->isModified());  // the edit; the recomputation is no change of its own
        // Only the edit is on the undo stack; the recomputation added no step of its own.
        QCOMPARE(w->document()->undoStack()->count(), 1);
    }

    // An edit, its undo and its redo leave the results out of date alike; with the plot shown they
    // are recomputed at once (off the window's thread), each adding its report to the history.
    void editUndoAndRedoRecomputeAlike() {
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        w->action(QStringLiteral("bestFitForAll:"))->trigger();
        // The best fit leaves the plot tab shown, so edits below are recomputed at once.
        QCOMPARE(w->tabs()->currentIndex(), int(MyDocument::PlotTab));
        QByteArray edited = kFour2D;
        edited.replace("B 1000 0 2 ", "B 1000 0 7.5 ");
        // The reference emax: a fresh document read from `text` and fitted.
        auto fresh = [](const QByteArray& text) {
            MyDocument doc;
            testing::installText(doc, text);
            doc.computeBestFitForAll();
            return doc.bestFitForAll().front().emax;
        };
        // The history's report count is the number of "Chi squared" lines in it.
        auto reports = [w] { return w->historyView()->toPlainText().count(QStringLiteral("Chi squared")); };
        const qsizetype first = reports();
        // The first best fit's report is already in the history; `first` is how many lines one
        // report gives.
        QVERIFY(first > 0);
        MyDocument* doc = w->document();
        // An edit committed while the plot is shown (a table editor closing as the tab changes).
        QVERIFY(w->tableModel()->setData(w->tableModel()->index(1, 5), QStringLiteral("7.5"), Qt::EditRole));
        // Each step with the action that performs it and the text whose fit it must match; the
        // first has no action, since the edit was already committed above.
        const std::tuple<const char*, const QByteArray*> steps[] = {
            {nullptr, &edited}, {"undo:", &kFour2D}, {"redo:", &edited}};
        int step = 0;
        for (const auto& [action, text] : steps) {
            // Undo and redo run from the menu items, as a user would.
            if (action) w->action(QString::fromLatin1(action))->trigger();
            // Right after each step the strain is out of date, whatever caused it.
            QVERIFY2(doc->derivedState().shouldComputeStrain, action);
            // Recomputation runs off the window's thread, so the check retries until it has
            // finished.
            QTRY_VERIFY2(!doc->derivedState().shouldComputeStrain, action);
            QCOMPARE(doc->bestFitForAll().front().emax, fresh(*text));
            // After step n the history holds 1 + n reports of `first` lines each: with one line
            // per report, 2, then 3, then 4.
            QCOMPARE(reports(), first * (1 + ++step));  // one more report, as long as the first
        }
        // Undo and redo moved along the stack without adding to it: still only the edit.
        QCOMPARE(doc->undoStack()->count(), 1);
    }

    void mapFrameFromTheViewMenuIsOneUndoStep() {
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        QAction* frame = w->action(QStringLiteral("toggleMapFrame:"));
        w->updateActions();
        // A loaded document shows its map frame by default.
        QVERIFY(frame->isChecked());
        // Marked clean here so undoing the toggle can be shown to return to the clean state.
        w->document()->setClean();
        frame->trigger();
        QVERIFY(!w->document()->plotSettings().map.showFrame);
        QVERIFY(w->isWindowModified());
        w->updateActions();
        QVERIFY(!frame->isChecked());
        // The toggle is one undo step, named after what it did.
        QCOMPARE(w->action(QStringLiteral("undo:"))->text(), QStringLiteral("Undo Hide Map Frame"));
        w->action(QStringLiteral("undo:"))->trigger();
        QVERIFY(w->document()->plotSettings().map.showFrame);
        // Undo brings back both the frame and the unmodified state.
        QVERIFY(!w->document()->isModified());
        w->action(QStringLiteral("redo:"))->trigger();
        QVERIFY(!w->document()->plotSettings().map.showFrame);
    }

    void overlaysFromTheViewMenuAreOneUndoStepAndMissingFilesAreTold() {
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        // A GeoJSON collection with one line string.
        const QString coast = writeFile(dir_, "coast.geojson", R"({"type": "FeatureCollection", "features": [
            {"type": "Feature", "properties": {}, "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}}]})");
        w->updateActions();
        // Nothing to remove before any overlay is added.
        QVERIFY(!w->action(QStringLiteral("removeOverlays:"))->isEnabled());
        // A file that is no GIS file is refused, naming it.
        q.files.push_back(writeFile(dir_, "notes.txt", "no lines here\n"));
        w->action(QStringLiteral("addOverlay:"))->trigger();
        QCOMPARE(q.titles.last(), QStringLiteral("Cannot read file"));
        // The refusal names the file, followed by its reason.
        QVERIFY(q.texts.last().contains(QStringLiteral("notes.txt: ")));
        QVERIFY(w->document()->plotSettings().map.overlays.empty());
        q.files.push_back(coast);
        w->action(QStringLiteral("addOverlay:"))->trigger();
        QCOMPARE(w->document()->plotSettings().map.overlays.size(), std::size_t(1));
        // The added overlay is loaded and ready for the plot.
        QVERIFY(w->document()->overlaysForPlot().at(0));
        QCOMPARE(w->action(QStringLiteral("undo:"))->text(), QStringLiteral("Undo Add Overlay"));
        w->updateActions();
        QVERIFY(w->action(QStringLiteral("removeOverlays:"))->isEnabled());

        // Saved with the document; reopened without the file, the window says so and opens it.
        const QString saved = dir_.filePath(QStringLiteral("with-overlay.ostrel"));
        // The document's saved bytes are written straight to a file, bypassing the save dialog.
        QFile out(saved);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(w->document()->savedBytes());
        out.close();
        // The overlay file is removed so the reopened document cannot find it.
        QVERIFY(QFile::remove(coast));
        DocumentWindow* reopened = window();
        QString error;
        const int told = int(q.titles.size());
        // Opening still succeeds; the missing overlay raises one more question, and no error is
        // returned.
        QVERIFY(reopened->openDocumentFile(saved, &error));
        QCOMPARE(int(q.titles.size()), told + 1);
        QCOMPARE(q.titles.last(), QStringLiteral("Overlays not drawn"));
        QVERIFY(q.texts.last().startsWith(coast + QStringLiteral(": ")));
        // The overlay stays in the settings although it is not drawn, so it is kept if the
        // document is saved again.
        QCOMPARE(reopened->document()->plotSettings().map.overlays.size(), std::size_t(1));

        // Back on the first window: removing all overlays is one step, undone in one.
        w->action(QStringLiteral("removeOverlays:"))->trigger();
        QVERIFY(w->document()->plotSettings().map.overlays.empty());
        w->action(QStringLiteral("undo:"))->trigger();
        QCOMPARE(w->document()->plotSettings().map.overlays.size(), std::size_t(1));
    }

    void overlaysOneByOneFromTheInspector() {
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        const char* line = R"({"type": "FeatureCollection", "features": [
            {"type": "Feature", "properties": {}, "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}}]})";
        // Absolute paths, because the list's tool tip shows an overlay's path and the document's
        // overlay records are compared against these.
        const QString coast = QFileInfo(writeFile(dir_, "coast.geojson", line)).absoluteFilePath();
        const QString faults = QFileInfo(writeFile(dir_, "faults.geojson", line)).absoluteFilePath();
        // The inspector's map controls, driven by their own buttons and fields.
        MapControls* m = app_.inspectorPanel()->mapControls();
        MyDocument* doc = w->document();
        using Overlays = std::vector<MapSettings::Overlay>;
        // The document's overlays are `want`, and the list and the selected overlay's fields show them.
        auto shows = [&](const Overlays& want, int selected) {
            QCOMPARE(doc->plotSettings().map.overlays, want);
            QCOMPARE(m->overlayList()->count(), int(want.size()));
            for (int i = 0; i < int(want.size()); ++i) {
                QCOMPARE(m->overlayList()->item(i)->text(), QFileInfo(want[i].path).fileName());
                QCOMPARE(m->overlayList()->item(i)->toolTip(), want[i].path);
            }
            QCOMPARE(m->overlayList()->currentRow(), selected);
            QCOMPARE(m->removeOverlayButton()->isEnabled(), selected >= 0);
            if (selected >= 0) {
                QCOMPARE(m->overlayColorWell()->color(), want[selected].color);
                QCOMPARE(m->overlayWidthField()->value(), want[selected].width);
            }
        };

        // Each step: what the document then lists, the selected row and the undo step's name.
        std::vector<std::tuple<Overlays, int, QString>> steps{{Overlays{}, -1, QString()}};
        QVERIFY(!m->removeOverlayButton()->isEnabled());
        for (const QString& path : {coast, faults}) {
            q.files.push_back(path);
            QTest::mouseClick(m->addOverlayButton(), Qt::LeftButton);
            // Each addition copies the previous list and appends the new overlay, which is
            // constructed from the path with default colour and width.
            Overlays o = std::get<0>(steps.back());
            o.push_back({path});
            steps.emplace_back(o, int(o.size()) - 1, QStringLiteral("Add Overlay"));
            shows(std::get<0>(steps.back()), std::get<1>(steps.back()));
        }
        // A file that cannot be read is refused by name, as from the View menu.
        q.files.push_back(writeFile(dir_, "notes.txt", "no lines here\n"));
        QTest::mouseClick(m->addOverlayButton(), Qt::LeftButton);
        QCOMPARE(q.titles.last(), QStringLiteral("Cannot read file"));
        shows(std::get<0>(steps.back()), 1);

        // Removing the first row leaves only the second file, which is then selected at row 0.
        m->overlayList()->setCurrentRow(0);
        QTest::mouseClick(m->removeOverlayButton(), Qt::LeftButton);
        // Tracks the expected record of the remaining overlay as its colour and width are changed.
        MapSettings::Overlay second{faults};
        steps.emplace_back(Overlays{second}, 0, QStringLiteral("Remove Overlay"));
        shows(std::get<0>(steps.back()), 0);

        // Choosing a colour in the well is its own undo step.
        m->overlayColorWell()->choose(QColor(200, 30, 30));
        second.color = QColor(200, 30, 30);
        steps.emplace_back(Overlays{second}, 0, QStringLiteral("Overlay Colour"));
        shows(std::get<0>(steps.back()), 0);

        // The width typed and confirmed with Return is another step.
        m->overlayWidthField()->selectAll();
        QTest::keyClicks(m->overlayWidthField(), QStringLiteral("2.5"));
        QTest::keyClick(m->overlayWidthField(), Qt::Key_Return);
        second.width = 2.5;
        steps.emplace_back(Overlays{second}, 0, QStringLiteral("Overlay Width"));
        shows(std::get<0>(steps.back()), 0);
        // Widths outside (0, 100] are refused in place.
        m->overlayWidthField()->selectAll();
        QTest::keyClicks(m->overlayWidthField(), QStringLiteral("0"));
        QTest::keyClick(m->overlayWidthField(), Qt::Key_Return);
        // A width of 0 is refused: the state and the steps are unchanged.
        shows(std::get<0>(steps.back()), 0);

        // One undo step each, back to no overlays; the list follows (the first file, back by undo
        // of its removal, stays selected while it is listed).
        for (std::size_t i = steps.size() - 1; i > 0; --i) {
            QCOMPARE(doc->undoStack()->undoText(), std::get<2>(steps[i]));
            w->action(QStringLiteral("undo:"))->trigger();
            shows(std::get<0>(steps[i - 1]), i == 1 ? -1 : 0);
        }
        // Redo brings the removal back: the second file is the only one listed, selected.
        w->action(QStringLiteral("redo:"))->trigger();
        w->action(QStringLiteral("redo:"))->trigger();
        w->action(QStringLiteral("redo:"))->trigger();
        shows(std::get<0>(steps[3]), 0);
    }

    // Texts that must not become a value: plain words, NaN, a number beyond double's range and
    // negative infinity.
    void badCellValuesAreRefusedByName_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << "east";
        QTest::newRow("nan") << "nan";
        QTest::newRow("1e400") << "1e400";
        QTest::newRow("inf") << "-inf";
    }
    void badCellValuesAreRefusedByName() {
        QFETCH(QString, text);
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        const int undoIndex = w->document()->undoStack()->index();
        // Row 2, column 7 is station C's u2; the model refuses the text and returns false.
        QVERIFY(!w->tableModel()->setData(w->tableModel()->index(2, 7), text, Qt::EditRole));
        QCOMPARE(*w->document()->stations()[2].u2(), 2.0);
        // No undo step was pushed for the refused value.
        QCOMPARE(w->document()->undoStack()->index(), undoIndex);
        QCOMPARE(q.titles, QStringList{QStringLiteral("Cannot take this value")});
        // The message quotes the column and the station by name.
        QVERIFY2(q.texts.back().contains(QStringLiteral("“u2”")) && q.texts.back().contains(QStringLiteral("“C”")),
                 qPrintable(q.texts.back()));
    }

    void addAndRemoveStationWithTheButtons() {
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        w->tabs()->setCurrentIndex(1);
        // The add button inserts one station as one named undo step.
        QTest::mouseClick(w->addStationButton(), Qt::LeftButton);
        QCOMPARE(w->document()->stations().size(), 5u);
        QCOMPARE(w->action(QStringLiteral("undo:"))->text(), QStringLiteral("Undo Add Station"));
        w->action(QStringLiteral("undo:"))->trigger();
        QCOMPARE(w->document()->stations().size(), 4u);

        // Rows 1 and 2, stations B and C, removed together.
        w->table()->selectRowList({1, 2});
        QTest::mouseClick(w->removeStationButton(), Qt::LeftButton);
        QCOMPARE(names(w), (std::vector<std::string>{"A", "D"}));
        QCOMPARE(w->action(QStringLiteral("undo:"))->text(), QStringLiteral("Undo Remove Station"));
        w->action(QStringLiteral("undo:"))->trigger();  // one step for the whole selection
        QCOMPARE(names(w), (std::vector<std::string>{"A", "B", "C", "D"}));
        w->action(QStringLiteral("redo:"))->trigger();
        QCOMPARE(names(w), (std::vector<std::string>{"A", "D"}));
    }

    void formatControlsFollowTheData() {
        ScriptedQuestions q;
        DocumentWindow* w = window();
        w->tabs()->setCurrentIndex(1);
        // Numbers of the ten stations format buttons that are currently enabled.
        auto enabledFormats = [w] {
            QList<int> on;
            for (int f = 0; f < 10; ++f)
                if (w->stationsFormatMatrix()->button(f)->isEnabled()) on << f;
            return on;
        };
        // An empty document allows every format.
        QCOMPARE(enabledFormats(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QVERIFY(!w->utmZoneTextField()->isEnabled());
        // Button 1 of the coordinates matrix chooses UTM, which enables the zone field.
        QTest::mouseClick(w->coordinatesFormatMatrix()->button(1), Qt::LeftButton);
        QCOMPARE(w->document()->coordinatesFormat(), "UTM");
        QVERIFY(w->utmZoneTextField()->isEnabled());
        // Format button 5 makes the document three-dimensional, showing the vertical column.
        QTest::mouseClick(w->stationsFormatMatrix()->button(5), Qt::LeftButton);
        QCOMPARE(w->document()->dimension(), 3);
        QVERIFY(!w->table()->isColumnHidden(4));  // X3(up)

        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        // After a 2D file only the even-numbered formats remain, and the coordinates are fixed by
        // the file.
        QCOMPARE(enabledFormats(), (QList<int>{0, 2, 4, 6, 8}));
        for (QAbstractButton* b : w->coordinatesFormatMatrix()->buttons()) QVERIFY(!b->isEnabled());
        QVERIFY(!w->utmZoneTextField()->isEnabled());
        QCOMPARE(w->tableModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("X1"));

        q.answers.push_back(QStringLiteral("Replace"));
        load(w, q, writeFile(dir_, "3d.txt", kTwo3D));
        // After replacing with a 3D file only the odd-numbered formats remain.
        QCOMPARE(enabledFormats(), (QList<int>{1, 3, 5, 7, 9}));
        // The 3DX format hides the error columns.
        QVERIFY(w->table()->isColumnHidden(6));  // 3DX shows no errors
    }

    // Each row: the typed text, the zone expected afterwards and whether the field raises a
    // question.
    void zoneField_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("zone");
        QTest::addColumn<bool>("refused");
        // Typing 0 gives zone 30 without any question.
        QTest::newRow("0 gives 30") << "0" << 30 << false;
        // A negative zone is accepted as it stands.
        QTest::newRow("south") << "-33" << -33 << false;
        // 61 and text are refused; the zone stays the 12 set below.
        QTest::newRow("beyond 60") << "61" << 12 << true;
        QTest::newRow("text") << "ten" << 12 << true;
    }
    void zoneField() {
        QFETCH(QString, typed);
        QFETCH(int, zone);
        QFETCH(bool, refused);
        ScriptedQuestions q;
        DocumentWindow* w = window();
        w->tabs()->setCurrentIndex(1);
        QTest::mouseClick(w->coordinatesFormatMatrix()->button(1), Qt::LeftButton);
        // Set after choosing UTM, giving refused rows a known zone to keep.
        w->document()->setUtmZone(12);
        QLineEdit* field = w->utmZoneTextField();
        field->setText(typed);
        // The signal is emitted directly, as when the field loses focus, instead of typing Return.
        emit field->editingFinished();
        QCOMPARE(w->document()->utmZone(), zone);
        // The field always shows the zone the document ends up with, also after a refusal.
        QCOMPARE(field->text(), QString::number(zone));
        QCOMPARE(q.titles, refused ? QStringList{QStringLiteral("Invalid UTM zone")} : QStringList{});
    }

    void menuEnablingFollowsTheDocument() {
        ScriptedQuestions q;
        DocumentWindow* w = window();
        // A new document: nothing to act on.
        for (const char* name : {"writeStationsToText:", "toggle3DAs2D:", "bestFitForAll:", "writeStrainToText:",
                                 "activateAll:", "saveKML:", "computeDelaunay"})
            QVERIFY2(!enabled(w, name), name);
        QVERIFY(enabled(w, "loadStationsFromText:"));
        // The format items are enabled only while the stations tab is shown.
        QVERIFY(!enabled(w, "set2DXFormat:"));  // formats only on the stations tab
        w->tabs()->setCurrentIndex(1);
        QVERIFY(enabled(w, "set3DXFormat:"));
        // A new document starts in the 2DXe format.
        QVERIFY(w->action(QStringLiteral("set2DXeFormat:"))->isChecked());

        // Four 2D stations: the best fit and the cell commands, but no results yet.
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        QVERIFY(enabled(w, "bestFitForAll:"));
        QVERIFY(!enabled(w, "bestFitForSelected:"));
        QVERIFY(!enabled(w, "set3DXFormat:"));
        QVERIFY(enabled(w, "set2DXFormat:"));
        // All loaded stations are active, so there is nothing to activate.
        QVERIFY(!enabled(w, "activateAll:"));  // all are active
        QVERIFY(enabled(w, "deactivateAll:"));
        // KML needs geographic positions; plain coordinates disable it.
        QVERIFY(!enabled(w, "saveKML:"));  // plain coordinates
        QVERIFY(!enabled(w, "toggleExtensionAxes:"));

        // A best fit from its menu item: the results commands, but no cell commands.
        w->action(QStringLiteral("bestFitForAll:"))->trigger();
        QVERIFY(enabled(w, "writeStrainToText:"));
        QVERIFY(enabled(w, "clearBestFit:"));
        QVERIFY(enabled(w, "toggleExtensionAxes:"));
        // Stereonets and cells both need cells, which a best fit does not make.
        QVERIFY(!enabled(w, "toggleStereonets:"));
        QVERIFY(!enabled(w, "toggleCells:"));
        QVERIFY(!w->historyView()->toPlainText().isEmpty());

        // Three selected stations allow the selected best fit; one selected row the reference.
        w->table()->selectRowList({0, 1, 2});
        QVERIFY(enabled(w, "bestFitForSelected:"));
        QVERIFY(!enabled(w, "makeStationReference:"));
        w->table()->selectRowList({3});
        QVERIFY(enabled(w, "makeStationReference:"));
        // Deactivating D leaves three active stations, still enough for a 2D fit.
        w->action(QStringLiteral("deactivateSelectedTable:"))->trigger();
        QVERIFY(enabled(w, "bestFitForAll:"));  // three usable stations are enough in 2D
        QVERIFY(enabled(w, "activateAll:"));
        w->table()->selectRowList({2});
        // Deactivating C too leaves two, too few.
        w->action(QStringLiteral("deactivateSelectedTable:"))->trigger();
        QVERIFY(!enabled(w, "bestFitForAll:"));  // two are not

        // Triangles from the menu: the cell display commands come with them.
        w->action(QStringLiteral("activateAll:"))->trigger();
        w->action(QStringLiteral("computeDelaunay"))->trigger();
        QVERIFY(enabled(w, "toggleCells:"));
        QVERIFY(enabled(w, "colorCellsByDilatation:"));
        w->action(QStringLiteral("colorCellsByDilatation:"))->trigger();
        QVERIFY(w->action(QStringLiteral("colorCellsByDilatation:"))->isChecked());
        // Clearing the strain disables writing it.
        w->action(QStringLiteral("clearStrain:"))->trigger();
        QVERIFY(!enabled(w, "writeStrainToText:"));

        // The reports stay until the history is cleared, which changes nothing saved.
        QVERIFY(!w->historyView()->toPlainText().isEmpty());
        // Clean first, to show that clearing the history does not modify the document.
        w->document()->setClean();
        QVERIFY(enabled(w, "clearStrainHistory:"));
        w->action(QStringLiteral("clearStrainHistory:"))->trigger();
        QVERIFY(w->historyView()->toPlainText().isEmpty());
        QVERIFY(!w->document()->isModified());
    }

    void cancelledComputationLeavesTheDocumentAsItWas() {
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        w->action(QStringLiteral("computeDelaunay"))->trigger();
        // Delaunay triangles are the cells the cancelled grid must leave in place.
        QCOMPARE(w->document()->kindOfCells(), KindOfCells::Delaunay);
        const std::size_t triangles = w->document()->cells().size();
        const bool modified = w->document()->isModified();
        const std::size_t stations = w->document()->stations().size();
        // A grid of 10^6 cells, each fitted to the four stations: seconds of work, cancelled as soon
        // as the progress panel shows. Meanwhile the window takes no command (the work reads a
        // snapshot, whose results must not land on a document changed under it).
        w->document()->setParamNearestNeighbor(ParamNearestNeighbor{1.0, 4, 5000.0, false, false});
        // Nor does it close while the work would return to it.
        bool closedWhileWorking = true;
        // Fires after the progress panel's show delay plus 150 ms, while the computation is
        // running. It tries the add button, the add menu item and closing the window, all of which
        // must be refused, then clicks the panel's cancel button.
        QTimer::singleShot(int(ProgressPanel::kShowDelayMs) + 150, w, [w, &closedWhileWorking] {
            QTest::mouseClick(w->addStationButton(), Qt::LeftButton);
            w->action(QStringLiteral("addStation:"))->trigger();
            closedWhileWorking = w->close();
            QTest::mouseClick(w->progressPanel()->findChild<QPushButton*>(), Qt::LeftButton);
        });
        QElapsedTimer clock;
        clock.start();
        // The trigger returns only when the computation has ended, here by the cancel.
        w->action(QStringLiteral("computeGridNearestNeighbor"))->trigger();
        // Five seconds allows for the delay plus the cancel, far below the time of the full grid.
        QVERIFY2(clock.elapsed() < 5000, "Cancel stops the computation");
        // Closing the window during the work returned false.
        QVERIFY(!closedWhileWorking);
        QCOMPARE(w->document()->kindOfCells(), KindOfCells::Delaunay);
        QCOMPARE(w->document()->cells().size(), triangles);
        QCOMPARE(w->document()->stations().size(), stations);
        // The cells, the stations and the modified state are all as before the command.
        QCOMPARE(w->document()->isModified(), modified);
        QVERIFY(!w->progressPanel()->isVisible());
    }

    // A grid too fine to make is refused with the command line's reason; the former cells stay.
    void tooFineGridIsRefusedWithItsReason() {
        // Five UTM stations give the Delaunay cells that must survive the refused grid.
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "five.txt", testing::kFiveUtm));
        w->action(QStringLiteral("computeDelaunay"))->trigger();
        const std::size_t triangles = w->document()->cells().size();
        // Stations 10 km apart and 1 m cells: about 10^8 of them.
        w->document()->setParamNearestNeighbor(ParamNearestNeighbor{0.001, 3, 5.0, false, false});
        w->action(QStringLiteral("computeGridNearestNeighbor"))->trigger();
        QCOMPARE(q.titles.back(), QStringLiteral("Grid not made"));
        // The refusal gives the count 1e+08, the limit 30000000 and the remedy.
        QCOMPARE(q.texts.back(), QStringLiteral("The grid spacing gives 1e+08 cells, more than 30000000; choose a "
                                                "larger spacing."));
        QCOMPARE(w->document()->kindOfCells(), KindOfCells::Delaunay);
        QCOMPARE(w->document()->cells().size(), triangles);
        QVERIFY(triangles > 0);
    }

    void copyAndDrop() {
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        // Rows 0 and 2, stations A and C.
        w->table()->selectRowList({0, 2});
        w->action(QStringLiteral("copy:"))->trigger();
        // Each copied row is the name and six numbers with four decimals, tab-separated, one line
        // per station.
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("A\t0.0000\t0.0000\t1.0000\t0.1000\t0.0000\t0.1000\n"
                                "C\t0.0000\t1000.0000\t1.0000\t0.1000\t2.0000\t0.1000\n"));

        // The drop takes the last station file offered and ignores other files.
        QMimeData refused;
        // A .dat file offered alone cannot be dropped.
        refused.setUrls({QUrl::fromLocalFile(writeFile(dir_, "b.dat", kTwo2D))});
        QVERIFY(!w->tableModel()->canDropMimeData(&refused, Qt::CopyAction, -1, -1, {}));
        QMimeData offered;
        // The same .dat name is written again, now holding four stations; the drop's result shows
        // which file was read.
        offered.setUrls({QUrl::fromLocalFile(writeFile(dir_, "a.txt", kTwo2D)),
                         QUrl::fromLocalFile(writeFile(dir_, "b.dat", kFour2D))});
        QVERIFY(w->tableModel()->canDropMimeData(&offered, Qt::CopyAction, -1, -1, {}));
        // The document holds stations, so the drop asks whether to replace them.
        q.answers.push_back(QStringLiteral("Replace"));
        QVERIFY(w->tableModel()->dropMimeData(&offered, Qt::CopyAction, -1, -1, {}));
        // E and F are a.txt's stations: the .dat file was ignored though it came last.
        QCOMPARE(names(w), (std::vector<std::string>{"E", "F"}));
    }

    void saveAndReopen() {
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        w->action(QStringLiteral("bestFitForAll:"))->trigger();
        const QString path = dir_.filePath(QStringLiteral("saved.ostrel"));
        q.files.push_back(path);
        // An untitled document asks where to save, answered with `path`.
        w->action(QStringLiteral("saveDocument"))->trigger();  // untitled: asks where
        QVERIFY(QFile::exists(path));
        QVERIFY(!w->isWindowModified());
        QVERIFY(w->windowTitle().startsWith(QStringLiteral("saved.ostrel")));
        // The saved file heads the Open Recent list by its absolute path.
        QCOMPARE(app_.recentFiles().front(), QFileInfo(path).absoluteFilePath());  // Open Recent

        DocumentWindow* again = app_.openPath(path);
        // Opening a file that is already open returns its window instead of a second one.
        QCOMPARE(again, w);  // the open document comes to the front
        delete w;
        // With the window gone the file opens in a new window, holding the stations and the best
        // fit, unmodified.
        DocumentWindow* reopened = app_.openPath(path);
        QVERIFY(reopened);
        QCOMPARE(names(reopened), (std::vector<std::string>{"A", "B", "C", "D"}));
        QCOMPARE(reopened->document()->bestFitForAll().size(), 1u);
        QVERIFY(!reopened->isWindowModified());

        // Revert brings back the saved stations.
        reopened->document()->removeStation(0);
        QVERIFY(reopened->document()->isModified());
        // Answers the question the revert asks before discarding the change.
        q.answers.push_back(QStringLiteral("Revert"));
        reopened->action(QStringLiteral("revertDocumentToSaved"))->trigger();
        QCOMPARE(reopened->document()->stations().size(), 4u);
    }

    // A bad document, a bad text file and a missing path: none may open a window, and each raises
    // one "Cannot read file" question.
    void openingBadFilesOpensNothing() {
        ScriptedQuestions q;
        const int before = int(app_.windows().size());
        QVERIFY(!app_.openPath(writeFile(dir_, "bad.ostrel", "not a document")));
        QVERIFY(!app_.openPath(writeFile(dir_, "bad.txt", "nonsense\n")));
        QVERIFY(!app_.openPath(dir_.filePath(QStringLiteral("missing.txt"))));
        QCOMPARE(int(app_.windows().size()), before);
        QCOMPARE(q.titles, QStringList(3, QStringLiteral("Cannot read file")));
    }

    // Each row: the answer to the save question on close, whether the window closes and whether a
    // file gets written.
    void closeWithUnsavedChanges_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Cancel keeps the window") << "Cancel" << false << false;
        QTest::newRow("Don't Save closes") << "Don't Save" << true << false;
        QTest::newRow("Save saves, then closes") << "Save" << true << true;
    }
    void closeWithUnsavedChanges() {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        ScriptedQuestions q;
        DocumentWindow* w = window();
        load(w, q, writeFile(dir_, "four.txt", kFour2D));
        // One path per row, so only the Save row's file can exist.
        const QString path = dir_.filePath(QStringLiteral("closing-%1.ostrel").arg(QTest::currentDataTag()));
        q.answers.push_back(answer);
        // Queued for the save dialog the Save answer raises, the document being untitled.
        q.files.push_back(path);
        // Tracks the window's deletion without keeping it alive.
        QPointer<DocumentWindow> guard(w);
        // close() reports whether the window accepted closing.
        QCOMPARE(w->close(), closed);
        QCOMPARE(q.titles.size(), 1);
        QVERIFY(q.titles.front().startsWith(QStringLiteral("Do you want to save the changes")));
        QCOMPARE(QFile::exists(path), saved);
        // A closed window is deleted through a deferred delete event; sending those now lets the
        // guard show whether it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(guard.isNull(), closed);
    }
};

}  // namespace ostrel

// Creates the application object and runs every private slot in order, calling cleanup() after
// each test function and data row.
QTEST_MAIN(ostrel::DocumentWindowTest)
#include "DocumentWindowTest.moc"
