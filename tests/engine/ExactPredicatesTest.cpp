// The exact orientation and in-circle signs against integer arithmetic on points whose coordinates
// are multiples of 2^-20 (so scaled by 2^20 they are integers and the determinants are exact in
// 128-bit integers), in configurations where the plain floating-point determinants cannot be
// trusted: cocircular and collinear points and points moved off them by one unit in the last
// place, far from the origin.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/ExactPredicates.h"

namespace ostrel {
namespace {

__extension__ typedef __int128 Int;
constexpr double kUnit = 0x1p-20;

int signOf(Int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Integer coordinates (in units) of a point.
struct P {
    long long x, y;
    Pair pair(double offsetX, double offsetY) const {
        return {offsetX + double(x) * kUnit, offsetY + double(y) * kUnit};
    }
};

int orientationByIntegers(P a, P b, P c) { return signOf(Int(a.x - c.x) * (b.y - c.y) - Int(a.y - c.y) * (b.x - c.x)); }

int inCircleByIntegers(P a, P b, P c, P d) {
    const Int adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y, cdx = c.x - d.x, cdy = c.y - d.y;
    const Int alift = adx * adx + ady * ady, blift = bdx * bdx + bdy * bdy, clift = cdx * cdx + cdy * cdy;
    return signOf(alift * (bdx * cdy - cdx * bdy) + blift * (cdx * ady - adx * cdy) + clift * (adx * bdy - bdx * ady));
}

TEST(ExactPredicates, AgreeWithIntegerArithmeticOnDegenerateAndNearlyDegeneratePoints) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<long long> coord(-(1LL << 24), 1LL << 24);
    std::uniform_int_distribution<int> nudge(-1, 1);
    // Offsets that are whole multiples of a power of two above the points' spread keep the sums
    // exact: the same integer problem far from the origin (UTM-like) and at it.
    const Pair offsets[] = {{0, 0}, {524288, 4194304}, {-64, 128}};
    int decidedByExpansion = 0;
    for (int k = 0; k < 20000; ++k) {
        // A rectangle's corners are cocircular and its sides' points collinear; nudge each by at
        // most one unit.
        const long long x0 = coord(rng), y0 = coord(rng);
        const long long w = coord(rng) / 8 + 1, h = coord(rng) / 8 + 1;
        P a{x0, y0}, b{x0 + w, y0}, c{x0 + w, y0 + h}, d{x0, y0 + h}, m{x0 + 2 * w, y0};
        for (P* p : {&a, &b, &c, &d, &m}) {
            if (k % 2) {
                p->x += nudge(rng);
                p->y += nudge(rng);
            }
        }
        for (const Pair& o : offsets) {
            const Pair pa = a.pair(o.first, o.second), pb = b.pair(o.first, o.second);
            const Pair pc = c.pair(o.first, o.second), pd = d.pair(o.first, o.second);
            const Pair pm = m.pair(o.first, o.second);
            ASSERT_EQ(orientationSign(pa, pb, pm), orientationByIntegers(a, b, m)) << k;
            ASSERT_EQ(orientationSign(pa, pb, pc), orientationByIntegers(a, b, c)) << k;
            const int exact = inCircleByIntegers(a, b, c, d);
            ASSERT_EQ(inCircleSign(pa, pb, pc, pd), exact) << k;
            ASSERT_EQ(inCircleSign(pb, pa, pc, pd), -exact) << k;  // the other turn flips it
            // How often the plain determinant had the wrong sign or none: the cases that matter.
            const double adx = pa.first - pd.first, ady = pa.second - pd.second;
            const double bdx = pb.first - pd.first, bdy = pb.second - pd.second;
            const double cdx = pc.first - pd.first, cdy = pc.second - pd.second;
            const double plain = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                                 (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                                 (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
            if ((plain > 0) - (plain < 0) != exact) ++decidedByExpansion;
        }
    }
    // The test exercises the exact path, not only the filter.
    EXPECT_GT(decidedByExpansion, 1000);
}

}  // namespace
}  // namespace ostrel
