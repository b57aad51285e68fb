// The map frame's layout against an independent projection library: graticule ticks sit where the
// projection puts their meridians and parallels, and the scale bar spans the distance it names.
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/TransverseMercator.hpp>

#include <gtest/gtest.h>

#include <cmath>

#include <QFont>

#include "PlotFixtures.h"
#include "plot/MapFrame.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

struct NorCal {
    ZoneTriple zone;
    std::vector<AdequateStation> stations =
        loadExampleStations((sourceDir() + "/examples/norcal_gnss_velocities_m.txt").toStdString(), &zone);
    PlotMapping mapping;
    QSizeF bounds{640, 480};
    NorCal() {
        mapping.setLimitsForAdeqStations(PlotMapping::limitsOfStations(stations));
        mapping.setScaleAndOrigin(bounds, stations.size());
    }
    // Latitude and longitude of a drawing point by the oracle's inverse UTM.
    std::pair<double, double> latLon(const QPointF& p) const {
        const QPointF r = mapping.realForPoint(p);  // (easting, northing)
        double lat, lon;
        const double lon0 = zone.lambda0 * 180 / M_PI;
        GeographicLib::TransverseMercator::UTM().Reverse(lon0, r.x() - 500000, r.y(), lat, lon);
        return {lat, lon};
    }
};

TEST(MapFrame, GraticuleTicksSitOnTheirMeridiansAndParallels) {
    NorCal n;
    ASSERT_EQ(n.zone.zoneLong, 10);
    const MapFrameLayout layout = mapFrameLayout(n.mapping, n.bounds, "LL", n.zone);
    bool sawMinus122 = false;
    int meridians = 0, parallels = 0;
    for (const auto& t : layout.ticks) {
        const auto [lat, lon] = n.latLon(t.at);
        if (t.alongBottom) {
            ++meridians;
            EXPECT_NEAR(t.at.y(), 0, 1e-12);
            EXPECT_NEAR(lon, t.value, 1e-7) << t.label.toStdString();
        } else {
            ++parallels;
            EXPECT_NEAR(t.at.x(), 0, 1e-12);
            EXPECT_NEAR(lat, t.value, 1e-7) << t.label.toStdString();
        }
        if (t.alongBottom && t.value == -122) {
            sawMinus122 = true;
            EXPECT_EQ(t.label, QStringLiteral("122°W"));
        }
    }
    EXPECT_TRUE(sawMinus122);
    EXPECT_GE(meridians, 3);
    EXPECT_GE(parallels, 3);
    // The meridians are curves in the projected plot: away from the zone's central meridian (-123)
    // their ends differ in x.
    ASSERT_FALSE(layout.graticule.empty());
    const auto& m = layout.graticule.front();
    EXPECT_GT(std::abs(m.front().x() - m.back().x()), 1.0);
}

TEST(MapFrame, ScaleBarSpansTheDistanceItNames) {
    NorCal n;
    const MapFrameLayout layout = mapFrameLayout(n.mapping, n.bounds, "LL", n.zone);
    ASSERT_GT(layout.scaleBarDistance, 0);
    EXPECT_EQ(layout.scaleBarLabel, QString::number(layout.scaleBarDistance / 1000) + " km");
    const auto [lat1, lon1] = n.latLon(layout.scaleBar.p1());
    const auto [lat2, lon2] = n.latLon(layout.scaleBar.p2());
    double s12;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, s12);
    // Grid distances differ from true ones by the point scale (up to a few parts in 10^4 here).
    EXPECT_NEAR(s12 / layout.scaleBarDistance, 1, 2e-5);
    // About a fifth of the view's width.
    EXPECT_GT(layout.scaleBar.length(), 0.05 * n.bounds.width());
    EXPECT_LE(layout.scaleBar.length(), 0.21 * n.bounds.width());

    // The north arrow points along the meridian of its foot.
    ASSERT_TRUE(layout.hasNorthArrow);
    const auto [latF, lonF] = n.latLon(layout.northFoot);
    const auto [latT, lonT] = n.latLon(layout.northFoot + 20 * layout.northDirection);
    EXPECT_GT(latT, latF);
    EXPECT_NEAR(lonT, lonF, 1e-4);
    EXPECT_GT(std::abs(layout.northDirection.x()), 1e-3);  // grid north differs from true north here
}

TEST(MapFrame, PlainAndShortDistances) {
    // Plain coordinates: straight axes at round values, a bar in the data's unit and no north arrow.
    std::vector<AdequateStation> st(2);
    st[0].setX1fp(0.0);
    st[0].setX2fp(0.0);
    st[1].setX1fp(37.0);
    st[1].setX2fp(53.0);
    PlotMapping m;
    m.setLimitsForAdeqStations(PlotMapping::limitsOfStations(st));
    m.setScaleAndOrigin(QSizeF(400, 300), st.size());
    MapFrameLayout plain = mapFrameLayout(m, QSizeF(400, 300), "", std::nullopt);
    EXPECT_FALSE(plain.hasNorthArrow);
    EXPECT_EQ(plain.scaleBarLabel, QString::number(plain.scaleBarDistance));
    EXPECT_NEAR(plain.scaleBar.length(), plain.scaleBarDistance * m.scalePlot(), 1e-9);
    for (const auto& t : plain.ticks) {
        const QPointF r = m.realForPoint(t.at);
        EXPECT_NEAR(t.alongBottom ? r.x() : r.y(), t.value, 1e-9);
        EXPECT_NEAR(std::remainder(t.value, 5.0), 0, 1e-9) << t.label.toStdString();
    }
    // The same numbers as metres of grid data: under a kilometre the bar is in metres.
    MapFrameLayout grid = mapFrameLayout(m, QSizeF(400, 300), "UTM", std::nullopt);
    EXPECT_TRUE(grid.scaleBarLabel.endsWith(" m")) << grid.scaleBarLabel.toStdString();

    struct Case {
        double span;
        int target;
        double step;
    };
    for (const Case& c : {Case{10, 5, 2}, Case{7, 6, 1}, Case{0.9, 3, 0.2}, Case{4.5e5, 6, 5e4}, Case{1, 1, 1}})
        EXPECT_DOUBLE_EQ(roundStep(c.span, c.target), c.step) << c.span << " / " << c.target;
}

// Views of the examples at several shapes and offsets: every tick label that is drawn lies wholly
// inside the frame, beside its own tick, and clear of every other label. A view whose left edge runs
// just beside a meridian (the Aegean at 20°E) keeps that meridian's label whole instead of clipping it.
TEST(MapFrame, TickLabelsStayWholeInsideTheFrameAndApart) {
    ZoneTriple zone;
    const auto aegean =
        loadExampleStations((sourceDir() + "/examples/aegean_anatolia_gnss_velocities_m.txt").toStdString(), &zone);
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(10);
    struct Case {
        QSizeF bounds;
        double shiftRight;  // drawing units the stations move right: the left edge meets other meridians
    };
    // The shift that brings the first labelled meridian of the 1000 x 600 view 3 units from its left edge.
    double toEdge = 0;
    {
        PlotMapping m;
        m.setLimitsForAdeqStations(PlotMapping::limitsOfStations(aegean));
        m.setScaleAndOrigin(QSizeF(1000, 600), aegean.size());
        for (const auto& t : mapFrameLayout(m, QSizeF(1000, 600), "LL", zone).ticks)
            if (t.alongBottom) {
                toEdge = 3 - t.at.x();
                break;
            }
    }
    bool sawEdgeMeridian = false;
    for (const Case& c : {Case{{1000, 600}, 0}, Case{{1000, 600}, toEdge}, Case{{640, 900}, 0}, Case{{300, 200}, 5}}) {
        PlotMapping m;
        m.setLimitsForAdeqStations(PlotMapping::limitsOfStations(aegean));
        m.setScaleAndOrigin(c.bounds, aegean.size());
        // The same view panned: a view magnified by 1 and offset by the shift.
        const PlotMapping view = m.viewedThrough(QRectF(QPointF(-c.shiftRight, 0), c.bounds), 1);
        const MapFrameLayout layout = mapFrameLayout(view, c.bounds, "LL", zone);
        const std::vector<QRectF> boxes = frameLabelBoxes(layout, c.bounds, 1, font);
        ASSERT_EQ(boxes.size(), layout.ticks.size());
        const QRectF frame(QPointF(0, 0), c.bounds);
        int shown = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const auto& t = layout.ticks[i];
            if (boxes[i].isEmpty()) continue;
            ++shown;
            EXPECT_TRUE(frame.contains(boxes[i])) << t.label.toStdString();
            if (t.alongBottom) {
                EXPECT_LE(boxes[i].left(), t.at.x() + 1e-9) << t.label.toStdString();
                EXPECT_GE(boxes[i].right(), t.at.x() - 1e-9) << t.label.toStdString();
                if (t.at.x() < 0.5 * boxes[i].width()) sawEdgeMeridian = true;
            }
            for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(boxes[i].intersects(boxes[j])) << t.label.toStdString();
        }
        EXPECT_GE(shown, 3) << c.bounds.width() << "x" << c.bounds.height();
    }
    EXPECT_TRUE(sawEdgeMeridian);
}

// The north arrow goes where it hides fewer stations: the upper left unless that is the more crowded.
TEST(MapFrame, NorthArrowAvoidsTheCrowdedCorner) {
    NorCal n;
    const MapFrameLayout free = mapFrameLayout(n.mapping, n.bounds, "LL", n.zone, [](const QRectF&) { return 0; });
    ASSERT_TRUE(free.hasNorthArrow);
    EXPECT_GT(free.northFoot.y(), 0.8 * n.bounds.height());
    const MapFrameLayout crowded = mapFrameLayout(n.mapping, n.bounds, "LL", n.zone, [&](const QRectF& box) {
        return box.center().y() > 0.5 * n.bounds.height() ? std::size_t{7} : std::size_t{1};
    });
    ASSERT_TRUE(crowded.hasNorthArrow);
    EXPECT_LT(crowded.northFoot.y(), 0.5 * n.bounds.height());
    EXPECT_GT(crowded.northFoot.y(), crowded.scaleBar.p1().y());
}

}  // namespace
}  // namespace ostrel
