// The display panels and commands: the "ScaleBar" panel following the front window and dragged out
// as PDF, the "ScaleLimits" panel (automatic or user-defined plot rectangle, the scale formulas and
// the rule for applying), and the plot menu's layer, colouring and insignificance commands.

#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include "PanelsTestSupport.h"
#include "document/CellColoring.h"
#include "document/MyDocument.h"
#include "panels/AppController.h"
#include "panels/DocumentWindow.h"
#include "panels/NumberField.h"
#include "panels/PdfDrag.h"
#include "panels/PlotTab.h"
#include "panels/PlotView.h"
#include "panels/ScaleBarController.h"
#include "panels/ScaleLimitsController.h"

namespace ostrel {

namespace {

// A document window holding the UTM stations and their triangles.
DocumentWindow* windowWithCells(AppController& app) {
    DocumentWindow* w = app.newDocument();
    testing::installText(*w->document(), testing::kFiveUtm);
    w->document()->computeDelaunay();
    w->updateActions();
    return w;
}

void closeWindow(DocumentWindow* w) {
    w->document()->setClean();
    delete w;
}

// Types `text` into a number field and confirms it with Return.
void type(NumberField* field, const QString& text) {
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

bool isWhite(const QImage& image, double fx, double fy) {
    return image.pixelColor(int(fx * image.width()), int(fy * image.height())) == QColor(Qt::white);
}

// Pixels that are not white in the upper `share` of the picture.
int inkedPixels(const QImage& image, double share) {
    int n = 0;
    for (int y = 0; y < int(share * image.height()); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) != QColor(Qt::white);
    return n;
}

}  // namespace

class DisplayPanelsTest : public QObject {
    Q_OBJECT

private slots:
    void scaleBarFollowsTheFrontDocument() {
        AppController app;
        DocumentWindow* cells = windowWithCells(app);
        DocumentWindow* empty = app.newDocument();
        QVERIFY(empty->action(QStringLiteral("showScaleBarPanel:"))->isEnabled());
        empty->action(QStringLiteral("showScaleBarPanel:"))->trigger();
        ScaleBarController* panel = app.scaleBarController();
        QCOMPARE(panel->objectName(), QStringLiteral("ScaleBar"));
        const ScaleBarScene& bar = panel->scaleBarView()->scene();
        QCOMPARE(panel->currentDocument(), empty->document());
        QCOMPARE(bar.limits.rangeScaleBar, 0.0);

        app.setFrontWindow(cells);
        const PlotSettings& p = cells->document()->plotSettings();
        QVERIFY(p.rangeScaleBar > 0);
        QCOMPARE(bar.limits, (ScaleBarLimits{p.maxScaleBar, p.minScaleBar, p.rangeScaleBar}));
        QCOMPARE(bar.colorOfCells, 1);
        QCOMPARE(bar.gridString[0], std::string("Delaunay"));
        QVERIFY(bar.emptyText().isEmpty());
        // The colour bar runs down the left side; the right side stays white.
        QImage picture = panel->scaleBarView()->grab().toImage();
        QVERIFY(!isWhite(picture, 0.1, 0.25));
        QVERIFY(isWhite(picture, 0.95, 0.5));

        // Another quantity from the menu: the panel follows the recomputed limits.
        cells->action(QStringLiteral("colorCellsByRotation:"))->trigger();
        QCOMPARE(bar.colorOfCells, 9);
        QCOMPARE(bar.limits, (ScaleBarLimits{p.maxScaleBar, p.minScaleBar, p.rangeScaleBar}));
        // Cells switched off on the map: the scale of their colours is still shown.
        const ScaleBarLimits shown = bar.limits;
        cells->action(QStringLiteral("toggleCells:"))->trigger();
        QVERIFY(!p.showCells);
        QCOMPARE(bar.limits, shown);
        QVERIFY(!isWhite(panel->scaleBarView()->grab().toImage(), 0.1, 0.25));
        cells->action(QStringLiteral("toggleCells:"))->trigger();
        QVERIFY(bar.limits.rangeScaleBar > 0);
        // No colouring quantity: a sentence in place of the scale, not a blank panel.
        cells->action(QStringLiteral("colorCellsByRotation:"))->trigger();
        QCOMPARE(bar.colorOfCells, 0);
        QVERIFY(bar.emptyText().contains(QStringLiteral("coloured by no quantity")));
        QVERIFY(inkedPixels(panel->scaleBarView()->grab().toImage(), 0.3) > 100);  // above the grid lines
        cells->action(QStringLiteral("colorCellsByRotation:"))->trigger();

        // The front window closes: the other document's (empty) bar; after the last, a blank one.
        closeWindow(cells);
        QCOMPARE(panel->currentDocument(), empty->document());
        QCOMPARE(bar.limits.rangeScaleBar, 0.0);
        QVERIFY(bar.emptyText().contains(QStringLiteral("no cells")));
        closeWindow(empty);
        QVERIFY(!panel->currentDocument());
        QCOMPARE(bar.colorOfCells, 0);
        QVERIFY(isWhite(panel->scaleBarView()->grab().toImage(), 0.3, 0.5));
        QVERIFY(bar.emptyText().contains(QStringLiteral("No document")));
    }

    void scaleBarDraggedOutAsPdf() {
        AppController app;
        DocumentWindow* w = windowWithCells(app);
        app.showScaleBarPanel();
        ScaleBarView* view = app.scaleBarController()->scaleBarView();
        view->resize(200, 400);
        const QByteArray pdf = view->pdfData();
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(view->dragImage().size(), QSize(50, 100));  // a quarter of the bar

        // A folder gets a file named after the document; another application gets the data. The
        // file lives in a temporary folder of its own, which goes with the drag.
        QString written;
        w->setSuggestedName(QStringLiteral("four"));  // as a window opened from four.txt
        {
            PdfDragFile file(pdf, pdfDragFileName(w->document()->displayName(), QStringLiteral("scale bar")));
            written = file.path();
            QCOMPARE(QFileInfo(written).fileName(), QStringLiteral("four scale bar.pdf"));
            std::unique_ptr<QMimeData> mime(file.mimeData());
            QCOMPARE(mime->data(QStringLiteral("application/pdf")), pdf);
            QCOMPARE(mime->urls(), QList<QUrl>{QUrl::fromLocalFile(written)});
            QCOMPARE(testing::readFile(written), pdf);
        }
        QVERIFY(!QFileInfo::exists(written));
        QVERIFY(!QFileInfo::exists(QFileInfo(written).path()));
        for (const auto& [name, want] : {std::pair{"norcal.txt", "norcal.pdf"},
                                         {"Untitled 2", "Untitled 2.pdf"},
                                         {"", "Ostrel.pdf"},
                                         {"a.b.ostrel", "a.b.pdf"}})
            QCOMPARE(pdfDragFileName(QString::fromLatin1(name)), QString::fromLatin1(want));
        closeWindow(w);
    }

    void scaleForLimits_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("scale");
        // A 600 x 400 plot: the larger extent fills 90 % of its side.
        QTest::newRow("wide") << 100.0 << 50.0 << 100.0 / 540;
        QTest::newRow("square") << 100.0 << 100.0 << 100.0 / 540;
        QTest::newRow("tall") << 50.0 << 100.0 << 100.0 / 360;
        QTest::newRow("no width") << 0.0 << 50.0 << 1.0;
        QTest::newRow("negative height") << 100.0 << -5.0 << 1.0;
    }
    void scaleForLimits() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, scale);
        QCOMPARE(ScaleLimitsController::scaleForLimits(width, height, QSizeF(600, 400)), scale);
    }

    void scaleLimitsEditAndApply() {
        AppController app;
        DocumentWindow* w = app.newDocument();
        testing::installText(*w->document(), testing::kFiveUtm);
        w->resize(900, 700);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        MyDocument* doc = w->document();
        PlotView* plot = w->plotTab()->plotView();
        w->action(QStringLiteral("showScaleLimitsPanel:"))->trigger();
        ScaleLimitsController* panel = app.scaleLimitsController();
        QCOMPARE(panel->objectName(), QStringLiteral("ScaleLimits"));

        // Automatic: the plot's own rectangle and scale, the fields disabled, metres.
        QCOMPARE(panel->unitsTextField()->text(), QStringLiteral("m"));
        QVERIFY(panel->automaticButton()->isChecked());
        QVERIFY(!panel->maxXTextField()->isEnabled());
        const QRectF automatic = plot->scene().mapping().userDefinedRect();
        QVERIFY(automatic.width() > 0 && automatic.height() > 0);
        QCOMPARE(panel->minXTextField()->value(), automatic.x());
        QCOMPARE(panel->maxYTextField()->value(), automatic.y() + automatic.height());
        const QSizeF bounds = plot->drawingBounds();
        QCOMPARE(panel->scaleTextField()->value(), 1.0 / plot->scene().mapping().scalePlot());
        QCOMPARE(panel->scaleTextField()->value(),
                 ScaleLimitsController::scaleForLimits(automatic.width(), automatic.height(), bounds));

        // User-defined: limits give the scale; a doubled scale doubles the extents from the minimum corner.
        QTest::mouseClick(panel->userDefinedButton(), Qt::LeftButton);
        QVERIFY(panel->maxXTextField()->isEnabled());
        type(panel->minXTextField(), QStringLiteral("0"));
        type(panel->maxXTextField(), QStringLiteral("100"));
        type(panel->minYTextField(), QStringLiteral("0"));
        type(panel->maxYTextField(), QStringLiteral("50"));
        const double c = ScaleLimitsController::scaleForLimits(100, 50, bounds);
        QCOMPARE(panel->scaleTextField()->value(), c);
        type(panel->scaleTextField(), QString::number(2 * c, 'g', 17));
        QCOMPARE(panel->maxXTextField()->value(), 200.0);
        QCOMPARE(panel->maxYTextField()->value(), 100.0);
        QCOMPARE(panel->minXTextField()->value(), 0.0);
        type(panel->maxXTextField(), QStringLiteral("junk"));  // refused in place
        QCOMPARE(panel->maxXTextField()->value(), 200.0);
        type(panel->scaleTextField(), QStringLiteral("-1"));  // below the scale's minimum
        QCOMPARE(panel->scaleTextField()->text(), panel->scaleTextField()->format(2 * c));
        QCOMPARE(panel->maxXTextField()->value(), 200.0);

        // Applying closes the panel and redraws the plot in the rectangle.
        const int changes = doc->changeCount();
        QTest::mouseClick(panel->applyButton(), Qt::LeftButton);
        QVERIFY(!panel->isVisible());
        QVERIFY(doc->plotSettings().userDefinedScale);
        QCOMPARE(doc->plotSettings().userDefinedRect, QRectF(0, 0, 200, 100));
        QCOMPARE(doc->changeCount(), changes + 1);
        plot->updateMapping();
        QCOMPARE(plot->scene().mapping().userDefinedRect(), QRectF(0, 0, 200, 100));

        // Confirming limits without width changes nothing.
        app.showScaleLimitsPanel();
        QVERIFY(panel->userDefinedButton()->isChecked());
        QCOMPARE(panel->maxXTextField()->value(), 200.0);
        type(panel->maxXTextField(), QStringLiteral("0"));
        panel->changeUserDefinedScale();
        QCOMPARE(doc->plotSettings().userDefinedRect, QRectF(0, 0, 200, 100));
        QCOMPARE(doc->changeCount(), changes + 1);

        // Back to automatic: the fields show the stations' rectangle again, and the plot uses it.
        app.showScaleLimitsPanel();
        QTest::mouseClick(panel->automaticButton(), Qt::LeftButton);
        QVERIFY(!panel->minXTextField()->isEnabled());
        QCOMPARE(panel->minXTextField()->value(), automatic.x());
        QCOMPARE(panel->maxXTextField()->value(), automatic.x() + automatic.width());
        panel->changeUserDefinedScale();
        QVERIFY(!doc->plotSettings().userDefinedScale);
        plot->updateMapping();
        QCOMPARE(plot->scene().mapping().userDefinedRect(), automatic);

        // Plain coordinates show "units"; without a document nothing is applied.
        DocumentWindow* plain = app.newDocument();
        testing::installText(*plain->document(), testing::kFour2D);
        app.showScaleLimitsPanel();
        QCOMPARE(panel->unitsTextField()->text(), QStringLiteral("units"));
        closeWindow(plain);
        closeWindow(w);
        QVERIFY(!panel->currentDocument());
        panel->changeUserDefinedScale();
    }

    // Without stations the plot shows the central 90 % of the view at scale 1.
    void scaleLimitsWithoutStations() {
        AppController app;
        DocumentWindow* w = app.newDocument();
        w->resize(900, 700);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        app.showScaleLimitsPanel();
        ScaleLimitsController* panel = app.scaleLimitsController();
        const QSizeF b = w->plotTab()->plotView()->drawingBounds();
        QCOMPARE(panel->unitsTextField()->text(), QStringLiteral("units"));
        QCOMPARE(panel->scaleTextField()->value(), 1.0);
        QCOMPARE(panel->minXTextField()->value(), 0.05 * b.width());
        QCOMPARE(panel->maxYTextField()->value(), 0.95 * b.height());
        closeWindow(w);
    }

    // Each plot command redraws and marks the document changed; the colour limits are recomputed
    // where they depend on the command.
    void displayCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("limits");
        QTest::newRow("stations") << "toggleStations:" << false;
        QTest::newRow("labels") << "toggleLabels:" << false;
        QTest::newRow("displacement vectors") << "toggleDisplVectors:" << false;
        QTest::newRow("extension axes") << "toggleExtensionAxes:" << false;
        QTest::newRow("cells") << "toggleCells:" << true;
        QTest::newRow("colour by dilatation") << "colorCellsByDilatation:" << true;
        QTest::newRow("mark insignificant") << "markInsignificantResults:" << true;
        QTest::newRow("don't draw insignificant") << "dontDrawInsignificantResults:" << true;
        QTest::newRow("grey out insignificant") << "greyOutInsignificantResults:" << true;
    }
    void displayCommands() {
        QFETCH(QString, command);
        QFETCH(bool, limits);
        AppController app;
        DocumentWindow* w = windowWithCells(app);
        MyDocument* doc = w->document();
        doc->computeBestFitForAll();
        w->updateActions();
        QAction* a = w->action(command);
        QVERIFY(a->isEnabled());
        const bool checked = a->isChecked();
        QSignalSpy redraws(doc, &MyDocument::plotNeedsRedraw);
        QSignalSpy limitsSpy(doc, &MyDocument::scaleLimitsChanged);
        const int changes = doc->changeCount();
        a->trigger();
        w->updateActions();
        QCOMPARE(a->isChecked(), !checked);
        QCOMPARE(redraws.size(), 1);
        QCOMPARE(doc->changeCount(), changes + 1);
        QCOMPARE(limitsSpy.size(), limits ? 1 : 0);
        a->trigger();  // the checked item switches back
        w->updateActions();
        QCOMPARE(a->isChecked(), checked);
        QCOMPARE(redraws.size(), 2);
        closeWindow(w);
    }

    void colourCheckMarksAndInsignificanceModes() {
        AppController app;
        DocumentWindow* w = windowWithCells(app);
        MyDocument* doc = w->document();
        auto checked = [w](const char* name) { return w->action(QString::fromLatin1(name))->isChecked(); };
        QVERIFY(checked("colorCellsByExtension:"));
        w->action(QStringLiteral("colorCellsByRotationErr:"))->trigger();
        w->updateActions();
        QVERIFY(checked("colorCellsByRotationErr:"));
        QVERIFY(!checked("colorCellsByExtension:"));
        QCOMPARE(doc->plotSettings().colorOfCells, 10);
        w->action(QStringLiteral("colorCellsByRotationErr:"))->trigger();  // chosen again: no colouring
        w->updateActions();
        QVERIFY(!checked("colorCellsByRotationErr:"));
        QCOMPARE(doc->plotSettings().colorOfCells, 0);
        QCOMPARE(doc->plotSettings().rangeScaleBar, 0.0);

        // Marking, not drawing and greying out exclude each other; leaving them for "mark" brings
        // the insignificant cells back into the limits.
        w->action(QStringLiteral("colorCellsByExtension:"))->trigger();
        w->action(QStringLiteral("dontDrawInsignificantResults:"))->trigger();
        w->action(QStringLiteral("greyOutInsignificantResults:"))->trigger();
        w->updateActions();
        QVERIFY(checked("greyOutInsignificantResults:"));
        QVERIFY(!checked("dontDrawInsignificantResults:"));
        QCOMPARE(doc->plotSettings().insignificantResults, 3);
        w->action(QStringLiteral("markInsignificantResults:"))->trigger();
        w->updateActions();
        QVERIFY(checked("markInsignificantResults:"));
        QVERIFY(!checked("dontDrawInsignificantResults:"));
        QVERIFY(!checked("greyOutInsignificantResults:"));
        const PlotSettings& p = doc->plotSettings();
        const ScaleBarLimits all = setLimitsScaleBar(doc->cells(), p.colorOfCells, 0, p.scaleLimits, {});
        QCOMPARE((ScaleBarLimits{p.maxScaleBar, p.minScaleBar, p.rangeScaleBar}), all);
        closeWindow(w);
    }

    void cellIntervalTwiceDoesNothingTheSecondTime() {
        AppController app;
        DocumentWindow* w = windowWithCells(app);
        MyDocument* doc = w->document();
        QSignalSpy redraws(doc, &MyDocument::plotNeedsRedraw);
        const int changes = doc->changeCount();
        w->action(QStringLiteral("strainTwoCells:"))->trigger();
        QCOMPARE(redraws.size(), 1);
        QCOMPARE(doc->changeCount(), changes + 1);
        w->action(QStringLiteral("strainTwoCells:"))->trigger();
        QCOMPARE(redraws.size(), 1);
        QCOMPARE(doc->changeCount(), changes + 1);
        w->updateActions();
        QVERIFY(w->action(QStringLiteral("strainTwoCells:"))->isChecked());
        QVERIFY(!w->action(QStringLiteral("strainEveryCell:"))->isChecked());
        closeWindow(w);
    }
};

}  // namespace ostrel

QTEST_MAIN(ostrel::DisplayPanelsTest)
#include "DisplayPanelsTest.moc"
