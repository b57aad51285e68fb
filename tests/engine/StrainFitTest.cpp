// Strain recovered from stations moved by homogeneous deformations, checked against the
// deformation gradient's own singular value decomposition in extended precision (Eigen), and the
// edge cases of the fit: too few stations, errors, weights, the cap on extension.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <thread>

#include "engine/EngineInternals.h"
#include "engine/TheOperator.h"

namespace ostrel {
namespace {

using MatL = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
using VecL = Eigen::Matrix<long double, Eigen::Dynamic, 1>;
// Degrees per radian, 180/π.
constexpr double kRadian = 57.29577951308232;

// Strain of a homogeneous deformation with gradient F, as the engine should report it.
struct Expected {
    // JacobiSVD returns singular values in decreasing order, so the extensions come out descending
    // without a sort.
    std::vector<long double> extensions;  // descending
    std::vector<VecL> axes;               // principal directions (unit, either sign)
    long double maxSh = 0, maxShOr = 0, dilation = 0;
    VecL rotation;  // ½ curl u of the fitted field, in degrees (x1, x2, x3 components)
};

// `gradient` is ∂u/∂x with respect to the positions of the chosen frame: F = I + L for the
// undeformed frame, F = (I - L)⁻¹ for the deformed one. Extensions are the singular values of F
// minus one; their directions are the right (undeformed) or left (deformed) singular vectors.
Expected expectedFromGradient(const MatL& L, bool deformed) {
    const int d = static_cast<int>(L.rows());
    const MatL I = MatL::Identity(d, d);
    // For the deformed frame the inverse requires I − L to be invertible; the cases built by
    // deformation() always give one.
    const MatL F = deformed ? MatL((I - L).inverse()) : MatL(I + L);
    Eigen::JacobiSVD<MatL> svd(F, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const VecL s = svd.singularValues();
    Expected e;
    for (int k = 0; k < d; ++k) {
        // A singular value (stretch) of 1.3 gives an extension of 0.3; a stretch of 0.82 gives
        // −0.18.
        e.extensions.push_back(s(k) - 1.0L);
        // The undeformed frame takes the axes from V (directions before deformation); the deformed
        // frame takes them from U (directions after it).
        e.axes.push_back(deformed ? VecL(svd.matrixU().col(k)) : VecL(svd.matrixV().col(k)));
    }
    const long double s1 = s(0), s3 = s(d - 1);
    // The largest and smallest stretches decide it. For stretches 1.3 and 0.82: (1.69 − 0.6724) /
    // (2 · 1.066) ≈ 0.4773.
    e.maxSh = (s1 * s1 - s3 * s3) / (2.0L * s1 * s3);
    // In the deformed frame the angle is atan(s3/s1): for 1.3 and 0.82 that is atan(0.6308) ≈
    // 32.24°. It is 45° only when the stretches are equal. The undeformed frame always uses 45°.
    e.maxShOr = deformed ? std::atan(s3 / s1) * kRadian : 45.0L;
    // Volume ratio minus one; for a rotation alone det F = 1, giving zero.
    e.dilation = F.determinant() - 1.0L;
    e.rotation = VecL::Zero(3);
    // Taken from the antisymmetric part of L, not of F. In 2D only the component about x3 is set.
    e.rotation(2) = 0.5L * (L(1, 0) - L(0, 1)) * kRadian;
    if (d == 3) {
        e.rotation(0) = 0.5L * (L(2, 1) - L(1, 2)) * kRadian;
        e.rotation(1) = 0.5L * (L(0, 2) - L(2, 0)) * kRadian;
    }
    return e;
}

// Trend 0 points along x1, trend 90 along x2, and plunge 90 along x3. axisAngle ignores sense, so
// the sign convention of x3 does not affect the comparisons.
VecL lineVector(double trend, double plunge) {
    VecL v(3);
    const long double t = trend / kRadian, p = plunge / kRadian;
    v << std::cos(t) * std::cos(p), std::sin(t) * std::cos(p), std::sin(p);
    return v;
}

// Sine of the angle between two axes, whatever their senses.
long double axisAngle(const VecL& a, VecL b) {
    // A 2D singular vector gets a zero third component, so it can be compared with the horizontal
    // line vector of a 2D result.
    if (b.size() == 2) {
        b.conservativeResize(3);
        b(2) = 0;
    }
    // a is already unit length from lineVector, and b is normalised. |a × b| is then the sine of
    // the angle: 0 for parallel and for opposite axes alike.
    const Eigen::Matrix<long double, 3, 1> x = a.head<3>(), y = b.head<3>().normalized();
    return x.cross(y).norm();
}

Eigen::Matrix<long double, 3, 3> rotationAbout(int axis, long double angle) {
    Eigen::Matrix<long double, 3, 3> R = Eigen::Matrix<long double, 3, 3>::Identity();
    // i and j are the other two axes in cyclic order: axis 2 gives i = 0 and j = 1, a rotation in
    // the x1–x2 plane.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    R(i, i) = std::cos(angle);
    R(j, j) = std::cos(angle);
    R(i, j) = -std::sin(angle);
    R(j, i) = std::sin(angle);
    return R;
}

// A deformation gradient F = R·Q·diag(stretches)·Qᵀ: stretch along general axes, then a rotation.
MatL deformation(int d, long double scale, long double spin) {
    // A fixed, general orientation for the principal axes. In 2D the rotations about axes 0 and 1
    // use angle 0, so Q turns only within the x1–x2 plane.
    Eigen::Matrix<long double, 3, 3> Q =
        rotationAbout(2, 0.7L) * rotationAbout(0, d == 3 ? 0.5L : 0.0L) * rotationAbout(1, d == 3 ? -0.3L : 0.0L);
    Eigen::Matrix<long double, 3, 3> S = Eigen::Matrix<long double, 3, 3>::Identity();
    S(0, 0) = 1.0L + scale;
    // With scale 0.3 the stretches are 1.3, 1.12 and 0.82 in 3D. In 2D they are 1.3 and 0.82, and
    // S(2,2) is cut away by the crop below.
    S(1, 1) = d == 3 ? 1.0L + 0.4L * scale : 1.0L - 0.6L * scale;
    S(2, 2) = 1.0L - 0.6L * scale;
    // Spins about x3 and, in 3D only, by half as much about x1. The rotation changes F but not the
    // stretches.
    const Eigen::Matrix<long double, 3, 3> R = rotationAbout(2, spin) * rotationAbout(0, d == 3 ? 0.5L * spin : 0.0L);
    const Eigen::Matrix<long double, 3, 3> F = R * Q * S * Q.transpose();
    // In 2D every factor leaves the third axis alone, so the top-left 2×2 block is exactly the
    // plane deformation.
    return F.topLeftCorner(d, d);
}

struct Case {
    const char* name;
    int dimension;
    int stations;
    // Multiplies the fixed stretch pattern in deformation(): extensions are of order scale.
    double scale;  // size of the principal extensions
    double spin;   // rigid rotation, radians
    // Selects the frame: "f" (deformed) when true, "i" (undeformed) when false.
    bool deformed;
};

class HomogeneousDeformation : public ::testing::TestWithParam<Case> {};

TEST_P(HomogeneousDeformation, RecoversStrainOfTheGradient) {
    const Case c = GetParam();
    const int d = c.dimension;
    const MatL F = deformation(d, c.scale, c.spin);
    const MatL I = MatL::Identity(d, d);
    // The gradient of the displacement with respect to the positions the engine is given.
    const MatL Lexact = c.deformed ? MatL(I - F.inverse()) : MatL(F - I);
    Eigen::MatrixXd L = Lexact.cast<double>();
    // The expectation is built from the gradient after rounding to double, the one the stations
    // are actually made from. The 1e-9 tolerance then measures the engine, not the rounding of
    // Lexact.
    const Expected e = expectedFromGradient(L.cast<long double>(), c.deformed);

    // The seed depends on the station count, so each case gets its own positions and every run
    // repeats them.
    std::mt19937_64 rng(12345 + static_cast<unsigned>(c.stations));
    std::uniform_real_distribution<double> coord(-50000.0, 50000.0);
    const double t[3] = {c.scale * 3.0e4, -c.scale * 1.0e4, c.scale * 2.0e4};
    const double offset[3] = {4.2e6, 5.1e5, 800.0};
    std::vector<Station> stations;
    for (int k = 0; k < c.stations; ++k) {
        double x[3], u[3];
        for (int i = 0; i < d; ++i) x[i] = offset[i] + coord(rng);
        for (int i = 0; i < d; ++i) {
            // u = t + L (x - offset): the offset is absorbed by the translation.
            long double s = t[i];
            for (int j = 0; j < d; ++j) s += static_cast<long double>(L(i, j)) * (x[j] - offset[j]);
            // The sum is kept in long double and rounded once, so each displacement is exact to
            // double precision despite coordinates near 4.2e6.
            u[i] = static_cast<double>(s);
        }
        Station st;
        st.setStationName("S" + std::to_string(k));
        st.setX1fp(x[0]);
        st.setX2fp(x[1]);
        st.setU1(u[0]);
        st.setU2(u[1]);
        // Errors of 1, 2 and 3 mm differ between components. Because the data are exact, the
        // fitted gradient should not depend on them.
        st.setU1Err(0.001);
        st.setU2Err(0.002);
        if (d == 3) {
            st.setX3fp(x[2]);
            st.setU3(u[2]);
            st.setU3Err(0.003);
        }
        stations.push_back(st);
    }
    ComputationParameters par;
    par.referenceFrame = c.deformed ? "f" : "i";
    const TheOperator engine;
    // Both solvers: the SVD fit, and the weighted normal equations with weights that are all 1.
    for (bool weighted : {false, true}) {
        SCOPED_TRACE(weighted ? "weighted" : "unweighted");
        const Strain s =
            engine.strainForStations(stations, par, weighted, 1e12, {offset[0], offset[1]}, d, offset[2], 0.001, false);

        // Relative tolerance; each wanted value here is far from zero, so the bound is never zero.
        auto near = [](long double got, long double want) { return std::fabs(got - want) <= 1e-9L * std::fabs(want); };
        EXPECT_TRUE(near(s.emax, e.extensions[0])) << s.emax << " vs " << static_cast<double>(e.extensions[0]);
        EXPECT_TRUE(near(s.emin, e.extensions[d - 1])) << s.emin << " vs " << static_cast<double>(e.extensions[d - 1]);
        EXPECT_TRUE(near(s.maxSh, e.maxSh)) << s.maxSh;
        EXPECT_TRUE(near(s.maxShOr, e.maxShOr)) << s.maxShOr;
        EXPECT_TRUE(near(s.dilation, e.dilation)) << s.dilation << " vs " << static_cast<double>(e.dilation);
        // Axes are compared by the sine of the angle between them, so either sign of the engine's
        // direction passes.
        EXPECT_LT(axisAngle(lineVector(s.trendEmax, s.plungeEmax), e.axes[0]), 1e-9L);
        EXPECT_LT(axisAngle(lineVector(s.trendEmin, s.plungeEmin), e.axes[d - 1]), 1e-9L);
        for (double tr : {s.trendEmax, s.trendEmin, s.rotAxisT}) {
            EXPECT_GE(tr, 0.0);
            EXPECT_LT(tr, 360.0);
        }
        if (d == 3) {
            EXPECT_TRUE(near(s.eint, e.extensions[1])) << s.eint;
            EXPECT_LT(axisAngle(lineVector(s.trendEint, s.plungeEint), e.axes[1]), 1e-9L);
            // In 3D every plunge must lie in [0, 90].
            for (double p : {s.plungeEmax, s.plungeEint, s.plungeEmin, s.rotAxisP}) {
                EXPECT_GE(p, 0.0);
                EXPECT_LE(p, 90.0);
            }
            // rotation × axis is the rotation vector, its sign telling the sense about the axis.
            const VecL got = lineVector(s.rotAxisT, s.rotAxisP) * static_cast<long double>(s.rotation);
            EXPECT_LT((got - e.rotation).norm(), 1e-9L * e.rotation.norm());
        } else {
            // In 2D every axis is horizontal, eint is zero with plunge 90, and the rotation axis
            // is reported vertical (trend 0, plunge 90).
            EXPECT_EQ(s.plungeEmax, 0.0);
            EXPECT_EQ(s.plungeEmin, 0.0);
            EXPECT_EQ(s.rotAxisT, 0.0);
            EXPECT_EQ(s.rotAxisP, 90.0);
            EXPECT_TRUE(near(s.rotation, e.rotation(2))) << s.rotation;
            EXPECT_EQ(s.eint, 0.0);
            EXPECT_EQ(s.plungeEint, 90.0);
        }
    }
}

// The "Minimal" cases use d + 1 stations, the fewest that determine the fit: three stations give 6
// equations for 6 unknowns in 2D, four give 12 for 12 in 3D. A scale of 1e-8 tests precision near
// zero strain; 0.3 tests finite strain.
INSTANTIATE_TEST_SUITE_P(
    Engine, HomogeneousDeformation,
    ::testing::Values(Case{"Small2DMinimal", 2, 3, 1e-8, 3e-9, false},
                      Case{"Small2DDeformed", 2, 25, 1e-8, -4e-9, true}, Case{"Large2D", 2, 10, 0.3, 0.2, false},
                      Case{"Large2DDeformedMinimal", 2, 3, 0.3, -0.5, true},
                      Case{"Small3DMinimal", 3, 4, 1e-8, 5e-9, false}, Case{"Small3DDeformed", 3, 40, 1e-8, 2e-9, true},
                      Case{"Large3D", 3, 12, 0.3, 0.25, false}, Case{"Large3DDeformedMinimal", 3, 4, 0.3, -0.3, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An unnamed 2D station with 1 mm errors unless given.
Station station(double x1, double x2, double u1, double u2, double e1 = 0.001, double e2 = 0.001) {
    Station s;
    s.setX1fp(x1);
    s.setX2fp(x2);
    s.setU1(u1);
    s.setU2(u2);
    s.setU1Err(e1);
    s.setU2Err(e2);
    return s;
}

// Stations moved by u = t + L x with a little scatter, so that weights and errors matter.
std::vector<Station> scatteredStations() {
    std::vector<Station> st;
    const double pts[6][2] = {{0, 0}, {1000, 0}, {0, 1500}, {1200, 900}, {-700, 400}, {300, -800}};
    const double noise[6][2] = {{0.001, 0}, {0, -0.002}, {0.0015, 0.001}, {-0.001, 0}, {0, 0.002}, {-0.002, -0.001}};
    for (int k = 0; k < 6; ++k) {
        const double x1 = pts[k][0], x2 = pts[k][1];
        // The field is t = (0.01, −0.02) with L = [[1e-4, 2e-5], [−1e-5, −5e-5]], plus noise. The
        // u1 errors cycle through 1, 2 and 3 mm with k % 3; the u2 errors are 2 mm.
        st.push_back(station(x1, x2, 0.01 + 1e-4 * x1 + 2e-5 * x2 + noise[k][0],
                             -0.02 - 1e-5 * x1 - 5e-5 * x2 + noise[k][1], 0.001 * (1 + k % 3), 0.002));
    }
    return st;
}

TEST(StrainFit, TooFewStationsOrBadDimensionGiveTheDefaultRecordAndNoReport) {
    const TheOperator engine;
    const ComputationParameters par;
    const Strain defaults;
    std::vector<Station> three = {station(0, 0, 1, 0), station(1, 0, 2, 0), station(0, 1, 1, 1)};
    three[0].setX3fp(0);
    three[1].setX3fp(0);
    three[2].setX3fp(1);
    struct {
        std::size_t count;
        int dimension;
    } cases[] = {{2, 2}, {3, 3}, {3, 1}, {3, 4}, {0, 2}};
    for (const auto& c : cases) {
        // Takes the first count stations. All three carry x3, so only the count or the dimension
        // can make a case fail.
        std::vector<Station> st(three.begin(), three.begin() + static_cast<long>(c.count));
        std::string report = "untouched";
        const Strain s = engine.strainForStations(st, par, false, 0, {}, c.dimension, 0, 0.001, true, &report);
        EXPECT_TRUE(s.sameValues(defaults)) << c.count << " stations, dimension " << c.dimension;
        EXPECT_EQ(report, "untouched");
    }
}

// The reference uses a u2 error of 0.0005, equal to the minimum error passed as the eighth
// argument. For identical results, a zero, a negative and an absent error on stations 0–2 must
// each be replaced by that minimum.
TEST(StrainFit, ZeroNegativeAndAbsentErrorsBecomeTheMinimumError) {
    const TheOperator engine;
    const ComputationParameters par;
    std::vector<Station> reference = scatteredStations();
    for (Station& s : reference) s.setU2Err(0.0005);
    std::vector<Station> variants = reference;
    variants[0].setU2Err(0.0);
    variants[1].setU2Err(-3.0);
    variants[2].setU2Err(std::nullopt);
    const Strain a = engine.strainForStations(reference, par, false, 0, {}, 2, 0, 0.0005, false);
    const Strain b = engine.strainForStations(variants, par, false, 0, {}, 2, 0, 0.0005, false);
    EXPECT_TRUE(a.sameValues(b));
    EXPECT_GT(a.emaxErr, 0.0);
}

TEST(StrainFit, DistanceWeightsMatchAWeightedNormalEquationsSolve) {
    const std::vector<Station> st = scatteredStations();
    const Pair point{200.0, 300.0};
    const double alpha = 900.0;
    // Oracle: minimise Σ w (r / σ)² with w = exp(-D² / (2 alpha²)), in Eigen.
    Eigen::MatrixXd X = Eigen::MatrixXd::Zero(12, 6);
    Eigen::VectorXd y(12), wts(12);
    for (int k = 0; k < 6; ++k) {
        const double x1 = *st[k].x1fp(), x2 = *st[k].x2fp();
        const double D2 = (point.first - x1) * (point.first - x1) + (point.second - x2) * (point.second - x2);
        // Example: the station at (0, 0) has D² = 200² + 300² = 130000 and exponent −130000 /
        // 1620000 ≈ −0.080, so w ≈ 0.923.
        const double w = std::exp(-D2 / (2 * alpha * alpha));
        X.row(2 * k) << 1, 0, x1, x2, 0, 0;
        X.row(2 * k + 1) << 0, 1, 0, 0, x1, x2;
        y(2 * k) = *st[k].u1();
        y(2 * k + 1) = *st[k].u2();
        // Each row's weight is the distance weight divided by the square of that component's
        // error.
        wts(2 * k) = w / (*st[k].u1Err() * *st[k].u1Err());
        wts(2 * k + 1) = w / (*st[k].u2Err() * *st[k].u2Err());
    }
    const Eigen::MatrixXd N = X.transpose() * wts.asDiagonal() * X;
    const Eigen::VectorXd a = N.ldlt().solve(X.transpose() * wts.asDiagonal() * y);
    MatL L(2, 2);
    // a(2) to a(5) fill L row by row: L11, L12, L21, L22.
    L << a(2), a(3), a(4), a(5);
    const Expected e = expectedFromGradient(L, false);

    const TheOperator engine;
    const Strain s = engine.strainForStations(st, ComputationParameters{}, true, alpha, point, 2, 0, 0.001, false);
    EXPECT_NEAR(s.emax, static_cast<double>(e.extensions[0]), 1e-9 * std::fabs(static_cast<double>(e.extensions[0])));
    EXPECT_NEAR(s.emin, static_cast<double>(e.extensions[1]), 1e-9 * std::fabs(static_cast<double>(e.extensions[1])));
    EXPECT_NEAR(s.rotation, static_cast<double>(e.rotation(2)), 1e-9 * std::fabs(static_cast<double>(e.rotation(2))));

    // A very large alpha makes every weight 1: the weighted solver then agrees with the SVD fit.
    const Strain plain = engine.strainForStations(st, ComputationParameters{}, false, 0, {}, 2, 0, 0.001, false);
    const Strain wide = engine.strainForStations(st, ComputationParameters{}, true, 1e12, point, 2, 0, 0.001, false);
    // Pointers to members let one loop compare eight fields, the two errors among them.
    for (auto f : {&Strain::emax, &Strain::emin, &Strain::trendEmax, &Strain::maxSh, &Strain::dilation,
                   &Strain::rotation, &Strain::emaxErr, &Strain::rotationErr})
        EXPECT_NEAR(wide.*f, plain.*f, 1e-9 * std::fabs(plain.*f));
}

TEST(StrainFit, FitsTheStationsDoNotDetermineHaveNoResult) {
    const TheOperator engine([] { return std::string("DATE"); });
    // All four stations lie on x2 = 0, so the gradient along x2 cannot be found.
    const std::vector<Station> line = {station(0, 0, 1, 0), station(10, 0, 2, 0), station(20, 0, 3, 0),
                                       station(30, 0, 4, 0)};
    std::vector<Station> same = scatteredStations();
    // Every station is moved to (5, 7), so no gradient can be found.
    for (Station& st : same) {
        st.setX1fp(5);
        st.setX2fp(7);
    }
    struct Case {
        const char* name;
        std::vector<Station> stations;
        bool weighted;
        double alpha;
        Pair point;
        FitFailure failure;
    };
    const Case cases[] = {
        {"collinear stations", line, false, 0, {}, FitFailure::singular},
        {"collinear stations, weighted", line, true, 100, {5, 5}, FitFailure::singular},
        {"one position for all", same, false, 0, {}, FitFailure::singular},
        {"weights that all vanish", scatteredStations(), true, 1e-3, {1e9, 1e9}, FitFailure::singular},
        {"too few stations",
         std::vector<Station>(line.begin(), line.begin() + 2),
         false,
         0,
         {},
         FitFailure::tooFewStations},
    };
    for (const Case& c : cases) {
        std::string report = "untouched";
        FitStatus status;
        // Stderr is captured to require that a failing fit prints nothing.
        testing::internal::CaptureStderr();
        const Strain s = engine.strainForStations(c.stations, ComputationParameters{}, c.weighted, c.alpha, c.point, 2,
                                                  0, 0.001, true, &report, &status);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_TRUE(s.sameValues(Strain{})) << c.name;
        EXPECT_EQ(status.failure, c.failure) << c.name;
        EXPECT_EQ(report, "untouched") << c.name;
    }
    FitStatus status;
    engine.strainForStations(scatteredStations(), ComputationParameters{}, false, 0, {}, 2, 0, 0.001, false, nullptr,
                             &status);
    // A well-posed fit reports success and a condition number above 1 and below kIllConditioned.
    EXPECT_TRUE(status.ok());
    EXPECT_GT(status.conditionNumber, 1.0);
    EXPECT_LT(status.conditionNumber, kIllConditioned);
}

TEST(StrainFit, ErrorLevelDoublesEveryError) {
    const TheOperator engine;
    ComputationParameters one, two;
    two.errorKind = "2s";
    const Strain a = engine.strainForStations(scatteredStations(), one, false, 0, {}, 2, 0, 0.001, false);
    const Strain b = engine.strainForStations(scatteredStations(), two, false, 0, {}, 2, 0, 0.001, false);
    // Exact equality: the error level scales only the errors, never the values.
    EXPECT_EQ(a.emax, b.emax);
    // The derived errors are differences of perturbed quantities: only the linear ones double exactly.
    EXPECT_NEAR(b.emaxErr, 2 * a.emaxErr, 0.05 * a.emaxErr);
    // The rotation error scales linearly with the gradient errors, so it doubles to 1e-9.
    EXPECT_NEAR(b.rotationErr, 2 * a.rotationErr, 1e-9 * a.rotationErr);
}

TEST(StrainFit, ExtremeExtensionIsCappedAtTen) {
    const TheOperator engine;
    // L11 = 20 in the undeformed frame is a Lagrangian extension of 20; L11 = 1 in the deformed
    // frame is an infinite stretch (Almansi value 1/2). Both are stored as 10.
    struct {
        const char* frame;
        double l11;
    } cases[] = {{"i", 20.0}, {"f", 1.0}};
    for (const auto& c : cases) {
        // The corners of the unit square with u1 = l11 · x1, so L11 = l11 and every other
        // component is zero. In the deformed frame L11 = 1 makes I − L singular.
        std::vector<Station> st = {station(0, 0, 0, 0), station(1, 0, c.l11, 0), station(0, 1, 0, 0),
                                   station(1, 1, c.l11, 0)};
        ComputationParameters par;
        par.referenceFrame = c.frame;
        const Strain s = engine.strainForStations(st, par, false, 0, {}, 2, 0, 0.001, false);
        EXPECT_EQ(s.emax, 10.0) << c.frame;
        EXPECT_NEAR(s.trendEmax, 0.0, 1e-9) << c.frame;
        EXPECT_NEAR(s.emin, 0.0, 1e-12) << c.frame;
        // With emax stored as 10 and emin 0, (1 + 10)(1 + 0) − 1 = 10.
        EXPECT_NEAR(s.dilation, 10.0, 1e-12) << c.frame;  // uses the capped value
    }
}

TEST(StrainFit, ThreeStationsFitExactlyAndRigidMotionHasNoStrain) {
    const TheOperator engine([] { return std::string("D"); });
    // A translation (0.3, -0.2) plus a rigid rotation L12 = -0.01, L21 = 0.01.
    std::vector<Station> st;
    for (auto [x1, x2] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {0.0, 100.0}})
        st.push_back(station(x1, x2, 0.3 - 0.01 * x2, -0.2 + 0.01 * x1));
    std::string report;
    const Strain s = engine.strainForStations(st, ComputationParameters{}, false, 0, {}, 2, 0, 0.001, true, &report);
    // ½(L21 − L12) = ½(0.01 + 0.01) = 0.01 rad ≈ 0.573°.
    EXPECT_NEAR(s.rotation, 0.01 * kRadian, 1e-12);
    // Equally det(I + L) − 1 = 1 + 0.01 · 0.01 − 1 = 1e-4.
    EXPECT_NEAR(s.dilation, 0.0 + 0.5 * 0.01 * 0.01 * 2, 1e-12);  // Green strain of a small rotation: ½ LᵀL
    EXPECT_NE(report.find("Chi squared for least squares fit = 0.000000 "), std::string::npos);
    EXPECT_NE(report.find("\t-2.000000e-01 ± "), std::string::npos) << report;  // t2 printed first
}

TEST(StrainDerivation, PureStrainIn3DHasAZeroRotationWithAVerticalAxis) {
    // An exactly symmetric gradient has no rotation; the axis is then undefined and reported
    // vertical, as in 2D, instead of a non-number.
    DMatrix L = doubleMatrix(1, 3, 1, 3), SL = doubleMatrix(1, 3, 1, 3);
    // doubleMatrix(1, 3, 1, 3) indexes from 1, so the diagonal is L[1][1] to L[3][3]. SL holds
    // every gradient error as 1e-5.
    L.fill(0.0);
    SL.fill(1e-5);
    L[1][1] = 1e-3;
    L[2][2] = 2e-3;
    L[3][3] = -1e-3;
    Strain s;
    // Undeformed frame (false), and nullptr for the optional last output.
    engine_internal::deriveStrain(L, SL, 3, false, s, nullptr);
    EXPECT_EQ(s.rotation, 0.0);
    EXPECT_EQ(s.rotAxisT, 0.0);
    EXPECT_EQ(s.rotAxisP, 90.0);
    EXPECT_EQ(s.rotationErr, 0.0);  // the perturbed gradient is symmetric too
    // The maximum lies along x2 (trend 90), the intermediate along x1, the minimum vertical.
    EXPECT_EQ(s.trendEmax, 90.0);
    EXPECT_EQ(s.trendEint, 0.0);
    EXPECT_EQ(s.plungeEmin, 90.0);
}

// One const engine is shared by four threads making 200 calls each. Every result and report must
// match the sequential call. Each thread writes only its own mismatches slot, so the counting
// itself needs no lock.
TEST(StrainFit, ConcurrentCallsGiveTheSequentialResults) {
    const TheOperator engine([] { return std::string("DATE"); });
    const std::vector<Station> st = scatteredStations();
    std::string expectedReport;
    const Strain expected = engine.strainForStations(st, ComputationParameters{}, true, 800, {100, 100}, 2, 0, 0.001,
                                                     true, &expectedReport);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                std::string report;
                const Strain s = engine.strainForStations(st, ComputationParameters{}, true, 800, {100, 100}, 2, 0,
                                                          0.001, true, &report);
                if (!s.sameValues(expected) || report != expectedReport) ++mismatches[static_cast<std::size_t>(t)];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

TEST(PrincipalStrains, VerticalAxesAndExtremeValues) {
    struct {
        double diag[3];
        bool deformed;
        double emax, trendEmax, plungeEmax;
    } cases[] = {
        {{0.01, 0.02, 0.05}, false, std::sqrt(1.1) - 1, 90.0, 90.0},  // vertical maximum: trend 90
        {{0.5, 0.0, -0.1}, true, INFINITY, 0.0, 0.0},                 // Almansi 1/2: infinite stretch
    };
    for (const auto& c : cases) {
        DMatrix t = doubleMatrix(1, 3, 1, 3), r = doubleMatrix(1, 3, 1, 3);
        t.fill(0.0);
        for (int i = 1; i <= 3; ++i) t[i][i] = c.diag[i - 1];
        int error = 0;
        // Row 1 of r holds the largest value: column 1 is the extension, column 2 the trend and
        // column 3 the plunge. The error stays 0 when the call succeeds.
        TheOperator::principalStrains(t, r, 3, c.deformed, error);
        ASSERT_EQ(error, 0);
        // Case 1: Lagrangian 0.05 gives a stretch of sqrt(1 + 2 · 0.05) = sqrt(1.1), an extension
        // of about 0.0488. Case 2: Almansi 0.5 gives a stretch of 1/sqrt(1 − 2 · 0.5), which is
        // infinite, so exact equality with INFINITY is used.
        if (std::isinf(c.emax))
            EXPECT_EQ(r[1][1], c.emax);
        else
            EXPECT_NEAR(r[1][1], c.emax, 1e-15);
        EXPECT_EQ(r[1][2], c.trendEmax);
        EXPECT_EQ(r[1][3], c.plungeEmax);
    }
    // Beyond the Almansi limit the extension is not a number, and the cap does not hide it.
    DMatrix t = doubleMatrix(1, 2, 1, 2), r = doubleMatrix(1, 2, 1, 2);
    // An Almansi value of 0.6 makes 1 − 2 · 0.6 negative, and its square root is not a number.
    t[1][1] = 0.6;
    t[1][2] = t[2][1] = 0.0;
    t[2][2] = 0.1;
    int error = 0;
    TheOperator::principalStrains(t, r, 2, true, error);
    EXPECT_TRUE(std::isnan(r[1][1]));
    // Any comparison with NaN is false, so a cap of the form "greater than 10" leaves the NaN as
    // it is.
    EXPECT_FALSE(r[1][1] > 10.0);
}

TEST(PrincipalStrains, TrendDifferencesFoldAsAxes) {
    struct {
        double a, b, folded;
    } cases[] = {{10, 180, 10}, {0, 350, 10}, {359, 1, 2}, {30, 50, 20}, {0, 90, 90}, {0, 180, 0}};
    // The difference is folded modulo 180 into [0, 90], since axis trends 180° apart are the same.
    // Examples: 10 and 180 differ by 170, giving 10; 359 and 1 differ by 358, which is 178 modulo
    // 180, giving 2; 0 and 180 give 0.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(engine_internal::foldTrendDifference(c.a, c.b), c.folded) << c.a << " " << c.b;
}

}  // namespace
}  // namespace ostrel
