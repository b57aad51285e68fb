#include "engine/Outliers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/NearestStations.h"

namespace ostrel {

namespace {

constexpr int kUnknowns = 6;  // t1, t2, L11, L12, L21, L22
using Normal = std::array<double, kUnknowns * kUnknowns>;

// A station's two components with their covariance, or nothing when it cannot take part.
struct Observation {
    double x1, x2, u1, u2;
    double c11, c12, c22;  // covariance
};

std::optional<Observation> observationOf(const AdequateStation& s, double minError) {
    if (!s.x1fp() || !s.x2fp() || !s.u1() || !s.u2()) return std::nullopt;
    const double e1 = s.u1Err().value_or(0) > 0 ? *s.u1Err() : minError;
    const double e2 = s.u2Err().value_or(0) > 0 ? *s.u2Err() : minError;
    if (!(e1 > 0) || !(e2 > 0) || !std::isfinite(e1) || !std::isfinite(e2)) return std::nullopt;
    double rho = s.u12Corr().value_or(0);
    rho = std::isfinite(rho) ? std::clamp(rho, -0.999, 0.999) : 0.0;
    Observation o{*s.x1fp(), *s.x2fp(), *s.u1(), *s.u2(), e1 * e1, rho * e1 * e2, e2 * e2};
    if (!std::isfinite(o.x1) || !std::isfinite(o.x2) || !std::isfinite(o.u1) || !std::isfinite(o.u2))
        return std::nullopt;
    return o;
}

// The inverse of a 2 × 2 covariance (a, b; b, c), as (a', b', c'); false when it is not positive.
bool invert2(double a, double b, double c, double& ia, double& ib, double& ic) {
    const double det = a * c - b * b;
    if (!(det > 0) || !std::isfinite(det)) return false;
    ia = c / det;
    ib = -b / det;
    ic = a / det;
    return true;
}

// In place Cholesky factorisation and inversion of a symmetric positive definite n × n matrix. False
// when a pivot falls below 1e-12 of its diagonal element: the neighbours do not determine the fit
// (on one line, or coincident).
bool invertSymmetric(Normal& m) {
    constexpr int n = kUnknowns;
    Normal l{};
    for (int j = 0; j < n; ++j) {
        double d = m[j * n + j];
        for (int k = 0; k < j; ++k) d -= l[j * n + k] * l[j * n + k];
        if (!(d > 1e-12 * m[j * n + j]) || !std::isfinite(d)) return false;
        l[j * n + j] = std::sqrt(d);
        for (int i = j + 1; i < n; ++i) {
            double s = m[i * n + j];
            for (int k = 0; k < j; ++k) s -= l[i * n + k] * l[j * n + k];
            l[i * n + j] = s / l[j * n + j];
        }
    }
    // Inverse of L, then (L⁻¹)ᵀ L⁻¹.
    Normal li{};
    for (int i = 0; i < n; ++i) {
        li[i * n + i] = 1 / l[i * n + i];
        for (int j = 0; j < i; ++j) {
            double s = 0;
            for (int k = j; k < i; ++k) s -= l[i * n + k] * li[k * n + j];
            li[i * n + j] = s / l[i * n + i];
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            double s = 0;
            for (int k = i; k < n; ++k) s += li[k * n + i] * li[k * n + j];
            m[i * n + j] = m[j * n + i] = s;
        }
    return true;
}

OutlierTest testStation(const Observation& self, const std::vector<Observation>& neighbours) {
    OutlierTest t;
    const int count = int(neighbours.size());
    if (count < 4) return t;
    // Offsets are scaled by the neighbours' mean distance so that the normal matrix has no units.
    double scale = 0;
    for (const Observation& o : neighbours) scale += std::hypot(o.x1 - self.x1, o.x2 - self.x2);
    scale /= count;
    if (!(scale > 0) || !std::isfinite(scale)) return t;
    Normal normal{};
    std::array<double, kUnknowns> rhs{};
    std::vector<std::array<double, 3>> weights(neighbours.size());
    for (std::size_t k = 0; k < neighbours.size(); ++k) {
        const Observation& o = neighbours[k];
        double wa, wb, wc;
        if (!invert2(o.c11, o.c12, o.c22, wa, wb, wc)) return t;
        weights[k] = {wa, wb, wc};
        const double d1 = (o.x1 - self.x1) / scale, d2 = (o.x2 - self.x2) / scale;
        // Rows of the design for u1 and u2.
        const std::array<double, kUnknowns> r1{1, 0, d1, d2, 0, 0}, r2{0, 1, 0, 0, d1, d2};
        for (int i = 0; i < kUnknowns; ++i) {
            // (Aᵀ W) column i: r1[i] (wa, wb) + r2[i] (wb, wc)
            const double a1 = r1[i] * wa + r2[i] * wb, a2 = r1[i] * wb + r2[i] * wc;
            for (int j = 0; j < kUnknowns; ++j) normal[i * kUnknowns + j] += a1 * r1[j] + a2 * r2[j];
            rhs[i] += a1 * o.u1 + a2 * o.u2;
        }
    }
    if (!invertSymmetric(normal)) return t;
    std::array<double, kUnknowns> p{};
    for (int i = 0; i < kUnknowns; ++i)
        for (int j = 0; j < kUnknowns; ++j) p[i] += normal[i * kUnknowns + j] * rhs[j];
    double chiSquare = 0;
    for (std::size_t k = 0; k < neighbours.size(); ++k) {
        const Observation& o = neighbours[k];
        const double d1 = (o.x1 - self.x1) / scale, d2 = (o.x2 - self.x2) / scale;
        const double v1 = o.u1 - (p[0] + p[2] * d1 + p[3] * d2), v2 = o.u2 - (p[1] + p[4] * d1 + p[5] * d2);
        chiSquare += weights[k][0] * v1 * v1 + 2 * weights[k][1] * v1 * v2 + weights[k][2] * v2 * v2;
    }
    const int nu = 2 * count - kUnknowns;
    const double varianceFactor = std::max(1.0, chiSquare / nu);
    // The prediction at the station is the translation; its covariance the translation block.
    const double r1 = self.u1 - p[0], r2 = self.u2 - p[1];
    double ia, ib, ic;
    if (!invert2(self.c11 + normal[0], self.c12 + normal[1], self.c22 + normal[kUnknowns + 1], ia, ib, ic)) return t;
    const double f = (ia * r1 * r1 + 2 * ib * r1 * r2 + ic * r2 * r2) / (2 * varianceFactor);
    if (!std::isfinite(f)) return t;
    t.tested = true;
    t.statistic = f;
    t.probability = fTwoTail(f, nu);
    t.degreesOfFreedom = nu;
    t.residual1 = r1;
    t.residual2 = r2;
    return t;
}

}  // namespace

double fTwoTail(double f, int nu) {
    if (!(f > 0)) return 1;
    return std::pow(1 + 2 * f / nu, -0.5 * nu);
}

double fTwoCritical(double probability, int nu) {
    if (!(probability > 0)) return std::numeric_limits<double>::infinity();
    if (probability >= 1) return 0;
    return 0.5 * nu * (std::pow(probability, -2.0 / nu) - 1);
}

OutlierScreen screenOutliers(const std::vector<AdequateStation>& stations, const OutlierOptions& options) {
    OutlierScreen screen;
    screen.neighbours = std::max(options.neighbours, 4);
    screen.level = options.level;
    screen.tests.resize(stations.size());
    std::vector<std::optional<Observation>> obs(stations.size());
    for (std::size_t i = 0; i < stations.size(); ++i) obs[i] = observationOf(stations[i], options.minError);
    const NearestStations tree(stations, false);
    const std::size_t want = std::min<std::size_t>(std::size_t(screen.neighbours) + 1, tree.size());
    std::vector<Observation> group;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        if (!obs[i]) continue;
        group.clear();
        // The search returns nothing when fewer stations than asked for are indexed; `want` is at
        // most their number, so it returns them all then.
        for (const Neighbour& n : tree.nearest(want, std::numeric_limits<double>::infinity(),
                                               SearchPoint{obs[i]->x1, obs[i]->x2, std::nullopt}))
            if (n.index != i && obs[n.index] && int(group.size()) < screen.neighbours) group.push_back(*obs[n.index]);
        screen.tests[i] = testStation(*obs[i], group);
        screen.tested += screen.tests[i].tested;
    }
    if (screen.tested == 0) return screen;
    screen.threshold = options.level / screen.tested;
    screen.criticalF = fTwoCritical(screen.threshold, 2 * screen.neighbours - kUnknowns);
    for (std::size_t i = 0; i < stations.size(); ++i) {
        OutlierTest& t = screen.tests[i];
        if (t.tested && t.probability < screen.threshold) {
            t.outlier = true;
            screen.outliers.push_back(i);
        }
    }
    std::stable_sort(screen.outliers.begin(), screen.outliers.end(), [&](std::size_t a, std::size_t b) {
        return screen.tests[a].probability < screen.tests[b].probability;
    });
    return screen;
}

}  // namespace ostrel
