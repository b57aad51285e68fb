// The inspector: filling from 2D and 3D documents, the slice controls' enabling, the position
// texts, slider drags coalesced into one recomputation, the display settings and the
// displacement factor, and the map frame's undoable switch.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <memory>

#include "PanelsTestSupport.h"
#include "document/MyDocument.h"
#include "panels/ColorWell.h"
#include "panels/FractionSlider.h"
#include "panels/InspectorPanel.h"
#include "panels/MapControls.h"
#include "panels/NumberField.h"

namespace ostrel {

// Each test builds its own document from a station text and a panel with no parent. It then ties
// the two with setMainWindow, and the checks right after that call expect the panel to have filled
// its fields from the document already.
class InspectorPanelTest : public QObject {
    Q_OBJECT

    static std::unique_ptr<MyDocument> document(const QByteArray& text) { return testing::documentWithText(text); }

private slots:
    // The UTM text holds 2D stations, so the slice button, datum slider and slice matrix stay
    // disabled. Strike and dip read 90.00 and 0.00 and the datum text is blank. Colour well 5
    // mirrors the shortening-axes colour, and the min field is disabled under the default scale
    // limits.
    void twoDimensionalDocumentDisablesTheSlice() {
        auto doc = document(testing::kFiveUtm);
        InspectorPanel panel(nullptr);
        panel.setMainWindow(doc.get());
        QVERIFY(!panel.sliceAltButton()->isEnabled());
        QVERIFY(!panel.datumSlider()->isEnabled());
        QVERIFY(!panel.sliceMatrix()->button(3)->isEnabled());
        QCOMPARE(panel.strikeTextField()->text(), QStringLiteral("90.00"));
        QCOMPARE(panel.dipTextField()->text(), QStringLiteral("0.00"));
        QVERIFY(panel.datumTextField()->text().isEmpty());
        QCOMPARE(panel.scaleDisplTextField()->value(), doc->plotSettings().scaleDispl);
        QCOMPARE(panel.colorWells()[5]->color(), doc->plotSettings().shorteningAxesColor);
        QVERIFY(!panel.minTextField()->isEnabled());
        // A frame change from the inspector reaches the document; the slice stays ignored.
        const int changes = doc->changeCount();
        // Button 1 of the reference-frame group selects frame "f". The change count rising shows
        // the document recorded the switch, even though the 2D slice controls stay inert.
        panel.referenceFrameMatrix()->button(1)->click();
        QCOMPARE(doc->referenceFrame(), std::string("f"));
        QVERIFY(doc->changeCount() > changes);
    }

    // The parameters are set before the panel is attached, so the texts it shows are derived from
    // stored fractions. A position reads as fraction × range + minimum with four decimals. For
    // example, a datum fraction of 0.25 over a normal range of 20 starting at 0 would read
    // "5.0000".
    void threeDimensionalDocumentShowsPositionsAndSlices() {
        auto doc = document(testing::kFive3D);
        ParMD c = doc->parMD();
        c.datum3D = 0.25;
        c.xSlice = 0.5;
        c.strikeSlice = 45;
        doc->setComputationParameters(c);
        InspectorPanel panel(nullptr);
        panel.setMainWindow(doc.get());
        const SliceExtent& L = doc->sliceExtent();
        QCOMPARE(panel.datumTextField()->text(), QString::asprintf("%.4f", 0.25 * L.normalRange + L.normalMin));
        QCOMPARE(panel.xTextField()->text(), QString::asprintf("%.4f", 0.5 * L.range[0] + L.min[0]));
        QCOMPARE(panel.strikeTextField()->value(), 45.0);
        // With no alternative slice chosen, the datum slider is live and the x slider is not.
        QVERIFY(panel.datumSlider()->isEnabled() && !panel.xSlider()->isEnabled());
        // Sending every setting back unchanged changes nothing.
        const int changes = doc->changeCount();
        // With no argument, setComputationParameters sends the panel's present values back. Equal
        // values must not count as a change or alter ParMD.
        panel.setComputationParameters();
        QCOMPARE(doc->changeCount(), changes);
        QCOMPARE(doc->parMD(), c);

        // Choosing avgZ (button 3) resets the datum to 0 and the width to 1. It also disables the
        // datum slider and blanks its text, since an averaged slice has no single datum.
        panel.sliceMatrix()->button(3)->click();  // avgZ
        QCOMPARE(doc->slice3D(), std::string("avgZ"));
        QCOMPARE(doc->datum3D(), 0.0);
        QCOMPARE(doc->parMD().width3D, 1.0);
        QVERIFY(!panel.datumSlider()->isEnabled() && panel.datumTextField()->text().isEmpty());

        // The alternative slice switches the controls over: the x slider and strike field become
        // live, and the ordinary slice choices are disabled.
        QTest::mouseClick(panel.sliceAltButton(), Qt::LeftButton);
        QVERIFY(doc->parMD().altSlice);
        QVERIFY(panel.xSlider()->isEnabled() && panel.strikeTextField()->isEnabled());
        QVERIFY(!panel.sliceMatrix()->button(0)->isEnabled());
    }

    void sliderDragRecomputesOncePerIdleMoment() {
        auto doc = document(testing::kFive3D);
        InspectorPanel panel(nullptr);
        panel.setMainWindow(doc.get());
        QSignalSpy rebuilt(doc.get(), &MyDocument::adeqRebuilt);
        // Four quick slider moves. A value of 4000 shows as fraction 0.4, so the datum text
        // follows the last value at once.
        for (int v : {1000, 2000, 3000, 4000}) panel.datumSlider()->setValue(v);
        const SliceExtent& L = doc->sliceExtent();
        QCOMPARE(panel.datumTextField()->text(), QString::asprintf("%.4f", 0.4 * L.normalRange + L.normalMin));
        // Nothing is rebuilt while the moves arrive; the recomputation waits for the event loop.
        QCOMPARE(rebuilt.count(), 0);
        // QTRY_COMPARE spins the event loop until one rebuild is seen. Exactly one, not four,
        // shows the moves were coalesced, and the document then holds the last fraction.
        QTRY_COMPARE(rebuilt.count(), 1);
        QCOMPARE(doc->datum3D(), 0.4);
    }

    void threeDimensionalWithoutAvailableStationsShowsNoPositions() {
        // With every station deactivated, no extent exists to turn fractions into positions, so
        // each position field must be blank.
        auto doc = document(testing::kFive3D);
        doc->deactivateAll();
        InspectorPanel panel(nullptr);
        panel.setMainWindow(doc.get());
        for (QLineEdit* t : {panel.datumTextField(), panel.widthTextField(), panel.xTextField(), panel.yTextField(),
                             panel.zTextField(), panel.widthAltTextField()})
            QVERIFY(t->text().isEmpty());
    }

    void displaySettingsAndUserLimits() {
        auto doc = document(testing::kFiveUtm);
        InspectorPanel panel(nullptr);
        panel.setMainWindow(doc.get());
        // Colour well 1 drives the stations colour.
        panel.colorWells()[1]->choose(Qt::darkGreen);
        QCOMPARE(doc->plotSettings().stationsColor, QColor(Qt::darkGreen));
        panel.stationsSymbolPopUp()->setCurrentIndex(4);
        // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's
        // choice would send it.
        emit panel.stationsSymbolPopUp()->activated(4);
        QCOMPARE(doc->plotSettings().stationsSymbol, 4);

        // Scale-limits button 2 enables the min and max fields for typed limits.
        panel.scaleLimitsMatrix()->button(2)->click();
        QVERIFY(panel.minTextField()->isEnabled() && panel.maxTextField()->isEnabled());
        // Each limit is typed in E notation and committed with Return. The max is then shown back
        // as "3.5000E-7", with four decimals in exponent form.
        for (auto [field, text] : {std::pair{panel.minTextField(), "-2E-7"}, {panel.maxTextField(), "3.5E-7"}}) {
            field->clear();
            QTest::keyClicks(field, QString::fromLatin1(text));
            QTest::keyClick(field, Qt::Key_Return);
        }
        QCOMPARE(doc->plotSettings().scaleLimits, 2);
        QCOMPARE(doc->plotSettings().minScaleBar, -2e-7);
        QCOMPARE(doc->plotSettings().maxScaleBar, 3.5e-7);
        QCOMPARE(panel.maxTextField()->text(), QStringLiteral("3.5000E-7"));
        // Back on button 0, the min field is disabled again.
        panel.scaleLimitsMatrix()->button(0)->click();
        QVERIFY(!panel.minTextField()->isEnabled());

        // Refused entries never reach the document.
        const double tick = doc->plotSettings().basicTickLength;
        // A tick length of 501 is refused. The document keeps its value and the field shows the
        // old value again with two decimals.
        panel.basicTickLengthTextField()->clear();
        QTest::keyClicks(panel.basicTickLengthTextField(), QStringLiteral("501"));
        QTest::keyClick(panel.basicTickLengthTextField(), Qt::Key_Return);
        QCOMPARE(doc->plotSettings().basicTickLength, tick);
        QCOMPARE(panel.basicTickLengthTextField()->text(), QString::asprintf("%.2f", tick));
    }

    // The item chosen is the code the document saves; the plot draws 0 and 1 as squares, 2 and 3
    // as circles, so each item must name the shape of its code. A new document draws open circles.
    void symbolItemsNameTheShapeOfTheirCode() {
        auto doc = document(testing::kFiveUtm);
        InspectorPanel panel(nullptr);
        panel.setMainWindow(doc.get());
        QComboBox* symbol = panel.stationsSymbolPopUp();
        QCOMPARE(symbol->currentText(), QStringLiteral("Circle"));
        const std::pair<const char*, int> items[] = {{"Square", 0},   {"Filled square", 1},
                                                     {"Circle", 2},   {"Filled circle", 3},
                                                     {"Triangle", 4}, {"Filled triangle", 5}};
        // Items are found by their text, not their position. Each activation must store the code
        // paired with that name, whatever the item order.
        for (const auto& [text, code] : items) {
            const int index = symbol->findText(QString::fromLatin1(text));
            symbol->setCurrentIndex(index);
            emit symbol->activated(index);
            QCOMPARE(doc->plotSettings().stationsSymbol, code);
        }
    }

    void mapFrameBoxIsUndoableAndFollowsUndo() {
        auto doc = document(testing::kFiveUtm);
        InspectorPanel panel(nullptr);
        panel.setMainWindow(doc.get());
        // The frame box starts checked. Clicking it hides the frame and pushes an undo command
        // named "Hide Map Frame". Undoing it must restore the document and re-check the box, so
        // the panel follows document changes it did not make itself.
        QCheckBox* frame = panel.mapControls()->frameButton();
        QVERIFY(frame->isChecked());
        QTest::mouseClick(frame, Qt::LeftButton);
        QVERIFY(!doc->plotSettings().map.showFrame);
        QCOMPARE(doc->undoStack()->undoText(), QStringLiteral("Hide Map Frame"));
        doc->undo();
        QVERIFY(doc->plotSettings().map.showFrame);
        QVERIFY(frame->isChecked());
    }

    void mapControlsAndRobustLimitsReachTheDocument() {
        auto doc = document(testing::kFiveUtm);
        InspectorPanel panel(nullptr);
        panel.setMainWindow(doc.get());
        MapControls* m = panel.mapControls();
        // Autoscaling glyphs disables the basic tick length and enables the symbol-scale field.
        QTest::mouseClick(m->autoScaleButton(), Qt::LeftButton);
        QVERIFY(doc->plotSettings().map.autoScale);
        QCOMPARE(doc->undoStack()->undoText(), QStringLiteral("Scale Glyphs to Data"));
        QVERIFY(!panel.basicTickLengthTextField()->isEnabled());
        QVERIFY(panel.scaleSymbolsTextField()->isEnabled());
        QTest::mouseClick(m->legendButton(), Qt::LeftButton);
        QVERIFY(!doc->plotSettings().map.showLegend);
        // The title is committed with Return. One undo reverts only the title, so the field
        // empties while the legend stays off.
        QTest::keyClicks(m->titleField(), QStringLiteral("Bay Area"));
        QTest::keyClick(m->titleField(), Qt::Key_Return);
        QCOMPARE(doc->plotSettings().map.title, QStringLiteral("Bay Area"));
        doc->undo();
        QVERIFY(doc->plotSettings().map.title.isEmpty());
        QVERIFY(m->titleField()->text().isEmpty());
        QVERIFY(!m->legendButton()->isChecked());
        // After limit mode 3 is chosen, two more undos are expected to reach back to the autoscale
        // switch, which re-enables the tick length field.
        panel.scaleLimitsMatrix()->button(3)->click();
        QCOMPARE(doc->plotSettings().scaleLimits, 3);
        doc->undo();
        doc->undo();
        QVERIFY(!doc->plotSettings().map.autoScale);
        QVERIFY(panel.basicTickLengthTextField()->isEnabled());
    }

    void displacementFactorScalesAndResetsToOne() {
        auto doc = document(testing::kFiveUtm);
        InspectorPanel panel(nullptr);
        panel.setMainWindow(doc.get());
        const double before = *doc->stations()[0].magnitude();
        NumberField* f = panel.adjustDisplTextField();
        // Whatever is typed, the field shows 1.0000E0 after Return: the factor is applied once and
        // the field resets. The final doubling means 0 left the magnitudes unchanged and only 2
        // was applied.
        for (const char* typed : {"0", "2"}) {
            f->clear();
            QTest::keyClicks(f, QString::fromLatin1(typed));
            QTest::keyClick(f, Qt::Key_Return);
            QCOMPARE(f->text(), QStringLiteral("1.0000E0"));
        }
        QCOMPARE(*doc->stations()[0].magnitude(), 2 * before);
    }

    void limitsRecomputedReachTheFields() {
        auto doc = document(testing::kFiveUtm);
        InspectorPanel panel(nullptr);
        panel.setMainWindow(doc.get());
        // Computing the nearest-neighbour grid recomputes the scale-bar limits. The max field must
        // show the new, nonzero value without any panel call.
        doc->setParamNearestNeighbor({.spacing = 2, .neighbours = 4, .maxDistance = 20});
        doc->computeGridNearestNeighbor();
        QCOMPARE(panel.maxTextField()->value(), doc->plotSettings().maxScaleBar);
        QVERIFY(doc->plotSettings().maxScaleBar != 0);
    }
};

}  // namespace ostrel

// Builds the application object and runs each private slot as a test. The moc file is included
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ostrel::InspectorPanelTest)
#include "InspectorPanelTest.moc"
