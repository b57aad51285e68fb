// The map frame's layout against an independent projection library: graticule ticks sit where the
// projection puts their meridians and parallels, and the scale bar spans the distance it names.
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/TransverseMercator.hpp>

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
}  // namespace ostrel
