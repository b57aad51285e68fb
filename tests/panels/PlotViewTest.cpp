// The interactive plot driven with mouse and key events on the offscreen platform: the status
// texts of every tool, lassos against a point-in-polygon test on the data, picks and outlines
// against the command line's computation of the same point and polygon, and zoom anchoring.

#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cmath>

#include "../RunProgram.h"
#include "../document/DocumentFixtures.h"
#include "PanelsTestSupport.h"
#include "document/MyDocument.h"
#include "panels/AppController.h"
#include "panels/DocumentWindow.h"
#include "panels/PlotTab.h"
#include "panels/PlotView.h"
#include "records/NumberText.h"

using namespace ostrel;
using namespace ostrel::testing;
using ostrel::testing::ScriptedQuestions;

namespace {

// A plot whose viewport is exactly 400 x 400 pixels, with its status fields.
struct Plot {
    // The document is declared before the view, so the view is built with a live document and
    // destroyed before it.
    MyDocument doc;
    // The two status fields the view writes its upper and lower texts into.
    QLineEdit upper, lower;
    PlotView view{&doc};

    // The first resize and show reveal how much the frame and scroll bars take. The second resize
    // adds that back, so the viewport itself is exactly 400 × 400, and processEvents lets the
    // layout settle.
    Plot() {
        view.setStatusFields(&upper, &lower);
        view.resize(400, 400);
        view.show();
        const QSize extra = view.size() - view.viewport()->size();
        view.resize(QSize(400, 400) + extra);
        QCoreApplication::processEvents();
    }
    // Draws once so that the mapping of the present data is in force.
    void draw() {
        // Invalidating first forces the scene to be rebuilt from the present data. The image is
        // only a target for the painter and is thrown away.
        view.invalidateScene();
        QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        view.renderFrame(painter);
    }
    // The real point (x2, x1) under a viewport pixel.
    QPointF real(const QPoint& pixel) const {
        // scene() is not const, hence the cast. The pixel goes to a drawing point and then through
        // the plot mapping to real coordinates.
        return const_cast<PlotView&>(view).scene().mapping().realForPoint(view.drawingPointForViewport(pixel));
    }
    QWidget* vp() { return view.viewport(); }
    void press(const QPoint& p, Qt::KeyboardModifiers m = {}) { QTest::mousePress(vp(), Qt::LeftButton, m, p); }
    void move(const QPoint& p, Qt::KeyboardModifiers m = {}) {
        // The move is sent by hand with the left button reported as held, so the view treats it as
        // part of a drag.
        QMouseEvent e(QEvent::MouseMove, p, vp()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, m);
        QCoreApplication::sendEvent(vp(), &e);
    }
    void release(const QPoint& p, Qt::KeyboardModifiers m = {}) { QTest::mouseRelease(vp(), Qt::LeftButton, m, p); }
    // Presses at the first point, moves through the rest and releases at the last. A one-point
    // path presses and releases in place with no move.
    void drag(const std::vector<QPoint>& path, Qt::KeyboardModifiers m = {}) {
        press(path.front(), m);
        for (std::size_t i = 1; i < path.size(); ++i) move(path[i], m);
        release(path.back(), m);
    }
};

// On a 400 x 400 viewport the stations' square fills the central 90 %: the corners of a square
// data set lie at pixels 20 and 380.
const QPoint kLowerLeft(20, 380), kLowerRight(380, 380), kUpperLeft(20, 20), kUpperRight(380, 20), kCentre(200, 200);

// A is lower left, B lower right, C upper left and D upper right. With origin 0 and side 1000, A
// sits at pixel (20, 380) and D at (380, 20).
std::vector<Station> fourCorners(double x0, double y0, double side) {
    return {station2D("A", x0, y0, 1, 0.1), station2D("B", x0 + side, y0, 2, 0.1), station2D("C", x0, y0 + side, 1, 2),
            station2D("D", x0 + side, y0 + side, 3, 3)};
}

// Even-odd ray casting over (x, y) vertices: the oracle of the lasso.
bool insidePolygon(const std::vector<QPointF>& poly, double x, double y) {
    // Each edge from vertex j to vertex i is tested; j starts at the last vertex, so the closing
    // edge is included. An empty polygon runs no iteration and is outside.
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const QPointF &a = poly[i], &b = poly[j];
        // The edge straddles the horizontal line through y, so its end heights differ and the
        // division is defined. The point flips in or out when it lies left of the crossing.
        if ((a.y() > y) != (b.y() > y) && x < (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()) + a.x()) in = !in;
    }
    return in;
}

// An empty result means the variable is unset, and the tests that need the program skip.
QString cli() { return QString::fromLocal8Bit(qgetenv("OSTREL_CLI")); }

// Runs the command-line program to the end; true when it succeeded.
bool runCli(const QStringList& arguments) {
    const ProgramRun run = runProgram(cli(), arguments);
    // On failure the program's error output goes to the test log before returning false.
    if (!run.finished || run.status != 0) {
        qWarning("%s", run.err.constData());
        return false;
    }
    return true;
}

// A 2D station text file (format 2) of the stations, every digit kept.
bool writeStationFile(const QString& path, const std::vector<Station>& stations) {
    // The header marks a 2D station file. %.17g keeps every digit of a double, so the program
    // reads back exactly the coordinates the view used.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write("Xe 2\n");
    for (const Station& s : stations)
        f.write(cformat("%s %.17g %.17g %.17g %.17g %.17g %.17g\n", s.stationName().c_str(), *s.x1i(), *s.x2i(),
                        *s.u1(), *s.u1Err(), *s.u2(), *s.u2Err())
                    .c_str());
    return true;
}

// The data rows of a results file (its comment lines left out).
QStringList dataRows(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QStringList rows;
    // Empty lines and lines starting with '#' are dropped, so two result files compare on their
    // data alone.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty() && !line.startsWith('#')) rows << QString::fromUtf8(line);
    return rows;
}

// Azimuth of the segment a to b (east, north), clockwise from north in [0, 360).
double azimuth(const QPointF& a, const QPointF& b) {
    // atan2 takes the east difference first, which gives a bearing clockwise from north. Due east
    // gives atan2(1, 0) = 90; due west gives −90, which becomes 270.
    const double deg = std::atan2(b.x() - a.x(), b.y() - a.y()) * 180 / M_PI;
    return deg < 0 ? deg + 360 : deg;
}

// A picture file rendered at 72 dpi by poppler (PDF) or Ghostscript (EPS).
QImage rendered(const QString& path) {
    const QString png = path + QStringLiteral(".png");
    // pdftoppm with -singlefile writes the output prefix plus ".png", so both branches leave the
    // image at the same name.
    const ProgramRun run = path.endsWith(QStringLiteral(".pdf"))
                               ? runProgram(QStringLiteral("pdftoppm"), {"-r", "72", "-png", "-singlefile", path, path})
                               : runProgram(QStringLiteral("gs"), {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop",
                                                                   "-sDEVICE=png16m", "-r72", "-o", png, path});
    // A failed run gives a null image. Converting to RGB32 makes the two renderings compare pixel
    // by pixel in one format.
    if (!run.finished || run.status != 0) return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class PlotViewTest : public QObject {
    Q_OBJECT

private slots:
    // Columns: the coordinate kind, the pixel path of a drag, and the lower and upper texts while
    // the button is held. Corners lie at pixels 20 and 380 for 0 and 1000, so the centre reads
    // 500. In the UTM row, the diagonal of a 10 km square is 10000·√2 ≈ 14142 m, shown as 14.14
    // km.
    void readOutsToTheCharacter_data() {
        QTest::addColumn<QString>("coordinates");
        QTest::addColumn<QList<QPoint>>("path");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        using P = QList<QPoint>;
        QTest::newRow("plain: click on a station") << "" << P{kLowerLeft} << "P1 = 0.00, 0.00  Station: A"
                                                   << "Stations = 4";
        QTest::newRow("plain: click between stations") << "" << P{kCentre} << "P1 = 500.00, 500.00"
                                                       << "Stations = 4";
        QTest::newRow("plain: due east")
            << "" << P{kLowerLeft, kCentre, kLowerRight}
            << "P1 = 0.00, 0.00  P2 = 1000.00, 0.00  Dist. = 1000.00  Angle = 90.00  Station: B"
            << "Stations = 4";
        QTest::newRow("plain: due north")
            << "" << P{kLowerLeft, kUpperLeft}
            << "P1 = 0.00, 0.00  P2 = 0.00, 1000.00  Dist. = 1000.00  Angle = 0.00  Station: C"
            << "Stations = 4";
        QTest::newRow("plain: due south")
            << "" << P{kUpperLeft, kLowerLeft}
            << "P1 = 0.00, 1000.00  P2 = 0.00, 0.00  Dist. = 1000.00  Angle = 180.00  Station: A"
            << "Stations = 4";
        QTest::newRow("plain: due west, ending off every station")
            << "" << P{kLowerRight, QPoint(200, 380)}
            << "P1 = 1000.00, 0.00  P2 = 500.00, 0.00  Dist. = 500.00  Angle = 270.00"
            << "Stations = 4";
        // A zero-length segment has atan2(0, 0) = 0, so the angle reads 0.00.
        QTest::newRow("plain: no movement has angle 0")
            << "" << P{kCentre, kCentre} << "P1 = 500.00, 500.00  P2 = 500.00, 500.00  Dist. = 0.00  Angle = 0.00"
            << "Stations = 4";
        QTest::newRow("UTM: click") << "UTM" << P{kLowerLeft} << "P1 = 500000.00, 4000000.00  Station: A"
                                    << "Stations = 4";
        QTest::newRow("UTM: north-east in kilometres")
            << "UTM" << P{kLowerLeft, kUpperRight}
            << "P1 = 500000.00, 4000000.00  P2 = 510000.00, 4010000.00  Dist. (km) = 14.14  Angle = 45.00  Station: D"
            << "Stations = 4";
    }
    void readOutsToTheCharacter() {
        QFETCH(QString, coordinates);
        QFETCH(QList<QPoint>, path);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        Plot plot;
        const bool utm = coordinates == "UTM";
        // The UTM case places the same square at 500000, 4000000 with 10 km sides, so the same
        // pixels read the values shown in the rows.
        install(plot.doc, fourCorners(utm ? 500000 : 0, utm ? 4000000 : 0, utm ? 10000 : 1000), 6,
                coordinates.toStdString(), 10);
        plot.draw();
        plot.press(path.front());
        for (qsizetype i = 1; i < path.size(); ++i) plot.move(path[i]);
        // The texts are checked before the release, while the drag is still live.
        QCOMPARE(plot.view.lowerText(), lower);
        QCOMPARE(plot.view.upperText(), upper);
        plot.release(path.back());
        // After the release, the lower field falls back to the hint ending in two tabs, the upper
        // field empties and the tool returns to Click.
        QCOMPARE(plot.view.lowerText(), QStringLiteral("Hold MB1 and drag to see coordinates.\t\t"));
        QCOMPARE(plot.view.upperText(), QString());
        QCOMPARE(plot.view.cursorInt(), MouseTool::Click);
    }

    void geographicReadOutsShowDegreesAndTheZone() {
        Plot plot;
        // Three stations in the southern hemisphere: the zone reads negative.
        std::vector<Station> st = {station2D("L1", 147.00, -42.00, 1, 1), station2D("L2", 147.10, -42.00, 2, 1),
                                   station2D("L3", 147.00, -41.90, 1, 2)};
        // Three stations south of the equator in longitude and latitude. The zone is read from the
        // document and negated, and must come out negative.
        install(plot.doc, st, 6, "LL");
        plot.draw();
        const PlotMapping& m = plot.view.scene().mapping();
        const AdequateStation& l1 = plot.doc.adeqStationsForPlot().front();
        // The station's pixel is found through the plot mapping, so the press lands exactly on L1.
        const QPoint at = plot.view.viewportPointForDrawing(m.pointForStation(l1)).toPoint();
        const int zone = -plot.doc.avUtmZone().zoneLong;
        QVERIFY(zone < 0);
        plot.press(at);
        const QPointF p = plot.real(at);
        // The lower text reads degrees, while the upper text reads the projected coordinates under
        // the mouse together with the zone.
        QCOMPARE(plot.view.lowerText(), QStringLiteral("P1 = 147.00°, -42.00°  Station: L1"));
        QCOMPARE(plot.view.upperText(), QString::fromStdString(cformat(
                                            "P1 = %.2f, %.2f  UTM zone = %i.     Stations = 3", p.x(), p.y(), zone)));
        const QPoint to =
            plot.view.viewportPointForDrawing(m.pointForStation(plot.doc.adeqStationsForPlot()[1])).toPoint();
        plot.move(to);
        // The grid distance in km and the grid azimuth between the two points under the mouse.
        const QPointF q = plot.real(to);
        // Distance and angle are taken between the projected points, in km and by the azimuth
        // helper, not between the degrees.
        QCOMPARE(plot.view.lowerText(),
                 QString::fromStdString(cformat("P1 = 147.00°, -42.00°  P2 = 147.10°, -42.00°  Dist. (km) = %.2f  "
                                                "Angle = %.2f  Station: L2",
                                                std::hypot(q.x() - p.x(), q.y() - p.y()) / 1000, azimuth(p, q))));
        QCOMPARE(plot.view.upperText(),
                 QString::fromStdString(cformat("P1 = %.2f, %.2f  P2 = %.2f, %.2f  UTM zone = %i.     Stations = 3",
                                                p.x(), p.y(), q.x(), q.y(), zone)));
        plot.release(to);
    }

    void defaultTextsDescribeSliceCellsAndGlyphs() {
        Plot plot;
        std::vector<Station> st;
        // The x values run 0 to 40. The y values (i·7 mod 5)·10 give 0, 20, 40, 10, 30, so the
        // data fill a 0–40 square whose centre is (20, 20).
        for (int i = 0; i < 5; ++i)
            st.push_back(station3D("S" + std::to_string(i), i * 10.0, (i * 7) % 5 * 10.0, i * 2.0, 0.1 * i, 0.2, 0.1));
        install(plot.doc, st, 7);
        plot.draw();
        plot.view.refreshStatusTexts();
        // The default upper text names the x1-x2 slice at x3 = 0.00.
        QCOMPARE(plot.view.upperText(), QStringLiteral("x1-x2 Slice. x3 = 0.00. "));
        QCOMPARE(plot.view.lowerText(), QStringLiteral("Hold MB1 and drag to see coordinates.\t\t"));
        plot.press(kCentre);
        // The centre of the x1-x2 square of the data, away from every station.
        QCOMPARE(plot.view.lowerText(), QStringLiteral("P1 = 20.00, 20.00"));
        QCOMPARE(plot.view.upperText(), QStringLiteral("Stations = 5"));
        plot.release(kCentre);

        // A second, separate plot checks the texts that describe a nearest-neighbour grid.
        Plot flat;
        install(flat.doc, gridStations(6, 100));
        flat.doc.computeBestFitForAll();
        ParamNearestNeighbor nn = flat.doc.paramNearestNeighbor();
        nn.spacing = 100;
        nn.neighbours = 4;
        nn.maxDistance = 250;
        flat.doc.setParamNearestNeighbor(nn);
        flat.doc.computeGridNearestNeighbor();
        flat.view.refreshStatusTexts();
        // The lower text repeats the grid parameters with two decimals after the hint, and the
        // upper text lists the drawn layers.
        QCOMPARE(flat.view.lowerText(),
                 QStringLiteral("Hold MB1 and drag to see coordinates.\t\tNearest Neighbor. "
                                "Grid spacing = 100.00. Neighbors = 4. Max. distance = 250.00. "));
        QCOMPARE(flat.view.upperText(), QStringLiteral("Gridded extension. Extension axes. Shortening axes. "));
    }

    // The modifier picks the lasso shape: none for free hand, Alt for a rectangle, Control for an
    // ellipse.
    void lassoSelectsWhatAPointInPolygonTestSelects_data() {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("free hand") << 0;
        QTest::newRow("Option: rectangle") << int(Qt::AltModifier);
        QTest::newRow("Control: ellipse") << int(Qt::ControlModifier);
    }
    void lassoSelectsWhatAPointInPolygonTestSelects() {
        QFETCH(int, modifiers);
        Plot plot;
        install(plot.doc, gridStations(21, 50));
        plot.draw();
        plot.view.setCursorInt(MouseTool::SelectInsideLasso);
        QCOMPARE(plot.view.viewport()->cursor().shape(), Qt::CrossCursor);
        // A concave path: the dent at (200, 200) tests the polygon rule rather than its bounding
        // box.
        const std::vector<QPoint> path = {{60, 90}, {300, 60}, {350, 330}, {200, 200}, {90, 340}, {60, 90}};
        const auto mods = Qt::KeyboardModifiers(modifiers);
        // Rectangle and ellipse lassos are defined by the press and release corners alone, so they
        // are dragged across the same two corners only.
        plot.drag(modifiers ? std::vector<QPoint>{QPoint(60, 90), QPoint(350, 330)} : path, mods);
        QCOMPARE(plot.view.cursorInt(), MouseTool::Click);

        std::vector<QPointF> poly;
        for (const QPoint& p : path) poly.push_back(plot.real(p));
        const QPointF a = plot.real(QPoint(60, 90)), b = plot.real(QPoint(350, 330));
        // Normalized because real north grows upward while pixel y grows downward.
        const QRectF box = QRectF(a, b).normalized();
        std::vector<int> expected;
        const auto& order = plot.doc.displayOrder();
        // Expected rows are display rows, reached through displayOrder, as selectedRows reports
        // them.
        for (std::size_t r = 0; r < order.size(); ++r) {
            const Station& s = plot.doc.stations()[std::size_t(order[r])];
            const double x = *s.x1fp(), y = *s.x2fp();  // east, north
            bool in;
            if (mods & Qt::AltModifier)
                in = box.contains(x, y);
            else if (mods & Qt::ControlModifier) {
                // Strict inside test of the ellipse inscribed in the box, in coordinates scaled to
                // its half-axes.
                const double u = (x - box.center().x()) / (box.width() / 2),
                             v = (y - box.center().y()) / (box.height() / 2);
                in = u * u + v * v < 1;
            } else
                in = insidePolygon(poly, x, y);
            if (in) expected.push_back(int(r));
        }
        // Guards against a lasso so small that an empty selection would match.
        QVERIFY(expected.size() > 20);
        QCOMPARE(plot.doc.selectedRows(), expected);
    }

    void everyLassoToolAppliesToTheRightSide_data() {
        QTest::addColumn<int>("tool");
        // Tools 1 to 6, one data row each.
        for (int t = 1; t <= 6; ++t) QTest::newRow(std::to_string(t).c_str()) << t;
    }
    void everyLassoToolAppliesToTheRightSide() {
        QFETCH(int, tool);
        Plot plot;
        install(plot.doc, gridStations(5, 100));
        plot.draw();
        // Tools that activate start from inactive stations, all but two opposite corners that keep the
        // plot's extent (index 0 inside the lasso, 24 outside).
        const bool activating = tool == 3 || tool == 4;
        if (activating)
            for (int i = 1; i < 24; ++i) plot.doc.setStationValue(i, "active", false);
        plot.draw();
        plot.view.setCursorInt(MouseTool(tool));
        // Corners 0 and 400 map to pixels 20 and 380, 0.9 pixel per unit. Pixel 210 is 211 east
        // and pixel 190 is 211 north, so the rectangle holds the stations at 0, 100 and 200 on
        // each axis.
        plot.drag({QPoint(10, 190), QPoint(210, 390)}, Qt::AltModifier);  // the lower-left 3 x 3 stations
        std::vector<int> inside, outside;
        for (std::size_t r = 0; r < plot.doc.displayOrder().size(); ++r) {
            const Station& s = plot.doc.stations()[std::size_t(plot.doc.displayOrder()[r])];
            (*s.x1fp() <= 200 && *s.x2fp() <= 200 ? inside : outside).push_back(int(r));
        }
        QCOMPARE(inside.size(), 9u);
        std::vector<int> selected, changed;
        for (std::size_t r = 0; r < plot.doc.displayOrder().size(); ++r) {
            const bool active = plot.doc.stations()[std::size_t(plot.doc.displayOrder()[r])].active();
            // For an activating tool, changed collects the active rows; for the others, the
            // inactive ones.
            if (active == activating) changed.push_back(int(r));
        }
        std::vector<int> want = tool % 2 == 1 ? inside : outside;
        if (activating) {
            // An activating tool also leaves the already active corner on the other side active:
            // row 24 for tool 3, row 0 for tool 4. Sorting keeps the row order.
            want.push_back(tool == 3 ? 24 : 0);
            std::sort(want.begin(), want.end());
        }
        // The selection tools (1 and 2) are judged by the selection, the rest by the active flags.
        if (tool <= 2)
            QCOMPARE(plot.doc.selectedRows(), want);
        else
            QCOMPARE(changed, want);
        QCOMPARE(plot.view.cursorInt(), MouseTool::Click);
    }

    void delaunayOverADrawnOutlineUsesTheStationsInside() {
        Plot plot;
        install(plot.doc, gridStations(5, 100));
        plot.draw();
        plot.view.setCursorInt(MouseTool::DelaunayOutline);
        plot.drag({QPoint(10, 100), QPoint(210, 390)}, Qt::AltModifier);  // stations with x <= 200, y <= 300
        QCOMPARE(plot.doc.kindOfCells(), KindOfCells::Delaunay);
        QVERIFY(!plot.doc.cells().empty());
        const auto& adeq = plot.doc.adeqStationsForPlot();
        for (const Cell& c : plot.doc.cells())
            for (const QString& i : QString::fromStdString(c.connectivity).split(QLatin1Char(','))) {
                const AdequateStation& s = adeq[std::size_t(i.toInt())];
                QVERIFY(*s.x2fp() <= 200 && *s.x1fp() <= 300);
            }
    }

    void lassoActivationAndDegenerateLassos() {
        Plot plot;
        install(plot.doc, gridStations(5, 100));
        plot.doc.computeBestFitForAll();
        // The recomputer is replaced by an in-place computation that counts its calls.
        int recomputed = 0;  // the window recomputes on its worker thread; here, in place
        plot.view.setRecomputer([&] {
            ++recomputed;
            plot.doc.computeStrain();
        });
        plot.draw();
        // Deactivate inside a rectangle round the lower-left quarter, then activate outside a point.
        plot.view.setCursorInt(MouseTool::DeactivateInsideLasso);
        // The lower-left 3 × 3 stations become inactive, leaving 25 − 9 = 16 adequate stations.
        plot.drag({QPoint(10, 190), QPoint(210, 390)}, Qt::AltModifier);
        int inactive = 0;
        for (const Station& s : plot.doc.stations()) inactive += !s.active();
        QCOMPARE(inactive, 9);
        QCOMPARE(plot.doc.adeqStationsForPlot().size(), 16u);
        // A single recomputation follows the lasso, and the best fit then uses the 16 remaining
        // stations.
        QCOMPARE(recomputed, 1);  // the best fit follows the activation
        QCOMPARE(plot.doc.bestFitForAll().front().stationsUsed, 16);
        plot.view.setCursorInt(MouseTool::ActivateOutsideLasso);
        // Everything lies outside a one-point lasso, so every station becomes active again.
        plot.drag({kCentre});
        for (const Station& s : plot.doc.stations()) QVERIFY(s.active());
        // A one-point selection lasso selects nothing and leaves the tool.
        plot.doc.setSelectedRows({1, 2});
        plot.view.setCursorInt(MouseTool::SelectInsideLasso);
        plot.drag({kCentre});
        QVERIFY(plot.doc.selectedRows().empty());
        QCOMPARE(plot.view.cursorInt(), MouseTool::Click);
    }

    void clickSelection() {
        Plot plot;
        install(plot.doc, fourCorners(0, 0, 1000));
        plot.draw();
        // One pixel from A: a plain click only reads coordinates.
        plot.press(kLowerLeft + QPoint(1, 1));
        plot.release(kLowerLeft + QPoint(1, 1));
        QVERIFY2(plot.doc.selectedRows().empty(), "a plain click selects nothing");
        plot.press(kLowerLeft + QPoint(1, 1), Qt::ControlModifier);
        // One pixel is 1000 / 360 ≈ 2.78 units, and a pixel down is south, hence 2.78, −2.78.
        QCOMPARE(plot.view.lowerText(), QStringLiteral("P1 = 2.78, -2.78"));
        plot.release(kLowerLeft + QPoint(1, 1), Qt::ControlModifier);
        QCOMPARE(plot.doc.selectedRows(), std::vector<int>{0});
        // Alt adds D (row 3) to the selection.
        plot.press(kUpperRight, Qt::AltModifier);
        plot.release(kUpperRight, Qt::AltModifier);
        QCOMPARE(plot.doc.selectedRows(), (std::vector<int>{0, 3}));
        // Control replaces the selection with C.
        plot.press(kUpperLeft, Qt::ControlModifier);
        plot.release(kUpperLeft, Qt::ControlModifier);
        QCOMPARE(plot.doc.selectedRows(), std::vector<int>{2});
        // A Control click away from every station leaves the selection as it was.
        plot.press(kCentre, Qt::ControlModifier);
        plot.release(kCentre, Qt::ControlModifier);
        QCOMPARE(plot.doc.selectedRows(), std::vector<int>{2});
        // A press whose release was lost does not hold up the next one.
        plot.press(kCentre);
        // The earlier plain press had no release, yet this Control click still selects B on its
        // own.
        plot.press(kLowerRight, Qt::ControlModifier);
        plot.release(kLowerRight, Qt::ControlModifier);
        QCOMPARE(plot.doc.selectedRows(), std::vector<int>{1});
    }

    void strainAtPointFollowsTheMouseAndMatchesTheCommandLine() {
        // Skips when OSTREL_CLI is unset.
        if (cli().isEmpty()) QSKIP("no command line program");
        Plot plot;
        install(plot.doc, gridStations(8, 100));
        ParamStrainAtPoint sap = plot.doc.paramStrainAtPoint();
        sap.neighbours = 5;
        sap.distance = 300;
        sap.keepPoint = true;
        plot.doc.setParamStrainAtPoint(sap);
        plot.draw();
        plot.view.setCursorInt(MouseTool::StrainAtPoint);
        // The press computes one estimate from the 5 nearest stations.
        plot.press(QPoint(100, 300));
        QCOMPARE(plot.doc.strainAtPoints().size(), 1u);
        QCOMPARE(plot.doc.nearestStationsPoint().size(), 5u);
        // While the button is held the field says what the point gives.
        QVERIFY2(plot.view.lowerText().contains(QStringLiteral("estimated from the 5 nearest stations within 300.00")),
                 qPrintable(plot.view.lowerText()));
        // Moving while held replaces the estimate rather than adding one.
        plot.move(QPoint(150, 250));
        plot.move(QPoint(170, 230));
        QCOMPARE(plot.doc.strainAtPoints().size(), 1u);
        // With keepPoint set, the release keeps the last estimate, drops the highlight of its
        // nearest stations and returns to Click.
        plot.release(QPoint(170, 230));
        QCOMPARE(plot.doc.strainAtPoints().size(), 1u);
        QVERIFY2(plot.view.lowerText().contains(QStringLiteral("Kept on the map.")), qPrintable(plot.view.lowerText()));
        QVERIFY(plot.doc.nearestStationsPoint().empty());
        QCOMPARE(plot.view.cursorInt(), MouseTool::Click);
        const QPointF p = plot.real(QPoint(170, 230));

        QTemporaryDir dir;
        const QString stations = dir.filePath("grid.txt"), results = dir.filePath("r.txt"),
                      mine = dir.filePath("m.txt");
        QVERIFY(writeStationFile(stations, gridStations(8, 100)));
        // The program computes at the same real point, written with every digit.
        QVERIFY(runCli({"compute", stations, "--at-stations", "nn:5:300", "--at-point",
                        QString::fromStdString(cformat("%.17g:%.17g", p.x(), p.y())), "--results", results}));
        // The strain at stations is cleared before writing, and the view's last data row must
        // appear among the program's rows.
        plot.doc.clearStrainAtStations();
        QString error;
        QVERIFY(plot.doc.writeStrainToText(mine, &error));
        const QStringList cliRows = dataRows(results), viewRows = dataRows(mine);
        QVERIFY(!viewRows.isEmpty());
        QVERIFY2(cliRows.contains(viewRows.back()), qPrintable(viewRows.back() + "\n" + cliRows.join("\n")));
    }

    void strainAtPointWithTooFewStations() {
        Plot plot;
        install(plot.doc, {station2D("A", 0, 0, 1, 1), station2D("B", 10, 0, 1, 2)});
        plot.draw();
        plot.view.setCursorInt(MouseTool::StrainAtPoint);
        // The path leaves the viewport at (−50, −50), yet no estimate arises from two stations.
        plot.drag({kCentre, QPoint(210, 210), QPoint(-50, -50)});
        QVERIFY(plot.doc.strainAtPoints().empty());
        QCOMPARE(plot.view.cursorInt(), MouseTool::Click);
        // The window says why there is no estimate.
        QCOMPARE(plot.view.lowerText(),
                 QStringLiteral("No strain at a point: a fit takes at least 3 usable stations and there are 2.\t\t"));
    }

    void gridOverAMouseOutlineEqualsTheGridOverThePolygon() {
        Plot plot;
        install(plot.doc, gridStations(12, 100));
        ParamNearestNeighbor nn = plot.doc.paramNearestNeighbor();
        nn.spacing = 50;
        nn.neighbours = 4;
        nn.maxDistance = 200;
        plot.doc.setParamNearestNeighbor(nn);
        plot.draw();
        plot.view.setCursorInt(MouseTool::NearestNeighborOutline);
        const std::vector<QPoint> outline = {{80, 80}, {330, 120}, {280, 340}, {120, 300}, {80, 80}};
        // The outline is drawn at zoom 1, the closing point repeating the first.
        plot.drag(outline);
        QCOMPARE(plot.doc.kindOfCells(), KindOfCells::GridNearestNeighbor);
        QVERIFY(!plot.doc.cells().empty());
        // Zooming afterwards and recomputing keeps the cells: the outline follows the scale.
        plot.view.zoomIn();
        plot.draw();
        const std::vector<Cell> drawn = plot.doc.cells();
        // The cell count is unchanged after zooming and recomputing, so the outline is held
        // independent of the view scale.
        plot.doc.computeGridNearestNeighbor();
        QCOMPARE(plot.doc.cells().size(), drawn.size());

        // The command line's outline: the same polygon in real coordinates (x2, x1) at scale 1.
        MyDocument other;
        install(other, gridStations(12, 100));
        other.setParamNearestNeighbor(nn);
        QPolygonF path;
        // The zoom is returned to actual size before the pixels are converted, so the polygon
        // matches the one drawn.
        plot.view.zoomActual();
        plot.draw();
        for (const QPoint& p : outline) path.append(plot.real(p));
        other.setCellsOutline(path);
        other.computeGridNearestNeighbor();
        QCOMPARE(other.cells().size(), drawn.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            // A document given the polygon directly must produce cells at the same rectangles.
            QCOMPARE(other.cells()[i].rectangle.x, drawn[i].rectangle.x);
            QCOMPARE(other.cells()[i].rectangle.y, drawn[i].rectangle.y);
        }
        // The command-line program given the same polygon as a polygon file: the same cells with
        // the same results.
        if (!cli().isEmpty()) {
            QTemporaryDir dir;
            const QString stations = dir.filePath("grid.txt"), polygon = dir.filePath("outline.txt"),
                          results = dir.filePath("r.txt"), mine = dir.filePath("m.txt");
            QVERIFY(writeStationFile(stations, gridStations(12, 100)));
            {
                QFile f(polygon);
                QVERIFY(f.open(QIODevice::WriteOnly));
                // The polygon file: a header line, one x y pair per vertex and an end line.
                f.write("Ostrelpolygon\n");
                for (const QPointF& p : path) f.write(cformat("%.17g %.17g\n", p.x(), p.y()).c_str());
                f.write("end\n");
            }
            QVERIFY(runCli({"compute", stations, "--grid-nn", "50:4:200", "--outline", polygon, "--results", results}));
            QString error;
            QVERIFY(plot.doc.writeStrainToText(mine, &error));
            const QStringList cliRows = dataRows(results), viewRows = dataRows(mine);
            // "2D Strain", "Strain in cells:", the column titles, then one row a cell.
            QCOMPARE(viewRows.size(), qsizetype(drawn.size()) + 3);
            QCOMPARE(cliRows, viewRows);
        }
        // An outline outside every station gives no cells, the kind still set.
        plot.view.setCursorInt(MouseTool::DistWeightedOutline);
        // Pixels 1 to 10 lie outside the data square, which starts at pixel 20.
        plot.drag({QPoint(1, 1), QPoint(10, 1), QPoint(10, 10), QPoint(1, 10)});
        QVERIFY(plot.doc.cells().empty());
        QCOMPARE(plot.doc.kindOfCells(), KindOfCells::GridDistanceWeighted);
    }

    // New stations (into an empty document, or replacing others) are shown whole, whatever the zoom was.
    void loadingStationsFitsThePlotToTheWindow() {
        Plot plot;
        // This zoom happens before any stations exist; installing them resets it to 1.
        plot.view.zoomIn();
        install(plot.doc, fourCorners(0, 0, 1000));
        QCOMPARE(plot.view.zoomFactor(), 1.0);
        plot.view.zoomIn();
        plot.view.zoomIn();
        // The fields follow ReadStations: format 6, dimension 2, no coordinate format, zone 30.
        // These are replacement stations answered with Replace.
        plot.doc.setReadStations(ReadStations{6, 2, "", 30, fourCorners(5000, 5000, 10)});
        plot.doc.answerReplaceQuestion(MyDocument::ReplaceQuestion::ReplaceOnly, MyDocument::ReplaceAnswer::Replace);
        QCOMPARE(plot.view.zoomFactor(), 1.0);
        QCOMPARE(plot.view.zoomPopUpButton()->text(), QStringLiteral("100 %"));
    }

    // A zoom or scroll step over unchanged data shows the last picture moved to the new view at
    // once, and the exact picture once the steps pause; after a change of the data the next frame
    // is the exact one.
    void aZoomStepShowsTheMovedPictureAndThenTheExactOne() {
        Plot plot;
        install(plot.doc, fourCorners(0, 0, 1000));
        // Before any step, the grabbed frame is the exact picture.
        const QImage before = plot.vp()->grab().toImage();
        QVERIFY(plot.view.showsExactPicture());
        plot.view.zoomIn();
        const QImage moved = plot.vp()->grab().toImage();
        QVERIFY(!plot.view.showsExactPicture());
        // Magnified about the centre of the view: the centre pixel shows what it showed.
        const QPoint c(200, 200);
        // The zoom is about the view centre, so pixel (200, 200) keeps its colour while the rest
        // of the frame changes.
        QCOMPARE(moved.pixelColor(c), before.pixelColor(c));
        QVERIFY(moved != before);
        // QTRY_VERIFY spins the event loop until the pause lets the exact picture be drawn.
        QTRY_VERIFY(plot.view.showsExactPicture());
        // Saved from the magnified view, the plot is the picture on screen.
        QCOMPARE(plot.view.exportedSize(), QSizeF(plot.vp()->size()));
        // A 40-pixel scroll is another step: moved first, exact after the pause.
        plot.view.horizontalScrollBar()->setValue(plot.view.horizontalScrollBar()->value() + 40);
        plot.vp()->grab();
        QVERIFY(!plot.view.showsExactPicture());
        QTRY_VERIFY(plot.view.showsExactPicture());
        // With the scene invalidated, the zoom step is drawn exact at once.
        plot.view.invalidateScene();
        plot.view.zoomOut();
        plot.vp()->grab();
        QVERIFY(plot.view.showsExactPicture());
    }

    void zoomKeepsTheCentreAndTheRectangle() {
        Plot plot;
        install(plot.doc, fourCorners(0, 0, 1000));
        plot.draw();
        const QPointF centre = plot.view.zoom().centredPointInDocView();
        plot.view.zoomIn();
        // zoomIn doubles the factor and keeps the centred point.
        QCOMPARE(plot.view.zoomFactor(), 2.0);
        QCOMPARE(plot.view.zoom().centredPointInDocView(), centre);
        QCOMPARE(plot.view.zoomPopUpButton()->text(), QStringLiteral("200 %"));
        // Tag 1 sets 125 %, as the button shows.
        plot.view.zoomValueForTag(1);
        QCOMPARE(plot.view.zoomPopUpButton()->text(), QStringLiteral("125 %"));
        plot.view.zoomActual();

        // The zoom rectangle: the magnification that fits it, centred on its centre.
        plot.view.setCursorInt(MouseTool::ZoomRectangle);
        const QPointF d1 = plot.view.drawingPointForViewport(QPoint(20, 280)),
                      d2 = plot.view.drawingPointForViewport(QPoint(120, 380));
        // A 100 × 100 pixel box in a 400 pixel viewport fits at 400 / 100 = 4 times.
        plot.drag({QPoint(20, 280), QPoint(70, 330), QPoint(120, 380)});
        QCOMPARE(plot.view.zoomFactor(), 4.0);
        QCOMPARE(plot.view.zoom().centredPointInDocView(), QRectF(d1, d2).normalized().center());
        QCOMPARE(plot.view.cursorInt(), MouseTool::Click);
        // A rectangle of no size changes nothing; Escape disarms the tool.
        plot.view.setCursorInt(MouseTool::ZoomRectangle);
        // A press and release in place makes no rectangle, so the zoom stays at 4.
        plot.drag({kCentre});
        QCOMPARE(plot.view.zoomFactor(), 4.0);
        plot.view.setCursorInt(MouseTool::ZoomRectangle);
        QTest::keyClick(&plot.view, Qt::Key_Escape);
        QCOMPARE(plot.view.cursorInt(), MouseTool::Click);
        QCOMPARE(plot.view.viewport()->cursor().shape(), Qt::ArrowCursor);
        // Escape during a lasso drops the lasso.
        plot.view.setCursorInt(MouseTool::SelectInsideLasso);
        plot.press(kLowerLeft);
        plot.move(kUpperRight);
        QTest::keyClick(&plot.view, Qt::Key_Escape);
        plot.release(kUpperRight);
        // Escape empties the lasso path, so the later release selects nothing.
        QCOMPARE(plot.view.dragMousePath().isEmpty(), true);
        QVERIFY(plot.doc.selectedRows().empty());
    }

    void controlWheelZoomsAboutThePointer() {
        Plot plot;
        install(plot.doc, fourCorners(0, 0, 1000));
        plot.draw();
        auto wheel = [&](const QPoint& at, int delta, Qt::KeyboardModifiers m) {
            // The event carries an angle delta of (0, delta); 120 is one notch.
            QWheelEvent e(at, plot.vp()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, m,
                          Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(plot.vp(), &e);
        };
        const QPoint at(100, 300);
        const QPointF under = plot.view.drawingPointForViewport(at);
        // Four notches in double the magnification, with the same drawing point under the pointer.
        for (int i = 0; i < 4; ++i) wheel(at, 120, Qt::ControlModifier);
        QCOMPARE(plot.view.zoomFactor(), 2.0);
        const QPointF after = plot.view.drawingPointForViewport(at);
        QVERIFY2(
            std::abs(after.x() - under.x()) < 1e-6 && std::abs(after.y() - under.y()) < 1e-6,
            qPrintable(
                QStringLiteral("%1,%2 moved to %3,%4").arg(under.x()).arg(under.y()).arg(after.x()).arg(after.y())));
        QCOMPARE(plot.view.zoomPopUpButton()->text(), QStringLiteral("200 %"));
        // The wheel alone does not zoom.
        wheel(at, -120, {});
        QCOMPARE(plot.view.zoomFactor(), 2.0);
        // −480 is four notches back, returning to 1×.
        wheel(at, -480, Qt::ControlModifier);
        QCOMPARE(plot.view.zoomFactor(), 1.0);
    }

    void legendStaysInSightWhileScrolling() {
        Plot plot;
        install(plot.doc, fourCorners(0, 0, 1000));
        plot.doc.computeBestFitForAll();
        // At 2× both scroll bars have room, which the loop below needs.
        plot.view.zoomValue(2.0);
        QCOMPARE(plot.view.zoomFactor(), 2.0);
        auto frame = [&] {
            plot.view.invalidateScene();
            QImage image(plot.vp()->size(), QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            plot.view.renderFrame(painter);
            return image;
        };
        auto showLegend = [&](bool on) {
            MapSettings map = plot.doc.plotSettings().map;
            map.showLegend = on;
            // The settings are changed through the document so the next frame draws the legend, or
            // not.
            plot.doc.setMapSettings(map, QStringLiteral("Legend"));
        };
        QScrollBar* h = plot.view.horizontalScrollBar();
        QScrollBar* v = plot.view.verticalScrollBar();
        QVERIFY(h->maximum() > 0 && v->maximum() > 0);
        // Scrolled to each corner, the legend is wholly in the view, at its lower right: the pixels it
        // changes lie inside the viewport, clear of its edges, around a point in the lower right quarter.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{1, 0}, std::pair{0, 1}}) {
            h->setValue(x * h->maximum());
            v->setValue(y * v->maximum());
            showLegend(true);
            const QImage with = frame();
            showLegend(false);
            const QImage without = frame();
            QRect changed;
            // The bounding box of every pixel the legend changes.
            for (int row = 0; row < with.height(); ++row)
                for (int col = 0; col < with.width(); ++col)
                    if (with.pixel(col, row) != without.pixel(col, row)) changed |= QRect(col, row, 1, 1);
            const QString where = QStringLiteral("corner %1,%2: legend at %3,%4 %5x%6")
                                      .arg(x)
                                      .arg(y)
                                      .arg(changed.x())
                                      .arg(changed.y())
                                      .arg(changed.width())
                                      .arg(changed.height());
            QVERIFY2(!changed.isEmpty(), qPrintable(where));
            // Inset by one pixel: the legend must not touch the viewport edges.
            QVERIFY2(QRect(1, 1, 398, 398).contains(changed), qPrintable(where));
            QVERIFY2(changed.center().x() > 200 && changed.center().y() > 200, qPrintable(where));
        }
    }

    void exportsFromTheWindowEqualTheCommandLineExport() {
        // Skips unless the command-line program, Ghostscript and pdftoppm are all present.
        if (cli().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("no command line program, Ghostscript or poppler");
        // QSettings opened during the test fall under a separate organization name.
        QCoreApplication::setOrganizationName(QStringLiteral("OstrelTest"));
        AppController app;
        // The scripted questions answer the save dialogs with the names queued in files.
        ScriptedQuestions q;
        DocumentWindow* w = app.newDocument();
        install(*w->document(), gridStations(6, 100));
        w->document()->computeBestFitForAll();
        w->document()->computeStrainAtStations();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->refreshAll();
        PlotView* view = w->plotTab()->plotView();
        // The zoom shortcuts reach the plot.
        QTest::keySequence(w, QKeySequence::ZoomIn);
        QCOMPARE(view->zoomFactor(), 2.0);
        QTest::keySequence(w, QKeySequence(Qt::CTRL | Qt::Key_0));
        QCOMPARE(view->zoomFactor(), 1.0);

        QTemporaryDir dir;
        // The program is asked for the same size the window exports, as W×H.
        const QSizeF size = view->exportedSize();
        const QString saved = dir.filePath("doc.ostrel");
        QString error;
        QVERIFY(w->document()->saveToFile(saved, &error));
        for (const char* ext : {"pdf", "eps"}) {
            const QString mine = dir.filePath(QStringLiteral("window.%1").arg(ext));
            const QString theirs = dir.filePath(QStringLiteral("cli.%1").arg(ext));
            // The next save dialog is answered with this name.
            q.files.push_back(mine);
            w->action(QString::fromLatin1(ext == std::string("pdf") ? "savePlotAsPDF:" : "savePlotAsEPS:"))->trigger();
            QVERIFY(QFile::exists(mine));
            const ProgramRun cliRun = runProgram(cli(), {"compute", saved, "--plot", theirs, "--size",
                                                         QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
            QVERIFY(cliRun.finished);
            QCOMPARE(cliRun.status, 0);
            const QImage a = rendered(mine), b = rendered(theirs);
            QVERIFY(!a.isNull());
            // Guards against a blank picture that would also equal a blank rendering from the
            // program.
            QVERIFY2(a.pixel(0, 0) != a.pixel(a.width() / 2, a.height() / 2) ||
                         a.copy(a.rect().adjusted(20, 20, -20, -20)) != QImage(a.size() - QSize(40, 40), a.format()),
                     "a picture with content");
            QCOMPARE(a.size(), b.size());
            // The two renderings must match pixel for pixel.
            QVERIFY2(a == b, ext);
        }
        // Marked clean so deleting the window finds no unsaved changes.
        w->document()->setClean();
        delete w;
    }
};

QTEST_MAIN(PlotViewTest)
#include "PlotViewTest.moc"
