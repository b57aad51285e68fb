// Least-squares fit of a uniform displacement field (translation plus displacement gradient) to
// the displacements of a group of stations.

#include <limits>
#include <climits>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <type_traits>

#include "engine/EngineInternals.h"

namespace ostrel {
namespace {

std::string localDateText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return std::string(text, n);
}

// Turns the grid gradient L of grid displacements V into the gradient of the true displacement
// field, for a conformal grid whose point scale k varies. With the ground metric (dE² + dN²)/k²,
// the rate of deformation is the Lie derivative of that metric along V; in an orthonormal frame
// along the grid axes its symmetric part is sym(∂V/∂X) - (V·∇ln k) I, and the rotation (half the
// curl of V in that metric) is that of ∂V/∂X less (∇ln k × V)·up. Both are the gradient
// L - (V·∇ln k) P - V ⊗ ∇ln k + ∇ln k ⊗ V, with P the projector onto the horizontal and V the
// horizontal part of the fitted displacement t + L·x at the location. For a rigid rotation of the
// Earth about an Euler pole this leaves no strain and the rotation about the local vertical.
void removeGridScaleTerms(DMatrix& L, const DVector& a, int d, const GridScale& grid) {
    double v[3] = {0, 0, 0}, g[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    for (int i = 0; i < d; ++i) {
        v[i] = a[i + 1];
        for (int j = 0; j < d; ++j) v[i] += L[i + 1][j + 1] * grid.location[j];
        g[i] = grid.gradLnScale[i];
        n[i] = grid.vertical[i];
    }
    double vn = 0;
    for (int i = 0; i < d; ++i) vn += v[i] * n[i];
    double vg = 0;
    for (int i = 0; i < d; ++i) {
        v[i] -= vn * n[i];
        vg += v[i] * g[i];
    }
    for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j) {
            const double p = (i == j ? 1.0 : 0.0) - n[i] * n[j];
            L[i + 1][j + 1] += -vg * p - v[i] * g[j] + g[i] * v[j];
        }
}

// The Euler vector (rad per unit time, Earth-centred) of the rigid rotation that fits the
// observations y best, with the fit's own errors and weights, taken out of y. Nothing when a
// station lacks its rotation basis or the group cannot fix a rotation.
std::optional<Vector3> removeRigidRotation(const std::vector<AdequateStation>& stations, int d, DVector& y,
                                           const DVector& sig, const DVector& w) {
    for (const AdequateStation& st : stations)
        if (st.rotationBasis().size() != 9) return std::nullopt;
    double m[3][4] = {};
    auto basis = [&](std::size_t k, int i, int axis) { return stations[k].rotationBasis()[std::size_t(3 * axis + i)]; };
    for (std::size_t k = 0; k < stations.size(); ++k)
        for (int i = 0; i < d; ++i) {
            const int r = int(k) * d + i + 1;
            const double c = w[r] / (sig[r] * sig[r]);
            for (int p = 0; p < 3; ++p) {
                for (int q = 0; q < 3; ++q) m[p][q] += c * basis(k, i, p) * basis(k, i, q);
                m[p][3] += c * basis(k, i, p) * y[r];
            }
        }
    // Gauss-Jordan elimination with partial pivoting; a pivot lost in rounding means no rotation.
    double largest = 0;
    for (int p = 0; p < 3; ++p) largest = std::max(largest, std::fabs(m[p][p]));
    if (!(largest > 0) || !std::isfinite(largest)) return std::nullopt;
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
        if (std::fabs(m[pivot][c]) <= 1e-13 * largest) return std::nullopt;
        for (int q = 0; q < 4; ++q) std::swap(m[c][q], m[pivot][q]);
        for (int r = 0; r < 3; ++r) {
            if (r == c) continue;
            const double f = m[r][c] / m[c][c];
            for (int q = c; q < 4; ++q) m[r][q] -= f * m[c][q];
        }
    }
    const Vector3 omega{m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
    if (!std::isfinite(omega[0]) || !std::isfinite(omega[1]) || !std::isfinite(omega[2])) return std::nullopt;
    for (std::size_t k = 0; k < stations.size(); ++k)
        for (int i = 0; i < d; ++i)
            y[int(k) * d + i + 1] -= basis(k, i, 0) * omega[0] + basis(k, i, 1) * omega[1] + basis(k, i, 2) * omega[2];
    return omega;
}

// Whether the stations of a horizontal fit of data on the Earth lie on one line on the ground.
// Stations on a meridian away from the central meridian lie on a curve in the grid, so the grid
// design is merely ill-conditioned, yet they determine no gradient across the meridian. The
// geometry is judged in the plane tangent to the sphere at the stations' mean Earth-centred
// position, where a great circle (a meridian, the equator) through them projects to a straight
// line. Stations of weight 0 drop out of the fit and do not count. Nothing when a station lacks its
// Earth-centred position.
std::optional<bool> collinearOnGround(const std::vector<AdequateStation>& stations, const DVector& weights) {
    double c[3] = {0, 0, 0};
    int used = 0;
    for (std::size_t k = 0; k < stations.size(); ++k) {
        const std::vector<double>& p = stations[k].earthPosition();
        if (p.size() != 3) return std::nullopt;
        if (!(weights[int(k) + 1] > 0)) continue;
        for (int i = 0; i < 3; ++i) c[i] += p[std::size_t(i)];
        ++used;
    }
    if (used == 0) return std::nullopt;
    for (double& v : c) v /= used;
    const double r = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (!(r > 0) || !std::isfinite(r)) return std::nullopt;
    const double up[3] = {c[0] / r, c[1] / r, c[2] / r};
    // East: the Earth's axis crossed with up; at a pole, any horizontal direction.
    double east[3] = {-up[1], up[0], 0};
    double e = std::hypot(east[0], east[1]);
    if (e < 1e-12) {
        east[0] = 1, east[1] = 0, east[2] = 0;
        e = 1;
    }
    for (double& v : east) v /= e;
    const double north[3] = {up[1] * east[2] - up[2] * east[1], up[2] * east[0] - up[0] * east[2],
                             up[0] * east[1] - up[1] * east[0]};
    // Scatter of the tangent-plane positions about their mean.
    double se = 0, sn = 0, see = 0, snn = 0, sen = 0;
    for (std::size_t k = 0; k < stations.size(); ++k) {
        if (!(weights[int(k) + 1] > 0)) continue;
        const std::vector<double>& p = stations[k].earthPosition();
        const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        const double a = d[0] * east[0] + d[1] * east[1] + d[2] * east[2];
        const double b = d[0] * north[0] + d[1] * north[1] + d[2] * north[2];
        se += a, sn += b, see += a * a, snn += b * b, sen += a * b;
    }
    see -= se * se / used, snn -= sn * sn / used, sen -= se * sn / used;
    const double mean = 0.5 * (see + snn);
    const double half = std::hypot(0.5 * (see - snn), sen);
    const double largest = mean + half, smallest = std::max(0.0, mean - half);
    // Perpendicular spread below a part in 10^9 of the spread along the line (a tenth of a
    // millimetre over 100 km) is rounding, not geometry.
    return !(largest > 0) || smallest <= 1e-18 * largest;
}

// Puts the rigid rotation `omega` back into the fitted field: its gradient at the location is a
// pure rotation by omega·up about the local vertical, and the translation is moved so that the
// field at the location gains the rotation's displacement there.
void restoreRigidRotation(DMatrix& L, DVector& a, int d, const GridScale& grid, const Vector3& omega) {
    const double spin = omega[0] * grid.upEarth[0] + omega[1] * grid.upEarth[1] + omega[2] * grid.upEarth[2];
    const double* n = grid.vertical.data();
    // W v = spin n x v, that is W_ij = -spin e_ijk n_k.
    const double W[3][3] = {{0, -spin * n[2], spin * n[1]}, {spin * n[2], 0, -spin * n[0]}, {-spin * n[1], spin * n[0], 0}};
    for (int i = 0; i < d; ++i) {
        double at = 0;
        for (int axis = 0; axis < 3; ++axis) at += grid.rotationBasis[std::size_t(3 * axis + i)] * omega[std::size_t(axis)];
        for (int j = 0; j < d; ++j) {
            L[i + 1][j + 1] += W[i][j];
            at -= W[i][j] * grid.location[j];
        }
        a[i + 1] += at;
    }
}

}  // namespace

const char* fitFailureText(FitFailure failure) {
    switch (failure) {
    case FitFailure::none: return "no failure";
    case FitFailure::tooFewStations: return "too few stations";
    case FitFailure::singular: return "singular fit";
    case FitFailure::notConverged: return "decomposition not converged";
    case FitFailure::notFinite: return "numbers out of range";
    }
    return "unknown failure";
}

int fitDegreesOfFreedom(int stations, int dimension) { return dimension * stations - dimension - dimension * dimension; }

std::optional<double> reducedChiSquareFactor(std::optional<double> chiSquare, int stations, int dimension) {
    const int dof = fitDegreesOfFreedom(stations, dimension);
    if (!chiSquare || dof <= 0 || !(*chiSquare >= 0)) return std::nullopt;
    return std::sqrt(*chiSquare / dof);
}

TheOperator::TheOperator() : dateSource_(localDateText) {}

TheOperator::TheOperator(DateSource dateSource) : dateSource_(std::move(dateSource)) {
    if (!dateSource_) dateSource_ = localDateText;
}

Strain TheOperator::strainForStations(const std::vector<Station>& stations, const ComputationParameters& parameters,
                                      bool weighted, double alpha, Pair point, int dimension, double datum,
                                      double minError, bool writeReport, std::string* report,
                                      FitStatus* status) const {
    FitStatus local;
    return fitStations(stations, parameters, weighted, alpha, point, dimension, datum, minError, writeReport, report,
                       nullptr, status ? *status : local);
}

Strain TheOperator::strainForStations(const std::vector<AdequateStation>& stations,
                                      const ComputationParameters& parameters, bool weighted, double alpha,
                                      Pair point, int dimension, double datum, double minError, bool writeReport,
                                      std::string* report, const GridScale* grid, FitStatus* status) const {
    FitStatus local;
    return fitStations(stations, parameters, weighted, alpha, point, dimension, datum, minError, writeReport, report,
                       grid, status ? *status : local);
}

template <class S>
Strain TheOperator::fitStations(const std::vector<S>& stations, const ComputationParameters& parameters,
                                bool weighted, double alpha, Pair point, int dimension, double datum,
                                double minError, bool writeReport, std::string* report, const GridScale* grid,
                                FitStatus& status) const {
    Strain strain;
    status = FitStatus{FitFailure::tooFewStations, 0};
    if (dimension != 2 && dimension != 3) return strain;
    const int d = dimension;
    if (stations.size() < static_cast<std::size_t>(d + 1)) return strain;
    // One row per displacement component must stay countable in an int.
    if (stations.size() > static_cast<std::size_t>(INT_MAX / 3)) return strain;
    status.failure = FitFailure::notFinite;  // until the fit succeeds; also stands for no memory

    const int N = static_cast<int>(stations.size());
    const int n = N * d;
    const int m = d * d + d;
    const bool deformedFrame = parameters.referenceFrame == "f";

    DVector y = dvector(1, n), sig = dvector(1, n), w = dvector(1, n);
    DMatrix X = doubleMatrix(1, n, 1, m);
    DVector a = dvector(1, m), sigmaA = dvector(1, m);
    DMatrix covar = doubleMatrix(1, m, 1, m);
    DMatrix L = doubleMatrix(1, d, 1, d), SL = doubleMatrix(1, d, 1, d);
    if (!y.ok() || !sig.ok() || !w.ok() || !X.ok() || !a.ok() || !sigmaA.ok() || !covar.ok() || !L.ok() ||
        !SL.ok())
        return strain;

    // The fit is made about a reference point inside the group (the weighted mean position) and
    // the translation carried back to the origin afterwards. This is the same least-squares
    // problem, but it keeps the design matrix well conditioned when the coordinates are large
    // (UTM northings of millions of metres over a network of kilometres), where fitting about the
    // origin would lose up to eight digits of the gradient.
    DVector weights = dvector(1, N);
    if (!weights.ok()) return strain;
    weights.fill(1.0);
    double centre[3] = {0.0, 0.0, 0.0};
    auto position = [&](const S& st, int i) {
        const OptionalNumber& v = i == 0 ? st.x1fp() : (i == 1 ? st.x2fp() : st.x3fp());
        return v.value_or(0.0);
    };
    double weightSum = 0.0;
    for (int k = 0; k < N; ++k) {
        const S& st = stations[static_cast<std::size_t>(k)];
        if (weighted) {
            double D2 = (point.first - position(st, 0)) * (point.first - position(st, 0)) +
                        (point.second - position(st, 1)) * (point.second - position(st, 1));
            if (d == 3) D2 += (datum - position(st, 2)) * (datum - position(st, 2));
            weights[k + 1] = std::exp(-D2 / (2.0 * alpha * alpha));
        }
        weightSum += weights[k + 1];
    }
    const bool useWeights = weightSum > 0.0 && std::isfinite(weightSum);
    for (int k = 0; k < N; ++k) {
        const double wk = useWeights ? weights[k + 1] / weightSum : 1.0 / N;
        for (int i = 0; i < d; ++i) centre[i] += wk * position(stations[static_cast<std::size_t>(k)], i);
    }

    // Observations: rows (k-1)d + i of station k for its component ui = ti + Σj Lij xj, with the
    // unknowns ordered t1..td, L11, L12, ..., Ldd.
    X.fill(0.0);
    for (int k = 1; k <= N; ++k) {
        const S& st = stations[static_cast<std::size_t>(k - 1)];
        const double u[3] = {st.u1().value_or(0.0), st.u2().value_or(0.0), d == 3 ? st.u3().value_or(0.0) : 0.0};
        const double e[3] = {st.u1Err().value_or(0.0), st.u2Err().value_or(0.0),
                             d == 3 ? st.u3Err().value_or(0.0) : 0.0};
        for (int i = 1; i <= d; ++i) {
            const int r = (k - 1) * d + i;
            auto row = X[r];
            row[i] = 1.0;
            for (int j = 1; j <= d; ++j) row[d + (i - 1) * d + j] = position(st, j - 1) - centre[j - 1];
            y[r] = u[i - 1];
            sig[r] = e[i - 1] <= 0.0 ? minError : e[i - 1];
            w[r] = weights[k];
        }
    }

    std::optional<Vector3> rigid;
    if constexpr (std::is_same_v<S, AdequateStation>) {
        // Stations on one line on the ground have no gradient, whatever their grid positions.
        if (grid && d == 2 && collinearOnGround(stations, weights).value_or(false)) {
            status.failure = FitFailure::singular;
            return strain;
        }
        // Horizontal fits only: the basis is that of the stations' horizontal positions, and a 3D
        // fit would need its change with height and the full rotation tensor put back.
        if (grid && d == 2) rigid = removeRigidRotation(stations, d, y, sig, w);
    }

    // Weighting a row by w is dividing its error by √w; a row of weight 0 then drops out.
    for (int r = 1; r <= n; ++r) {
        if (!weighted) break;
        sig[r] = w[r] > 0.0 ? sig[r] / std::sqrt(w[r]) : HUGE_VAL;
    }
    // Columns scaled: each translation to unit length, the gradient's all by the length of the
    // longest of them. The decomposition then sees no units (metres of position against unitless
    // translations), and its condition number compares how well the data determine the gradient
    // along each direction: a network 130 km wide and 300 m deep determines the gradient along the
    // height several hundred times less well, and says so. The answer is the same least-squares
    // solution.
    DVector colScale = dvector(1, m);
    if (!colScale.ok()) return strain;
    double gradientScale = 0.0;
    for (int j = 1; j <= m; ++j) {
        double sum = 0.0;
        for (int r = 1; r <= n; ++r) {
            const double x = X[r][j] / sig[r];
            sum += x * x;
        }
        colScale[j] = std::sqrt(sum);
        if (!std::isfinite(colScale[j])) return strain;
        if (colScale[j] == 0.0) {
            status.failure = FitFailure::singular;
            return strain;
        }
        if (j > d) gradientScale = std::max(gradientScale, colScale[j]);
    }
    for (int j = 1; j <= m; ++j) {
        if (j > d) colScale[j] = gradientScale;
        for (int r = 1; r <= n; ++r) X[r][j] /= colScale[j];
    }

    double chisq = 0.0;
    {
        DMatrix v = doubleMatrix(1, m, 1, m);
        DVector singular = dvector(1, m);
        if (!v.ok() || !singular.ok()) return strain;
        bool converged = true;
        if (!svdFit(y, sig, n, a, m, X, v, singular, chisq, &converged)) {
            if (!converged) status.failure = FitFailure::notConverged;
            return strain;
        }
        double largest = 0.0, smallest = HUGE_VAL;
        for (int j = 1; j <= m; ++j) {
            largest = std::max(largest, singular[j]);
            smallest = std::min(smallest, singular[j]);
        }
        // A singular value set to 0 is a direction of the unknowns the stations do not determine.
        if (!(smallest > 0.0)) {
            status.failure = FitFailure::singular;
            return strain;
        }
        status.conditionNumber = largest / smallest;
        if (!svdCovariance(v, m, singular, covar)) return strain;
        for (int j = 1; j <= m; ++j) {
            a[j] /= colScale[j];
            for (int k = 1; k <= m; ++k) covar[j][k] /= colScale[j] * colScale[k];
        }
    }
    for (int j = 1; j <= m; ++j)
        if (!std::isfinite(a[j]) || !std::isfinite(covar[j][j])) return strain;
    if (!std::isfinite(chisq)) return strain;
    strain.condition = status.conditionNumber;
    strain.stationsUsed = N;
    strain.chiSquare = chisq;

    ReportData data;
    double maxShOrErr = 0.0;
    const bool wantReport = writeReport && report != nullptr;
    {
        const double level = parameters.errorKind == "1s" ? 1.0 : 2.0;
        for (int k = 1; k <= m; ++k) sigmaA[k] = std::sqrt(covar[k][k]) * level;
        // Back to the origin: ti = tci - Σj Lij x̄j, whose variance is vᵀ·C·v with v = 1 at tci and
        // -x̄j at Lij.
        for (int i = 1; i <= d; ++i) {
            double t = a[i];
            for (int j = 1; j <= d; ++j) t -= a[d + (i - 1) * d + j] * centre[j - 1];
            double coef[4] = {1.0, -centre[0], -centre[1], -centre[2]};
            int index[4] = {i, d + (i - 1) * d + 1, d + (i - 1) * d + 2, d + (i - 1) * d + 3};
            double var = 0.0;
            for (int p = 0; p <= d; ++p)
                for (int q = 0; q <= d; ++q) var += coef[p] * coef[q] * covar[index[p]][index[q]];
            a[i] = t;
            sigmaA[i] = std::sqrt(var > 0.0 ? var : 0.0) * level;
        }
        for (int i = 1; i <= d; ++i)
            for (int j = 1; j <= d; ++j) {
                L[i][j] = a[d + (i - 1) * d + j];
                SL[i][j] = sigmaA[d + (i - 1) * d + j];
            }
        if (grid) {
            removeGridScaleTerms(L, a, d, *grid);
            if (rigid) restoreRigidRotation(L, a, d, *grid, *rigid);
            data.convergence = grid->convergence;
        }
        for (int i = 1; i <= d; ++i) {
            data.translation[i - 1] = a[i];
            data.translationErr[i - 1] = sigmaA[i];
            for (int j = 1; j <= d; ++j) {
                data.gradient[3 * (i - 1) + (j - 1)] = L[i][j];
                data.gradientErr[3 * (i - 1) + (j - 1)] = SL[i][j];
            }
        }
        maxShOrErr = engine_internal::deriveStrain(L, SL, d, deformedFrame, strain, wantReport ? &data : nullptr);
    }

    for (double Strain::*field : Strain::kArchivedFields)
        if (!std::isfinite(strain.*field)) return Strain{};
    status.failure = FitFailure::none;

    if (wantReport) {
        *report = engine_internal::calculationReportText(
            dateSource_(), d, stations.size(),
            [&](std::size_t k) -> std::string_view { return stations[k].stationName(); }, parameters, chisq,
            strain, maxShOrErr, data);
    }
    return strain;
}

}  // namespace ostrel
