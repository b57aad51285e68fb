// The three cell panels ("Delaunay", "Nearest", "Weighted"): filling with units, the exclusive
// outline boxes, the start actions (the right driver, or the outline tool when the mouse draws
// it), and the cells they compute (and the strain at stations and at a point of their panels) equal
// those of the command-line program with the same settings.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "../RunProgram.h"
#include "PanelsTestSupport.h"
#include "document/MyDocument.h"
#include "engine/TheOperator.h"
#include "panels/DelaunayController.h"
#include "panels/MethodControls.h"
#include "panels/NearestController.h"
#include "panels/NumberField.h"
#include "panels/OutlineControls.h"
#include "panels/SAPController.h"
#include "panels/SASController.h"
#include "panels/WeightedController.h"

namespace ostrel {

namespace {
// The example station file given to both the panels and the command-line program.
const QString kExample = QStringLiteral(OSTREL_EXAMPLES "/norcal_gnss_velocities_m.txt");

std::unique_ptr<MyDocument> document(const QByteArray& text) { return testing::documentWithText(text); }

// The results file of `ostrel-cli compute FILE ARGS --results OUT`.
QByteArray cliResults(const QStringList& args) {
    // The temporary directory, and the results file in it, are removed when the function returns,
    // after the file has been read.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("results.txt"));
    const testing::ProgramRun run = testing::runProgram(
        QStringLiteral(OSTREL_CLI),
        QStringList{QStringLiteral("compute"), kExample} + args + QStringList{QStringLiteral("--results"), out},
        120000);
    // A failure is only logged; an empty or missing results file then fails the caller's check.
    if (run.status != 0) qWarning() << run.err;
    return testing::readFile(out);
}
}  // namespace

class CellPanelsTest : public QObject {
    Q_OBJECT

private slots:
    // Each coordinate kind with the unit label both panels must show; plain 2D or 3D data, and no
    // stations, show none.
    void unitsFollowTheCoordinates_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("unit");
        QTest::newRow("plain") << testing::kFour2D << "";
        QTest::newRow("UTM") << testing::kFiveUtm << "km";
        QTest::newRow("LL") << testing::kFiveLl << "km";
        QTest::newRow("3D plain") << testing::kFive3D << "";
        QTest::newRow("no stations") << QByteArray() << "";
    }
    void unitsFollowTheCoordinates() {
        QFETCH(QByteArray, text);
        QFETCH(QString, unit);
        // An empty text stands for a document with no stations at all.
        auto doc = text.isEmpty() ? std::make_unique<MyDocument>() : document(text);
        NearestController nearest(nullptr);
        WeightedController weighted(nullptr);
        nearest.setMainWindow(doc.get());
        weighted.setMainWindow(doc.get());
        // An empty unit is spoken as "data units" in the accessible name.
        const QString named = unit.isEmpty() ? QStringLiteral("data units") : unit;
        const std::pair<QLabel*, const char*> labels[] = {
            {nearest.units1TextField(), "Grid spacing"},
            {nearest.units2TextField(), "Max. distance"},
            {weighted.units1TextField(), "Grid spacing"},
            {weighted.units2TextField(), "Distance weighting factor alpha"}};
        for (const auto& [l, field] : labels) {
            QCOMPARE(l->text(), unit);
            // A screen reader hears the field and the unit shown.
            QCOMPARE(l->accessibleName(), QString::fromLatin1(field) + QStringLiteral(" in ") + named);
        }
        // The fields are filled from the document's own parameters, and the neighbour count starts
        // at the number of adequate stations for the plot.
        QCOMPARE(nearest.spacingTextField()->value(), doc->paramNearestNeighbor().spacing);
        QCOMPARE(nearest.distanceTextField()->value(), doc->paramNearestNeighbor().maxDistance);
        QCOMPARE(weighted.alphaTextField()->value(), doc->paramDistWeighted().alpha);
        QCOMPARE(weighted.neighborsTextField()->text(), QString::number(doc->adeqStationsForPlot().size()));
    }

    void outlineBoxesExcludeEachOther() {
        MyDocument doc;
        // reuseOutline set and outlineByMouse clear must come up as the old-path box checked and
        // the mouse box clear.
        doc.setParamDelaunay(
            {.excludeDistorted = false, .minAngle = 20, .outlineByMouse = false, .reuseOutline = true});
        DelaunayController panel(nullptr);
        panel.setMainWindow(&doc);
        QCheckBox* mouse = panel.outline()->mouseButton();
        QCheckBox* old = panel.outline()->oldPathButton();
        QVERIFY(old->isChecked() && !mouse->isChecked() && !panel.excludeButton()->isChecked());
        // The minimum angle is shown with two decimals.
        QCOMPARE(panel.minAngleTextField()->text(), QStringLiteral("20.00"));
        // Checking either outline box unchecks the other.
        QTest::mouseClick(mouse, Qt::LeftButton);
        QVERIFY(mouse->isChecked() && !old->isChecked());
        QTest::mouseClick(old, Qt::LeftButton);
        QVERIFY(old->isChecked() && !mouse->isChecked());
    }

    // Each start action: the list written, then the driver run at once (the plot's present outline,
    // none: every station), or, with the mouse box on and the plot shown, the outline tool armed.
    void startActions_data() {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("byMouse");
        // The mouse tool expected afterwards and the kind of cells, both compared as integers;
        // rows by mouse expect kind 0 with no cells computed.
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("kind");
        QTest::newRow("Delaunay") << "Delaunay" << false << 0 << 1;
        QTest::newRow("Delaunay by mouse") << "Delaunay" << true << 7 << 0;
        QTest::newRow("Nearest") << "Nearest" << false << 0 << 2;
        QTest::newRow("Nearest by mouse") << "Nearest" << true << 8 << 0;
        QTest::newRow("Weighted") << "Weighted" << false << 0 << 3;
        QTest::newRow("Weighted by mouse") << "Weighted" << true << 9 << 0;
    }
    void startActions() {
        QFETCH(QString, panel);
        QFETCH(bool, byMouse);
        QFETCH(int, tool);
        QFETCH(int, kind);
        auto doc = document(testing::kFiveUtm);
        // A direct start must discard this outline (checked below), while a start by mouse only
        // arms the tool.
        doc->setCellsOutline(QPolygonF({{0, 0}, {1, 0}, {1, 1}}));  // a stale outline
        // The panel is owned through its DocumentPanel base, whichever concrete panel is chosen.
        std::unique_ptr<DocumentPanel> p;
        OutlineControls* outline = nullptr;
        QPushButton* start = nullptr;
        if (panel == "Delaunay") {
            auto* d = new DelaunayController(nullptr);
            outline = d->outline(), start = d->startButton(), p.reset(d);
        } else if (panel == "Nearest") {
            auto* n = new NearestController(nullptr);
            outline = n->outline(), start = n->startButton(), p.reset(n);
        } else {
            auto* w = new WeightedController(nullptr);
            outline = w->outline(), start = w->startButton(), p.reset(w);
        }
        p->setMainWindow(doc.get());
        if (byMouse) QTest::mouseClick(outline->mouseButton(), Qt::LeftButton);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(int(doc->cursorInt()), tool);
        QCOMPARE(int(doc->kindOfCells()), kind);
        // Cells exist exactly when the driver ran instead of arming the outline tool.
        QCOMPARE(doc->cells().empty(), byMouse);
        if (!byMouse) QVERIFY(doc->cellsOutline().isEmpty());
        // The choice of outline is written into the chosen panel's own parameters.
        const bool mouseWritten = panel == "Delaunay"  ? doc->paramDelaunay().outlineByMouse
                                  : panel == "Nearest" ? doc->paramNearestNeighbor().outlineByMouse
                                                       : doc->paramDistWeighted().outlineByMouse;
        QCOMPARE(mouseWritten, byMouse);
    }

    // Without a plot to draw on, the cells are computed at once within the outline kept from before.
    void outlineByMouseOnAnotherTabComputesAtOnce() {
        auto doc = document(testing::kFiveUtm);
        // With the stations tab in front there is no plot to draw on, so the mouse box cannot arm
        // the tool.
        doc->selectTab(MyDocument::StationsTab);
        // The south-west quarter of the stations' box (easting, northing).
        const QPolygonF kept({{499000, 3999000}, {505000, 3999000}, {505000, 4005000}, {499000, 4005000}});
        doc->setCellsOutline(kept);
        NearestController panel(nullptr);
        panel.setMainWindow(doc.get());
        QTest::mouseClick(panel.outline()->mouseButton(), Qt::LeftButton);
        QTest::mouseClick(panel.startButton(), Qt::LeftButton);
        // The cursor stays on the plain click tool while the nearest-neighbour cells are computed.
        QCOMPARE(doc->cursorInt(), MouseTool::Click);
        QCOMPARE(doc->kindOfCells(), KindOfCells::GridNearestNeighbor);
        // The kept outline is used as it was, not cleared.
        QCOMPARE(doc->cellsOutline(), kept);
        // The full grid's cell count over all adequate stations, with the spacing scaled by the
        // document's distance factor.
        const double all = MyDocument::gridCellCount(doc->paramNearestNeighbor().spacing * doc->distanceFactor(),
                                                     doc->adeqStationsForPlot());
        QVERIFY(!doc->cells().empty());
        // Fewer than half of that count shows the cells were restricted to the outline.
        QVERIFY(double(doc->cells().size()) < all / 2);
    }

    // Cells, and strain at stations by either method, computed from the panels.
    void resultsEqualTheCommandLine_data() {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QStringList>("cli");
        // Each row's command-line arguments match the values its branch below enters: spacing 40,
        // 5 neighbours and distance 90 for "40:5:90", spacing 40 and alpha 60 for "40:60".
        QTest::newRow("Nearest") << "Nearest" << QStringList{"--grid-nn", "40:5:90"};
        QTest::newRow("Weighted") << "Weighted" << QStringList{"--grid-dw", "40:60"};
        QTest::newRow("Delaunay") << "Delaunay" << QStringList{"--delaunay", "--min-angle", "15"};
        QTest::newRow("StrainAtStations nearest") << "StrainAtStations nn" << QStringList{"--at-stations", "nn:5:70"};
        QTest::newRow("StrainAtStations weighted") << "StrainAtStations dw" << QStringList{"--at-stations", "dw:45"};
        // The command line takes the point method from --at-stations: the same stations first.
        QTest::newRow("StrainAtPoint after StrainAtStations")
            << "StrainAtPoint nn" << QStringList{"--at-stations", "nn:5:70", "--at-point", "-122.3:38.2"};
    }
    void resultsEqualTheCommandLine() {
        QFETCH(QString, panel);
        QFETCH(QStringList, cli);
        MyDocument doc;
        // The panels read the same example file as the command-line program.
        testing::installText(doc, testing::readFile(kExample));
        if (panel == "Nearest") {
            NearestController p(nullptr);
            p.setMainWindow(&doc);
            p.spacingTextField()->setValue(40);
            p.neighborsTextField()->setValue(5);
            p.distanceTextField()->setValue(90);
            p.startNearest();
        } else if (panel == "Weighted") {
            WeightedController p(nullptr);
            p.setMainWindow(&doc);
            p.spacingTextField()->setValue(40);
            p.alphaTextField()->setValue(60);
            p.startWeighted();
        } else if (panel == "Delaunay") {
            DelaunayController p(nullptr);
            p.setMainWindow(&doc);
            // The exclude box is checked before starting, as the compared command line expects.
            p.excludeButton()->setChecked(true);
            p.minAngleTextField()->setValue(15);
            p.startDelaunay();
        } else {
            // The row name's suffix picks the method; button 1 is weighted, button 0 nearest with
            // 5 neighbours, matching "dw:45" and "nn:5:70".
            const bool weighted = panel.endsWith(QLatin1String("dw"));
            auto setMethod = [weighted](MethodControls* m) {
                m->computationMatrix()->button(weighted ? 1 : 0)->click();
                if (!weighted) m->neighborsTextField()->setValue(5);
                m->distAlphaTextField()->setValue(weighted ? 45 : 70);
            };
            SASController p(nullptr);
            p.setMainWindow(&doc);
            setMethod(p.method());
            // Strain at stations runs first in every remaining row, since the command line
            // computes the point with the --at-stations method.
            p.strainAtStations();
            if (panel.startsWith(QLatin1String("StrainAtPoint"))) {
                SAPController point(nullptr);
                point.setMainWindow(&doc);
                setMethod(point.method());
                point.pasteButton()->setChecked(true);
                point.addReplaceMatrix()->button(0)->click();
                point.writeReportButton()->setChecked(true);
                point.startStrainAtPoint();
                // Starting only arms the pick tool; nothing is computed until a point is picked.
                QCOMPARE(doc.cursorInt(), MouseTool::StrainAtPoint);
                // The pick the plot hands over: the point's grid coordinates, pressed and released.
                const ZoneTriple z = doc.avUtmZone();
                // The longitude and latitude of --at-point become grid coordinates in the
                // document's average zone, as the plot would pass them.
                const Pair en = TheOperator::utmForLongitude(-122.3, 38.2, z.zoneLong, z.zoneLat, z.lambda0);
                // A press followed by a release at the same point makes one pick, which must store
                // exactly one strain at a point.
                doc.computeStrainAtPoint(en.first, en.second, PickPhase::Press);
                doc.computeStrainAtPoint(en.first, en.second, PickPhase::Release);
                QCOMPARE(doc.strainAtPoints().size(), std::size_t(1));
            }
        }
        // Something must have been computed, or the comparison below would prove nothing.
        QVERIFY(!doc.cells().empty() || !doc.strainAtStations().empty());
        const QByteArray expected = cliResults(cli);
        QVERIFY(!expected.isEmpty());
        // The results text must match the command line's file byte for byte.
        QCOMPARE(QByteArray::fromStdString(doc.strainResultsUtf8()), expected);
    }
};

}  // namespace ostrel

QTEST_MAIN(ostrel::CellPanelsTest)
#include "CellPanelsTest.moc"
