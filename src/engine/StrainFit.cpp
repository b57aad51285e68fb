// Least-squares fit of a uniform displacement field (translation plus displacement gradient) to
// the displacements of a group of stations.

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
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

// Whether every station carries its rotation basis (its displacement under a unit rotation of the
// Earth about each Earth-centred axis).
bool hasRotationBasis(const std::vector<AdequateStation>& stations) {
    for (const AdequateStation& st : stations)
        if (st.rotationBasis().size() != 9) return false;
    return !stations.empty();
}

// Solves the 3 × 3 system m·x = b (m[p][3] holding b) by Gauss-Jordan elimination with partial
// pivoting, in place; false when a pivot is lost in rounding.
bool solve3(double m[3][4]) {
    double largest = 0;
    for (int p = 0; p < 3; ++p) largest = std::max(largest, std::fabs(m[p][p]));
    if (!(largest > 0) || !std::isfinite(largest)) return false;
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
        if (std::fabs(m[pivot][c]) <= 1e-13 * largest) return false;
        for (int q = 0; q < 4; ++q) std::swap(m[c][q], m[pivot][q]);
        for (int r = 0; r < 3; ++r) {
            if (r == c) continue;
            const double f = m[r][c] / m[c][c];
            for (int q = c; q < 4; ++q) m[r][q] -= f * m[c][q];
        }
    }
    for (int p = 0; p < 3; ++p) {
        m[p][3] /= m[p][p];
        if (!std::isfinite(m[p][3])) return false;
    }
    return true;
}

// The Euler vector (rad per unit time, Earth-centred) of the rigid rotation that fits the
// observations y best, with the fit's own errors and weights, taken out of y. Nothing when the
// group cannot fix a rotation.
std::optional<Vector3> removeRigidRotation(const DMatrix& B, int n, DVector& y, const DVector& sig, const DVector& w) {
    double m[3][4] = {};
    for (int r = 1; r <= n; ++r) {
        const double c = w[r] / (sig[r] * sig[r]);
        for (int p = 0; p < 3; ++p) {
            for (int q = 0; q < 3; ++q) m[p][q] += c * B[r][p + 1] * B[r][q + 1];
            m[p][3] += c * B[r][p + 1] * y[r];
        }
    }
    if (!solve3(m)) return std::nullopt;
    const Vector3 omega{m[0][3], m[1][3], m[2][3]};
    for (int r = 1; r <= n; ++r) y[r] -= B[r][1] * omega[0] + B[r][2] * omega[1] + B[r][3] * omega[2];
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
    const double W[3][3] = {
        {0, -spin * n[2], spin * n[1]}, {spin * n[2], 0, -spin * n[0]}, {-spin * n[1], spin * n[0], 0}};
    for (int i = 0; i < d; ++i) {
        double at = 0;
        for (int axis = 0; axis < 3; ++axis)
            at += grid.rotationBasis[std::size_t(3 * axis + i)] * omega[std::size_t(axis)];
        for (int j = 0; j < d; ++j) {
            L[i + 1][j + 1] += W[i][j];
            at -= W[i][j] * grid.location[j];
        }
        a[i + 1] += at;
    }
}

// The reported (translation, gradient), q = d + d² numbers, as a linear function of the p
// unknowns (θ, ω): the columns are the images of the unit vectors under the translation's move to
// the origin, the grid's scale terms and, `withRotation`, the rigid rotation put back. Row-major
// q × p; empty when its work storage cannot be allocated.
std::vector<double> reportingJacobian(int m, int p, int d, const double* centre, const GridScale* grid,
                                      bool withRotation) {
    const int q = d + d * d;
    DVector af = dvector(1, m);
    DMatrix lf = doubleMatrix(1, d, 1, d);
    if (!af.ok() || !lf.ok()) return {};
    std::vector<double> jac(std::size_t(q) * std::size_t(p), 0.0);
    for (int c = 0; c < p; ++c) {
        for (int j = 1; j <= m; ++j) af[j] = j - 1 == c ? 1.0 : 0.0;
        for (int i = 1; i <= d; ++i) {
            double t = af[i];
            for (int j = 1; j <= d; ++j) t -= af[d + (i - 1) * d + j] * centre[j - 1];
            af[i] = t;
        }
        for (int i = 1; i <= d; ++i)
            for (int j = 1; j <= d; ++j) lf[i][j] = af[d + (i - 1) * d + j];
        if (grid) {
            removeGridScaleTerms(lf, af, d, *grid);
            if (withRotation) {
                Vector3 unit{};
                if (c >= m) unit[std::size_t(c - m)] = 1.0;
                restoreRigidRotation(lf, af, d, *grid, unit);
            }
        }
        for (int i = 1; i <= d; ++i) {
            jac[std::size_t((i - 1) * p + c)] = af[i];
            for (int j = 1; j <= d; ++j) jac[std::size_t((d + (i - 1) * d + j - 1) * p + c)] = lf[i][j];
        }
    }
    return jac;
}

// J C Jᵀ for the q × p Jacobian J and the p × p covariance C (both row-major); empty when a number
// of it is not finite.
std::vector<double> carriedCovariance(const std::vector<double>& jac, const std::vector<double>& cov, int q, int p) {
    std::vector<double> out(std::size_t(q) * std::size_t(q), 0.0), tmp(std::size_t(q) * std::size_t(p), 0.0);
    for (int a = 0; a < q; ++a)
        for (int b = 0; b < p; ++b) {
            double sum = 0.0;
            for (int c = 0; c < p; ++c) sum += jac[std::size_t(a * p + c)] * cov[std::size_t(c * p + b)];
            tmp[std::size_t(a * p + b)] = sum;
        }
    for (int a = 0; a < q; ++a)
        for (int b = 0; b < q; ++b) {
            double sum = 0.0;
            for (int c = 0; c < p; ++c) sum += tmp[std::size_t(a * p + c)] * jac[std::size_t(b * p + c)];
            out[std::size_t(a * q + b)] = sum;
        }
    for (double v : out)
        if (!std::isfinite(v)) return {};
    return out;
}

// The covariance of the reported translation (at the origin) and gradient, (d + d²) × (d + d²)
// row-major, propagated from the observations' errors. The estimate is linear in the (whitened)
// observations ỹ: the Euler vector ω = Cω Σ w b̃ ỹ, the fit θ = C Σ w x̃ (ỹ - b̃ᵀω), so each row
// contributes k kᵀ with k = w (C x̃ - C G Cω b̃, Cω b̃), G = Σ w x̃ b̃ᵀ; with distance weights this
// is the sandwich (XᵀWX)⁻¹ XᵀW²X (XᵀWX)⁻¹, the scatter of the weighted estimate, not (XᵀWX)⁻¹.
// The translation's move to the origin, the grid's scale terms and the rigid rotation put back
// are linear too and are carried by their Jacobian. Empty when the rigid rotation's normal matrix
// cannot be inverted.
template <class Rows>
std::vector<double> reportedCovariance(const Rows& stationRows, int N, int m, int d, const DMatrix& C,
                                       const DVector& weights, bool rigid, const double* centre, const GridScale* grid,
                                       const std::optional<Vector3>& omega) {
    const int p = m + (rigid ? 3 : 0);
    std::vector<double> cov(std::size_t(p) * std::size_t(p), 0.0);
    double xr[3 * 12], yr[3], sr[3], br[9];
    bool uniform = true;
    for (int k = 1; k <= N; ++k)
        if (weights[k] != 1.0) uniform = false;
    std::vector<double> cgcw(std::size_t(m) * 3, 0.0);  // C·G·Cω
    std::array<std::array<double, 3>, 3> cw{};
    if (rigid) {
        std::vector<double> g(std::size_t(m) * 3, 0.0);
        double mw[3][3] = {};
        for (int k = 1; k <= N; ++k) {
            const double wk = weights[k];
            if (!(wk > 0.0)) continue;
            stationRows(k, xr, yr, sr, br);
            for (int i = 0; i < d; ++i) {
                const double c = wk / (sr[i] * sr[i]);
                for (int a = 0; a < 3; ++a) {
                    for (int j = 0; j < m; ++j) g[std::size_t(j * 3 + a)] += c * xr[i * m + j] * br[i * 3 + a];
                    for (int b = 0; b < 3; ++b) mw[a][b] += c * br[i * 3 + a] * br[i * 3 + b];
                }
            }
        }
        for (int col = 0; col < 3; ++col) {
            double sys[3][4];
            for (int a = 0; a < 3; ++a) {
                for (int b = 0; b < 3; ++b) sys[a][b] = mw[a][b];
                sys[a][3] = a == col ? 1.0 : 0.0;
            }
            if (!solve3(sys)) return {};
            for (int a = 0; a < 3; ++a) cw[std::size_t(a)][std::size_t(col)] = sys[a][3];
        }
        for (int j = 0; j < m; ++j)
            for (int a = 0; a < 3; ++a) {
                double sum = 0.0;
                for (int l = 0; l < m; ++l)
                    for (int b = 0; b < 3; ++b)
                        sum += C[j + 1][l + 1] * g[std::size_t(l * 3 + b)] * cw[std::size_t(b)][std::size_t(a)];
                cgcw[std::size_t(j * 3 + a)] = sum;
            }
    }
    if (uniform && !rigid) {
        for (int j = 0; j < m; ++j)
            for (int l = 0; l < m; ++l) cov[std::size_t(j * p + l)] = C[j + 1][l + 1];
    } else {
        std::vector<double> kv(std::size_t(p), 0.0);
        for (int k = 1; k <= N; ++k) {
            const double wk = weights[k];
            if (!(wk > 0.0)) continue;
            stationRows(k, xr, yr, sr, rigid ? br : nullptr);
            for (int i = 0; i < d; ++i) {
                const double* x = xr + i * m;
                for (int j = 0; j < m; ++j) {
                    double sum = 0.0;
                    for (int l = 0; l < m; ++l) sum += C[j + 1][l + 1] * x[l];
                    sum /= sr[i];
                    if (rigid)
                        for (int a = 0; a < 3; ++a) sum -= cgcw[std::size_t(j * 3 + a)] * br[i * 3 + a] / sr[i];
                    kv[std::size_t(j)] = wk * sum;
                }
                if (rigid)
                    for (int a = 0; a < 3; ++a) {
                        double sum = 0.0;
                        for (int b = 0; b < 3; ++b) sum += cw[std::size_t(a)][std::size_t(b)] * br[i * 3 + b] / sr[i];
                        kv[std::size_t(m + a)] = wk * sum;
                    }
                for (int a = 0; a < p; ++a)
                    for (int b = 0; b < p; ++b) cov[std::size_t(a * p + b)] += kv[std::size_t(a)] * kv[std::size_t(b)];
            }
        }
    }

    const std::vector<double> jac = reportingJacobian(m, p, d, centre, grid, omega.has_value());
    if (jac.empty()) return {};
    return carriedCovariance(jac, cov, d + d * d, p);
}

// The gradient's block (d² × d²) of the reported covariance.
std::vector<double> gradientBlock(const std::vector<double>& cov, int d) {
    const int q = d + d * d, g = d * d;
    std::vector<double> out(std::size_t(g) * std::size_t(g));
    for (int a = 0; a < g; ++a)
        for (int b = 0; b < g; ++b) out[std::size_t(a * g + b)] = cov[std::size_t((d + a) * q + d + b)];
    return out;
}

// The gradient and the strain tensor in the stations' own axes, with their errors from the
// gradient's covariance: the view's frame turned back (Aᵀ·L·A) and, for data on the Earth, the
// grid's axes turned onto true east and north by the meridian convergence (degrees).
void tensorsInStationAxes(const DMatrix& L, const std::vector<double>& covL, int d, bool deformedFrame, double level,
                          const Axis& pole, double convergence, Strain& s) {
    const double g = convergence * 3.141592653589793 / 180.0;
    const double R[3][3] = {{std::cos(g), -std::sin(g), 0}, {std::sin(g), std::cos(g), 0}, {0, 0, 1}};
    auto toStations = [&](const Tensor9& t) {
        const Tensor9 r = TheOperator::tensorToReference(t, pole);
        if (convergence == 0.0) return r;
        Tensor9 out{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double sum = 0.0;
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l) sum += R[i][k] * r[std::size_t(3 * k + l)] * R[j][l];
                out[std::size_t(3 * i + j)] = sum;
            }
        return out;
    };
    const int q = d * d;
    // M: 9 × q, the map from the fitted components to those in the stations' axes (the change of
    // axes is linear, so its columns are the images of the unit tensors).
    std::vector<double> M(std::size_t(9 * q), 0.0);
    for (int c = 0; c < q; ++c) {
        Tensor9 e{};
        e[std::size_t(3 * (c / d) + c % d)] = 1.0;
        const Tensor9 col = toStations(e);
        for (int r = 0; r < 9; ++r) M[std::size_t(r * q + c)] = col[std::size_t(r)];
    }
    Tensor9 lr{};
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < q; ++c) lr[std::size_t(r)] += M[std::size_t(r * q + c)] * L[c / d + 1][c % d + 1];
    // J C Jᵀ for a J of `rows` × `inner`; `diagonalOnly` leaves the covariances off the diagonal 0.
    auto sandwich = [](const std::vector<double>& J, int rows, int inner, const std::vector<double>& cov,
                       bool diagonalOnly) {
        std::vector<double> out(std::size_t(rows) * std::size_t(rows), 0.0);
        for (int a = 0; a < rows; ++a)
            for (int b = diagonalOnly ? a : 0; b < (diagonalOnly ? a + 1 : rows); ++b) {
                double sum = 0.0;
                for (int i = 0; i < inner; ++i) {
                    const double ja = J[std::size_t(a * inner + i)];
                    if (ja == 0.0) continue;
                    for (int j = 0; j < inner; ++j)
                        sum += ja * cov[std::size_t(i * inner + j)] * J[std::size_t(b * inner + j)];
                }
                out[std::size_t(a * rows + b)] = sum;
            }
        return out;
    };
    // The gradient's full covariance carries on to the strain tensor; of the strain tensor's only
    // the variances are reported.
    const std::vector<double> covR = sandwich(M, 9, q, covL, false);
    // Green (undeformed frame) or Almansi (deformed frame) strain, ½(L + Lᵀ ± LᵀL), and its
    // derivative with respect to the gradient's components.
    const double sign = deformedFrame ? -1.0 : 1.0;
    Tensor9 e{};
    std::vector<double> JE(81, 0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0.5 * (lr[std::size_t(3 * i + j)] + lr[std::size_t(3 * j + i)]);
            for (int k = 0; k < 3; ++k) v += sign * 0.5 * lr[std::size_t(3 * k + i)] * lr[std::size_t(3 * k + j)];
            e[std::size_t(3 * i + j)] = v;
            for (int pp = 0; pp < 3; ++pp)
                for (int qq = 0; qq < 3; ++qq) {
                    double dv = 0.5 * ((i == pp && j == qq ? 1.0 : 0.0) + (j == pp && i == qq ? 1.0 : 0.0));
                    if (qq == i) dv += sign * 0.5 * lr[std::size_t(3 * pp + j)];
                    if (qq == j) dv += sign * 0.5 * lr[std::size_t(3 * pp + i)];
                    JE[std::size_t((3 * i + j) * 9 + 3 * pp + qq)] = dv;
                }
        }
    const std::vector<double> covE = sandwich(JE, 9, 9, covR, true);
    StrainTensors t;
    for (int k = 0; k < 9; ++k) {
        t.gradient[std::size_t(k)] = lr[std::size_t(k)];
        t.gradientErr[std::size_t(k)] = level * std::sqrt(std::max(0.0, covR[std::size_t(k * 9 + k)]));
        t.strainTensor[std::size_t(k)] = e[std::size_t(k)];
        t.strainTensorErr[std::size_t(k)] = level * std::sqrt(std::max(0.0, covE[std::size_t(k * 9 + k)]));
    }
    s.tensors = std::make_shared<const StrainTensors>(t);
}

// A station's position along axis i (0-based) of the computation frame; an absent one reads as 0.
template <class S>
double positionOf(const S& st, int i) {
    const OptionalNumber& v = i == 0 ? st.x1fp() : (i == 1 ? st.x2fp() : st.x3fp());
    return v.value_or(0.0);
}

// The fit is made about a reference point inside the group (the weighted mean position) and
// the translation carried back to the origin afterwards. This is the same least-squares
// problem, but it keeps the design matrix well conditioned when the coordinates are large
// (UTM northings of millions of metres over a network of kilometres), where fitting about the
// origin would lose up to eight digits of the gradient.
//
// Sets each station's weight (1, or exp(-D²/(2 alpha²)) with D its distance from (point, datum)
// when `weighted`) and that reference point, `centre` (d numbers, 0 on entry).
template <class S>
void weightsAndCentre(const std::vector<S>& stations, int d, bool weighted, double alpha, Pair point, double datum,
                      DVector& weights, double* centre) {
    const int N = static_cast<int>(stations.size());
    weights.fill(1.0);
    double weightSum = 0.0;
    for (int k = 0; k < N; ++k) {
        const S& st = stations[static_cast<std::size_t>(k)];
        if (weighted) {
            double D2 = (point.first - positionOf(st, 0)) * (point.first - positionOf(st, 0)) +
                        (point.second - positionOf(st, 1)) * (point.second - positionOf(st, 1));
            if (d == 3) D2 += (datum - positionOf(st, 2)) * (datum - positionOf(st, 2));
            weights[k + 1] = std::exp(-D2 / (2.0 * alpha * alpha));
        }
        weightSum += weights[k + 1];
    }
    const bool useWeights = weightSum > 0.0 && std::isfinite(weightSum);
    for (int k = 0; k < N; ++k) {
        const double wk = useWeights ? weights[k + 1] / weightSum : 1.0 / N;
        for (int i = 0; i < d; ++i) centre[i] += wk * positionOf(stations[static_cast<std::size_t>(k)], i);
    }
}

// Observations: rows (k-1)d + i of station k for its component ui = ti + Σj Lij xj, with the
// unknowns ordered t1..td, L11, L12, ..., Ldd. A station whose first two components are
// correlated (coefficient ρ) has its second row replaced by that row less its regression on
// the first, c = ρ σ2/σ1, with the error σ2 √(1 - ρ²) that remains: the two rows are then
// independent and the fit is the generalised least-squares fit with the station's full 2 × 2
// covariance (a Cholesky whitening).
template <class S>
class StationRows {
public:
    StationRows(const std::vector<S>& stations, int d, double minError, const double* centre)
        : stations_(stations), d_(d), m_(d * d + d), minError_(minError), centre_(centre) {}

    // The d rows of station k (1-based): the design xr (d × m, row-major), the observations yr and
    // their errors sr and, when `br` is given, the rows of the rotation basis (d × 3).
    void operator()(int k, double* xr, double* yr, double* sr, double* br) const {
        const int d = d_, m = m_;
        const S& st = stations_[static_cast<std::size_t>(k - 1)];
        const double u[3] = {st.u1().value_or(0.0), st.u2().value_or(0.0), d == 3 ? st.u3().value_or(0.0) : 0.0};
        const double e[3] = {st.u1Err().value_or(0.0), st.u2Err().value_or(0.0),
                             d == 3 ? st.u3Err().value_or(0.0) : 0.0};
        for (int i = 0; i < d; ++i) {
            double* row = xr + i * m;
            for (int j = 0; j < m; ++j) row[j] = 0.0;
            row[i] = 1.0;
            for (int j = 0; j < d; ++j) row[d + i * d + j] = positionOf(st, j) - centre_[j];
            yr[i] = u[i];
            sr[i] = e[i] <= 0.0 ? minError_ : e[i];
            if (br) {
                if constexpr (std::is_same_v<S, AdequateStation>) {
                    for (int axis = 0; axis < 3; ++axis)
                        br[i * 3 + axis] = st.rotationBasis()[std::size_t(3 * axis + i)];
                }
            }
        }
        double rho = 0.0;
        if constexpr (std::is_same_v<S, AdequateStation>) rho = st.u12Corr().value_or(0.0);
        if (std::isfinite(rho) && rho != 0.0) {
            rho = std::clamp(rho, -0.999, 0.999);
            const double c = rho * sr[1] / sr[0];
            for (int j = 0; j < m; ++j) xr[m + j] -= c * xr[j];
            yr[1] -= c * yr[0];
            sr[1] *= std::sqrt(1.0 - rho * rho);
            if (br)
                for (int axis = 0; axis < 3; ++axis) br[3 + axis] -= c * br[axis];
        }
    }

private:
    const std::vector<S>& stations_;
    int d_, m_;
    double minError_;
    const double* centre_;
};

// The least-squares problem of one fit, 1-based: the observations y, their errors sig, the rows'
// weights w and the design X, and, when the rigid rotation is taken out, each row's displacement
// under a unit rotation about each Earth-centred axis, B.
struct FitDesign {
    FitDesign(int n, int m, bool rigid)
        : y(dvector(1, n)), sig(dvector(1, n)), w(dvector(1, n)), X(doubleMatrix(1, n, 1, m)) {
        if (rigid) B.emplace(1, n, 1, 3);
    }
    bool ok() const { return y.ok() && sig.ok() && w.ok() && X.ok() && (!B || B->ok()); }

    DVector y, sig, w;
    DMatrix X;
    std::optional<DMatrix> B;
};

// The unknowns a (t1..td, L11, L12, ..., Ldd) with their errors and covariance, and the gradient L
// and its errors SL (d × d) taken from them.
struct FitUnknowns {
    explicit FitUnknowns(int d)
        : a(dvector(1, d * d + d)),
          sigmaA(dvector(1, d * d + d)),
          covar(doubleMatrix(1, d * d + d, 1, d * d + d)),
          L(doubleMatrix(1, d, 1, d)),
          SL(doubleMatrix(1, d, 1, d)) {}
    bool ok() const { return a.ok() && sigmaA.ok() && covar.ok() && L.ok() && SL.ok(); }

    DVector a, sigmaA;
    DMatrix covar, L, SL;
};

// Fills the design from the stations' rows, each row weighted by its station's weight.
template <class Rows>
void fillDesign(const Rows& stationRows, int N, int d, int m, const DVector& weights, FitDesign& f) {
    const bool useRigid = f.B.has_value();
    f.X.fill(0.0);
    double xr[3 * 12], yr[3], sr[3], br[9];
    for (int k = 1; k <= N; ++k) {
        stationRows(k, xr, yr, sr, useRigid ? br : nullptr);
        for (int i = 1; i <= d; ++i) {
            const int r = (k - 1) * d + i;
            for (int j = 1; j <= m; ++j) f.X[r][j] = xr[(i - 1) * m + j - 1];
            f.y[r] = yr[i - 1];
            f.sig[r] = sr[i - 1];
            f.w[r] = weights[k];
            if (useRigid)
                for (int axis = 1; axis <= 3; ++axis) (*f.B)[r][axis] = br[(i - 1) * 3 + axis - 1];
        }
    }
}

// Weighting a row by w is dividing its error by √w; a row of weight 0 then drops out.
void weightRows(FitDesign& f, int n) {
    for (int r = 1; r <= n; ++r) f.sig[r] = f.w[r] > 0.0 ? f.sig[r] / std::sqrt(f.w[r]) : HUGE_VAL;
}

// Columns scaled: each translation to unit length, the gradient's all by the length of the
// longest of them. The decomposition then sees no units (metres of position against unitless
// translations), and its condition number compares how well the data determine the gradient
// along each direction: a network 130 km wide and 300 m deep determines the gradient along the
// height several hundred times less well, and says so. The answer is the same least-squares
// solution.
//
// Sets the scale of each column and divides the column by it; a column of zeros (singular) or of
// numbers out of range (not finite) is a failure.
FitFailure scaleColumns(FitDesign& f, int n, int m, int d, DVector& colScale) {
    double gradientScale = 0.0;
    for (int j = 1; j <= m; ++j) {
        double sum = 0.0;
        for (int r = 1; r <= n; ++r) {
            const double x = f.X[r][j] / f.sig[r];
            sum += x * x;
        }
        colScale[j] = std::sqrt(sum);
        if (!std::isfinite(colScale[j])) return FitFailure::notFinite;
        if (colScale[j] == 0.0) return FitFailure::singular;
        if (j > d) gradientScale = std::max(gradientScale, colScale[j]);
    }
    for (int j = 1; j <= m; ++j) {
        if (j > d) colScale[j] = gradientScale;
        for (int r = 1; r <= n; ++r) f.X[r][j] /= colScale[j];
    }
    return FitFailure::none;
}

// Solves the weighted problem by one decomposition of the scaled design: the unknowns `u.a`, their
// covariance `u.covar` and the chi-square, and the condition number in `status`. False, with the
// failure in `status`, when the stations do not determine the unknowns or the numbers are not
// finite.
bool solveScaled(FitDesign& f, int n, int m, int d, FitUnknowns& u, double& chisq, FitStatus& status) {
    DVector colScale = dvector(1, m);
    if (!colScale.ok()) return false;
    if (const FitFailure failure = scaleColumns(f, n, m, d, colScale); failure != FitFailure::none) {
        status.failure = failure;
        return false;
    }
    // Three stations in the plane determine the fit exactly, one 3 × 3 system per component: solved
    // directly when clearly well conditioned, the same answer as the decomposition's at a fraction
    // of its cost (the Delaunay triangles are all such fits). Anything near the thresholds of
    // ill-conditioning or singularity goes to the decomposition, which decides those.
    constexpr double kDirectSolveCondition = 100.0;
    double condition = 0.0;
    if (!exactComponentFit(f.X, f.y, f.sig, n, m, d, kDirectSolveCondition, u.a, u.covar, chisq, condition)) {
        DMatrix v = doubleMatrix(1, m, 1, m);
        DVector singular = dvector(1, m);
        if (!v.ok() || !singular.ok()) return false;
        bool converged = true;
        if (!svdFit(f.y, f.sig, n, u.a, m, f.X, v, singular, chisq, &converged)) {
            if (!converged) status.failure = FitFailure::notConverged;
            return false;
        }
        double largest = 0.0, smallest = HUGE_VAL;
        for (int j = 1; j <= m; ++j) {
            largest = std::max(largest, singular[j]);
            smallest = std::min(smallest, singular[j]);
        }
        // A singular value set to 0 is a direction of the unknowns the stations do not determine.
        if (!(smallest > 0.0)) {
            status.failure = FitFailure::singular;
            return false;
        }
        condition = largest / smallest;
        if (!svdCovariance(v, m, singular, u.covar)) return false;
    }
    status.conditionNumber = condition;
    for (int j = 1; j <= m; ++j) {
        u.a[j] /= colScale[j];
        for (int k = 1; k <= m; ++k) u.covar[j][k] /= colScale[j] * colScale[k];
    }
    for (int j = 1; j <= m; ++j)
        if (!std::isfinite(u.a[j]) || !std::isfinite(u.covar[j][j])) return false;
    return std::isfinite(chisq);
}

// The unknowns' errors at `level` (1 or 2 sigma), and the translation carried back to the origin:
// ti = tci - Σj Lij x̄j, whose variance is vᵀ·C·v with v = 1 at tci and -x̄j at Lij.
void translationToOrigin(FitUnknowns& u, int d, int m, const double* centre, double level) {
    for (int k = 1; k <= m; ++k) u.sigmaA[k] = std::sqrt(u.covar[k][k]) * level;
    for (int i = 1; i <= d; ++i) {
        double t = u.a[i];
        for (int j = 1; j <= d; ++j) t -= u.a[d + (i - 1) * d + j] * centre[j - 1];
        double coef[4] = {1.0, -centre[0], -centre[1], -centre[2]};
        int index[4] = {i, d + (i - 1) * d + 1, d + (i - 1) * d + 2, d + (i - 1) * d + 3};
        double var = 0.0;
        for (int p = 0; p <= d; ++p)
            for (int q = 0; q <= d; ++q) var += coef[p] * coef[q] * u.covar[index[p]][index[q]];
        u.a[i] = t;
        u.sigmaA[i] = std::sqrt(var > 0.0 ? var : 0.0) * level;
    }
}

// The errors of the translation and of the gradient from the full covariance `cov` of the
// reported translation and gradient, at `level`.
void errorsFromCovariance(const std::vector<double>& cov, int d, double level, FitUnknowns& u) {
    const int q = d + d * d;
    for (int i = 1; i <= d; ++i) u.sigmaA[i] = level * std::sqrt(std::max(0.0, cov[std::size_t((i - 1) * q + i - 1)]));
    for (int i = 1; i <= d; ++i)
        for (int j = 1; j <= d; ++j) {
            const int c = d + (i - 1) * d + (j - 1);
            u.SL[i][j] = level * std::sqrt(std::max(0.0, cov[std::size_t(c * q + c)]));
        }
}

// The translation, the gradient and their errors as the report shows them.
void reportTranslationAndGradient(const FitUnknowns& u, int d, ReportData& data) {
    for (int i = 1; i <= d; ++i) {
        data.translation[i - 1] = u.a[i];
        data.translationErr[i - 1] = u.sigmaA[i];
        for (int j = 1; j <= d; ++j) {
            data.gradient[3 * (i - 1) + (j - 1)] = u.L[i][j];
            data.gradientErr[3 * (i - 1) + (j - 1)] = u.SL[i][j];
        }
    }
}

// From the solved unknowns to the reported strain: the translation at the origin, the gradient
// (for data on the Earth with the grid's scale terms taken out and the rigid rotation `rigid`
// put back), their errors, the strain quantities and the tensors in the stations' axes. Fills
// `data` for the report; `wantReport` asks for the directions and the rotation axis too. Returns
// the error of the maximum-shear orientation, which only the report shows.
template <class Rows>
double reportedStrain(const Rows& stationRows, int N, int d, const DVector& weights, const double* centre,
                      const GridScale* grid, const std::optional<Vector3>& rigid,
                      const ComputationParameters& parameters, FitUnknowns& u, Strain& strain, ReportData& data,
                      bool wantReport) {
    const int m = d * d + d;
    const bool deformedFrame = parameters.referenceFrame == "f";
    const bool propagate = parameters.errorMethod != "perturbation";
    const double level = parameters.errorKind == "1s" ? 1.0 : 2.0;
    translationToOrigin(u, d, m, centre, level);
    for (int i = 1; i <= d; ++i)
        for (int j = 1; j <= d; ++j) {
            u.L[i][j] = u.a[d + (i - 1) * d + j];
            u.SL[i][j] = u.sigmaA[d + (i - 1) * d + j];
        }
    if (grid) {
        removeGridScaleTerms(u.L, u.a, d, *grid);
        if (rigid) restoreRigidRotation(u.L, u.a, d, *grid, *rigid);
        data.convergence = grid->convergence;
    }
    // The full covariance of the translation and the gradient as reported (at the origin,
    // after the grid's corrections and the rigid rotation), propagated from the observations.
    const std::vector<double> covOut =
        reportedCovariance(stationRows, N, m, d, u.covar, weights, rigid.has_value(), centre, grid, rigid);
    if (propagate && !covOut.empty()) errorsFromCovariance(covOut, d, level, u);
    reportTranslationAndGradient(u, d, data);
    ReportData* shown = wantReport ? &data : nullptr;
    double maxShOrErr = engine_internal::deriveStrain(u.L, u.SL, d, deformedFrame, strain, shown);
    if (!covOut.empty()) {
        const std::vector<double> covL = gradientBlock(covOut, d);
        if (propagate)
            maxShOrErr = engine_internal::propagateStrainErrors(u.L, covL, d, deformedFrame, level, strain, shown);
        tensorsInStationAxes(u.L, covL, d, deformedFrame, level, engine_internal::viewPole(parameters),
                             grid ? grid->convergence : 0.0, strain);
    }
    return maxShOrErr;
}

}  // namespace

const char* fitFailureText(FitFailure failure) {
    switch (failure) {
        case FitFailure::none:
            return "no failure";
        case FitFailure::tooFewStations:
            return "too few stations";
        case FitFailure::singular:
            return "singular fit";
        case FitFailure::notConverged:
            return "decomposition not converged";
        case FitFailure::notFinite:
            return "numbers out of range";
    }
    return "unknown failure";
}

int fitDegreesOfFreedom(int stations, int dimension) {
    return dimension * stations - dimension - dimension * dimension;
}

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
                                      double minError, bool writeReport, std::string* report, FitStatus* status) const {
    FitStatus local;
    return fitStations(stations, parameters, weighted, alpha, point, dimension, datum, minError, writeReport, report,
                       nullptr, status ? *status : local);
}

Strain TheOperator::strainForStations(const std::vector<AdequateStation>& stations,
                                      const ComputationParameters& parameters, bool weighted, double alpha, Pair point,
                                      int dimension, double datum, double minError, bool writeReport,
                                      std::string* report, const GridScale* grid, FitStatus* status) const {
    FitStatus local;
    return fitStations(stations, parameters, weighted, alpha, point, dimension, datum, minError, writeReport, report,
                       grid, status ? *status : local);
}

template <class S>
Strain TheOperator::fitStations(const std::vector<S>& stations, const ComputationParameters& parameters, bool weighted,
                                double alpha, Pair point, int dimension, double datum, double minError,
                                bool writeReport, std::string* report, const GridScale* grid, FitStatus& status) const {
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
    bool useRigid = false;
    if constexpr (std::is_same_v<S, AdequateStation>) {
        // Horizontal fits only: the basis is that of the stations' horizontal positions, and a 3D
        // fit would need its change with height and the full rotation tensor put back.
        useRigid = grid && d == 2 && hasRotationBasis(stations);
    }
    FitDesign design(n, m, useRigid);
    FitUnknowns unknowns(d);
    DVector weights = dvector(1, N);
    if (!design.ok() || !unknowns.ok() || !weights.ok()) return strain;

    double centre[3] = {0.0, 0.0, 0.0};
    weightsAndCentre(stations, d, weighted, alpha, point, datum, weights, centre);
    const StationRows<S> stationRows(stations, d, minError, centre);
    fillDesign(stationRows, N, d, m, weights, design);

    std::optional<Vector3> rigid;
    if constexpr (std::is_same_v<S, AdequateStation>) {
        // Stations on one line on the ground have no gradient, whatever their grid positions.
        if (grid && d == 2 && collinearOnGround(stations, weights).value_or(false)) {
            status.failure = FitFailure::singular;
            return strain;
        }
        if (useRigid) rigid = removeRigidRotation(*design.B, n, design.y, design.sig, design.w);
    }
    if (weighted) weightRows(design, n);

    double chisq = 0.0;
    if (!solveScaled(design, n, m, d, unknowns, chisq, status)) return strain;
    strain.condition = status.conditionNumber;
    strain.stationsUsed = N;
    strain.chiSquare = chisq;

    ReportData data;
    const bool wantReport = writeReport && report != nullptr;
    const double maxShOrErr =
        reportedStrain(stationRows, N, d, weights, centre, grid, rigid, parameters, unknowns, strain, data, wantReport);
    for (double Strain::*field : Strain::kArchivedFields)
        if (!std::isfinite(strain.*field)) return Strain{};
    status.failure = FitFailure::none;

    if (wantReport) {
        *report = engine_internal::calculationReportText(
            dateSource_(), d, stations.size(),
            [&](std::size_t k) -> std::string_view { return stations[k].stationName(); }, parameters, chisq, strain,
            maxShOrErr, data);
    }
    return strain;
}

}  // namespace ostrel
