// The drivers hand the engine the stations, point, datum and minimum error the document promises:
// their results equal direct engine calls on the same station copies, and known deformations come
// out in the map's orientation.

#include <gtest/gtest.h>

#include <cmath>

#include "DocumentFixtures.h"
#include "engine/TheOperator.h"

namespace ostrel {
namespace {

using testing::install;

void expectSameStrain(const Strain& a, const Strain& b) {
    for (double Strain::*f : Strain::kArchivedFields) {
        if (f == &Strain::x1 || f == &Strain::x2 || f == &Strain::x3) continue;
        EXPECT_EQ(a.*f, b.*f);
    }
}

// The 2D copies the engine gets: north-like first.
std::vector<Station> copies2D(const std::vector<Station>& stations) {
    std::vector<Station> out;
    for (const Station& s : stations) {
        Station c;
        c.setX1fp(s.x2fp());
        c.setX2fp(s.x1fp());
        c.setU1(s.u2().value_or(0));
        c.setU2(s.u1().value_or(0));
        c.setU1Err(s.u2Err().value_or(0));
        c.setU2Err(s.u1Err().value_or(0));
        c.setRadius(0.0);
        out.push_back(c);
    }
    return out;
}

TEST(DocumentEngine, DriversAgreeWithDirectEngineCalls) {
    MyDocument doc;
    std::vector<Station> stations = testing::gridStations(5, 20000, 3e-7, 1e-7, -2e-7, 5e-8);
    stations[7].setU1Err(0.0);  // replaced by the minimum error
    // Plain coordinates (metres): the drivers hand the engine the stations as they are.
    install(doc, stations, 6);
    const std::vector<Station> copies = copies2D(doc.stations());
    double maxMagnitude = 0;
    for (const Station& s : doc.stations()) maxMagnitude = std::max(maxMagnitude, *s.magnitude());
    const double minError = 0.001 * maxMagnitude;
    const TheOperator engine;
    ComputationParameters params;

    doc.computeBestFitForAll();
    ASSERT_EQ(doc.bestFitForAll().size(), 1u);
    const Strain direct = engine.strainForStations(copies, params, false, 0, Pair{40000, 40000}, 2, 0, minError, false);
    expectSameStrain(doc.bestFitForAll()[0], direct);
    EXPECT_EQ(doc.bestFitForAll()[0].x1, 40000);
    EXPECT_FALSE(doc.strainHistory().isEmpty());

    // Distance weighted at a point, alpha 30 km.
    doc.setParamStrainAtPoint(ParamStrainAtPoint{1, 6, 30000, true, false, false});
    doc.computeStrainAtPoint(15000, 25000, PickPhase::Press);  // east, north
    doc.computeStrainAtPoint(15000, 25000, PickPhase::Release);
    ASSERT_EQ(doc.strainAtPoints().size(), 1u);
    expectSameStrain(doc.strainAtPoints()[0],
                     engine.strainForStations(copies, params, true, 30000, Pair{25000, 15000}, 2, 0, minError, false));

    // At stations from 5 neighbours within 25 km: an inner station and its four neighbours at
    // 20 km, exactly five, in list order; stations on the border have too few and get no result.
    doc.setParamStrainAtPoint(ParamStrainAtPoint{0, 5, 25000, false, false, false});
    doc.computeStrainAtStations();
    ASSERT_EQ(doc.strainAtStations().size(), 9u);
    // Distance weighted at stations, alpha 15 km.
    doc.setParamStrainAtPoint(ParamStrainAtPoint{1, 6, 15000, false, false, false});
    doc.computeStrainAtStations();
    ASSERT_EQ(doc.strainAtStations().size(), 25u);
    expectSameStrain(doc.strainAtStations()[12],
                     engine.strainForStations(copies, params, true, 15000, Pair{40000, 40000}, 2, 0, minError, false));
    // Alpha 0.6 km with stations 20 km apart: the neighbours weigh about 1e-241 of the station
    // itself, below what a sum in double precision holds; a fit only they could determine has no
    // result.
    doc.setParamStrainAtPoint(ParamStrainAtPoint{1, 6, 600, false, false, false});
    doc.computeStrainAtStations();
    EXPECT_TRUE(doc.strainAtStations().empty());
    EXPECT_EQ(doc.estimateFaults(MyDocument::Estimates::strainAtStations).failed.count(), 25u);
    doc.setParamStrainAtPoint(ParamStrainAtPoint{0, 5, 25000, false, false, false});
    doc.computeStrainAtStations();
    const std::vector<Station> centre = {copies[7], copies[11], copies[12], copies[13], copies[17]};
    const Strain* atCentre = nullptr;
    for (const Strain& s : doc.strainAtStations())
        if (s.x1 == 40000 && s.x2 == 40000) atCentre = &s;
    ASSERT_NE(atCentre, nullptr);
    expectSameStrain(*atCentre,
                     engine.strainForStations(centre, params, false, 0, Pair{40000, 40000}, 2, 0, minError, false));
}

TEST(DocumentEngine, ThreeDimensionalBestFitSeesNorthEastDown) {
    MyDocument doc;
    std::vector<Station> stations;
    for (int i = 0; i < 8; ++i) {
        const double x = 1000.0 * (i % 2), y = 1500.0 * ((i / 2) % 2), z = 700.0 * (i / 4) + 30.0 * i;
        // A rotation about a steep axis, so that its sense is well defined.
        stations.push_back(testing::station3D("S" + std::to_string(i), x, y, z, 1e-6 * x - 5e-7 * y + 2e-7 * z,
                                              5e-7 * x - 3e-7 * y, 4e-7 * x - 1e-7 * z));
    }
    install(doc, stations, 7);
    doc.computeBestFitForAll();
    ASSERT_EQ(doc.bestFitForAll().size(), 1u);
    std::vector<Station> copies;
    double maxMagnitude = 0;
    for (const Station& s : doc.stations()) {
        maxMagnitude = std::max(maxMagnitude, *s.magnitude());
        Station c;
        c.setX1fp(*s.x2i());
        c.setX2fp(*s.x1i());
        c.setX3fp(-*s.x3i());
        c.setU1(*s.u2());
        c.setU2(*s.u1());
        c.setU3(-*s.u3());
        c.setU1Err(0.001);
        c.setU2Err(0.001);
        c.setU3Err(0.001);
        c.setRadius(0.0);
        copies.push_back(c);
    }
    const Strain direct = TheOperator().strainForStations(copies, ComputationParameters{}, false, 0, Pair{750, 500}, 3,
                                                          0, 0.001 * maxMagnitude, false);
    const Strain& viaDocument = doc.bestFitForAll()[0];
    for (double Strain::*f : {&Strain::emax, &Strain::eint, &Strain::emin, &Strain::dilation, &Strain::rotation,
                              &Strain::trendEmax, &Strain::plungeEmax, &Strain::maxSh, &Strain::emaxErr})
        EXPECT_NEAR(viaDocument.*f, direct.*f, 1e-9 * std::max(1.0, std::fabs(direct.*f)));
    EXPECT_EQ(viaDocument.x1, 750);
    EXPECT_EQ(viaDocument.x2, 500);
}

TEST(DocumentEngine, UniaxialExtensionsPointAlongTheMapAxes) {
    // u = (e x, 0): extension east, trend 90; u = (0, e y): extension north, trend 0 or 180.
    struct Case {
        double l11, l22;
        double trend;
    };
    for (const Case& c : {Case{1e-6, 0, 90}, Case{0, 1e-6, 0}}) {
        MyDocument doc;
        install(doc, testing::gridStations(3, 1000, c.l11, 0, 0, c.l22), 6);
        doc.computeBestFitForAll();
        ASSERT_EQ(doc.bestFitForAll().size(), 1u);
        const Strain& s = doc.bestFitForAll()[0];
        EXPECT_NEAR(s.emax, 1e-6, 1e-12);
        EXPECT_NEAR(std::fmod(s.trendEmax, 180.0), c.trend, 1e-6);
        EXPECT_NEAR(s.dilation, 1e-6, 1e-12);
    }
}

}  // namespace
}  // namespace ostrel
