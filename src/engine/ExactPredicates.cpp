// Exact orientation and in-circle signs (see ExactPredicates.h).
//
// An expansion is a sum of doubles ordered by increasing magnitude, no two overlapping; its value
// is exact and its sign is the sign of its largest term. Sums and products of expansions are
// formed exactly with the error-free transformations below (Knuth's two-sum, and the product with
// its rounding error from a fused multiply-add). This file must be compiled without contraction of
// a * b + c into fused multiply-adds (see CMakeLists.txt), which would break the transformations.

#include "engine/ExactPredicates.h"

#include <cmath>
#include <vector>

namespace ostrel {

namespace {

using Expansion = std::vector<double>;

// x + y == a + b exactly, x the rounded sum.
inline void twoSum(double a, double b, double& x, double& y) {
    x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    y = (a - av) + (b - bv);
}

// x + y == a + b exactly, for |a| >= |b|.
inline void fastTwoSum(double a, double b, double& x, double& y) {
    x = a + b;
    y = b - (x - a);
}

// x + y == a * b exactly.
inline void twoProduct(double a, double b, double& x, double& y) {
    x = a * b;
    y = std::fma(a, b, -x);
}

// e + b, zero terms dropped (Shewchuk's GROW-EXPANSION).
Expansion grow(const Expansion& e, double b) {
    Expansion h;
    h.reserve(e.size() + 1);
    double q = b;
    for (double term : e) {
        double sum, err;
        twoSum(q, term, sum, err);
        if (err != 0) h.push_back(err);
        q = sum;
    }
    if (q != 0) h.push_back(q);
    return h;
}

Expansion add(const Expansion& e, const Expansion& f) {
    Expansion h = e;
    for (double term : f) h = grow(h, term);
    return h;
}

Expansion negate(Expansion e) {
    for (double& term : e) term = -term;
    return e;
}

// e * b, zero terms dropped (Shewchuk's SCALE-EXPANSION).
Expansion scale(const Expansion& e, double b) {
    Expansion h;
    if (e.empty() || b == 0) return h;
    h.reserve(2 * e.size());
    double q, err;
    twoProduct(e[0], b, q, err);
    if (err != 0) h.push_back(err);
    for (std::size_t i = 1; i < e.size(); ++i) {
        double high, low, sum;
        twoProduct(e[i], b, high, low);
        twoSum(q, low, sum, err);
        if (err != 0) h.push_back(err);
        fastTwoSum(high, sum, q, err);
        if (err != 0) h.push_back(err);
    }
    if (q != 0) h.push_back(q);
    return h;
}

Expansion multiply(const Expansion& e, const Expansion& f) {
    Expansion h;
    for (double term : f) h = add(h, scale(e, term));
    return h;
}

Expansion difference(double a, double b) {
    double x, y;
    twoSum(a, -b, x, y);
    Expansion h;
    if (y != 0) h.push_back(y);
    if (x != 0) h.push_back(x);
    return h;
}

int sign(const Expansion& e) {
    if (e.empty()) return 0;
    return e.back() > 0 ? 1 : (e.back() < 0 ? -1 : 0);
}

// The bounds on the rounding error of the plain floating-point determinants (Shewchuk's
// ccwerrboundA and iccerrboundA), with epsilon half a unit in the last place of 1.
constexpr double kEpsilon = 0x1p-53;
constexpr double kOrientationBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

}  // namespace

int orientationSign(const Pair& a, const Pair& b, const Pair& c) {
    const double left = (a.first - c.first) * (b.second - c.second);
    const double right = (a.second - c.second) * (b.first - c.first);
    const double det = left - right;
    const double bound = kOrientationBound * (std::fabs(left) + std::fabs(right));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    if (left == 0 && right == 0) return 0;
    const Expansion acx = difference(a.first, c.first), bcy = difference(b.second, c.second);
    const Expansion acy = difference(a.second, c.second), bcx = difference(b.first, c.first);
    return sign(add(multiply(acx, bcy), negate(multiply(acy, bcx))));
}

int inCircleSign(const Pair& a, const Pair& b, const Pair& c, const Pair& d) {
    const double adx = a.first - d.first, ady = a.second - d.second;
    const double bdx = b.first - d.first, bdy = b.second - d.second;
    const double cdx = c.first - d.first, cdy = c.second - d.second;
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double alift = adx * adx + ady * ady;
    const double blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                             (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                             (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    const double bound = kInCircleBound * permanent;
    if (det > bound) return 1;
    if (-det > bound) return -1;

    const Expansion ax = difference(a.first, d.first), ay = difference(a.second, d.second);
    const Expansion bx = difference(b.first, d.first), by = difference(b.second, d.second);
    const Expansion cx = difference(c.first, d.first), cy = difference(c.second, d.second);
    auto lift = [](const Expansion& x, const Expansion& y) { return add(multiply(x, x), multiply(y, y)); };
    auto cross = [](const Expansion& x1, const Expansion& y1, const Expansion& x2, const Expansion& y2) {
        return add(multiply(x1, y2), negate(multiply(y1, x2)));
    };
    const Expansion total =
        add(add(multiply(lift(ax, ay), cross(bx, by, cx, cy)), multiply(lift(bx, by), cross(cx, cy, ax, ay))),
            multiply(lift(cx, cy), cross(ax, ay, bx, by)));
    return sign(total);
}

}  // namespace ostrel
