// The strain-at-a-point and strain-at-stations panels and the method controls they share:
// filling, the number rules, the method switch, the start actions and rebinding.

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "PanelsTestSupport.h"
#include "document/MyDocument.h"
#include "panels/MethodControls.h"
#include "panels/NumberField.h"
#include "panels/SAPController.h"
#include "panels/SASController.h"

namespace ostrel {

// Each test makes its own document and panel and binds them with setMainWindow before reading any
// field. The panel is made with a null parent and lives on the test's stack, so it is destroyed
// with the test.
class PointPanelsTest : public QObject {
    Q_OBJECT

    static std::unique_ptr<MyDocument> document(const QByteArray& text) { return testing::documentWithText(text); }

private slots:
    void fillsFromTheDocumentWithItsUnit_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("unit");
        QTest::newRow("plain") << testing::kFour2D << "";
        // The UTM and LL texts expect "km" in the units field. The plain 2D and 3D texts, and a
        // document with no stations, expect an empty one.
        QTest::newRow("UTM") << testing::kFiveUtm << "km";
        QTest::newRow("3D plain") << testing::kFive3D << "";
        QTest::newRow("LL") << testing::kFiveLl << "km";
        QTest::newRow("no stations") << QByteArray() << "";
    }
    void fillsFromTheDocumentWithItsUnit() {
        QFETCH(QByteArray, text);
        QFETCH(QString, unit);
        // An empty text makes the test use a default-constructed document rather than one read
        // from text.
        auto doc = text.isEmpty() ? std::make_unique<MyDocument>() : document(text);
        // The settings are stored before the panel binds, so binding fills the controls from them.
        // Neighbours 4 shows as "4" and distance 12.5 as "12.50", with two decimals. keepPoint
        // shows as the checked paste button and replacePoints as id 1 in the add/replace group.
        doc->setParamStrainAtPoint({.method = 0,
                                    .neighbours = 4,
                                    .distance = 12.5,
                                    .keepPoint = true,
                                    .replacePoints = true,
                                    .writeReport = true});
        SAPController panel(nullptr);
        panel.setMainWindow(doc.get());
        QCOMPARE(panel.method()->unitsTextField()->text(), unit);
        // The accessible name is the label followed by the unit, or by "data units" when the unit
        // is empty.
        QCOMPARE(
            panel.method()->unitsTextField()->accessibleName(),
            QStringLiteral("Max. Distance to Station in ") + (unit.isEmpty() ? QStringLiteral("data units") : unit));
        QCOMPARE(panel.method()->neighborsTextField()->text(), QStringLiteral("4"));
        QCOMPARE(panel.method()->distAlphaTextField()->text(), QStringLiteral("12.50"));
        QVERIFY(panel.pasteButton()->isChecked());
        QCOMPARE(panel.addReplaceMatrix()->checkedId(), 1);
        QVERIFY(panel.writeReportButton()->isChecked());
    }

    // What the user types into a field: refused text leaves the last good value and never reaches
    // the document.
    void numberRules_data() {
        // Each row gives a field, the keystrokes typed into it and the value the field holds after
        // Return. A refused entry keeps 6 for neighbours or 100 for distance, the values a fresh
        // document gives.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::newRow("neighbours 7") << "neighbours"
                                      << "7" << 7.0;
        // Fewer than 3 neighbours is refused, while 3 itself is accepted in the row after.
        QTest::newRow("neighbours below 3") << "neighbours"
                                            << "2" << 6.0;
        QTest::newRow("neighbours 3") << "neighbours"
                                      << "3" << 3.0;
        // The point keystroke is dropped and the digits join, so "4.5" becomes 45.
        QTest::newRow("neighbours: a point cannot be typed") << "neighbours"
                                                             << "4.5" << 45.0;
        QTest::newRow("neighbours letters") << "neighbours"
                                            << "abc" << 6.0;
        QTest::newRow("distance 0") << "distance"
                                    << "0" << 0.0;
        // A negative distance is refused and keeps 100, whereas 0 in the row above is accepted.
        QTest::newRow("distance negative") << "distance"
                                           << "-1" << 100.0;
        QTest::newRow("distance with a comma") << "distance"
                                               << "1,5" << 15.0;  // the comma is not typed
        QTest::newRow("distance empty") << "distance"
                                        << "" << 100.0;
        QTest::newRow("distance 2.25") << "distance"
                                       << "2.25" << 2.25;
    }
    void numberRules() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(double, value);
        MyDocument doc;
        SAPController panel(nullptr);
        panel.setMainWindow(&doc);
        NumberField* f =
            field == "neighbours" ? panel.method()->neighborsTextField() : panel.method()->distAlphaTextField();
        // Clearing first makes the typed keys the whole text instead of adding to the formatted
        // value already shown.
        f->clear();
        QTest::keyClicks(f, typed);
        QTest::keyClick(f, Qt::Key_Return);
        QCOMPARE(f->value(), value);
        // After Return the text is rewritten in the field's own format, for example 2.25 shown as
        // format(2.25).
        QCOMPARE(f->text(), f->format(value));
        panel.startStrainAtPoint();
        const ParamStrainAtPoint& p = doc.paramStrainAtPoint();
        // The neighbours count is an integer in the parameters, so it is widened to double to
        // compare with the row's value.
        QCOMPARE(field == "neighbours" ? double(p.neighbours) : p.distance, value);
    }

    // Clicking button 1 of the computation group disables neighbours and shows 5, the adequate
    // count for this text, and relabels the distance field. Clicking button 0 undoes both.
    void weightedShowsTheAdequateCountAndDisablesNeighbours() {
        auto doc = document(testing::kFiveUtm);
        SAPController panel(nullptr);
        panel.setMainWindow(doc.get());
        QVERIFY(panel.method()->neighborsTextField()->isEnabled());
        panel.method()->computationMatrix()->button(1)->click();
        QVERIFY(!panel.method()->neighborsTextField()->isEnabled());
        QCOMPARE(panel.method()->neighborsTextField()->text(), QStringLiteral("5"));
        QCOMPARE(panel.method()->distAlphaLabelTextField()->text(), QStringLiteral("Distance weighting factor alpha"));
        panel.method()->computationMatrix()->button(0)->click();
        QCOMPARE(panel.method()->distAlphaLabelTextField()->text(), QStringLiteral("Max. Distance to Station"));
        // Back on button 0 the field shows the neighbours stored in the document, not the count
        // shown while weighted.
        QCOMPARE(panel.method()->neighborsTextField()->text(), QString::number(doc->paramStrainAtPoint().neighbours));
    }

    // Clicking Start hides the panel, copies every control into the document's parameters and sets
    // the cursor to the strain-at-point pick.
    void startWritesTheListAndArmsThePickOnThePlotOnly() {
        auto doc = document(testing::kFour2D);
        SAPController panel(nullptr);
        panel.setMainWindow(doc.get());
        panel.show();
        panel.method()->computationMatrix()->button(1)->click();
        // The distance is set without Return, yet Start still writes it as 30.
        panel.method()->distAlphaTextField()->setValue(30);
        panel.pasteButton()->setChecked(true);
        panel.addReplaceMatrix()->button(1)->click();
        QTest::mouseClick(panel.startButton(), Qt::LeftButton);
        QVERIFY(!panel.isVisible());
        const ParamStrainAtPoint expected{.method = 1,
                                          .neighbours = 4,
                                          .distance = 30,
                                          .keepPoint = true,
                                          .replacePoints = true,
                                          .writeReport = false};
        QCOMPARE(doc->paramStrainAtPoint(), expected);
        QCOMPARE(doc->cursorInt(), MouseTool::StrainAtPoint);

        // With the stations tab selected, starting without the panel leaves the Click cursor, so
        // the pick is armed only while the plot is shown.
        doc->setCursorInt(MouseTool::Click);
        doc->selectTab(MyDocument::StationsTab);
        panel.startStrainAtPointWithoutPanel();
        QCOMPARE(doc->cursorInt(), MouseTool::Click);
    }

    // The stations panel shares the method controls and parameter record. Its Start overwrites
    // neighbours and distance and leaves method, keepPoint, replacePoints and writeReport as the
    // document had them.
    void strainAtStationsKeepsThePointSettings() {
        auto doc = document(testing::kFiveUtm);
        doc->setParamStrainAtPoint({.method = 0,
                                    .neighbours = 6,
                                    .distance = 100,
                                    .keepPoint = true,
                                    .replacePoints = true,
                                    .writeReport = true});
        SASController panel(nullptr);
        panel.setMainWindow(doc.get());
        QCOMPARE(panel.method()->unitsTextField()->text(), QStringLiteral("km"));
        panel.method()->neighborsTextField()->setValue(4);
        panel.method()->distAlphaTextField()->setValue(20);
        QTest::mouseClick(panel.startButton(), Qt::LeftButton);
        const ParamStrainAtPoint expected{.method = 0,
                                          .neighbours = 4,
                                          .distance = 20,
                                          .keepPoint = true,
                                          .replacePoints = true,
                                          .writeReport = true};
        QCOMPARE(doc->paramStrainAtPoint(), expected);
        // One result is computed for each of the five stations of this text.
        QCOMPARE(doc->strainAtStations().size(), std::size_t(5));
    }

    // Rebinding replaces the units text with the new document's. Destroying the bound document
    // clears currentDocument and disables Start.
    void rebindsAndForgetsAClosedDocument() {
        auto utm = document(testing::kFiveUtm);
        auto plain = document(testing::kFour2D);
        SAPController panel(nullptr);
        panel.setMainWindow(utm.get());
        QCOMPARE(panel.method()->unitsTextField()->text(), QStringLiteral("km"));
        panel.setMainWindow(plain.get());
        QCOMPARE(panel.method()->unitsTextField()->text(), QString());
        // This destroys the document while the panel still has it bound.
        plain.reset();
        QVERIFY(!panel.currentDocument());
        QVERIFY(!panel.startButton()->isEnabled());
        panel.startStrainAtPoint();  // nothing to act on: only closes
        QVERIFY(!panel.isVisible());
    }
};

}  // namespace ostrel

// QTEST_MAIN supplies main to run the private slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ostrel::PointPanelsTest)
#include "PointPanelsTest.moc"
