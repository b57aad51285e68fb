// The outlier screen: the F tail against tabulated values, a smooth noisy field where the test
// names a bumped station and nothing else, its false alarms over many noisy copies, and the
// stations it cannot test.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/Outliers.h"

namespace ostrel {
namespace {

TEST(OutliersTest, FTailMatchesTables) {
    // Upper 5 % and 1 % points of F(2, ν) from the standard tables.
    struct Row {
        int nu;
        double p, f;
    } rows[] = {{10, 0.05, 4.10}, {10, 0.01, 7.56}, {4, 0.05, 6.94}, {30, 0.01, 5.39}};
    for (const Row& r : rows) {
        EXPECT_NEAR(fTwoCritical(r.p, r.nu), r.f, 0.01) << "nu " << r.nu << " p " << r.p;
        EXPECT_NEAR(fTwoTail(r.f, r.nu), r.p, 0.001);
    }
    EXPECT_EQ(fTwoTail(0, 10), 1);
}

// A linear field of 30 mm/yr over 200 km plus a quadratic bend, on a random network, with noise
// of 1 mm/yr (errors stated as 0.5 mm/yr: formal errors too small, as GNSS velocities' often are).
std::vector<AdequateStation> smoothField(std::mt19937_64& rng, int count, double correlation) {
    std::uniform_real_distribution<double> pos(0, 200e3);
    std::normal_distribution<double> noise(0, 1e-3);
    std::vector<AdequateStation> list;
    for (int k = 0; k < count; ++k) {
        const double x1 = pos(rng), x2 = pos(rng);
        AdequateStation s;
        s.setStationName("S" + std::to_string(k));
        s.setX1fp(x1);
        s.setX2fp(x2);
        const double e1 = noise(rng), e2 = correlation * e1 + std::sqrt(1 - correlation * correlation) * noise(rng);
        s.setU1(1.5e-7 * x1 - 0.5e-7 * x2 + 2e-13 * x2 * x2 + e1);
        s.setU2(0.3e-7 * x1 + 1.0e-7 * x2 + e2);
        s.setU1Err(0.5e-3);
        s.setU2Err(0.5e-3);
        if (correlation != 0) s.setU12Corr(correlation);
        list.push_back(s);
    }
    return list;
}

TEST(OutliersTest, NamesTheBumpedStationOnly) {
    for (double correlation : {0.0, 0.7}) {
        std::mt19937_64 rng(7);
        std::vector<AdequateStation> list = smoothField(rng, 120, correlation);
        list[17].setU2(*list[17].u2() + 20e-3);
        const OutlierScreen screen = screenOutliers(list);
        EXPECT_EQ(screen.tested, 120);
        ASSERT_EQ(screen.outliers.size(), 1u) << "correlation " << correlation;
        EXPECT_EQ(screen.outliers[0], 17u);
        EXPECT_NEAR(screen.tests[17].residual2, 20e-3, 3e-3);
        EXPECT_LT(screen.tests[17].probability, screen.threshold);
        EXPECT_NEAR(screen.threshold, 0.01 / 120, 1e-12);
        EXPECT_NEAR(screen.criticalF, fTwoCritical(0.01 / 120, 10), 1e-9);
    }
}

TEST(OutliersTest, FalseAlarmsStayBelowTheLevel) {
    // Over 200 networks whose data agree, the share in which any station is named must not exceed
    // the 1 % level beyond the binomial spread (at most 2 + 4·√2 of 200 expected at worst).
    std::mt19937_64 rng(11);
    int alarms = 0;
    for (int copy = 0; copy < 200; ++copy) alarms += !screenOutliers(smoothField(rng, 60, 0.3)).outliers.empty();
    EXPECT_LE(alarms, 7);
}

TEST(OutliersTest, UntestableStations) {
    // Too few stations: four neighbours are needed.
    std::mt19937_64 rng(3);
    std::vector<AdequateStation> few = smoothField(rng, 4, 0);
    EXPECT_EQ(screenOutliers(few).tested, 0);
    EXPECT_TRUE(screenOutliers(few).outliers.empty());
    // Stations on one line determine no gradient across it; a station without a displacement is
    // left out of every test.
    std::vector<AdequateStation> line;
    for (int k = 0; k < 12; ++k) {
        AdequateStation s;
        s.setX1fp(1000.0 * k);
        s.setX2fp(500.0 * k);
        s.setU1(0.001 * k);
        s.setU2(0);
        s.setU1Err(1e-3);
        s.setU2Err(1e-3);
        line.push_back(s);
    }
    EXPECT_EQ(screenOutliers(line).tested, 0);
    std::vector<AdequateStation> gap = smoothField(rng, 20, 0);
    gap[3].setU1(std::nullopt);
    const OutlierScreen screen = screenOutliers(gap);
    EXPECT_FALSE(screen.tests[3].tested);
    EXPECT_EQ(screen.tested, 19);
}

}  // namespace
}  // namespace ostrel
