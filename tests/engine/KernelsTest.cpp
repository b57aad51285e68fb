// The linear-algebra kernels against Eigen on seeded random matrices, and their failure flags and
// diagnostics.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <random>

#include "engine/Kernels.h"

namespace ostrel {
namespace {

// Entries are uniform in [-1, 1) and drawn row by row from the shared generator, so each later
// draw from the same generator depends on the shapes asked for before it.
Eigen::MatrixXd randomMatrix(int rows, int cols, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    Eigen::MatrixXd m(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) m(i, j) = dist(rng);
    return m;
}

// Copies a zero-based Eigen matrix into the one-based DMatrix, so Eigen entry (0, 0) lands in
// a[1][1]; the DMatrix must hold at least m.rows() by m.cols() entries from index 1.
void load(DMatrix& a, const Eigen::MatrixXd& m) {
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.cols(); ++j) a[i + 1][j + 1] = m(i, j);
}

// Reverses load: reads rows 1..rows and columns 1..cols of the one-based matrix into a zero-based
// Eigen matrix, ignoring anything beyond them.
Eigen::MatrixXd unload(const DMatrix& a, int rows, int cols) {
    Eigen::MatrixXd m(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) m(i, j) = a[i + 1][j + 1];
    return m;
}

// The error-scaled design of eight nearly collinear stations, its columns scaled to unit length as
// the strain fit does: a shape on which the QR sweeps sometimes stall.
Eigen::MatrixXd nearlyCollinearDesign(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(-1, 1);
    // Both are log-uniform: scale spans 1e-5 to 1e5 and sigma 1e-3 to 1e3, so the coordinates and
    // errors range over many orders of magnitude.
    const double scale = std::pow(10.0, 5 * u(rng)), sigma = std::pow(10.0, 3 * u(rng));
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(16, 6);
    for (int k = 0; k < 8; ++k) {
        // x2 is half of x1 plus a perturbation of order 1e-9 of the scale, which leaves columns 3
        // and 4, and columns 5 and 6, nearly proportional; s lies between 0.5 and 1.5 times sigma.
        const double x1 = u(rng) * scale, x2 = 0.5 * x1 + u(rng) * 1e-9 * scale, s = sigma * (1 + 0.5 * u(rng));
        // Each station fills two rows, the first with the first translation and (x1, x2) in
        // columns 3 and 4, the second with the second translation and (x1, x2) in columns 5 and 6,
        // all divided by that station's s.
        a.row(2 * k) << 1 / s, 0, x1 / s, x2 / s, 0, 0;
        a.row(2 * k + 1) << 0, 1 / s, 0, 0, x1 / s, x2 / s;
    }
    // Right-multiplying by the diagonal of inverse column norms scales each column to unit
    // Euclidean length; for example, column 1 is divided by the square root of the sum of 1/s²
    // over the eight stations.
    return a * a.colwise().norm().cwiseInverse().asDiagonal();
}

// Checks w, v and the U in `a` as a decomposition of A against Eigen.
void expectDecomposition(const DMatrix& a, const DVector& w, const DMatrix& v, const Eigen::MatrixXd& A) {
    // The values are compared only after a descending sort, because Eigen's JacobiSVD returns its
    // singular values in that order while the routine under test need not.
    const int m = int(A.rows()), n = int(A.cols());
    Eigen::VectorXd ws(n);
    for (int j = 0; j < n; ++j) ws(j) = w[j + 1];
    const Eigen::MatrixXd U = unload(a, m, n), V = unload(v, n, n);
    EXPECT_GE(ws.minCoeff(), 0.0);
    Eigen::VectorXd sorted = ws;
    std::sort(sorted.data(), sorted.data() + n, std::greater<>());
    const Eigen::VectorXd ref = Eigen::JacobiSVD<Eigen::MatrixXd>(A).singularValues();
    // The error bound is relative to the largest singular value, and the shape is streamed so that
    // a failure names the matrix.
    EXPECT_LT((sorted - ref).norm(), 1e-13 * ref(0)) << m << "x" << n;
    // U is the thin m by n factor, so its columns are checked for orthonormality with an n by n
    // identity.
    EXPECT_LT((U.transpose() * U - Eigen::MatrixXd::Identity(n, n)).norm(), 1e-13);
    EXPECT_LT((V.transpose() * V - Eigen::MatrixXd::Identity(n, n)).norm(), 1e-13);
    // The rebuilt product is compared with A relative to A's Frobenius norm.
    EXPECT_LT((U * ws.asDiagonal() * V.transpose() - A).norm(), 1e-13 * A.norm());
}

TEST(Kernels, RobustDecompositionConvergesWhereTheSweepsStall) {
    std::mt19937_64 rng(1);
    int stalled = 0, converged = 0;
    // The loop stops after three stalled cases, or after 400000 trials if they never turn up.
    for (int trial = 0; trial < 400000 && stalled < 3; ++trial) {
        const Eigen::MatrixXd A = nearlyCollinearDesign(rng);
        DMatrix a = doubleMatrix(1, 16, 1, 6), v = doubleMatrix(1, 6, 1, 6);
        DVector w = dvector(1, 6);
        load(a, A);
        // done starts true and svdcmp receives its address; afterwards the test reads false as the
        // QR sweeps having failed to converge.
        bool done = true;
        // The stall diagnostic that svdcmp prints is captured and thrown away; as the assertion
        // shows, svdcmp still returns true when it stalls.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(svdcmp(a, 16, 6, w, v, &done));
        testing::internal::GetCapturedStderr();
        // The robust routine needs its own copy of A, because svdcmp has overwritten a with U.
        DMatrix b = doubleMatrix(1, 16, 1, 6), vb = doubleMatrix(1, 6, 1, 6);
        DVector wb = dvector(1, 6);
        load(b, A);
        ASSERT_TRUE(svdRobust(b, 16, 6, wb, vb));
        if (done) {
            // Where the sweeps converge, the robust routine is the sweeps, to the last bit.
            if (converged++ < 20) {
                // Exact equality requires the robust routine to reproduce svdcmp bit for bit;
                // converged is counted on every converged trial, but only the first 20 are
                // compared.
                for (int j = 1; j <= 6; ++j) EXPECT_EQ(wb[j], w[j]);
            }
            continue;
        }
        ++stalled;
        // Stalled cases have no svdcmp answer to match, so the robust result is checked as a full
        // decomposition against Eigen.
        expectDecomposition(b, wb, vb, A);
    }
    // Fails if the 400000 trials turned up fewer than three stalls.
    EXPECT_EQ(stalled, 3) << "no stalled decomposition found";
    // The Jacobi decomposition itself on general matrices, and its refusals.
    const std::pair<int, int> shapes[] = {{2, 2}, {6, 6}, {7, 3}, {60, 12}};
    // These matrices continue the same generator, so the shapes draw after the stall search and
    // depend on how long it ran.
    for (auto [m, n] : shapes) {
        const Eigen::MatrixXd A = randomMatrix(m, n, rng);
        DMatrix a = doubleMatrix(1, m, 1, n), v = doubleMatrix(1, n, 1, n);
        DVector w = dvector(1, n);
        load(a, A);
        ASSERT_TRUE(svdJacobi(a, m, n, w, v));
        expectDecomposition(a, w, v, A);
    }
    DMatrix wide = doubleMatrix(1, 2, 1, 3), v3 = doubleMatrix(1, 3, 1, 3);
    DVector w3 = dvector(1, 3);
    wide.fill(1);
    // A 2 by 3 matrix has more columns than rows, and svdJacobi refuses it.
    EXPECT_FALSE(svdJacobi(wide, 2, 3, w3, v3));
    DMatrix bad = doubleMatrix(1, 3, 1, 2), v2 = doubleMatrix(1, 2, 1, 2);
    DVector w2 = dvector(1, 2);
    bad.fill(NAN);
    // An all-NaN input is also refused rather than decomposed.
    EXPECT_FALSE(svdJacobi(bad, 3, 2, w2, v2));
}

TEST(Kernels, SvdcmpAgreesWithEigen) {
    std::mt19937_64 rng(7);
    const std::pair<int, int> shapes[] = {{2, 2}, {3, 3}, {6, 6}, {7, 3}, {40, 6}, {60, 12}, {12, 12}};
    for (auto [m, n] : shapes) {
        for (int trial = 0; trial < 5; ++trial) {
            const Eigen::MatrixXd A = randomMatrix(m, n, rng);
            DMatrix a = doubleMatrix(1, m, 1, n), v = doubleMatrix(1, n, 1, n);
            DVector w = dvector(1, n);
            load(a, A);
            // The convergence flag is left out here, and every call must succeed.
            ASSERT_TRUE(svdcmp(a, m, n, w, v));
            Eigen::VectorXd ws(n);
            for (int j = 0; j < n; ++j) ws(j) = w[j + 1];
            const Eigen::MatrixXd U = unload(a, m, n), V = unload(v, n, n);
            // Non-negative values equal to Eigen's (once sorted), orthonormal factors, A rebuilt.
            EXPECT_GE(ws.minCoeff(), 0.0);
            Eigen::VectorXd sorted = ws;
            std::sort(sorted.data(), sorted.data() + n, std::greater<>());
            const Eigen::VectorXd ref = Eigen::JacobiSVD<Eigen::MatrixXd>(A).singularValues();
            EXPECT_LT((sorted - ref).norm(), 1e-13 * ref(0)) << m << "x" << n;
            EXPECT_LT((U.transpose() * U - Eigen::MatrixXd::Identity(n, n)).norm(), 1e-13);
            EXPECT_LT((V.transpose() * V - Eigen::MatrixXd::Identity(n, n)).norm(), 1e-13);
            EXPECT_LT((U * ws.asDiagonal() * V.transpose() - A).norm(), 1e-13 * A.norm());
        }
    }
}

TEST(Kernels, JacobiAgreesWithEigenAndSortsDescending) {
    std::mt19937_64 rng(11);
    for (int n : {2, 3, 6}) {
        for (int trial = 0; trial < 5; ++trial) {
            const Eigen::MatrixXd B = randomMatrix(n, n, rng);
            // Adding the transpose makes S symmetric, which jacobi requires.
            const Eigen::MatrixXd S = B + B.transpose();
            DMatrix a = doubleMatrix(1, n, 1, n), v = doubleMatrix(1, n, 1, n);
            DVector d = dvector(1, n);
            load(a, S);
            int nrot = 0, error = 0;
            // jacobi stores the eigenvalues in d, the eigenvectors in the columns of v, and the
            // count of rotations in nrot.
            jacobi(a, n, d, v, nrot, error);
            ASSERT_EQ(error, 0);
            // A random symmetric matrix has nonzero off-diagonal entries, so at least one rotation
            // is expected.
            EXPECT_GT(nrot, 0);
            sortEigenDescending(d, v, n);
            // Eigen returns eigenvalues in ascending order; reversing them matches the descending
            // order of sortEigenDescending.
            const Eigen::VectorXd ref = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(S).eigenvalues().reverse();
            const Eigen::MatrixXd V = unload(v, n, n);
            for (int k = 0; k < n; ++k) {
                // Both tolerances are relative to the largest absolute eigenvalue, because S can
                // have eigenvalues of either sign.
                EXPECT_NEAR(d[k + 1], ref(k), 1e-13 * ref.cwiseAbs().maxCoeff());
                // Each column k of V must satisfy S v = d[k] v, which also checks that the sort
                // moved the vectors along with their values.
                EXPECT_LT((S * V.col(k) - d[k + 1] * V.col(k)).norm(), 1e-13 * ref.cwiseAbs().maxCoeff());
            }
            EXPECT_LT((V.transpose() * V - Eigen::MatrixXd::Identity(n, n)).norm(), 1e-13);
        }
    }
}

TEST(Kernels, JacobiOnADiagonalMatrixMakesNoRotation) {
    DMatrix a = doubleMatrix(1, 3, 1, 3), v = doubleMatrix(1, 3, 1, 3);
    DVector d = dvector(1, 3);
    a.fill(0.0);
    a[1][1] = 1;
    a[2][2] = 3;
    a[3][3] = 3;
    // Starting nrot and error at -1 shows that jacobi writes both of them.
    int nrot = -1, error = -1;
    jacobi(a, 3, d, v, nrot, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(nrot, 0);
    // With no rotations v stays exactly the identity, so exact equality holds.
    EXPECT_EQ(unload(v, 3, 3), Eigen::MatrixXd::Identity(3, 3));
    // Equal values: the last one met wins, so the column that held position 3 comes first.
    sortEigenDescending(d, v, 3);
    EXPECT_EQ(d[1], 3);
    EXPECT_EQ(d[2], 3);
    EXPECT_EQ(d[3], 1);
    // v[3][1] equal to 1 shows that the first column is now the old third unit vector, the one
    // that went with d[3].
    EXPECT_EQ(v[3][1], 1.0);
    EXPECT_EQ(v[2][2], 1.0);
    EXPECT_EQ(v[1][3], 1.0);
}

TEST(Kernels, FailuresSetTheirFlagsAndPrintTwoLines) {
    {
        DMatrix a = doubleMatrix(1, 2, 1, 2), b = doubleMatrix(1, 2, 1, 1);
        // The second row is all zero, so the matrix is singular.
        a[1][1] = 1;
        a[1][2] = 2;
        a[2][1] = 0;
        a[2][2] = 0;
        b[1][1] = 1;
        b[2][1] = 1;
        int error = 0;
        testing::internal::CaptureStderr();
        gaussj(a, 2, b, 1, error);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Numerical Recipes run-time error...\ngaussj: Singular Matrix\n");
        // gaussj sets error to 1 and writes the two diagnostic lines instead of stopping the
        // program.
        EXPECT_EQ(error, 1);
    }
    {
        // A non-number never lets the off-diagonal sum reach 0.
        DMatrix a = doubleMatrix(1, 2, 1, 2), v = doubleMatrix(1, 2, 1, 2);
        DVector d = dvector(1, 2);
        a[1][1] = 1;
        // Both off-diagonal entries are NaN, which keeps the matrix symmetric.
        a[1][2] = a[2][1] = NAN;
        a[2][2] = 2;
        int nrot = 0, error = 0;
        testing::internal::CaptureStderr();
        jacobi(a, 2, d, v, nrot, error);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Numerical Recipes run-time error...\nToo many iterations in routine jacobi\n");
        EXPECT_EQ(error, 1);
    }
    {
        // Nor does it let the QR sweeps converge; the routine reports and goes on.
        DMatrix a = doubleMatrix(1, 3, 1, 2), v = doubleMatrix(1, 2, 1, 2);
        DVector w = dvector(1, 2);
        a[1][1] = 1;
        a[1][2] = 2;
        a[2][1] = NAN;
        a[2][2] = 3;
        a[3][1] = 4;
        a[3][2] = 5;
        testing::internal::CaptureStderr();
        // svdcmp still returns true after a failed sweep.
        EXPECT_TRUE(svdcmp(a, 3, 2, w, v));
        const std::string err = testing::internal::GetCapturedStderr();
        // rfind with position 0 finds the text only at the start, so the check requires the output
        // to begin with the two lines and allows more to follow.
        EXPECT_EQ(err.rfind("Numerical Recipes run-time error...\nno convergence in 30 svdcmp iterations\n", 0), 0u)
            << err;
    }
}

TEST(Kernels, GaussjInvertsAndSolves) {
    std::mt19937_64 rng(3);
    // Adding 3 times the identity shifts each eigenvalue of the random matrix by 3, moving them
    // away from zero.
    const Eigen::MatrixXd A = randomMatrix(5, 5, rng) + 3 * Eigen::MatrixXd::Identity(5, 5);
    const Eigen::MatrixXd B = randomMatrix(5, 2, rng);
    DMatrix a = doubleMatrix(1, 5, 1, 5), b = doubleMatrix(1, 5, 1, 2);
    load(a, A);
    load(b, B);
    // error starts at 1, so the check below shows that gaussj clears it on success.
    int error = 1;
    // On return a holds the inverse and b holds the solution of A X = B, as the two checks
    // compare.
    gaussj(a, 5, b, 2, error);
    EXPECT_EQ(error, 0);
    EXPECT_LT((unload(a, 5, 5) - A.inverse()).norm(), 1e-13);
    EXPECT_LT((unload(b, 5, 2) - A.partialPivLu().solve(B)).norm(), 1e-13);

    DMatrix id = doubleMatrix(1, 3, 1, 3), rhs = doubleMatrix(1, 3, 1, 1);
    load(id, Eigen::MatrixXd::Identity(3, 3));
    for (int i = 1; i <= 3; ++i) rhs[i][1] = i * 1.5;
    gaussj(id, 3, rhs, 1, error);
    // Inverting the identity leaves it exactly unchanged, and the right-hand side keeps its
    // values, so rhs[2][1] is still 2 × 1.5 = 3.0.
    EXPECT_EQ(unload(id, 3, 3), Eigen::MatrixXd::Identity(3, 3));
    EXPECT_EQ(rhs[2][1], 3.0);
}

// A fit problem of 30 observations and 6 parameters.
struct FitProblem {
    // X is the 30 by 6 design, y the observations and sig their errors.
    Eigen::MatrixXd X;
    Eigen::VectorXd y, sig;
};

FitProblem fitProblem() {
    std::mt19937_64 rng(5);
    // The seed is fixed, so each call returns the same problem; sig is uniform in [1, 3) and
    // therefore never zero.
    FitProblem p{randomMatrix(30, 6, rng), randomMatrix(30, 1, rng), (randomMatrix(30, 1, rng).array() + 2.0).matrix()};
    return p;
}

TEST(Kernels, LfitWithUnitWeightsAgreesWithSvdFit) {
    const FitProblem p = fitProblem();
    const int n = 30, m = 6;
    DMatrix x = doubleMatrix(1, n, 1, m), u = doubleMatrix(1, n, 1, m), covar = doubleMatrix(1, m, 1, m);
    DMatrix v = doubleMatrix(1, m, 1, m), cvm = doubleMatrix(1, m, 1, m);
    DVector y = dvector(1, n), sig = dvector(1, n), w = dvector(1, n), a1 = dvector(1, m), a2 = dvector(1, m);
    DVector sv = dvector(1, m);
    load(x, p.X);
    // svdFit receives its own copy of the design in u, separate from the x that lfit reads.
    load(u, p.X);
    for (int i = 1; i <= n; ++i) {
        y[i] = p.y(i - 1);
        sig[i] = p.sig(i - 1);
        // With every weight set to 1, lfit has to match the decomposition fit, which takes no
        // weights.
        w[i] = 1.0;
    }
    double chi1 = 0, chi2 = 0;
    int error = 1;
    lfit(x, y, sig, n, w, a1, m, covar, chi1, error);
    ASSERT_EQ(error, 0);
    ASSERT_TRUE(svdFit(y, sig, n, a2, m, u, v, sv, chi2));
    // The decomposition's covariance is rebuilt from v and the singular values to compare with
    // lfit's covar.
    ASSERT_TRUE(svdCovariance(v, m, sv, cvm));
    EXPECT_NEAR(chi1, chi2, 1e-12 * chi2);
    for (int j = 1; j <= m; ++j) {
        EXPECT_NEAR(a1[j], a2[j], 1e-12);
        for (int k = 1; k <= m; ++k) EXPECT_NEAR(covar[j][k], cvm[j][k], 1e-12);
    }
    // And both are the weighted least-squares solution.
    const Eigen::MatrixXd Xs = p.sig.cwiseInverse().asDiagonal() * p.X;
    const Eigen::VectorXd ref = Xs.colPivHouseholderQr().solve(p.sig.cwiseInverse().asDiagonal() * p.y);
    for (int j = 1; j <= m; ++j) EXPECT_NEAR(a2[j], ref(j - 1), 1e-12);

    // Zero weights leave a zero normal matrix.
    w.fill(0.0);
    testing::internal::CaptureStderr();
    lfit(x, y, sig, n, w, a1, m, covar, chi1, error);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, 1);
}

TEST(Kernels, SvdFitGivesTheMinimumNormSolutionForDependentColumns) {
    FitProblem p = fitProblem();
    // Column 4 (zero-based 3) now duplicates column 2, so the design has rank 5.
    p.X.col(3) = p.X.col(1);
    const int n = 30, m = 6;
    DMatrix u = doubleMatrix(1, n, 1, m), v = doubleMatrix(1, m, 1, m);
    DVector y = dvector(1, n), sig = dvector(1, n), a = dvector(1, m), w = dvector(1, m);
    load(u, p.X);
    for (int i = 1; i <= n; ++i) {
        y[i] = p.y(i - 1);
        sig[i] = p.sig(i - 1);
    }
    double chi = 0;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(svdFit(y, sig, n, a, m, u, v, w, chi));
    // The rank deficiency is dealt with silently, with nothing written to stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Exactly one singular value is zeroed, matching the single dependent column.
    EXPECT_EQ(std::count_if(&w[1], &w[1] + m, [](double x) { return x == 0.0; }), 1);
    const Eigen::MatrixXd Xs = p.sig.cwiseInverse().asDiagonal() * p.X;
    // completeOrthogonalDecomposition gives the minimum-norm solution, the one expected from
    // zeroing the singular value.
    const Eigen::VectorXd ref = Xs.completeOrthogonalDecomposition().solve(p.sig.cwiseInverse().asDiagonal() * p.y);
    for (int j = 1; j <= m; ++j) EXPECT_NEAR(a[j], ref(j - 1), 1e-12);
    // a[2] and a[4] are the one-based coefficients of the duplicated columns, and the minimum-norm
    // solution splits their shared effect equally.
    EXPECT_NEAR(a[2], a[4], 1e-12);
}

TEST(Kernels, HypotSafe) {
    EXPECT_EQ(hypotSafe(0, 0), 0.0);
    EXPECT_EQ(hypotSafe(3, 4), 5.0);
    EXPECT_EQ(hypotSafe(-4, 3), 5.0);
    // Squaring 1e200 overflows a double and squaring 1e-200 underflows to zero, yet the result
    // here must be finite and exact to within a few ulps.
    EXPECT_DOUBLE_EQ(hypotSafe(1e200, 1e200), 1e200 * std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(hypotSafe(1e-200, 1e-200), 1e-200 * std::sqrt(2.0));
}

// The design of a plane strain fit to three stations: for station k, row 2k-1 is [1, 0, x, y, 0, 0]
// and row 2k is [0, 1, 0, 0, x, y] (the unknowns t1, t2, L11, L12, L21, L22), with each column
// scaled as the fit scales them.
struct TripleFit {
    // These are one-based 6 by 6 storage for the design and length-6 observations and errors.
    DMatrix x = doubleMatrix(1, 6, 1, 6);
    DVector y = dvector(1, 6), sig = dvector(1, 6);
};

void fillTripleFit(TripleFit& f, const double px[3], const double py[3], std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    f.x.fill(0.0);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 2; ++i) {
            // Rows come in pairs per station: for k = 1 and i = 1, r is 4, and that row fills
            // column 2 and columns 5 and 6.
            const int r = 2 * k + i + 1;
            f.x[r][i + 1] = 1.0;
            f.x[r][3 + 2 * i] = px[k];
            f.x[r][4 + 2 * i] = py[k];
            f.y[r] = 1e-3 * unit(rng);
            // y is small and sig lies in [0.5e-3, 2.5e-3), so it stays positive.
            f.sig[r] = 1e-3 * (1.5 + unit(rng));
        }
    // Each translation column to unit length, the gradient's by the longest of them.
    double norms[7] = {}, gradient = 0;
    for (int j = 1; j <= 6; ++j) {
        // The norms are taken over the sig-weighted columns, but the weighting is not stored in x;
        // only the scaling below is applied.
        for (int r = 1; r <= 6; ++r) norms[j] += f.x[r][j] / f.sig[r] * f.x[r][j] / f.sig[r];
        norms[j] = std::sqrt(norms[j]);
        // gradient is the largest norm among columns 3 to 6.
        if (j > 2) gradient = std::max(gradient, norms[j]);
    }
    for (int j = 1; j <= 6; ++j)
        for (int r = 1; r <= 6; ++r) f.x[r][j] /= j > 2 && gradient > 0 ? gradient : norms[j];
}

// The direct solve of exactly determined plane fits equals the decomposition's answer, its
// covariance and its condition number to 1e-12 on random triangles, and refuses (leaving the fit to
// the decomposition) exactly the triangles whose condition number is not below the bound: nearly
// collinear ones, and flat or repeated ones the decomposition calls singular.
TEST(Kernels, ExactComponentFitEqualsTheDecompositionAndRefusesIllConditionedTriples) {
    std::mt19937_64 rng(29);
    std::uniform_real_distribution<double> coordinate(-5e4, 5e4);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The condition-number bound, applied both by exactComponentFit and by the checks on the
    // decomposition below.
    constexpr double bound = 100.0;
    int direct = 0, refused = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        double px[3], py[3];
        for (int k = 0; k < 3; ++k) px[k] = coordinate(rng), py[k] = coordinate(rng);
        // A third of the triangles flattened towards the line of the first two, down to exactly
        // on it, and some with a repeated vertex.
        if (trial % 3 == 1) {
            // t places the foot along the first edge and flatness lies between 1e-8 and 1; the
            // offset (-dy, dx) times flatness is perpendicular to that edge and scaled by its
            // length.
            const double t = unit(rng), flatness = std::pow(10.0, -8.0 * std::fabs(unit(rng)));
            px[2] = px[0] + t * (px[1] - px[0]) - flatness * (py[1] - py[0]);
            py[2] = py[0] + t * (py[1] - py[0]) + flatness * (px[1] - px[0]);
            // These trials also satisfy trial % 3 == 1 and put the third vertex exactly at the
            // midpoint of the first edge, so it is collinear.
            if (trial % 30 == 1) px[2] = px[0] + 0.5 * (px[1] - px[0]), py[2] = py[0] + 0.5 * (py[1] - py[0]);
            // A third vertex equal to the second repeats a station.
            if (trial % 30 == 4) px[2] = px[1], py[2] = py[1];
        }
        // The fit works about the stations' mean position.
        const double cx = (px[0] + px[1] + px[2]) / 3, cy = (py[0] + py[1] + py[2]) / 3;
        // The vertices are centred on their mean before the design is built.
        for (int k = 0; k < 3; ++k) px[k] -= cx, py[k] -= cy;
        TripleFit f;
        fillTripleFit(f, px, py, rng);

        DVector a1 = dvector(1, 6), a2 = dvector(1, 6), w = dvector(1, 6);
        DMatrix c1 = doubleMatrix(1, 6, 1, 6), c2 = doubleMatrix(1, 6, 1, 6), v = doubleMatrix(1, 6, 1, 6);
        DMatrix u = doubleMatrix(1, 6, 1, 6);
        for (int i = 1; i <= 6; ++i)
            for (int j = 1; j <= 6; ++j) u[i][j] = f.x[i][j];
        // The chi values start at -1, so the checks below show that they were written.
        double chi1 = -1, chi2 = -1, condition = 0;
        const bool solved = exactComponentFit(f.x, f.y, f.sig, 6, 6, 2, bound, a1, c1, chi1, condition);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(svdFit(f.y, f.sig, 6, a2, 6, u, v, w, chi2));
        testing::internal::GetCapturedStderr();
        double largest = 0, smallest = HUGE_VAL;
        for (int j = 1; j <= 6; ++j) largest = std::max(largest, w[j]), smallest = std::min(smallest, w[j]);
        // The condition number is the largest singular value over the smallest, and infinite when
        // any singular value is zero, as with the repeated vertex.
        const double svdCondition = smallest > 0 ? largest / smallest : HUGE_VAL;
        if (!solved) {
            ++refused;
            // The relative slack of 1e-9 keeps a refusal near the bound from failing on rounding.
            EXPECT_GT(svdCondition, bound * (1 - 1e-9)) << "trial " << trial;
            continue;
        }
        ++direct;
        // An accepted triple must be below the bound, with the same slack.
        ASSERT_LT(svdCondition, bound * (1 + 1e-9)) << "trial " << trial;
        ASSERT_TRUE(svdCovariance(v, 6, w, c2));
        EXPECT_NEAR(condition, svdCondition, 1e-12 * svdCondition) << "trial " << trial;
        // aNorm and cNorm are the largest absolute coefficient and covariance entry, and bNorm is
        // the squared length of the weighted observations; each sets the scale of a tolerance.
        double aNorm = 0, cNorm = 0, bNorm = 0;
        for (int j = 1; j <= 6; ++j) {
            aNorm = std::max(aNorm, std::fabs(a2[j]));
            bNorm += f.y[j] / f.sig[j] * f.y[j] / f.sig[j];
            for (int k = 1; k <= 6; ++k) cNorm = std::max(cNorm, std::fabs(c2[j][k]));
        }
        for (int j = 1; j <= 6; ++j) {
            EXPECT_NEAR(a1[j], a2[j], 1e-12 * aNorm) << "trial " << trial << " unknown " << j;
            for (int k = 1; k <= 6; ++k) EXPECT_NEAR(c1[j][k], c2[j][k], 1e-12 * cNorm) << "trial " << trial;
        }
        // Both residuals are rounding only.
        EXPECT_LE(chi1, 1e-24 * bNorm);
        EXPECT_LE(chi2, 1e-24 * bNorm);
    }
    // These counts require both the direct branch and the refusal branch to have been exercised
    // substantially.
    EXPECT_GT(direct, 1500);
    EXPECT_GT(refused, 200);
}

// A design that is not split by component (correlated components couple the two rows of a
// station), or not square, is left to the decomposition.
TEST(Kernels, ExactComponentFitLeavesCoupledOrOtherShapesToTheDecomposition) {
    std::mt19937_64 rng(3);
    // The triangle's centroid is already the origin and its vertices are not collinear, so the
    // plain call is accepted.
    const double px[3] = {-1.0, 2.0, -1.0}, py[3] = {-1.0, 0.0, 1.0};
    TripleFit f;
    fillTripleFit(f, px, py, rng);
    DVector a = dvector(1, 6);
    DMatrix c = doubleMatrix(1, 6, 1, 6);
    double chi = 0, condition = 0;
    ASSERT_TRUE(exactComponentFit(f.x, f.y, f.sig, 6, 6, 2, 100.0, a, c, chi, condition));
    // Changing the argument from 2 to 3 makes exactComponentFit refuse the same design.
    EXPECT_FALSE(exactComponentFit(f.x, f.y, f.sig, 6, 6, 3, 100.0, a, c, chi, condition));
    // A 6 by 5 shape is not square and is refused.
    EXPECT_FALSE(exactComponentFit(f.x, f.y, f.sig, 6, 5, 2, 100.0, a, c, chi, condition));
    f.x[4][1] = -0.3;  // station 2's second row less 0.3 of its first
    // A nonzero entry that links the two rows of one station is refused.
    EXPECT_FALSE(exactComponentFit(f.x, f.y, f.sig, 6, 6, 2, 100.0, a, c, chi, condition));
}

}  // namespace
}  // namespace ostrel
