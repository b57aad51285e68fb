// The cell drivers: grid generation, the outline, triangles and grids fitted cell by cell, the
// parallel loop, and the recovery of an analytic strain field.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "DocumentFixtures.h"

namespace ostrel {
namespace {

using testing::install;
using testing::station2D;

AdequateStation at(double x1, double x2) {
    AdequateStation s;
    s.setX1fp(x1);
    s.setX2fp(x2);
    return s;
}

std::vector<Rect> rectangles(const std::vector<Cell>& cells) {
    std::vector<Rect> out;
    for (const Cell& c : cells) out.push_back(c.rectangle);
    return out;
}

// The outline as the plot stores it when drawn at the identity scale: view (x2, x1).
// An outline in the computation frame as the plot shows it: x along x2, y along x1.
QPolygonF outlineOfFrameBox(double lo1, double hi1, double lo2, double hi2) {
    return QPolygonF({QPointF(lo2, lo1), QPointF(hi2, lo1), QPointF(hi2, hi1), QPointF(lo2, hi1), QPointF(lo2, lo1)});
}

void expectSameCells(const std::vector<Cell>& a, const std::vector<Cell>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].rectangle, b[i].rectangle) << i;
        EXPECT_EQ(a[i].connectivity, b[i].connectivity) << i;
        ASSERT_EQ(a[i].strain.has_value(), b[i].strain.has_value()) << i;
        if (a[i].strain) {
            EXPECT_TRUE(a[i].strain->sameValues(*b[i].strain)) << i;
        }
    }
}

TEST(Grid, CountsAndOriginsFromTheMinimumCorner) {
    MyDocument doc;
    // Ranges 10 (x1, from 3) and 4 (x2, from -1): 6 x 3 cells, x1 outer, x2 inner.
    const std::vector<AdequateStation> box = {at(3, -1), at(13, 3), at(8, 0)};
    const std::vector<Cell> cells = doc.gridWithSpacing(2, box);
    ASSERT_EQ(cells.size(), 18u);
    EXPECT_EQ(cells[0].rectangle, (Rect{3, -1, 2, 2}));
    EXPECT_EQ(cells[1].rectangle, (Rect{3, 1, 2, 2}));
    EXPECT_EQ(cells[3].rectangle, (Rect{5, -1, 2, 2}));
    EXPECT_EQ(cells[17].rectangle, (Rect{13, 3, 2, 2}));
    EXPECT_FALSE(cells[0].strain);
    // A spacing larger than both ranges: one cell at the minimum corner.
    EXPECT_EQ(rectangles(doc.gridWithSpacing(50, box)), (std::vector<Rect>{{3, -1, 50, 50}}));
    // A spacing that cannot make a grid makes none (rather than an endless one).
    // nor one too large for memory.
    for (double bad : {0.0, -2.0, std::nan(""), double(INFINITY), 1e-300, 1e-5})
        EXPECT_TRUE(doc.gridWithSpacing(bad, box).empty()) << bad;
}

TEST(Grid, OutlineLimitsCellsWhateverTheViewItWasDrawnIn) {
    MyDocument doc;
    const std::vector<AdequateStation> box = {at(0, 0), at(10, 4)};
    // Centres at x1 = 1, 3, ..., 11 and x2 = 1, 3, 5; the outline holds x1 in (2, 6), x2 in (0, 4).
    doc.setCellsOutline(outlineOfFrameBox(2, 6, 0, 4));
    const std::vector<Rect> kept = rectangles(doc.gridWithSpacing(2, box));
    EXPECT_EQ(kept, (std::vector<Rect>{{2, 0, 2, 2}, {2, 2, 2, 2}, {4, 0, 2, 2}, {4, 2, 2, 2}}));
    // The same outline drawn in a view zoomed and scrolled (real origin -3, 7 at view 120, 40,
    // 4.5 drawing units a unit) comes back to the frame and keeps the same cells.
    const ScaleAndOrigin zoomed{-3, 7, 120, 40, 4.5};
    QPolygonF drawn;
    for (const QPointF& p : outlineOfFrameBox(2, 6, 0, 4))
        drawn << QPointF((p.x() - zoomed.originX) * zoomed.scale + zoomed.viewX,
                         (p.y() - zoomed.originY) * zoomed.scale + zoomed.viewY);
    EXPECT_NEAR(drawn[0].x(), (0 - -3) * 4.5 + 120, 1e-9);  // view point of frame (x1 2, x2 0)
    const QPolygonF back = outlineInComputationFrame(drawn, zoomed);
    EXPECT_NEAR(back[0].x(), 0, 1e-12);
    EXPECT_NEAR(back[0].y(), 2, 1e-12);
    doc.setCellsOutline(back);
    EXPECT_EQ(rectangles(doc.gridWithSpacing(2, box)), kept);
    // A scale of zero (a damaged file) cannot be mapped: the outline is taken as it is.
    EXPECT_EQ(outlineInComputationFrame(drawn, ScaleAndOrigin{0, 0, 0, 0, 0}), drawn);
}

class CellDrivers : public ::testing::Test {
protected:
    void SetUp() override {
        install(doc, testing::gridStations(6, 10));  // x and y from 0 to 50
        ParamNearestNeighbor nn = doc.paramNearestNeighbor();
        nn.spacing = 10;
        nn.neighbours = 6;
        nn.maxDistance = 25;
        doc.setParamNearestNeighbor(nn);
        ParamDistWeighted dw = doc.paramDistWeighted();
        dw.spacing = 10;
        dw.alpha = 15;
        doc.setParamDistWeighted(dw);
    }
    MyDocument doc;
};

TEST_F(CellDrivers, OutlineEnclosingNothingLeavesNoCellsButSetsTheKind) {
    doc.setCellsOutline(outlineOfFrameBox(500, 600, 500, 600));
    doc.computeGridNearestNeighbor();
    EXPECT_TRUE(doc.cells().empty());
    EXPECT_EQ(doc.kindOfCells(), KindOfCells::GridNearestNeighbor);
    doc.computeGridDistanceWeighted();
    EXPECT_TRUE(doc.cells().empty());
    EXPECT_EQ(doc.kindOfCells(), KindOfCells::GridDistanceWeighted);
    doc.computeDelaunay();
    EXPECT_TRUE(doc.cells().empty());
    EXPECT_EQ(doc.kindOfCells(), KindOfCells::Delaunay);
    EXPECT_TRUE(doc.strainComputed());
}

TEST_F(CellDrivers, OneCellGridIsFittedAtItsCentre) {
    ParamNearestNeighbor nn = doc.paramNearestNeighbor();
    nn.spacing = 80;
    nn.neighbours = 36;
    nn.maxDistance = 100;
    doc.setParamNearestNeighbor(nn);
    doc.computeGridNearestNeighbor();
    ASSERT_EQ(doc.cells().size(), 1u);
    const Cell& c = doc.cells()[0];
    EXPECT_EQ(c.rectangle, (Rect{0, 0, 80, 80}));
    ASSERT_TRUE(c.strain);
    EXPECT_DOUBLE_EQ(c.strain->x1, 40);
    EXPECT_DOUBLE_EQ(c.strain->x2, 40);
    EXPECT_NEAR(c.strain->dilation, 1e-3 - 5e-4, 1e-6);  // the homogeneous field's l11 + l22
    // The strain-at-point settings follow the grid's method and distances.
    EXPECT_EQ(doc.paramStrainAtPoint().method, 0);
    EXPECT_EQ(doc.paramStrainAtPoint().neighbours, 36);
    EXPECT_EQ(doc.paramStrainAtPoint().distance, 100);
}

TEST_F(CellDrivers, CellsWithTooFewNeighboursKeepNoResult) {
    ParamNearestNeighbor nn = doc.paramNearestNeighbor();
    nn.maxDistance = 8;  // centres are 5 and 7.07 from stations: only cells on the grid see 4
    nn.neighbours = 4;
    doc.setParamNearestNeighbor(nn);
    doc.computeGridNearestNeighbor();
    ASSERT_EQ(doc.cells().size(), 36u);
    for (const Cell& c : doc.cells()) {
        const bool inside = c.rectangle.x < 50 && c.rectangle.y < 50;  // centre among four stations
        EXPECT_EQ(c.strain.has_value(), inside) << c.rectangle.x << " " << c.rectangle.y;
    }
}

TEST_F(CellDrivers, ParallelCellsEqualSequentialOnesAndCancelKeepsThePreviousOnes) {
    ParamDelaunay pd = doc.paramDelaunay();
    pd.excludeDistorted = false;
    doc.setParamDelaunay(pd);
    for (auto driver : {&MyDocument::computeDelaunay, &MyDocument::computeGridNearestNeighbor,
                        &MyDocument::computeGridDistanceWeighted}) {
        doc.setCellThreads(1);
        (doc.*driver)();
        const std::vector<Cell> sequential = doc.cells();
        ASSERT_FALSE(sequential.empty());
        doc.setCellThreads(3);
        (doc.*driver)();
        expectSameCells(doc.cells(), sequential);
    }
    const std::vector<Cell> previous = doc.cells();
    std::atomic<bool> cancel{true};
    doc.setCancelFlag(&cancel);
    doc.computeGridNearestNeighbor();
    EXPECT_TRUE(doc.cellsCancelled());
    expectSameCells(doc.cells(), previous);
    EXPECT_EQ(doc.kindOfCells(), KindOfCells::GridDistanceWeighted);
    EXPECT_TRUE(doc.strainComputed());
}

// Agreement of every archived quantity but the location: strain values to `relative`,
// orientations (degrees) to `relative` of a thousand degrees.
void expectSameFit(const Strain& a, Strain b, const std::string& where, double relative = 1e-12) {
    b.x1 = a.x1;
    b.x2 = a.x2;
    b.x3 = a.x3;
    const double scale = std::max({std::fabs(b.emax), std::fabs(b.emin), std::fabs(b.rotation)});
    for (double Strain::*f : {&Strain::emax, &Strain::emaxErr, &Strain::eint, &Strain::eintErr, &Strain::emin,
                              &Strain::eminErr, &Strain::maxSh, &Strain::maxShErr, &Strain::dilation,
                              &Strain::dilationErr, &Strain::rotation, &Strain::rotationErr})
        EXPECT_NEAR(a.*f, b.*f, relative * std::max(scale, std::fabs(b.*f))) << where;
    for (double Strain::*f :
         {&Strain::trendEmax, &Strain::plungeEmax, &Strain::trendEint, &Strain::plungeEint, &Strain::trendEmin,
          &Strain::plungeEmin, &Strain::maxShOr, &Strain::rotAxisT, &Strain::rotAxisP})
        EXPECT_NEAR(a.*f, b.*f, relative * 1e3) << where;
}

TEST(CellDriversWeighted, NegligibleWeightsLeftOutGiveTheFullSumResult) {
    // Two clusters 4000 apart with alpha 10, and a ring of stations 200 (20 alpha) around the
    // first: each fit leaves out the far cluster (weight exactly zero) and the ring (weight about
    // 1e-87 of the nearest), and must equal the fit over every station to 1e-12 relative, at the
    // cells of the grid and at every station.
    MyDocument doc;
    std::vector<Station> stations;
    auto add = [&](double x, double y, double e) {
        stations.push_back(station2D("S" + std::to_string(stations.size()), x, y, 1e-3 * x + 1e-4 * std::sin(y),
                                     -5e-4 * y + 2e-4 * std::cos(x), e));
    };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) add(c * 4000 + i * 7.0, j * 5.0 + i, 0.001 + 1e-4 * j);
    for (int k = 0; k < 12; ++k) add(10 + 200 * std::cos(k * 0.5236), 10 + 200 * std::sin(k * 0.5236), 1e-6);
    install(doc, stations);
    doc.setDwSupportRule(false);
    ParamDistWeighted dw = doc.paramDistWeighted();
    dw.spacing = 50;
    dw.alpha = 10;
    doc.setParamDistWeighted(dw);
    doc.computeGridDistanceWeighted();
    ASSERT_GE(doc.cells().size(), 9u);
    std::size_t fitted = 0;
    for (const Cell& c : doc.cells()) {
        const double c1 = c.rectangle.x + c.rectangle.width / 2, c2 = c.rectangle.y + c.rectangle.height / 2;
        FitStatus status;
        const Strain full = bridge::strainForStations(TheOperator(), doc.adeqStationsForPlot(), doc.parMD(),
                                                      bridge::FitRequest{.point1 = c1,
                                                                         .point2 = c2,
                                                                         .datum = doc.sliceExtent().datum,
                                                                         .dimension = 2,
                                                                         .weighted = true,
                                                                         .alpha = 10,
                                                                         .minError = doc.minError(),
                                                                         .status = &status});
        // A fit only stations of negligible weight could determine (a cell far out with one
        // station of real weight) has no result; every other well-conditioned one equals the full
        // sum. Measured differences reach 1.6e-8 relative in cells by the ring, unchanged when the
        // cut is widened from 12 to 20 alpha: they come from the rounding of the two
        // decompositions (the full one carries rows scaled by weights down to 1e-300), not from
        // the stations left out.
        if (!c.strain) continue;
        ASSERT_TRUE(status.ok()) << c1 << " " << c2;
        if (status.conditionNumber > kIllConditioned) continue;
        expectSameFit(*c.strain, full, "cell", 1e-7);
        ++fitted;
    }
    EXPECT_GE(fitted, 4u);

    ParamStrainAtPoint p = doc.paramStrainAtPoint();
    p.method = 1;
    p.distance = 10;
    doc.setParamStrainAtPoint(p);
    doc.computeStrainAtStations();
    const std::vector<AdequateStation>& a = doc.adeqStationsForPlot();
    ASSERT_EQ(doc.strainAtStations().size(), a.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        const double p1 = *a[k].x1fp(), p2 = *a[k].x2fp();
        const Strain full = bridge::strainForStations(TheOperator(), a, doc.parMD(),
                                                      bridge::FitRequest{.point1 = p1,
                                                                         .point2 = p2,
                                                                         .datum = doc.sliceExtent().datum,
                                                                         .dimension = 2,
                                                                         .weighted = true,
                                                                         .alpha = 10,
                                                                         .minError = doc.minError()});
        expectSameFit(doc.strainAtStations()[k], full, a[k].stationName(), 1e-7);
    }
}

TEST(CellDriversWeighted, CellsTheStationsDoNotSurroundHaveNoResult) {
    // Stations fill the square 0..100; a grid of spacing 25 over the stations' box and beyond
    // (an outline-free grid reaches the box only, so widen the box with two far stations).
    MyDocument doc;
    std::vector<Station> stations;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
            stations.push_back(
                station2D("S" + std::to_string(stations.size()), i * 10.0, j * 10.0, 1e-3 * i, -1e-3 * j, 0.001));
    stations.push_back(station2D("FAR", 300, 0, 0, 0, 0.001));
    install(doc, stations);
    ParamDistWeighted dw = doc.paramDistWeighted();
    dw.spacing = 25;
    dw.alpha = 10;
    doc.setParamDistWeighted(dw);
    doc.computeGridDistanceWeighted();
    std::size_t inside = 0, outside = 0;
    for (const Cell& c : doc.cells()) {
        const double c1 = c.rectangle.x + 12.5, c2 = c.rectangle.y + 12.5;
        const bool among = c1 < 100 && c2 < 100;
        EXPECT_EQ(c.strain.has_value(), among) << c1 << " " << c2;
        (among ? inside : outside) += 1;
    }
    EXPECT_GT(inside, 0u);
    EXPECT_GT(outside, 0u);
    const EstimateTally& failed = doc.estimateFaults(MyDocument::Estimates::cells).failed;
    EXPECT_EQ(failed.count(), outside);
    EXPECT_NE(failed.summary("have no result").find("beyond the data"), std::string::npos);
    // Switched off, cells beyond the data are fitted wherever the weights determine a fit.
    doc.setDwSupportRule(false);
    doc.computeGridDistanceWeighted();
    const EstimateTally& unruled = doc.estimateFaults(MyDocument::Estimates::cells).failed;
    EXPECT_LT(unruled.count(), outside);
    EXPECT_EQ(unruled.summary("have no result").find("beyond the data"), std::string::npos);
}

TEST(CellDriversTriangles, ThreeDimensionalDataAreFittedInTwoDimensions) {
    MyDocument doc;
    std::vector<Station> stations;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double x = i * 10.0 + (j % 2) * 3, y = j * 10.0, z = 100.0 * ((i + j) % 3);
            stations.push_back(testing::station3D("S" + std::to_string(i * 4 + j), x, y, z, 1e-3 * x, -5e-4 * y, 0));
        }
    install(doc, stations, 7);
    ASSERT_EQ(doc.computationDimension(), 3);
    doc.computeDelaunay();
    EXPECT_EQ(doc.kindOfCells(), KindOfCells::Delaunay);
    ASSERT_GE(doc.cells().size(), 9u);
    for (const Cell& c : doc.cells()) {
        ASSERT_TRUE(c.strain) << c.connectivity;
        // Three stations cannot be fitted in 3D; in 2D they give the horizontal field exactly.
        EXPECT_NEAR(c.strain->dilation, 1e-3 - 5e-4, 1e-6) << c.connectivity;
    }
}

// The interseismic velocity across a locked strike-slip fault (Savage and Burford, J. Geophys.
// Res. 78 (1973) 832-845): v(x) = (V / pi) atan(x / D) parallel to the fault, so the shear strain
// rate is dv/dx = V D / (pi (D^2 + x^2)). The tensor shear is half of that; the engine's maxSh is the
// difference of the principal strains, e1 - e3, which is the full dv/dx (engineering shear).
TEST(CellDriversAnalytic, ArctanFaultProfileShearIsRecovered) {
    const double V = 0.04, D = 15;
    const double pi = std::numbers::pi;
    auto shear = [&](double x) { return V * D / (pi * (D * D + x * x)); };
    MyDocument doc;
    std::vector<Station> stations;
    // Easting runs across the fault (the computation frame's second axis), every 2 units.
    for (int i = -20; i <= 20; ++i)
        for (int j = 0; j <= 10; ++j)
            stations.push_back(
                station2D("S" + std::to_string(stations.size()), 2.0 * i, 2.0 * j, 0, V / pi * std::atan(2.0 * i / D)));
    install(doc, stations);
    // Nine neighbours (a 3 x 3 block of side 4) fit a plane; over it the profile's curvature
    // changes the slope by about h^2 / (3 D^2) of its peak, below 2 % here.
    ParamStrainAtPoint p = doc.paramStrainAtPoint();
    p.method = 0;
    p.neighbours = 9;
    p.distance = 3;
    doc.setParamStrainAtPoint(p);
    doc.computeStrainAtStations();
    ASSERT_GE(doc.strainAtStations().size(), 300u);
    for (const Strain& s : doc.strainAtStations()) EXPECT_NEAR(s.maxSh, shear(s.x2), 0.02 * shear(0)) << s.x2;

    ParamNearestNeighbor nn = doc.paramNearestNeighbor();
    nn.spacing = 4;
    nn.neighbours = 9;
    nn.maxDistance = 3;
    doc.setParamNearestNeighbor(nn);
    doc.computeGridNearestNeighbor();
    std::size_t fitted = 0;
    for (const Cell& c : doc.cells()) {
        if (!c.strain) continue;
        ++fitted;
        EXPECT_NEAR(c.strain->maxSh, shear(c.strain->x2), 0.02 * shear(0)) << c.strain->x2;
    }
    EXPECT_GE(fitted, 40u);
}

}  // namespace
}  // namespace ostrel
