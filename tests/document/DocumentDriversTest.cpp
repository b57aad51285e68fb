// The strain drivers: which stations the engine sees, where results are located, the neighbour
// rules and the distance unit.

#include <gtest/gtest.h>

#include <GeographicLib/TransverseMercator.hpp>

#include <cstdio>
#include <functional>

#include "DocumentFixtures.h"

namespace ostrel {
namespace {

using testing::install;
using testing::station2D;

AdequateStation at(const std::string& name, double x1, double x2) {
    AdequateStation s;
    s.setStationName(name);
    s.setX1fp(x1);
    s.setX2fp(x2);
    return s;
}

std::vector<std::string> names(const std::vector<AdequateStation>& list) {
    std::vector<std::string> out;
    for (const AdequateStation& s : list) out.push_back(s.stationName());
    return out;
}

TEST(NeighbourSearch, ExactlyNInListOrderMoreCutFewerNothing) {
    MyDocument doc;
    // Squared distances from the origin: a 25, b 1, c 16, d 4, e 9, f 36, g 49 (outside 6.5), h far.
    const std::vector<AdequateStation> list = {at("a", 5, 0),  at("b", 0, 1), at("c", 4, 0), at("d", 0, -2),
                                               at("e", -3, 0), at("f", 0, 6), at("g", 7, 0), at("h", 50, 50)};
    auto six = doc.nearest(6, 6.5, 0, 0, list, 0);
    ASSERT_TRUE(six);
    EXPECT_EQ(names(*six), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));  // list order
    auto four = doc.nearest(4, 6.5, 0, 0, list, 0);
    ASSERT_TRUE(four);
    EXPECT_EQ(names(*four), (std::vector<std::string>{"b", "d", "e", "c"}));  // nearest first
    EXPECT_DOUBLE_EQ((*four)[3].distance(), 16);
    EXPECT_FALSE(doc.nearest(7, 6.5, 0, 0, list, 0));
    // Equal distances keep their list order when the list is cut.
    auto ties = doc.nearest(2, 10, 0, 0, {at("p", 1, 0), at("q", 0, 1), at("r", -1, 0)}, 0);
    EXPECT_EQ(names(*ties), (std::vector<std::string>{"p", "q"}));
}

TEST(NeighbourSearch, ThreeDimensionalDistancesExceptAverageHeight) {
    MyDocument doc;
    std::vector<Station> stations;
    for (int i = 0; i < 4; ++i) stations.push_back(testing::station3D("S" + std::to_string(i), i, 0, 10 * i, 0, 0, 0));
    install(doc, stations, 7);
    std::vector<AdequateStation> list = {at("low", 0, 0), at("high", 1, 0)};
    list[0].setX3fp(0);
    list[1].setX3fp(100);
    EXPECT_FALSE(doc.nearest(2, 5, 0, 0, list, 0));  // the high one is 100 away in 3D
    ParMD p = doc.parMD();
    p.slice3D = "avgZ";
    doc.setComputationParameters(p);
    EXPECT_TRUE(doc.nearest(2, 5, 0, 0, list, 0));  // horizontal distances only
}

TEST(DocumentDrivers, DistancesAreKilometresForProjectedData) {
    // Stations 40000 units apart: a maximum distance of 100 reaches neighbours only when it is read
    // as kilometres. Read so, it reaches all nine from the centre and the edge stations, not from
    // the corners (113 km to the far corner).
    for (const char* coordinates : {"", "UTM"}) {
        SCOPED_TRACE(coordinates);
        MyDocument doc;
        install(doc, testing::gridStations(3, 40000), 6, coordinates, 31);
        ParamStrainAtPoint p = doc.paramStrainAtPoint();
        p.method = 0;
        p.neighbours = 9;
        p.distance = 100;
        doc.setParamStrainAtPoint(p);
        doc.computeStrainAtStations();
        EXPECT_EQ(doc.strainAtStations().size(), std::string(coordinates).empty() ? 0u : 5u);
    }
}

TEST(DocumentDrivers, ResultsAreLocatedInTheComputationFrame) {
    // Where each kind of result lies, as (x1, x2) with the north-like axis first; the stations have
    // no symmetry between the axes, so a result put at a wrong point shows.
    using Where = std::vector<std::pair<Pair, Pair>>;  // (result's point, expected point)
    struct Case {
        const char* name;
        std::function<Where(MyDocument&)> locate;
    };
    const std::vector<Case> cases = {
        {"best fit at the centre of the stations' box",
         [](MyDocument& d) {
             d.computeBestFitForAll();
             Where w;
             for (const Strain& s : d.bestFitForAll()) w.push_back({{s.x1, s.x2}, {10, 7.5}});
             return w;
         }},
        {"triangle results at the centroid of their three stations",
         [](MyDocument& d) {
             d.computeDelaunay();
             Where w;
             const auto& a = d.adeqStationsForPlot();
             for (const Cell& c : d.cells()) {
                 int i = 0, j = 0, k = 0;
                 EXPECT_EQ(std::sscanf(c.connectivity.c_str(), "%d,%d,%d", &i, &j, &k), 3);
                 const double x1 = (*a[i].x1fp() + *a[j].x1fp() + *a[k].x1fp()) / 3;
                 const double x2 = (*a[i].x2fp() + *a[j].x2fp() + *a[k].x2fp()) / 3;
                 w.push_back({{c.strain->x1, c.strain->x2}, {x1, x2}});
             }
             return w;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyDocument doc;
        install(doc, {station2D("A", 0, 0, 0.01, 0), station2D("B", 10, 0, 0.02, 0.001),
                      station2D("C", 0, 20, 0.01, 0.003), station2D("D", 15, 14, 0.03, 0.002)});
        const Where where = c.locate(doc);
        EXPECT_FALSE(where.empty());
        for (const auto& [got, expected] : where) {
            EXPECT_NEAR(got.first, expected.first, 1e-12);
            EXPECT_NEAR(got.second, expected.second, 1e-12);
        }
    }
    // Two adequate stations compute nothing but keep the flags consistent.
    MyDocument doc;
    install(doc,
            {station2D("A", 0, 0, 0.01, 0), station2D("B", 10, 0, 0.02, 0.001), station2D("C", 0, 20, 0.01, 0.003)});
    doc.setStationValue(2, "active", false);
    doc.computeBestFitForAll();
    EXPECT_TRUE(doc.bestFitForAll().empty());
}

TEST(DocumentDrivers, PickedPointFollowsTheMouseAndIsKeptOrDropped) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        MyDocument doc;
        install(doc, testing::gridStations(4, 10));
        ParamStrainAtPoint p = doc.paramStrainAtPoint();
        p.method = 0;
        p.neighbours = 4;
        p.distance = 100;
        p.keepPoint = keep;
        doc.setParamStrainAtPoint(p);
        doc.computeStrainAtPoint(5, 5, PickPhase::Press);
        doc.computeStrainAtPoint(6, 7, PickPhase::Drag);
        doc.computeStrainAtPoint(8, 9, PickPhase::Drag);
        ASSERT_EQ(doc.strainAtPoints().size(), 1u);
        EXPECT_DOUBLE_EQ(doc.strainAtPoints()[0].x1, 9);  // northing-like first
        EXPECT_DOUBLE_EQ(doc.strainAtPoints()[0].x2, 8);
        doc.computeStrainAtPoint(8, 9, PickPhase::Release);
        EXPECT_EQ(doc.strainAtPoints().size(), keep ? 1u : 0u);
        EXPECT_EQ(doc.strainComputed(), keep);
    }
}

// The report of a picked point says where the point is, in the data's own coordinates, on the line
// after its title: longitude and latitude for geographic data (the pick made in the UTM grid of the
// document's zone, worked out here with GeographicLib), easting and northing for UTM data, x1 and
// x2 for plain coordinates.
TEST(DocumentDrivers, PointReportGivesThePlaceInTheDataCoordinates) {
    struct Case {
        const char* format;
        double x0, y0, step;  // the 4 x 4 station grid, in the data's coordinates
        double pickX, pickY;  // the point, in the same coordinates
        double distance;      // maximum distance, in the panel's unit (km for LL and UTM)
        const char* line;     // the line expected
    };
    const Case cases[] = {
        {"", 0, 0, 10, 12.5, 17.25, 100, "Strain at point: x1 = 12.5000, x2 = 17.2500"},
        {"UTM", 500000, 4200000, 10000, 512345.5, 4217000.25, 100,
         "Strain at point: easting = 512345.50 m, northing = 4217000.25 m"},
        {"LL", -122.3, 38.1, 0.1, -122.1234, 38.2345, 100,
         "Strain at point: longitude = -122.1234\u00B0, latitude = 38.2345\u00B0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        MyDocument doc;
        std::vector<Station> stations;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                stations.push_back(station2D("S" + std::to_string(4 * i + j), c.x0 + i * c.step, c.y0 + j * c.step,
                                             1e-3 * i, 2e-3 * j));
        install(doc, stations, 6, c.format, 10);
        double east = c.pickX, north = c.pickY;
        if (std::string(c.format) == "LL") {
            const double lon0 = doc.avUtmZone().lambda0 * 180 / M_PI;
            GeographicLib::TransverseMercator::UTM().Forward(lon0, c.pickY, c.pickX, east, north);
            east += 500000;
        }
        ParamStrainAtPoint p = doc.paramStrainAtPoint();
        p.method = ParamStrainAtPoint::kNearestNeighbours;
        p.neighbours = 6;
        p.distance = c.distance;
        p.writeReport = true;
        doc.setParamStrainAtPoint(p);
        doc.computeStrainAtPoint(east, north, PickPhase::Press);
        doc.computeStrainAtPoint(east, north, PickPhase::Release);
        const QStringList lines = doc.strainHistory().split('\n');
        ASSERT_GT(lines.size(), 4) << doc.strainHistory().toStdString();
        EXPECT_TRUE(lines[0].endsWith(". 2D Strain calculation:")) << lines[0].toStdString();
        EXPECT_EQ(lines[2].toStdString(), c.line);
        EXPECT_TRUE(lines[4].startsWith("Reference frame = ")) << lines[4].toStdString();
        ASSERT_TRUE(doc.lastPick());
        EXPECT_EQ("Strain at point: " + doc.lastPick()->position, c.line);
    }
}

TEST(DocumentDrivers, ClearingPointsWithCellsKeepsStrainComputed) {
    MyDocument doc;
    install(doc, testing::gridStations(3, 10));
    doc.computeBestFitForAll();
    doc.clearStrainAtPoints();
    EXPECT_TRUE(doc.strainComputed());
    doc.clearBestFit();
    EXPECT_FALSE(doc.strainComputed());
}

}  // namespace
}  // namespace ostrel
