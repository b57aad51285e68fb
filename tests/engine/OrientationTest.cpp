// Lines, poles and frame changes: tabled values and the round trips between frames.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/TheOperator.h"

namespace ostrel {
namespace {

TEST(Orientation, PoleForStrikeAndDip) {
    struct {
        double strike, dip, trend, plunge;
    } cases[] = {{90, 0, 0, 90}, {90, 90, 0, 0}, {0, 90, 270, 0}, {30, 40, 300, 50}, {200, 10, 110, 80}};
    for (const auto& c : cases) {
        const Axis a = TheOperator::poleForStrike(c.strike, c.dip);
        // Exact equality is expected, so these tabled angles must come out free of rounding.
        EXPECT_EQ(a[0], c.trend) << c.strike << "/" << c.dip;
        EXPECT_EQ(a[1], c.plunge) << c.strike << "/" << c.dip;
    }
}

TEST(Orientation, LineFromDirCos) {
    struct {
        Vector3 c;
        double trend, plunge;
    } cases[] = {
        {{1, 0, 0}, 0, 0},         {{-1, 0, 0}, 180, 0},
        {{0, 0, 1}, 90, 90},       {{0, 0, -1}, 270, 90},
        {{0, -1, 0}, 270, 0},      {{0.000001, 1, 0}, 90, 0},
        {{1.0000001, 0, 0}, 0, 0}, {{0.5, -0.5, -std::sqrt(0.5)}, 135, 45},
    };
    for (const auto& c : cases) {
        // A line pointing upward comes back as the downward line: (0.5, -0.5, -√0.5) gives trend
        // 135, plunge 45.
        const Axis a = TheOperator::lineFromDirCos(c.c);
        // The 1.0000001 case shows that a slightly non-unit input still gives 0/0.
        EXPECT_NEAR(a[0], c.trend, 1e-12) << c.c[0] << "," << c.c[1] << "," << c.c[2];
        EXPECT_NEAR(a[1], c.plunge, 1e-12) << c.c[0] << "," << c.c[1] << "," << c.c[2];
    }
    const Vector3 east = TheOperator::dirCosOfLineWithTrend(90, 0);
    // Trend 90 gives a first component of cos 90° in doubles, about 6.1e-17 rather than 0, but the
    // round trip still returns exactly 90/0.
    EXPECT_NEAR(east[0], 6.1e-17, 1e-18);
    EXPECT_EQ(east[1], 1.0);
    EXPECT_EQ(TheOperator::lineFromDirCos(east), (Axis{90, 0}));
}

TEST(Orientation, MapViewAndSectionFrames) {
    const Axis vertical{0, 90};
    const Vector3 v{1, 2, 3};
    auto expectNear = [](const Vector3& got, const Vector3& want) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-15) << i;
    };
    // With a vertical axis, the reference frame swaps the first two components and negates the
    // third.
    expectNear(TheOperator::toReference(v, vertical), {2, 1, -3});
    expectNear(TheOperator::projectCoordinates(v, vertical), {2, 1, -3});
    expectNear(TheOperator::toNED(v, vertical), {1, 2, 3});
    // With a horizontal axis of trend 0, the components shift cyclically instead.
    expectNear(TheOperator::toReference(v, {0, 0}), {2, 3, 1});
    Tensor9 t{};
    t[0] = 1;
    const Tensor9 r = TheOperator::tensorToReference(t, vertical);
    // Under the vertical-axis swap, the entry at (1, 1) moves to (2, 2), index 4 in row-major
    // order.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[i], i == 4 ? 1.0 : 0.0, 1e-15) << i;
}

TEST(Orientation, FrameChangesAreConsistentForAnyAxis) {
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> angle(0, 360), dip(0, 90), val(-5, 5);
    for (int trial = 0; trial < 50; ++trial) {
        const Axis axis{angle(rng), dip(rng)};
        const Vector3 a{val(rng), val(rng), val(rng)}, b{val(rng), val(rng), val(rng)};
        // toReference undoes projectCoordinates.
        const Vector3 back = TheOperator::toReference(TheOperator::projectCoordinates(a, axis), axis);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], a[i], 1e-13);
        // The tensor a⊗b carries over as the product of the carried vectors.
        Tensor9 t{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) t[3 * i + j] = a[i] * b[j];
        const Tensor9 r = TheOperator::tensorToReference(t, axis);
        const Vector3 ra = TheOperator::toReference(a, axis), rb = TheOperator::toReference(b, axis);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[3 * i + j], ra[i] * rb[j], 1e-12);
        // A line through toNED and back keeps unit length, and a downward pole of the frame
        // (its third axis) comes back as the axis itself.
        const Axis pole = TheOperator::lineFromDirCos(TheOperator::toNED({0, 0, -1}, axis));
        const Vector3 p = TheOperator::dirCosOfLineWithTrend(pole[0], pole[1]);
        const Vector3 q = TheOperator::dirCosOfLineWithTrend(axis[0], axis[1]);
        // The norm of the cross product of two unit vectors is the sine of the angle between them,
        // so a value below 2e-5 means the pole lies along the axis.
        const double cross =
            std::hypot(p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]);
        EXPECT_LT(cross, 2e-5) << axis[0] << "/" << axis[1];
    }
}

}  // namespace
}  // namespace ostrel
