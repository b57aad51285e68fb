#include <gtest/gtest.h>

#include <cmath>

#include "plot/PlotMapping.h"
#include "plot/PlotZoom.h"
#include "plot/StrainGlyphs.h"

namespace ostrel {
namespace {

AdequateStation at(double x1, double x2) {
    AdequateStation s;
    s.setX1fp(x1);
    s.setX2fp(x2);
    return s;
}

void expectPoint(const QPointF& p, double x, double y, double tol = 1e-12) {
    EXPECT_NEAR(p.x(), x, tol);
    EXPECT_NEAR(p.y(), y, tol);
}

TEST(PlotMapping, NoStationsMapRealToDrawingUnitsOneToOne) {
    PlotMapping m;
    m.setScaleAndOrigin(QSizeF(800, 600), 0);
    EXPECT_EQ(m.userDefinedRect(), QRectF(40, 30, 720, 540));
    EXPECT_DOUBLE_EQ(m.scalePlot(), 720.0 / 720.0);
    expectPoint(m.pointForPoint(123.0, 456.0), 456, 123);
}

TEST(PlotMapping, WideRegionFitsWidthAndIsCentred) {
    // 10 km east-west, 2 km north-south in a square view.
    std::vector<AdequateStation> st = {at(5000, 300000), at(7000, 310000), at(6000, 305000)};
    PlotMapping m;
    m.setLimitsForAdeqStations(PlotMapping::limitsOfStations(st));
    EXPECT_EQ(m.limitsForAdeqStations(), (std::array<double, 4>{310000, 300000, 7000, 5000}));
    m.setScaleAndOrigin(QSizeF(500, 500), st.size());
    EXPECT_DOUBLE_EQ(m.scalePlot(), 0.9 * 500 / 10000);
    EXPECT_EQ(m.userDefinedRect(), QRectF(300000, 5000, 10000, 2000));
    expectPoint(m.pointForPoint(5000, 300000), 25, 250 - 1000 * m.scalePlot());
    expectPoint(m.pointForPoint(6000, 305000), 250, 250);  // the centre of the stations' box
    auto so = m.scaleAndOrigin();
    EXPECT_EQ(so[0], 300000);
    EXPECT_EQ(so[1], 5000);
    EXPECT_EQ(so[4], m.scalePlot());
    // realForPoint inverts pointForPoint and keeps the drawing order (x2, x1).
    expectPoint(m.realForPoint(m.pointForPoint(6543.5, 301234.25)), 301234.25, 6543.5, 1e-9);
    EXPECT_EQ(PlotMapping::automaticScaleRect(st, QSizeF(500, 500)), m.userDefinedRect());
}

TEST(PlotMapping, DegenerateExtentsAndUserRectangles) {
    PlotMapping m;
    // All stations with x1fp = 7: the vertical range becomes 0 to 14; x2 on one line at 5: 0 to 10.
    m.setLimitsForAdeqStations(PlotMapping::limitsOfStations({at(7, 1), at(7, 3)}));
    m.setScaleAndOrigin(QSizeF(100, 100), 2);
    EXPECT_EQ(m.userDefinedRect(), QRectF(1, 0, 2, 14));
    m.setLimitsForAdeqStations(PlotMapping::limitsOfStations({at(2, 5), at(4, 5)}));
    m.setScaleAndOrigin(QSizeF(100, 100), 2);
    EXPECT_EQ(m.userDefinedRect(), QRectF(0, 2, 10, 2));

    // A single station at the origin has no extent: the scale stays finite and the station centred.
    m.setLimitsForAdeqStations(PlotMapping::limitsOfStations({at(0, 0)}));
    m.setScaleAndOrigin(QSizeF(300, 200), 1);
    EXPECT_EQ(m.scalePlot(), 1.0);
    expectPoint(m.pointForPoint(0.0, 0.0), 150, 100);

    // A user rectangle is kept, and automatic mode rewrites it.
    m.setUserDefinedScale(true);
    m.setUserDefinedRect(QRectF(0, 0, 100, 50));
    m.setScaleAndOrigin(QSizeF(600, 400), 1);
    EXPECT_EQ(m.userDefinedRect(), QRectF(0, 0, 100, 50));
    EXPECT_DOUBLE_EQ(m.scalePlot(), 540.0 / 100);
    m.setUserDefinedScale(false);
    m.setScaleAndOrigin(QSizeF(600, 400), 0);
    EXPECT_EQ(m.userDefinedRect(), QRectF(30, 20, 540, 360));
}

TEST(PlotZoom, MagnificationIsClampedAndTitled) {
    PlotZoom z(QSizeF(800, 600), QSizeF(800, 600));
    EXPECT_EQ(z.title(), "100 %");
    EXPECT_TRUE(z.zoomValue(40));
    EXPECT_TRUE(z.zoomIn());
    EXPECT_EQ(z.zoomFactor(), 50);
    EXPECT_EQ(z.title(), "5000 %");
    EXPECT_FALSE(z.zoomIn());
    EXPECT_EQ(z.title(), "5000 %");
    EXPECT_EQ(z.frameSize(), QSizeF(40000, 30000));
    z.zoomValue(0.3);
    EXPECT_TRUE(z.zoomOut());
    EXPECT_DOUBLE_EQ(z.zoomFactor(), 0.2);
    EXPECT_EQ(z.title(), "20 %");
    z.zoomValue(*PlotZoom::magnificationForTag(1));
    EXPECT_EQ(z.title(), "125 %");
    z.zoomValue(*PlotZoom::magnificationForTag(7));
    EXPECT_EQ(z.zoomFactor(), 4.0);
    EXPECT_FALSE(PlotZoom::magnificationForTag(11));
    EXPECT_FALSE(PlotZoom::magnificationForTag(-1));
    EXPECT_FALSE(z.zoomByFactor(1.0));
    EXPECT_TRUE(z.zoomActual());
    EXPECT_EQ(z.frameSize(), QSizeF(800, 600));
}

TEST(PlotZoom, ZoomToRectangleCentresIt) {
    PlotZoom z(QSizeF(800, 600), QSizeF(800, 600));
    EXPECT_TRUE(z.zoomToRect(QRectF(100, 100, 200, 100)));
    EXPECT_EQ(z.zoomFactor(), 4.0);  // min(800 / 200, 600 / 100)
    EXPECT_EQ(z.visibleRect(), QRectF(0, 75, 200, 150).translated(100, 0));
    expectPoint(z.centredPointInDocView(), 200, 150);
    // Fitting the window at magnification 1 of an equal viewport changes nothing.
    PlotZoom fit(QSizeF(800, 600), QSizeF(400, 300));
    EXPECT_TRUE(fit.zoomFitInWindow());
    EXPECT_EQ(fit.zoomFactor(), 0.5);
}

TEST(StrainGlyphs, TickLengthsFollowStretchAndExaggeration) {
    // emax 0.02 exaggerated 10 times: a stretch of 1.2 of a 20-unit tick.
    EXPECT_NEAR(extensionTickFactor(0.02, 10) * 20, 24, 1e-12);
    EXPECT_EQ(extensionTickFactor(-1.5, 1), 0);
    EXPECT_EQ(extensionTickFactor(-1.0, 1), 0);
    EXPECT_NEAR(maxShearTickFactor(0.1, -0.1, 1), std::sqrt((1.21 + 0.81) / 2), 1e-12);
    QLineF east = tickLine(QPointF(10, 10), 90, 12);
    expectPoint(east.p1(), 22, 10);
    expectPoint(east.p2(), -2, 10);
    QLineF rl = tickLine(QPointF(0, 0), 90 + 45, 1);  // right-lateral plane at azimuth 135
    expectPoint(rl.p1(), std::sqrt(0.5), -std::sqrt(0.5));
}

TEST(StrainGlyphs, EllipseAxesFollowTheStrain) {
    Strain s;
    s.emax = s.emin = 0;
    QRectF circle = strainEllipse(s, QPointF(5, 5), 1, 20).boundingRect();
    EXPECT_NEAR(circle.width(), 20, 1e-9);
    EXPECT_NEAR(circle.height(), 20, 1e-9);
    // Long axis north-south for trend 0; east-west for trend 90.
    s.emax = 0.5;
    s.emin = -0.5;
    s.trendEmax = 0;
    QRectF ns = strainEllipse(s, QPointF(0, 0), 1, 20).boundingRect();
    EXPECT_NEAR(ns.height(), 30, 1e-9);
    EXPECT_NEAR(ns.width(), 10, 1e-9);
    s.trendEmax = 90;
    QRectF ew = strainEllipse(s, QPointF(0, 0), 1, 20).boundingRect();
    EXPECT_NEAR(ew.width(), 30, 1e-9);
    EXPECT_NEAR(ew.height(), 10, 1e-9);
    // At azimuth 45 the ellipse reaches farthest along the north-east diagonal.
    s.trendEmax = 45;
    QPainterPath e = strainEllipse(s, QPointF(0, 0), 1, 20);
    EXPECT_TRUE(e.contains(QPointF(10, 10)));
    EXPECT_FALSE(e.contains(QPointF(-7, 7)));
}

TEST(StrainGlyphs, RotationArrowsEndWhereTheirHeadsAre) {
    QPainterPath cw = cwArcShape(), ccw = ccwArcShape();
    // The arc starts at north; the clockwise one ends at the west point, the other at the east point.
    expectPoint(cw.elementAt(0), 0, 0.5, 1e-9);
    expectPoint(ccw.elementAt(0), 0, 0.5, 1e-9);
    EXPECT_TRUE(cw.boundingRect().contains(QPointF(0.49, 0)));
    // The arc passes through the south point going either way.
    bool cwThroughEast = false;
    for (int i = 0; i < cw.elementCount(); ++i)
        if (std::fabs(cw.elementAt(i).x - 0.5) < 1e-9 && std::fabs(cw.elementAt(i).y) < 1e-9) cwThroughEast = true;
    EXPECT_TRUE(cwThroughEast);
    bool ccwEndsEast = false;
    for (int i = 0; i < ccw.elementCount(); ++i)
        if (ccw.elementAt(i).isLineTo() && std::fabs(ccw.elementAt(i).x - 0.5) < 1e-9 &&
            std::fabs(ccw.elementAt(i).y) < 1e-9)
            ccwEndsEast = true;
    EXPECT_TRUE(ccwEndsEast);
}

TEST(Stereonet, Projections) {
    struct {
        double t, p, x, y;
    } points[] = {{0, 0, 0, 1},    {90, 0, 1, 0},
                  {180, 0, 0, -1}, {270, 0, -1, 0},
                  {123, 90, 0, 0}, {45, 30, std::tan(M_PI / 6) * std::sqrt(0.5), std::tan(M_PI / 6) * std::sqrt(0.5)}};
    for (const auto& c : points) {
        SCOPED_TRACE(::testing::Message() << c.t << "/" << c.p);
        expectPoint(pointForAzimuth(c.t, c.p), c.x, c.y, 1e-12);
    }
    struct {
        double c1, c2, c3, t, p;
    } lines[] = {{0, -1, 0, 270, 0},
                 {1, 0, -0.5, 180, 30},
                 {0, 1, 0, 90, 0},
                 {-1, 0, 0, 180, 0},
                 {0, 0, 1, 90, 90},
                 {1, -1e-9, 0, 360 - 1e-9 * 57.29577951308232, 0},
                 {0.5, 0.5, -std::sqrt(0.5), 225, 45}};
    for (const auto& c : lines) {
        SCOPED_TRACE(::testing::Message() << c.c1 << "," << c.c2 << "," << c.c3);
        expectPoint(lineFromDirCos(c.c1, c.c2, c.c3), c.t, c.p, 1e-9);
    }
}

TEST(Stereonet, GreatCircles) {
    QPolygonF vertical = greatCirclePoints(0, 90);
    ASSERT_EQ(vertical.size(), 2);
    expectPoint(vertical[0], 0, 0.5);
    expectPoint(vertical[1], 0, -0.5);
    // Strike 90, dip 0: the primitive half-circle from east through south to west.
    QPolygonF flat = greatCirclePoints(90, 0);
    ASSERT_EQ(flat.size(), 21);
    expectPoint(flat.first(), 0.5, 0);
    expectPoint(flat[10], 0, -0.5);
    expectPoint(flat.last(), -0.5, 0);
    for (const QPointF& p : flat) EXPECT_NEAR(std::hypot(p.x(), p.y()), 0.5, 1e-12);
    // Strike 0, dip 60: from north through the east side to south, passing the dip line at
    // 0.5 tan(15 degrees) from the centre (stereographic radius of a 60 degree plunge).
    QPolygonF dipping = greatCirclePoints(0, 60);
    expectPoint(dipping.first(), 0, 0.5);
    expectPoint(dipping[10], 0.5 * std::tan(M_PI / 12), 0, 1e-12);
    expectPoint(dipping.last(), 0, -0.5);
    // A strike of 30 turns the vertical plane clockwise.
    expectPoint(greatCirclePoints(30, 90)[0], 0.25, 0.5 * std::cos(M_PI / 6));
}

TEST(Stereonet, ShadedQuadrantsLieBetweenTheShearPlanes) {
    // Extension horizontal towards north-east, shortening vertical: planes dip 45 degrees, striking
    // north-west and south-east; the region holds the shortening axis (centre), not the extension axis.
    Strain s;
    s.trendEmax = 45;
    s.plungeEmax = 0;
    s.trendEmin = 0;
    s.plungeEmin = 90;
    QPainterPath region = stereonetShadedRegion(s);
    ASSERT_FALSE(region.isEmpty());
    EXPECT_TRUE(region.contains(QPointF(0, 0)));
    EXPECT_FALSE(region.contains(0.45 * pointForAzimuth(45, 0)));
    EXPECT_FALSE(region.contains(0.45 * pointForAzimuth(225, 0)));
    EXPECT_TRUE(region.contains(0.45 * pointForAzimuth(135, 0)));
    // Strike-slip: both axes horizontal, vertical planes; the region holds the extension axis (and is
    // filled grey, since the axes plunge alike).
    Strain ss;
    ss.trendEmax = 90;
    ss.plungeEmax = 0;
    ss.trendEmin = 0;
    ss.plungeEmin = 0;
    QPainterPath q = stereonetShadedRegion(ss);
    EXPECT_TRUE(q.contains(0.4 * pointForAzimuth(90, 0)));
    EXPECT_TRUE(q.contains(0.4 * pointForAzimuth(270, 0)));
    EXPECT_FALSE(q.contains(0.4 * pointForAzimuth(0, 0)));
    EXPECT_FALSE(q.contains(0.4 * pointForAzimuth(180, 0)));
    // Parallel axes: no planes, nothing shaded.
    Strain degenerate;
    degenerate.trendEmax = degenerate.trendEmin = 10;
    degenerate.plungeEmax = degenerate.plungeEmin = 20;
    EXPECT_TRUE(stereonetShadedRegion(degenerate).isEmpty());
}

}  // namespace
}  // namespace ostrel
