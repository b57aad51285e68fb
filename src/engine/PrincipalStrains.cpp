// From the displacement gradient to principal extensions, maximum shear strain, dilatation and
// rotation, each with its error: propagated from the gradient's full covariance (the default), or
// found by perturbing the gradient by its own errors.

#include <algorithm>
#include <cmath>

#include "engine/EngineInternals.h"

namespace ostrel {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kThreeHalfPi = 4.71238898038469;
constexpr double kTwoPi = 6.283185307179586;

// Principal extension (stretch - 1) of a principal value of the Green (Lagrangian) strain,
// √(1 + 2λ) - 1, or of the Almansi (Eulerian) strain, √(1 / (1 - 2λ)) - 1. Both are written
// without the subtraction of nearly equal numbers, so that strains of 1e-8 keep full precision;
// beyond λ < -1/2 (Lagrangian) and λ ≥ 1/2 (Eulerian) they give a non-number or infinity as the
// plain forms do.
double extension(double lambda, bool deformedFrame) {
    if (deformedFrame) {
        const double r = std::sqrt(1.0 - 2.0 * lambda);
        return 2.0 * lambda / (r * (1.0 + r));
    }
    return 2.0 * lambda / (std::sqrt(1.0 + 2.0 * lambda) + 1.0);
}

// arcsin of a direction cosine that rounding may have pushed just beyond ±1.
double asinClamped(double c) { return std::asin(c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c)); }

double wrapTwoPi(double t) {
    if (t < 0.0) t += kTwoPi;
    if (t >= kTwoPi) t -= kTwoPi;
    return t;
}

}  // namespace

void TheOperator::principalStrains(DMatrix& tensor, DMatrix& results, int d, bool deformedFrame, int& error) {
    DVector values = dvector(1, d);
    DMatrix vectors = doubleMatrix(1, d, 1, d);
    int nrot = 0;
    jacobi(tensor, d, values, vectors, nrot, error);
    if (error) return;
    sortEigenDescending(values, vectors, d);
    for (int k = 1; k <= d; ++k) {
        const double c1 = vectors[1][k], c2 = vectors[2][k];
        const double c3 = d == 3 ? vectors[3][k] : 0.0;
        double plunge = d == 3 ? asinClamped(c3) * radian : 0.0;
        double trend;
        if (std::fabs(c1) < 0.0001) {
            trend = c2 < 0.0 ? kThreeHalfPi : kHalfPi;
        } else {
            trend = std::atan(c2 / c1);
            if (c1 < 0.0) trend += kPi;
        }
        if (plunge < 0.0) {
            plunge = -plunge;
            trend += kPi;
        }
        results[k][1] = extension(values[k], deformedFrame);
        results[k][2] = wrapTwoPi(trend) * radian;
        if (d == 3) results[k][3] = plunge;
    }
}

namespace engine_internal {

double foldTrendDifference(double a, double b) {
    double d = std::fabs(a - b);
    if (d > 180.0) d = 360.0 - d;
    // Trends 180 degrees apart are the same axis, so a difference of exactly 180 folds to 0 too
    // (axes near trend 90 are snapped to exactly 90 or 270, which makes that case common).
    if (d > 90.0) d = 180.0 - d;
    return d;
}

namespace {

// Green strain ½(L + Lᵀ + LᵀL) in the undeformed frame, Almansi strain ½(L + Lᵀ − LᵀL) in the
// deformed frame, the gradient being taken with respect to the positions of that frame.
void strainTensor(const DMatrix& L, int d, bool deformedFrame, DMatrix& E) {
    const double sign = deformedFrame ? -1.0 : 1.0;
    for (int i = 1; i <= d; ++i) {
        for (int j = 1; j <= d; ++j) {
            E[i][j] = 0.5 * (L[i][j] + L[j][i]);
            for (int k = 1; k <= d; ++k) E[i][j] += sign * 0.5 * L[k][i] * L[k][j];
        }
    }
}

// The principal directions of the strain (P) and of the perturbed strain (PE) for the report,
// as (trend, plunge) of emax, eint and emin.
void reportDirections(const DMatrix& P, const DMatrix& PE, int d, ReportData& data) {
    for (int k = 1; k <= 3; k += 1) {
        const int row = d == 2 ? (k == 1 ? 1 : (k == 3 ? 2 : 0)) : k;
        if (row == 0) continue;
        data.directions[2 * (k - 1)] = P[row][2];
        data.perturbedDirections[2 * (k - 1)] = PE[row][2];
        if (d == 3) {
            data.directions[2 * (k - 1) + 1] = P[row][3];
            data.perturbedDirections[2 * (k - 1) + 1] = PE[row][3];
        }
    }
}

// Principal extensions and their orientations, with their errors from the perturbed ones; the
// maximum is capped at 10 (an infinite stretch becomes 10, a non-number stays one).
void setPrincipalExtensions(DMatrix& P, DMatrix& PE, int d, Strain& s) {
    if (P[1][1] > 10.0) P[1][1] = 10.0;
    if (PE[1][1] > 10.0) PE[1][1] = 10.0;
    s.emax = P[1][1];
    s.trendEmax = P[1][2];
    s.emin = P[d][1];
    s.trendEmin = P[d][2];
    s.emaxErr = std::fabs(PE[1][1] - P[1][1]);
    s.eminErr = std::fabs(PE[d][1] - P[d][1]);
    s.trendEmaxErr = foldTrendDifference(PE[1][2], P[1][2]);
    s.trendEminErr = foldTrendDifference(PE[d][2], P[d][2]);
    if (d == 3) {
        s.plungeEmax = P[1][3];
        s.eint = P[2][1];
        s.trendEint = P[2][2];
        s.plungeEint = P[2][3];
        s.plungeEmin = P[3][3];
        s.eintErr = std::fabs(PE[2][1] - P[2][1]);
        s.plungeEmaxErr = std::fabs(PE[1][3] - P[1][3]);
        s.plungeEintErr = std::fabs(PE[2][3] - P[2][3]);
        s.plungeEminErr = std::fabs(PE[3][3] - P[3][3]);
        s.trendEintErr = foldTrendDifference(PE[2][2], P[2][2]);
    }
}

// Maximum shear strain (λ1 − λ3) / (2√(λ1λ3)) with the quadratic elongations λ = (1 + e)²;
// λ1 − λ3 is formed as (e1 − e3)(2 + e1 + e3) to keep small strains exact. Returns the error of
// its orientation.
double setMaxShear(const DMatrix& P, const DMatrix& PE, int d, bool deformedFrame, Strain& s) {
    const double radian = TheOperator::radian;
    auto maxShear = [](double e1v, double e3v) {
        return (e1v - e3v) * (2.0 + e1v + e3v) / (2.0 * std::fabs((1.0 + e1v) * (1.0 + e3v)));
    };
    auto shearAngle = [radian](double e1v, double e3v) {
        const double l1 = (1.0 + e1v) * (1.0 + e1v), l3 = (1.0 + e3v) * (1.0 + e3v);
        return std::atan(std::sqrt(l3 / l1)) * radian;
    };
    s.maxSh = maxShear(P[1][1], P[d][1]);
    s.maxShOr = deformedFrame ? shearAngle(P[1][1], P[d][1]) : 45.0;
    s.maxShErr = std::fabs(maxShear(PE[1][1], PE[d][1]) - s.maxSh);
    return deformedFrame ? std::fabs(shearAngle(PE[1][1], PE[d][1]) - s.maxShOr) : 0.0;
}

// Dilatation: the product of the principal stretches minus one, expanded to avoid cancellation.
void setDilatation(const DMatrix& P, const DMatrix& PE, int d, Strain& s) {
    auto dilatation = [d](const DMatrix& R) {
        const double a = R[1][1], b = R[2][1];
        if (d == 2) return a + b + a * b;
        const double c = R[3][1];
        return a + b + c + a * b + a * c + b * c + a * b * c;
    };
    s.dilation = dilatation(P);
    s.dilationErr = std::fabs(dilatation(PE) - s.dilation);
}

// Infinitesimal rotation vector ω = ½ curl u from the antisymmetric part of the gradient L, its
// error from that of the perturbed gradient Lp.
void setRotation(const DMatrix& L, const DMatrix& Lp, int d, Strain& s) {
    const double radian = TheOperator::radian;
    Vector3 w{}, wE{};
    w[2] = 0.5 * (L[2][1] - L[1][2]);
    wE[2] = 0.5 * (Lp[2][1] - Lp[1][2]);
    if (d == 3) {
        w[0] = 0.5 * (L[3][2] - L[2][3]);
        w[1] = 0.5 * (L[1][3] - L[3][1]);
        wE[0] = 0.5 * (Lp[3][2] - Lp[2][3]);
        wE[1] = 0.5 * (Lp[1][3] - Lp[3][1]);
    }
    if (d == 2) {
        s.rotation = w[2] * radian;
        s.rotationErr = std::fabs(wE[2] * radian - s.rotation);
        s.rotAxisT = 0.0;
        s.rotAxisP = 90.0;
        return;
    }
    double M = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    double ME = std::sqrt(wE[0] * wE[0] + wE[1] * wE[1] + wE[2] * wE[2]);
    if (M == 0.0) {
        // No rotation: the axis is undefined; report the vertical, as in 2D.
        s.rotation = 0.0;
        s.rotationErr = ME * radian;
        s.rotAxisT = 0.0;
        s.rotAxisP = 90.0;
        return;
    }
    for (double& c : w) c /= M;
    double plunge = asinClamped(w[2]) * radian;
    double trend;
    if (std::fabs(w[0]) >= 0.0001) {
        trend = std::atan(w[1] / w[0]);
        if (w[0] < 0.0) trend += kPi;
    } else {
        trend = kHalfPi;
        if (w[1] < 0.0) trend += kPi;
    }
    if (plunge < 0.0) {
        trend += kPi;
        plunge = -plunge;
        M = -M;
        ME = -ME;
    }
    s.rotation = M * radian;
    s.rotationErr = std::fabs(ME * radian - s.rotation);
    s.rotAxisT = wrapTwoPi(trend) * radian;
    s.rotAxisP = plunge;
}

}  // namespace

double deriveStrain(const DMatrix& L, const DMatrix& SL, int d, bool deformedFrame, Strain& s, ReportData* data) {
    DMatrix Lp = doubleMatrix(1, d, 1, d);
    DMatrix E = doubleMatrix(1, d, 1, d), EE = doubleMatrix(1, d, 1, d);
    DMatrix P = doubleMatrix(1, d, 1, d), PE = doubleMatrix(1, d, 1, d);
    for (int i = 1; i <= d; ++i)
        for (int j = 1; j <= d; ++j) Lp[i][j] = L[i][j] + SL[i][j];
    strainTensor(L, d, deformedFrame, E);
    strainTensor(Lp, d, deformedFrame, EE);
    P.fill(0.0);
    PE.fill(0.0);
    if (data) {
        for (int i = 1; i <= d; ++i)
            for (int j = 1; j <= d; ++j) data->strainTensor[3 * (i - 1) + (j - 1)] = E[i][j];
    }

    int e1 = 0, e2 = 0;
    TheOperator::principalStrains(E, P, d, deformedFrame, e1);
    TheOperator::principalStrains(EE, PE, d, deformedFrame, e2);
    if (data) reportDirections(P, PE, d, *data);
    if (e1 != 0 || e2 != 0) {
        if (data) data->rotationAxis = {s.rotAxisT, s.rotAxisP};
        return 0.0;
    }
    setPrincipalExtensions(P, PE, d, s);
    const double maxShOrErr = setMaxShear(P, PE, d, deformedFrame, s);
    setDilatation(P, PE, d, s);
    setRotation(L, Lp, d, s);
    if (data) data->rotationAxis = {s.rotAxisT, s.rotAxisP};
    return maxShOrErr;
}

double propagateStrainErrors(const DMatrix& L, const std::vector<double>& covL, int d, bool deformedFrame, double level,
                             Strain& s, ReportData* data) {
    const int q = d * d;
    if (covL.size() != std::size_t(q * q)) return 0.0;
    struct Field {
        double Strain::*value;
        double Strain::*err;
        bool axisTrend;  // an axis's trend: 180 degrees apart is the same axis
    };
    std::vector<Field> fields = {
        {&Strain::emax, &Strain::emaxErr, false},          {&Strain::emin, &Strain::eminErr, false},
        {&Strain::trendEmax, &Strain::trendEmaxErr, true}, {&Strain::trendEmin, &Strain::trendEminErr, true},
        {&Strain::maxSh, &Strain::maxShErr, false},        {&Strain::dilation, &Strain::dilationErr, false},
        {&Strain::rotation, &Strain::rotationErr, false}};
    if (d == 3) {
        fields.push_back({&Strain::eint, &Strain::eintErr, false});
        fields.push_back({&Strain::trendEint, &Strain::trendEintErr, true});
        fields.push_back({&Strain::plungeEmax, &Strain::plungeEmaxErr, false});
        fields.push_back({&Strain::plungeEint, &Strain::plungeEintErr, false});
        fields.push_back({&Strain::plungeEmin, &Strain::plungeEminErr, false});
    }
    const std::size_t nf = fields.size();
    // Rows 0..nf-1: the fields; row nf: the maximum-shear orientation (the report's only); row
    // nf + 1: the second invariant sqrt(Σ e_i²), whose error needs the principal values'
    // covariance, not only their errors.
    std::vector<double> g((nf + 2) * std::size_t(q), 0.0);
    auto invariant = [d](const Strain& t) {
        return std::sqrt(t.emax * t.emax + (d == 3 ? t.eint * t.eint : 0.0) + t.emin * t.emin);
    };
    DMatrix Lp = doubleMatrix(1, d, 1, d), zero = doubleMatrix(1, d, 1, d);
    if (!Lp.ok() || !zero.ok()) return 0.0;
    zero.fill(0.0);
    auto signedAxisDifference = [](double a, double b) {
        double x = std::fmod(a - b, 180.0);
        if (x > 90.0) x -= 180.0;
        if (x <= -90.0) x += 180.0;
        return x;
    };
    for (int j = 0; j < q; ++j) {
        const double sj = std::sqrt(std::max(0.0, covL[std::size_t(j * q + j)]));
        if (!(sj > 0.0) || !std::isfinite(sj)) continue;
        // Central differences with a step well inside the error, so that they give the
        // derivative at the estimate; the quantities are smooth there unless two principal values
        // coincide, where their directions have no derivative and their errors grow without bound.
        const double h = 1e-3 * sj;
        Strain plus, minus;
        for (int sign : {1, -1}) {
            for (int a = 1; a <= d; ++a)
                for (int b = 1; b <= d; ++b) Lp[a][b] = L[a][b];
            Lp[j / d + 1][j % d + 1] += sign * h;
            deriveStrain(Lp, zero, d, deformedFrame, sign > 0 ? plus : minus, nullptr);
        }
        for (std::size_t f = 0; f < nf; ++f) {
            const double a = plus.*fields[f].value, b = minus.*fields[f].value;
            const double diff = fields[f].axisTrend ? signedAxisDifference(a, b) : a - b;
            g[f * q + std::size_t(j)] = diff / (2.0 * h);
        }
        g[nf * q + std::size_t(j)] = (plus.maxShOr - minus.maxShOr) / (2.0 * h);
        g[(nf + 1) * q + std::size_t(j)] = (invariant(plus) - invariant(minus)) / (2.0 * h);
    }
    auto propagated = [&](std::size_t f) {
        double var = 0.0;
        for (int a = 0; a < q; ++a)
            for (int b = 0; b < q; ++b)
                var += g[f * q + std::size_t(a)] * covL[std::size_t(a * q + b)] * g[f * q + std::size_t(b)];
        return level * std::sqrt(std::max(0.0, var));
    };
    for (std::size_t f = 0; f < nf; ++f) {
        double e = propagated(f);
        // An angle's error beyond 90 degrees says only that the direction is unknown.
        if (fields[f].axisTrend || fields[f].value == &Strain::plungeEmax || fields[f].value == &Strain::plungeEint ||
            fields[f].value == &Strain::plungeEmin)
            e = std::min(e, 90.0);
        s.*fields[f].err = std::isfinite(e) ? e : 0.0;
    }
    const double maxShOrErr = deformedFrame ? std::min(propagated(nf), 90.0) : 0.0;
    if (const double e = propagated(nf + 1); std::isfinite(e)) s.secondInvariantErr = e;
    if (data) {
        // The report turns direction errors into its own axes from a perturbed direction.
        const double trendErr[3] = {s.trendEmaxErr, s.trendEintErr, s.trendEminErr};
        const double plungeErr[3] = {s.plungeEmaxErr, s.plungeEintErr, s.plungeEminErr};
        for (int k = 0; k < 3; ++k) {
            data->perturbedDirections[std::size_t(2 * k)] = data->directions[std::size_t(2 * k)] + trendErr[k];
            data->perturbedDirections[std::size_t(2 * k + 1)] = data->directions[std::size_t(2 * k + 1)] + plungeErr[k];
        }
    }
    return std::isfinite(maxShOrErr) ? maxShOrErr : 0.0;
}

}  // namespace engine_internal
}  // namespace ostrel
