// Behaviour of the drawn scene, read back from small renders: one drawing unit per pixel, the real
// rectangle (0, 0, 180, 180) fixed so that a real point (x1, x2) lands on drawing point (x2 + 10, x1 + 10).
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "PlotFixtures.h"
#include "document/Parameters.h"
#include "plot/MapLegend.h"
#include "plot/PlotScene.h"

namespace ostrel {
namespace {

using testing::renderScene;

constexpr int kSize = 200;

AdequateStation station(const std::string& name, double x1, double x2) {
    AdequateStation s;
    s.setStationName(name);
    s.setX1fp(x1);
    s.setX2fp(x2);
    s.setU1(0.0);
    s.setU2(0.0);
    return s;
}

void setLimits(PlotSettings& s, double mx, double mn) {
    s.maxScaleBar = mx;
    s.minScaleBar = mn;
    s.rangeScaleBar = mx - mn;
}

PlotScene fixedScene() {
    PlotScene scene;
    scene.mapping().setUserDefinedScale(true);
    scene.mapping().setUserDefinedRect(QRectF(0, 0, 180, 180));
    scene.settings().showGrid = false;
    // The probes read the data layers: no legend or colour scale over them.
    scene.settings().map.showLegend = scene.settings().map.showColorScale = false;
    return scene;
}

// The colour at drawing point (h, v), y upwards.
QColor at(const QImage& image, int h, int v) { return image.pixelColor(h, kSize - 1 - v); }

void expectRgb(const QColor& c, int r, int g, int b, int tol = 3) {
    EXPECT_NEAR(c.red(), r, tol);
    EXPECT_NEAR(c.green(), g, tol);
    EXPECT_NEAR(c.blue(), b, tol);
}

Cell square(double x1, double x2, double side, double emax, double emaxErr = 0) {
    Cell c;
    c.rectangle = {x1, x2, side, side};
    Strain s;
    s.x1 = x1 + side / 2;
    s.x2 = x2 + side / 2;
    s.emax = emax;
    s.emaxErr = emaxErr;
    s.trendEmax = 0;
    c.strain = s;
    return c;
}

TEST(PlotScene, StationsAreFadedOverCells) {
    PlotScene scene = fixedScene();
    scene.settings().stationsSymbol = 1;  // filled square
    scene.settings().scaleSymbols = 5;    // 5 units across
    scene.settings().showExtensionAxes = scene.settings().showShorteningAxes = false;
    scene.settings().map.legibleLabels = false;
    setLimits(scene.settings(), 1, -1);
    scene.setAdeqStations({station("A", 90, 90)});
    std::vector<Cell> cells = {square(0, 0, 180, 1)};  // pure red
    PlotSource doc;
    doc.kindOfCells = KindOfCells::GridNearestNeighbor;
    doc.cells = cells;
    QImage img = renderScene(scene, doc, kSize, kSize);
    expectRgb(at(img, 100, 100), 204, 0, 0);  // 20 % black over red
    expectRgb(at(img, 40, 40), 255, 0, 0);
    // Kept legible: at full opacity, with a white rim just outside the symbol.
    scene.settings().map.legibleLabels = true;
    img = renderScene(scene, doc, kSize, kSize);
    expectRgb(at(img, 100, 100), 0, 0, 0);
    EXPECT_GT(at(img, 100 + 3, 100).green(), 200);
    expectRgb(at(img, 40, 40), 255, 0, 0);
    scene.settings().showCells = false;
    img = renderScene(scene, doc, kSize, kSize);
    expectRgb(at(img, 100, 100), 0, 0, 0);
    expectRgb(at(img, 40, 40), 255, 255, 255);
}

TEST(PlotScene, DisplacementVectorsFollowTheReferenceFrame) {
    PlotScene scene = fixedScene();
    scene.settings().showStations = false;
    scene.settings().showDisplVectors = true;
    scene.settings().scaleDispl = 40;
    AdequateStation s = station("A", 90, 90);
    s.setU1(1.0);
    scene.setAdeqStations({s});
    PlotSource doc;
    QImage img = renderScene(scene, doc, kSize, kSize);
    EXPECT_LT(at(img, 100, 120).lightness(), 128);  // towards larger x1: up
    EXPECT_EQ(at(img, 100, 80).lightness(), 255);
    doc.referenceFrame = "f";
    img = renderScene(scene, doc, kSize, kSize);
    EXPECT_LT(at(img, 100, 80).lightness(), 128);  // back to the initial position: down
    EXPECT_EQ(at(img, 100, 120).lightness(), 255);
}

TEST(PlotScene, StationRadiusSetsTheSymbolSizeInRealUnits) {
    for (double scaleSymbols : {1.0, 4.0}) {
        PlotScene scene = fixedScene();
        scene.settings().scaleSymbols = scaleSymbols;
        AdequateStation s = station("1", 90, 90);
        s.setRadius(25.0);  // a circle 50 real units across, filled yellow for the name "1"
        scene.setAdeqStations({s});
        QImage img = renderScene(scene, PlotSource{}, kSize, kSize);
        expectRgb(at(img, 100, 100), 255, 255, 0);
        expectRgb(at(img, 100 + 20, 100), 255, 255, 0);
        EXPECT_LT(at(img, 100 + 25, 100).lightness(), 200);  // the outline
        expectRgb(at(img, 100 + 28, 100), 255, 255, 255);
    }
}

TEST(PlotScene, InsignificantCellsAndGlyphIntervals) {
    PlotScene scene = fixedScene();
    setLimits(scene.settings(), 1, -1);
    scene.settings().showShorteningAxes = false;
    std::vector<Cell> cells;
    for (int i = 0; i < 10; ++i) cells.push_back(square(0, i * 18, 18, i == 5 ? 0.5 : 1, i == 5 ? 0.8 : 0));
    PlotSource doc;
    doc.kindOfCells = KindOfCells::GridNearestNeighbor;
    doc.cells = cells;
    // Mode 2: the insignificant cell (index 5) is neither filled nor given a glyph.
    scene.settings().insignificantResults = 2;
    QImage img = renderScene(scene, doc, kSize, kSize);
    expectRgb(at(img, 10 + 5 * 18 + 3, 13), 255, 255, 255);
    expectRgb(at(img, 10 + 4 * 18 + 3, 13), 255, 0, 0);
    // Mode 1: filled, with the slash across its glyph.
    scene.settings().insignificantResults = 1;
    img = renderScene(scene, doc, kSize, kSize);
    expectRgb(at(img, 10 + 5 * 18 + 3, 13), 255, 128, 128);
    EXPECT_LT(at(img, 10 + 5 * 18 + 9 - 5, 19 + 4).lightness(), 100);  // the slash
    // Mode 3: the insignificant cell is filled grey and its tick drawn grey, on cells and at
    // stations alike; the significant ones keep their colours.
    scene.settings().insignificantResults = 3;
    std::vector<Strain> results;
    for (const Cell& c : cells) results.push_back(*c.strain);
    PlotSource greyStations;
    greyStations.strainAtStations = results;
    for (const PlotSource* source : {&doc, &greyStations}) {
        SCOPED_TRACE(source == &doc ? "cells" : "strain at stations");
        img = renderScene(scene, *source, kSize, kSize);
        if (source == &doc) {
            expectRgb(at(img, 10 + 5 * 18 + 3, 13), 219, 219, 219);
            expectRgb(at(img, 10 + 4 * 18 + 3, 13), 255, 0, 0);
        }
        const QColor greyTick = at(img, 10 + 5 * 18 + 9, 19 + 12), redTick = at(img, 10 + 4 * 18 + 9, 19 + 12);
        EXPECT_TRUE(greyTick.red() == greyTick.green() && greyTick.green() == greyTick.blue() &&
                    greyTick.lightness() < 200)
            << greyTick.name().toStdString();
        EXPECT_TRUE(redTick.red() == 255 && redTick.green() < 200) << redTick.name().toStdString();
    }

    // Without fills, every third result carries its extension tick: on cells and at stations.
    scene.settings().insignificantResults = 0;
    scene.settings().colorOfCells = 0;
    scene.settings().cellInterval = 3;
    struct Case {
        const char* name;
        PlotSource source;
    };
    PlotSource stationsOnly;
    stationsOnly.strainAtStations = results;
    const std::vector<Case> intervals = {{"glyph interval on cells", doc},
                                         {"glyph interval for strain at stations", stationsOnly}};
    for (const Case& c : intervals) {
        SCOPED_TRACE(c.name);
        img = renderScene(scene, c.source, kSize, kSize);
        for (int i = 0; i < 10; ++i) {
            QColor tick = at(img, 10 + i * 18 + 9, 19 + 12);
            if (i % 3 == 0)
                EXPECT_TRUE(tick.red() == 255 && tick.green() < 200) << i;
            else
                expectRgb(tick, 255, 255, 255);
        }
    }
}

// Over a field of glyphs the best fit is drawn larger than the field's glyphs and on a white rim, so
// that it is not taken for one of them; without the field it is an ordinary glyph.
TEST(PlotScene, BestFitStandsOutOverCells) {
    PlotScene scene = fixedScene();
    PlotSettings& st = scene.settings();
    setLimits(st, 1, -1);
    st.showShorteningAxes = false;
    st.scalePASP = 0;  // every tick its basic length
    st.basicTickLength = 10;
    std::vector<Cell> cells;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) cells.push_back(square(i * 20, j * 20, 20, 0.5));
    Strain fit = *cells[4 * 9 + 4].strain;  // at the centre cell's centre, drawing point (100, 100)
    fit.trendEmax = 90;                     // across the cell's own vertical tick
    const std::vector<Strain> fits = {fit};
    PlotSource doc;
    doc.kindOfCells = KindOfCells::GridNearestNeighbor;
    doc.cells = cells;
    doc.bestFitForAll = fits;
    // The axis lies along drawing y = 100, across pixel rows 99 and 100 (antialiased).
    auto red = [](const QColor& c) { return c.red() == 255 && c.green() < 160 && c.green() == c.blue(); };
    QImage img = renderScene(scene, doc, kSize, kSize);
    EXPECT_TRUE(red(at(img, 110, 100))) << "beyond the field's half length of 5";
    expectRgb(at(img, 110, 101), 255, 255, 255);  // the rim
    expectRgb(at(img, 110, 104), 255, 128, 128);  // the cell
    st.showCells = false;
    img = renderScene(scene, doc, kSize, kSize);
    expectRgb(at(img, 110, 100), 255, 255, 255);
    EXPECT_TRUE(red(at(img, 103, 100)));
}

// In a window's view the legend and the frame keep their size and stay in the part that is seen:
// the legend of a view magnified four times is the same picture, in the same place, as unmagnified,
// and the frame runs along the view's own edges.
TEST(PlotScene, DecorationsKeepTheirSizeAndPlaceInAZoomedView) {
    ZoneTriple zone;
    const auto stations = testing::loadExampleStations(
        (testing::sourceDir() + "/examples/norcal_gnss_velocities_m.txt").toStdString(), &zone);
    PlotScene scene;
    scene.setAdeqStations(stations);
    scene.settings().showDisplVectors = scene.settings().showLabels = false;
    PlotSource doc;
    doc.coordinatesFormat = "LL";
    doc.zone = zone;
    const QSize view(400, 300);
    PlotSettings st;
    LegendInput in;
    in.settings = &st;
    in.hasStations = true;
    const std::vector<LegendEntry> entries = legendEntries(in);
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(10);
    const QRect legend = legendBox(entries, QRectF(QPointF(0, 0), QSizeF(view)), QFontMetricsF(font), 1)
                             .toAlignedRect()
                             .adjusted(1, 1, -1, -1);
    const QImage whole = testing::renderView(scene, doc, view, 1, QPointF(200, 150));
    const QImage zoomed = testing::renderView(scene, doc, view, 4, QPointF(200, 150));
    EXPECT_EQ(whole.copy(legend), zoomed.copy(legend));
    EXPECT_NE(whole.copy(0, 0, 200, 150), zoomed.copy(0, 0, 200, 150));  // the data did magnify
    for (const QImage* img : {&whole, &zoomed}) {
        EXPECT_LT(img->pixelColor(0, 150).lightness(), 60);    // the frame's left edge
        EXPECT_LT(img->pixelColor(200, 299).lightness(), 60);  // its bottom edge
    }
}

// The last strain at a point carries three search circles (alpha, 2 alpha, 3 alpha) while it is
// picked, and only for a distance-weighted estimate.
TEST(PlotScene, SearchCirclesOnlyForADistanceWeightedPick) {
    struct Case {
        const char* name;
        int method;
        bool picking;
        bool circles;
    };
    const std::vector<Case> cases = {
        {"search circles of a distance-weighted pick", 1, true, true},
        {"no search circles for a nearest-neighbour pick", 0, true, false},
        {"no search circles once the pick is over", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotScene scene = fixedScene();
        Strain s;  // no strain: only the circles are drawn
        s.x1 = 90;
        s.x2 = 90;
        std::vector<Strain> points = {s};
        PlotSource doc;
        doc.strainAtPoints = points;
        doc.paramStrainAtPoint = ParamStrainAtPoint{c.method, 6, 20.0, false, false, false}.toList();
        doc.drawAlphaCircles = c.picking;
        const QImage img = renderScene(scene, doc, kSize, kSize);
        // Radii of 20, 40 and 60 drawing units around (100, 100).
        for (int k = 1; k <= 3; ++k) {
            const QColor ring = at(img, 100 + 20 * k, 100);
            if (c.circles)
                EXPECT_LT(ring.lightness(), 160) << k;
            else
                expectRgb(ring, 255, 255, 255);
        }
        expectRgb(at(img, 100 + 30, 100), 255, 255, 255);
    }
}

TEST(PlotScene, PolygonsOnlyInHorizontalViewsAndSelectionColour) {
    PlotScene scene = fixedScene();
    scene.settings().stationsSymbol = 0;
    scene.settings().scaleSymbols = 5;
    scene.setPolygons({{QPointF(20, 20), QPointF(160, 20)}});  // stored as (x2, x1)
    scene.setAdeqStations({station("A", 90, 90)});
    scene.setAdeqSelStations({station("A", 90, 90)});
    PlotSource doc;
    QImage img = renderScene(scene, doc, kSize, kSize);
    EXPECT_LT(at(img, 100, 30).lightness(), 150);
    expectRgb(at(img, 102, 100), 255, 0, 0, 3);  // selected: outlined in red
    doc.isHorizontal = false;
    scene.settings().backgroundColor = Qt::red;
    img = renderScene(scene, doc, kSize, kSize);
    expectRgb(at(img, 100, 30), 255, 0, 0);
    expectRgb(at(img, 102, 100), 0, 0, 255, 3);  // on red, the selection is blue
}

TEST(PlotScene, VeilDimsEverythingBelowTheEstimateStations) {
    PlotScene scene = fixedScene();
    setLimits(scene.settings(), 1, -1);
    scene.settings().showExtensionAxes = scene.settings().showShorteningAxes = false;
    std::vector<AdequateStation> all = {station("A", 30, 30), station("B", 150, 150), station("C", 30, 150)};
    scene.setAdeqStations(all);
    std::vector<Cell> cells = {square(0, 0, 180, 1)};
    PlotSource doc;
    doc.kindOfCells = KindOfCells::GridNearestNeighbor;
    doc.cells = cells;
    scene.setNearestStationsPoint({all[0]});
    QImage img = renderScene(scene, doc, kSize, kSize);
    expectRgb(at(img, 100, 100), 255, 128, 128, 3);
    // As many estimate stations as plotted stations: no veil.
    scene.setNearestStationsPoint(all);
    img = renderScene(scene, doc, kSize, kSize);
    expectRgb(at(img, 100, 100), 255, 0, 0);
}

TEST(PlotScene, StereonetsInThreeDimensions) {
    PlotScene scene = fixedScene();
    scene.settings().basicTickLength = 60;
    scene.settings().showExtensionAxes = scene.settings().showShorteningAxes = false;
    // Extension horizontal towards north-east, shortening vertical: grey disc, white lens in the middle.
    std::vector<Strain> fit = {testing::strain3D(90, 90, 0.01, 45, 0, -0.01, 0, 90, 0, 0, 90)};
    PlotSource doc;
    doc.dimension = 3;
    doc.bestFitForAll = fit;
    QImage img = renderScene(scene, doc, kSize, kSize);
    expectRgb(at(img, 100, 100), 255, 255, 255);
    QPointF ne = QPointF(100, 100) + 50 * pointForAzimuth(45, 0);
    expectRgb(at(img, int(ne.x()), int(ne.y())), 170, 170, 170);
    // Treated as two-dimensional, the same result is a tick glyph and no net.
    doc.f3DAs2D = true;
    img = renderScene(scene, doc, kSize, kSize);
    expectRgb(at(img, int(ne.x()), int(ne.y())), 255, 255, 255);
    // The stereonet switch hides the whole glyph.
    doc.f3DAs2D = false;
    scene.settings().showStereonets = false;
    img = renderScene(scene, doc, kSize, kSize);
    expectRgb(at(img, int(ne.x()), int(ne.y())), 255, 255, 255);
}

}  // namespace
}  // namespace ostrel
