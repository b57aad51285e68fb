/*
 * Implements the dense kernels the header declares: Gauss-Jordan elimination and a normal-equation
 * fit built on it, an SVD fit, a closed-form solver for a fit that splits into two 3 × 3 blocks,
 * and cyclic Jacobi eigen-decomposition. The SVD fit runs Householder bidiagonalisation and
 * implicit-shift QR sweeps. When a value fails to converge, it falls back to one-sided Jacobi
 * rotations on a saved copy of the matrix. DMatrix and DVector arguments are addressed from index
 * 1, and work arrays are scoped objects whose ok() is checked before use. The SVD helpers share
 * the superdiagonal rv1 and must run in the order bidiagonalise, accumulateRight, accumulateLeft,
 * diagonalise, each reading what the previous one left in a, w and rv1.
 */
#include "engine/Kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace ostrel {

void reportNumericalError(const char* message) {
    // One write, so that diagnostics of calls on different threads do not interleave.
    std::string text = "Numerical Recipes run-time error...\n";
    text += message;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    // Flushing makes the diagnostic appear at once even when standard error has been given a
    // buffer.
    std::fflush(stderr);
}

// An inverted row or column range gives a count of zero rather than a negative count cast to
// size_t: rows 1..0 with columns 1..3 allocate nothing and ok() stays true. Up to 256 elements,
// for example 16 × 16, stay inside the object.
DMatrix::DMatrix(int rowLow, int rowHigh, int colLow, int colHigh)
    : rowLow_(rowLow),
      rowHigh_(rowHigh),
      colLow_(colLow),
      colHigh_(colHigh),
      storage_(rowHigh >= rowLow && colHigh >= colLow
                   ? static_cast<std::size_t>(rowHigh - rowLow + 1) * static_cast<std::size_t>(colHigh - colLow + 1)
                   : 0) {
    // The row handles are computed, not stored, so only the block of elements can fail.
    if (!storage_.ok()) reportNumericalError("allocation failure 2 in matrix()");
}

// Sets every element of the full index range; an empty range writes nothing.
void DMatrix::fill(double value) {
    for (int i = rowLow_; i <= rowHigh_; ++i)
        for (int j = colLow_; j <= colHigh_; ++j) (*this)[i][j] = value;
}

namespace {

// Returns |a| with the sign of b, where b = 0 (and −0) counts as positive: signOf(3, −0.5) is −3
// and signOf(−3, 0) is 3.
double signOf(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

}  // namespace

// Each of the n passes takes the largest element among unpivoted rows and columns and moves it
// onto the diagonal by a row swap. It then normalises that row and clears the pivot column in
// every other row, building the inverse in place of a. indxr and indxc record each pass's pivot
// row and column so the implied column swaps can be undone at the end.
void gaussj(DMatrix& a, int n, DMatrix& b, int m, int& error) {
    error = 0;
    IVector indxc = ivector(1, n), indxr = ivector(1, n), ipiv = ivector(1, n);
    if (!indxc.ok() || !indxr.ok() || !ipiv.ok()) {
        error = 1;
        return;
    }
    ipiv.fill(0);
    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        int irow = 0, icol = 0;
        for (int j = 1; j <= n; ++j) {
            // A row whose index has already served as a pivot column holds a finished pivot row
            // and is skipped.
            if (ipiv[j] == 1) continue;
            for (int k = 1; k <= n; ++k) {
                if (ipiv[k] != 0) continue;
                // The first eligible element is taken whatever its value, so that a pivot is
                // chosen even when every candidate is a non-number.
                if (irow == 0 || std::fabs(a[j][k]) >= big) {
                    big = std::fabs(a[j][k]);
                    irow = j;
                    icol = k;
                }
            }
        }
        // Pass i leaves n − i + 1 rows and columns unused, so the search always sets irow and icol
        // to valid indexes before this increment.
        ++ipiv[icol];
        // Row swaps are applied to b as well, so each right-hand side follows its equation; the
        // column change is only recorded and undone later.
        if (irow != icol) {
            for (int l = 1; l <= n; ++l) std::swap(a[irow][l], a[icol][l]);
            for (int l = 1; l <= m; ++l) std::swap(b[irow][l], b[icol][l]);
        }
        indxr[i] = irow;
        indxc[i] = icol;
        // A zero pivot sets error but does not stop the pass: pivinv becomes infinite, and the
        // rest of a and b fill with infinities or non-numbers.
        if (a[icol][icol] == 0.0) {
            error = 1;
            reportNumericalError("gaussj: Singular Matrix");
        }
        const double pivinv = 1.0 / a[icol][icol];
        // Setting the pivot to 1 before the row is scaled leaves pivinv in that position, which is
        // the inverse's entry there.
        a[icol][icol] = 1.0;
        for (int l = 1; l <= n; ++l) a[icol][l] *= pivinv;
        for (int l = 1; l <= m; ++l) b[icol][l] *= pivinv;
        for (int ll = 1; ll <= n; ++ll) {
            if (ll == icol) continue;
            const double dum = a[ll][icol];
            // Zeroing this entry first means the update below leaves −dum·pivinv in it, because
            // a[icol][icol] now holds pivinv; the inverse's column is built in place.
            a[ll][icol] = 0.0;
            for (int l = 1; l <= n; ++l) a[ll][l] -= a[icol][l] * dum;
            for (int l = 1; l <= m; ++l) b[ll][l] -= b[icol][l] * dum;
        }
    }
    // Row swaps of the system are column swaps of the inverse. They are undone in the reverse
    // order of the passes.
    for (int l = n; l >= 1; --l) {
        if (indxr[l] == indxc[l]) continue;
        for (int k = 1; k <= n; ++k) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
    }
}

// Sums the lower triangle of the weighted normal matrix Σ w·xxᵀ/σ² into covar and the right-hand
// side into beta's one column. It then mirrors the triangle and solves with gaussj. Since ia is
// all 1 and mfit equals ma, expandCovariance at the end swaps each row and column with itself and
// leaves covar as gaussj returned it.
void lfit(const DMatrix& x, const DVector& y, const DVector& sig, int ndata, const DVector& w, DVector& a, int ma,
          DMatrix& covar, double& chisq, int& error) {
    error = 0;
    IVector ia = ivector(1, ma);
    DMatrix beta = doubleMatrix(1, ma, 1, 1);
    if (!ia.ok() || !beta.ok()) {
        error = 1;
        return;
    }
    ia.fill(1);
    const int mfit = ma;
    // With ma = 0 the diagnostic is written but the fit goes on with every parameter loop empty,
    // so chisq becomes Σ w·(y/σ)².
    if (mfit == 0) reportNumericalError("lfit: no parameters to be fitted");
    for (int j = 1; j <= mfit; ++j) {
        for (int k = 1; k <= mfit; ++k) covar[j][k] = 0.0;
        beta[j][1] = 0.0;
    }
    for (int i = 1; i <= ndata; ++i) {
        const auto xi = x[i];
        const double sig2i = 1.0 / (sig[i] * sig[i]);
        for (int j = 1; j <= ma; ++j) {
            const double wt = xi[j] * sig2i * w[i];
            // Only k ≤ j is summed here; the loop after the data copies the triangle above the
            // diagonal.
            for (int k = 1; k <= j; ++k) covar[j][k] += wt * xi[k];
            beta[j][1] += y[i] * wt;
        }
    }
    for (int j = 2; j <= mfit; ++j)
        for (int k = 1; k < j; ++k) covar[k][j] = covar[j][k];
    int singular = 0;
    // gaussj replaces covar by the inverse of the normal matrix, which is the parameter
    // covariance, and beta by the fitted coefficients.
    gaussj(covar, mfit, beta, 1, singular);
    if (singular) {
        error = 1;
        return;
    }
    for (int j = 1; j <= ma; ++j) a[j] = beta[j][1];
    // Each squared normalised residual is weighted by w[i], the same weight the normal matrix
    // used.
    chisq = 0.0;
    for (int i = 1; i <= ndata; ++i) {
        const auto xi = x[i];
        double sum = 0.0;
        for (int j = 1; j <= ma; ++j) sum += a[j] * xi[j];
        const double r = (y[i] - sum) / sig[i];
        chisq += w[i] * r * r;
    }
    expandCovariance(covar, ma, ia, mfit);
}

// The unscaled design is copied into design before u's rows are divided by sig, because u is
// overwritten by the decomposition and chisq needs the original rows. b holds y/σ, the right-hand
// side of the scaled system.
bool svdFit(const DVector& y, const DVector& sig, int ndata, DVector& a, int ma, DMatrix& u, DMatrix& v, DVector& w,
            double& chisq, bool* converged) {
    // *converged is set false only when svdRobust returns false; the allocation failures here and
    // in svdBackSub leave it true.
    if (converged) *converged = true;
    DMatrix design = doubleMatrix(1, ndata, 1, ma);
    DVector b = dvector(1, ndata);
    if (!design.ok() || !b.ok()) return false;
    for (int i = 1; i <= ndata; ++i) {
        auto ui = u[i];
        auto di = design[i];
        for (int j = 1; j <= ma; ++j) {
            di[j] = ui[j];
            ui[j] /= sig[i];
        }
        b[i] = y[i] / sig[i];
    }
    if (!svdRobust(u, ndata, ma, w, v)) {
        if (converged) *converged = false;
        return false;
    }
    // Both decomposition paths give non-negative singular values, so starting wmax at 0 finds
    // their maximum; if all are 0 the threshold is 0 and nothing is cleared.
    double wmax = 0.0;
    for (int j = 1; j <= ma; ++j)
        if (w[j] > wmax) wmax = w[j];
    // Values below this threshold are zeroed so svdBackSub drops their directions: with wmax = 10,
    // any value below 2.2e-11 becomes 0.
    const double thresh = 2.2e-12 * wmax;
    for (int j = 1; j <= ma; ++j)
        if (w[j] < thresh) w[j] = 0.0;
    if (!svdBackSub(u, w, v, ndata, ma, b, a)) return false;
    chisq = 0.0;
    // The unscaled row's residual divided by sig[i] equals the residual of the error-scaled
    // system.
    for (int i = 1; i <= ndata; ++i) {
        const auto di = design[i];
        double sum = 0.0;
        for (int j = 1; j <= ma; ++j) sum += a[j] * di[j];
        const double r = (y[i] - sum) / sig[i];
        chisq += r * r;
    }
    return true;
}

namespace {

// The largest eigenvalue of the symmetric 3 × 3 matrix s, from the trigonometric solution of its
// characteristic cubic.
double largestEigenvalue3(const double s[3][3]) {
    // off is the sum of the squared off-diagonal elements. When it is zero the matrix is diagonal
    // and its largest diagonal entry is the answer; this also keeps p from being 0 in the
    // divisions below.
    const double off = s[0][1] * s[0][1] + s[0][2] * s[0][2] + s[1][2] * s[1][2];
    if (off == 0.0) return std::max({s[0][0], s[1][1], s[2][2]});
    // With q the diagonal mean and p the root-mean-square spread, B = (S − qI)/p has eigenvalues
    // 2cos(φ + 2πk/3), where φ = acos(det B / 2)/3. k = 0 gives the largest, so λmax = q + 2p·cos
    // φ.
    const double q = (s[0][0] + s[1][1] + s[2][2]) / 3.0;
    const double d0 = s[0][0] - q, d1 = s[1][1] - q, d2 = s[2][2] - q;
    const double p = std::sqrt((d0 * d0 + d1 * d1 + d2 * d2 + 2.0 * off) / 6.0);
    const double b[3][3] = {
        {d0 / p, s[0][1] / p, s[0][2] / p}, {s[0][1] / p, d1 / p, s[1][2] / p}, {s[0][2] / p, s[1][2] / p, d2 / p}};
    const double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                       b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                       b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
    // Rounding can push det B / 2 just past ±1, where acos would give a non-number; clamping keeps
    // it defined.
    const double r = std::clamp(det / 2.0, -1.0, 1.0);
    return q + 2.0 * p * std::cos(std::acos(r) / 3.0);
}

// The inverse of the 3 × 3 matrix m by Gauss-Jordan elimination with partial pivoting; false when
// a pivot is zero or a number is not finite.
bool invert3(const double m[3][3], double inverse[3][3]) {
    double w[3][6];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            w[r][c] = m[r][c];
            w[r][c + 3] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::fabs(w[r][c]) > std::fabs(w[pivot][c])) pivot = r;
        // After partial pivoting, a zero here means the column has no nonzero entry at or below
        // the diagonal, so m is singular. Non-numbers are caught by the finiteness check on the
        // result.
        if (!(w[pivot][c] != 0.0)) return false;
        if (pivot != c)
            for (int q = 0; q < 6; ++q) std::swap(w[c][q], w[pivot][q]);
        const double inv = 1.0 / w[c][c];
        for (int q = 0; q < 6; ++q) w[c][q] *= inv;
        for (int r = 0; r < 3; ++r) {
            // Rows already zero in column c are skipped, saving their six-element update.
            if (r == c || w[r][c] == 0.0) continue;
            const double f = w[r][c];
            for (int q = 0; q < 6; ++q) w[r][q] -= f * w[c][q];
        }
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            inverse[r][c] = w[r][c + 3];
            if (!std::isfinite(inverse[r][c])) return false;
        }
    return true;
}

}  // namespace

bool exactComponentFit(const DMatrix& x, const DVector& y, const DVector& sig, int ndata, int ma, int d,
                       double maxCondition, DVector& a, DMatrix& covar, double& chisq, double& condition) {
    // Only the two-component, six-row, six-unknown shape is handled; any other shape returns false
    // at once with every output untouched.
    if (d != 2 || ndata != 6 || ma != 6) return false;
    // smallest starts at HUGE_VAL so the first block's value replaces it; the pair collects the
    // extreme singular values over both blocks.
    double largest = 0.0, smallest = HUGE_VAL;
    double solution[2][3], blockCovariance[2][3][3];
    for (int i = 0; i < 2; ++i) {
        // For i = 0 the block uses columns 1, 3, 4 and rows 1, 3, 5; for i = 1 it uses columns 2,
        // 5, 6 and rows 2, 4, 6.
        const int cols[3] = {i + 1, d + i * d + 1, d + i * d + 2};
        const int rows[3] = {i + 1, i + 1 + d, i + 1 + 2 * d};
        double m[3][3], b[3];
        for (int p = 0; p < 3; ++p) {
            const int r = rows[p];
            // A row reaching into the other component's unknowns (correlated components) couples
            // the blocks.
            for (int j = 1; j <= ma; ++j)
                if (j != cols[0] && j != cols[1] && j != cols[2] && x[r][j] != 0.0) return false;
            // Each row is divided by its sig, forming the error-scaled block M and right-hand side
            // the same way svdFit scales u and b.
            for (int q = 0; q < 3; ++q) m[p][q] = x[r][cols[q]] / sig[r];
            b[p] = y[r] / sig[r];
            if (!std::isfinite(b[p]) || !std::isfinite(m[p][0]) || !std::isfinite(m[p][1]) || !std::isfinite(m[p][2]))
                return false;
        }
        double inverse[3][3];
        if (!invert3(m, inverse)) return false;
        double gram[3][3], cov[3][3];
        // gram is MᵀM and cov is M⁻¹M⁻ᵀ = (MᵀM)⁻¹, both symmetric as largestEigenvalue3 requires.
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) {
                double g = 0.0, c = 0.0;
                for (int k = 0; k < 3; ++k) {
                    g += m[k][p] * m[k][q];
                    c += inverse[p][k] * inverse[q][k];
                }
                gram[p][q] = g;
                cov[p][q] = c;
            }
        // √λmax(MᵀM) is M's largest singular value and 1/√λmax((MᵀM)⁻¹) its smallest: singular
        // values 4 and 0.5 give largest 4, smallest 0.5 and condition 8.
        largest = std::max(largest, std::sqrt(largestEigenvalue3(gram)));
        smallest = std::min(smallest, 1.0 / std::sqrt(largestEigenvalue3(cov)));
        for (int p = 0; p < 3; ++p) {
            double s = 0.0;
            // Three rows meet three unknowns, so M⁻¹·b is the exact block solution.
            for (int k = 0; k < 3; ++k) s += inverse[p][k] * b[k];
            solution[i][p] = s;
            for (int q = 0; q < 3; ++q) blockCovariance[i][p][q] = cov[p][q];
        }
    }
    condition = largest / smallest;
    // The negated comparisons make a non-number condition or smallest return false; a and covar
    // are not yet written at this point.
    if (!(condition < maxCondition) || !(smallest > 0.0)) return false;
    // covar is cleared first because the blocks fill only the 18 entries pairing unknowns of the
    // same component; the cross-component entries stay zero.
    for (int j = 1; j <= ma; ++j)
        for (int k = 1; k <= ma; ++k) covar[j][k] = 0.0;
    for (int i = 0; i < 2; ++i) {
        const int cols[3] = {i + 1, d + i * d + 1, d + i * d + 2};
        for (int p = 0; p < 3; ++p) {
            a[cols[p]] = solution[i][p];
            for (int q = 0; q < 3; ++q) covar[cols[p]][cols[q]] = blockCovariance[i][p][q];
        }
    }
    chisq = 0.0;
    // The whole design row is used; the check above proved its other columns zero, so this matches
    // the block residuals, which are zero up to rounding.
    for (int r = 1; r <= ndata; ++r) {
        double sum = 0.0;
        for (int j = 1; j <= ma; ++j) sum += a[j] * x[r][j];
        const double e = (y[r] - sum) / sig[r];
        chisq += e * e;
    }
    return true;
}

namespace {

// Householder reduction of a to bidiagonal form: the diagonal in w, the superdiagonal in rv1
// (rv1[1] = 0), the transformations left in a. Returns the largest |w[i]| + |rv1[i]|, against
// which the sweeps judge a value negligible.
double bidiagonalise(DMatrix& a, int m, int n, DVector& w, DVector& rv1) {
    int l = 0;
    double g = 0.0, scale = 0.0, anorm = 0.0;
    for (int i = 1; i <= n; ++i) {
        // l is the first column right of the diagonal. rv1[i] receives the superdiagonal scale·g
        // left by the previous row reflection, which is 0 for i = 1.
        l = i + 1;
        rv1[i] = scale * g;
        g = 0.0;
        double s = 0.0;
        scale = 0.0;
        if (i <= m) {
            // The column is divided by the sum of its magnitudes before squaring, so s cannot
            // overflow or underflow; the scale is multiplied back after the reflection.
            for (int k = i; k <= m; ++k) scale += std::fabs(a[k][i]);
            if (scale != 0.0) {
                for (int k = i; k <= m; ++k) {
                    a[k][i] /= scale;
                    s += a[k][i] * a[k][i];
                }
                const double f = a[i][i];
                // g takes the sign opposite to f so that f − g adds magnitudes instead of
                // cancelling. h = f·g − s is then −½‖v‖² for the reflector v stored in the column.
                g = -signOf(std::sqrt(s), f);
                const double h = f * g - s;
                a[i][i] = f - g;
                for (int j = l; j <= n; ++j) {
                    double sum = 0.0;
                    for (int k = i; k <= m; ++k) sum += a[k][i] * a[k][j];
                    const double fj = sum / h;
                    for (int k = i; k <= m; ++k) a[k][j] += fj * a[k][i];
                }
                for (int k = i; k <= m; ++k) a[k][i] *= scale;
            }
        }
        // The new diagonal entry is the reflected column's first element with the scale restored.
        w[i] = scale * g;
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        // The row reflection clears row i beyond the superdiagonal; the last column has no
        // superdiagonal, and rows past m have nothing to reflect.
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k) scale += std::fabs(a[i][k]);
            if (scale != 0.0) {
                for (int k = l; k <= n; ++k) {
                    a[i][k] /= scale;
                    s += a[i][k] * a[i][k];
                }
                const double f = a[i][l];
                g = -signOf(std::sqrt(s), f);
                const double h = f * g - s;
                a[i][l] = f - g;
                // rv1[l..n] temporarily holds the reflector divided by h. The following iterations
                // overwrite these entries with real superdiagonal values.
                for (int k = l; k <= n; ++k) rv1[k] = a[i][k] / h;
                for (int j = l; j <= m; ++j) {
                    double sum = 0.0;
                    for (int k = l; k <= n; ++k) sum += a[j][k] * a[i][k];
                    for (int k = l; k <= n; ++k) a[j][k] += sum * rv1[k];
                }
                for (int k = l; k <= n; ++k) a[i][k] *= scale;
            }
        }
        // With w = (3, −5) and rv1 = (0, 2) the row sums are 3 and 7, so anorm is 7.
        const double rowSum = std::fabs(w[i]) + std::fabs(rv1[i]);
        if (rowSum > anorm) anorm = rowSum;
    }
    return anorm;
}

// Accumulation of the right-hand transformations into v.
void accumulateRight(const DMatrix& a, int n, const DVector& rv1, DMatrix& v) {
    // Row i uses the g and l that row i + 1 left; the last row (i = n) uses neither.
    int l = n + 1;
    double g = 0.0;
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            // g = rv1[i + 1] is zero when row i had no reflection; only the identity row and
            // column below are then set.
            if (g != 0.0) {
                // Double division avoids a possible underflow.
                for (int j = l; j <= n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
                // Applies the reflection stored in row i of a to the columns of v already built
                // for the rows below.
                for (int j = l; j <= n; ++j) {
                    double s = 0.0;
                    for (int k = l; k <= n; ++k) s += a[i][k] * v[k][j];
                    for (int k = l; k <= n; ++k) v[k][j] += s * v[k][i];
                }
            }
            for (int j = l; j <= n; ++j) v[i][j] = v[j][i] = 0.0;
        }
        v[i][i] = 1.0;
        g = rv1[i];
        l = i;
    }
}

// Accumulation of the left-hand transformations: a becomes U.
void accumulateLeft(DMatrix& a, int m, int n, const DVector& w) {
    // min(m, n) is the number of column reflections. They are applied from the last back to the
    // first, turning a into U in place.
    for (int i = (m < n ? m : n); i >= 1; --i) {
        const int l = i + 1;
        double g = w[i];
        for (int j = l; j <= n; ++j) a[i][j] = 0.0;
        // A zero w[i] means column i had no reflection. Its entries from row i down are zeroed,
        // and the increment below puts 1 on the diagonal.
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j <= n; ++j) {
                double s = 0.0;
                for (int k = l; k <= m; ++k) s += a[k][i] * a[k][j];
                const double f = (s / a[i][i]) * g;
                for (int k = i; k <= m; ++k) a[k][j] += f * a[k][i];
            }
            for (int j = i; j <= m; ++j) a[j][i] *= g;
        } else {
            for (int j = i; j <= m; ++j) a[j][i] = 0.0;
        }
        ++a[i][i];
    }
}

// The start l of the unreduced block that ends at k: the largest l whose superdiagonal rv1[l] is
// negligible. True when the search stopped instead at a negligible w[l - 1], whose rv1[l] must
// then be cancelled.
bool findSplit(const DVector& w, const DVector& rv1, double anorm, int k, int& l) {
    for (l = k; l >= 1; --l) {
        // rv1[1] is always 0, so l = 1 always ends the search; testing it by index also keeps a
        // non-number input from reaching w[0].
        if (l == 1 || std::fabs(rv1[l]) + anorm == anorm) return false;
        // A negligible w[l − 1] decouples the block only after rv1[l] is rotated away, so the
        // caller cancels it, with l pointing just past the zero.
        if (std::fabs(w[l - 1]) + anorm == anorm) return true;
    }
    return false;
}

// Cancellation of rv1[l] when w[l - 1] is negligible.
void cancelSuperdiagonal(DMatrix& a, int m, DVector& w, DVector& rv1, double anorm, int l, int k) {
    // c = 0 and s = 1 make the first f the whole rv1[l] and clear rv1[l]. Givens rotations then
    // chase the value down, mixing column nm of U with each column up to k, and stop once f is
    // negligible against anorm.
    const int nm = l - 1;
    double c = 0.0, s = 1.0;
    for (int i = l; i <= k; ++i) {
        const double f = s * rv1[i];
        rv1[i] = c * rv1[i];
        if (std::fabs(f) + anorm == anorm) break;
        const double gi = w[i];
        double h = hypotSafe(f, gi);
        w[i] = h;
        h = 1.0 / h;
        c = gi * h;
        s = -f * h;
        for (int j = 1; j <= m; ++j) {
            const double y = a[j][nm];
            const double z = a[j][i];
            a[j][nm] = y * c + z * s;
            a[j][i] = z * c - y * s;
        }
    }
}

// One implicit-shift QR sweep over the block l..k, the shift taken from its bottom 2 × 2 minor.
void qrSweep(DMatrix& a, int m, int n, DVector& w, DMatrix& v, DVector& rv1, int l, int k) {
    double z = w[k];
    double x = w[l];
    const int nm = k - 1;
    double y = w[nm];
    double g = rv1[nm];
    double h = rv1[k];
    // The shift comes from the bottom 2 × 2 of the block and is folded into f to start the chase.
    // signOf(g, f) makes f + signOf(g, f) add magnitudes.
    double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
    g = hypotSafe(f, 1.0);
    f = ((x - z) * (x + z) + h * ((y / (f + signOf(g, f))) - h)) / x;
    // Next QR transformation.
    double c = 1.0, s = 1.0;
    // Each step applies a right rotation to columns j and j + 1 of v and a left rotation to the
    // same columns of U, pushing the bulge one place down the bidiagonal.
    for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = hypotSafe(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (int jj = 1; jj <= n; ++jj) {
            x = v[jj][j];
            z = v[jj][i];
            v[jj][j] = x * c + z * s;
            v[jj][i] = z * c - x * s;
        }
        z = hypotSafe(f, h);
        w[j] = z;
        // When z is zero the rotation angle is arbitrary, so the previous c and s are kept.
        if (z != 0.0) {
            z = 1.0 / z;
            c = f * z;
            s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int jj = 1; jj <= m; ++jj) {
            y = a[jj][j];
            z = a[jj][i];
            a[jj][j] = y * c + z * s;
            a[jj][i] = z * c - y * s;
        }
    }
    // The new last superdiagonal and diagonal of the block go to rv1[k] and w[k]; rv1[l] is reset
    // to zero.
    rv1[l] = 0.0;
    rv1[k] = f;
    w[k] = x;
}

// Diagonalisation of the bidiagonal form by implicit-shift QR sweeps, last value first. False
// when a value does not converge in 30 sweeps (the sweeps then go on to the next value).
bool diagonalise(DMatrix& a, int m, int n, DVector& w, DMatrix& v, DVector& rv1, double anorm, bool report) {
    bool converged = true;
    for (int k = n; k >= 1; --k) {
        // Each value gets up to 30 passes. A pass first looks for a split and stops when the block
        // has shrunk to l = k.
        for (int its = 1; its <= 30; ++its) {
            int l = k;
            if (findSplit(w, rv1, anorm, k, l)) cancelSuperdiagonal(a, m, w, rv1, anorm, l, k);
            if (l == k) {
                // Converged: make the singular value non-negative.
                const double z = w[k];
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 1; j <= n; ++j) v[j][k] = -v[j][k];
                }
                break;
            }
            // On the 30th pass the failure is recorded, but one more sweep runs; k then moves on
            // with w[k] not converged.
            if (its == 30) {
                converged = false;
                if (report) reportNumericalError("no convergence in 30 svdcmp iterations");
            }
            qrSweep(a, m, n, w, v, rv1, l, k);
        }
    }
    return converged;
}

// The QR-sweep decomposition; `report` writes the diagnostic of a value that does not converge.
bool svdcmpSweeps(DMatrix& a, int m, int n, DVector& w, DMatrix& v, bool report, bool& converged) {
    converged = true;
    DVector rv1 = dvector(1, n);
    // On an allocation failure converged stays true and false is returned, which callers tell
    // apart from non-convergence.
    if (!rv1.ok()) return false;
    // The order is required: accumulateRight reads the row reflectors in a and the superdiagonal
    // in rv1 before accumulateLeft overwrites a with U.
    const double anorm = bidiagonalise(a, m, n, w, rv1);
    accumulateRight(a, n, rv1, v);
    accumulateLeft(a, m, n, w);
    converged = diagonalise(a, m, n, w, v, rv1, anorm, report);
    return true;
}

}  // namespace

bool svdcmp(DMatrix& a, int m, int n, DVector& w, DMatrix& v, bool* converged) {
    bool done = true;
    // This path always writes the non-convergence diagnostic; svdRobust calls the sweeps quietly
    // instead, since it has a fallback.
    const bool ok = svdcmpSweeps(a, m, n, w, v, true, done);
    if (converged) *converged = done;
    return ok;
}

bool svdJacobi(DMatrix& a, int m, int n, DVector& w, DMatrix& v) {
    // A wide matrix returns false before a, w or v is touched.
    if (m < n) return false;
    // Any non-finite entry returns false before any rotation, leaving a unchanged.
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j)
            if (!std::isfinite(a[i][j])) return false;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) v[i][j] = i == j ? 1.0 : 0.0;
    // Columns p and q are rotated until every pair is orthogonal to working precision; each sweep
    // lowers the off-orthogonality quadratically once it is small, so a few sweeps suffice.
    constexpr double eps = 2.220446049250313e-16;
    for (int sweep = 1; sweep <= 100; ++sweep) {
        bool rotated = false;
        for (int p = 1; p < n; ++p) {
            for (int q = p + 1; q <= n; ++q) {
                // alpha and beta are the squared norms of columns p and q and gamma their inner
                // product; the pair counts as orthogonal when |gamma| ≤ eps·‖p‖·‖q‖, eps being the
                // double-precision machine epsilon.
                double alpha = 0.0, beta = 0.0, gamma = 0.0;
                for (int i = 1; i <= m; ++i) {
                    alpha += a[i][p] * a[i][p];
                    beta += a[i][q] * a[i][q];
                    gamma += a[i][p] * a[i][q];
                }
                if (gamma == 0.0 || std::fabs(gamma) <= eps * std::sqrt(alpha) * std::sqrt(beta)) continue;
                rotated = true;
                // t is the smaller-magnitude root of t² + 2ζt − 1 = 0, the tangent of the angle
                // that zeroes gamma: alpha = beta gives ζ = 0, t = 1, a 45° rotation.
                const double zeta = (beta - alpha) / (2.0 * gamma);
                const double t = (zeta >= 0.0 ? 1.0 : -1.0) / (std::fabs(zeta) + hypotSafe(1.0, zeta));
                const double c = 1.0 / std::sqrt(1.0 + t * t);
                const double s = c * t;
                for (int i = 1; i <= m; ++i) {
                    const double x = a[i][p], y = a[i][q];
                    a[i][p] = c * x - s * y;
                    a[i][q] = s * x + c * y;
                }
                // v receives the same rotations, so the original matrix times v always equals the
                // current a.
                for (int i = 1; i <= n; ++i) {
                    const double x = v[i][p], y = v[i][q];
                    v[i][p] = c * x - s * y;
                    v[i][q] = s * x + c * y;
                }
            }
        }
        // A sweep without any rotation means all columns are orthogonal. Their norms are the
        // unsorted singular values and the normalised columns form U; a zero column gets w = 0 and
        // a zero column of U.
        if (!rotated) {
            for (int j = 1; j <= n; ++j) {
                double norm = 0.0;
                // hypotSafe accumulates the column norm one entry at a time without squaring large
                // entries.
                for (int i = 1; i <= m; ++i) norm = hypotSafe(norm, a[i][j]);
                w[j] = norm;
                for (int i = 1; i <= m; ++i) a[i][j] = norm != 0.0 ? a[i][j] / norm : 0.0;
            }
            return true;
        }
    }
    // After 100 sweeps without settling, false is returned with a and v partly rotated.
    return false;
}

bool svdRobust(DMatrix& a, int m, int n, DVector& w, DMatrix& v) {
    // The copy is taken before the sweeps because they overwrite a with U; the Jacobi fallback
    // must restart from the original matrix.
    DMatrix copy = doubleMatrix(1, m, 1, n);
    if (!copy.ok()) return false;
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) copy[i][j] = a[i][j];
    bool converged = true;
    // false from the sweeps means only an allocation failure; non-convergence clears converged
    // instead.
    if (!svdcmpSweeps(a, m, n, w, v, false, converged)) return false;
    if (converged) return true;
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) a[i][j] = copy[i][j];
    return svdJacobi(a, m, n, w, v);
}

bool svdBackSub(const DMatrix& u, const DVector& w, const DMatrix& v, int m, int n, const DVector& b, DVector& x) {
    DVector tmp = dvector(1, n);
    if (!tmp.ok()) return false;
    // Computes x = V·diag(1/w)·Uᵀb. A zero w[j] leaves tmp[j] at 0, dropping that direction: w =
    // (2, 0) and Uᵀb = (6, 5) give tmp = (3, 0).
    for (int j = 1; j <= n; ++j) {
        double s = 0.0;
        if (w[j] != 0.0) {
            for (int i = 1; i <= m; ++i) s += u[i][j] * b[i];
            s /= w[j];
        }
        tmp[j] = s;
    }
    for (int j = 1; j <= n; ++j) {
        double s = 0.0;
        for (int jj = 1; jj <= n; ++jj) s += v[j][jj] * tmp[jj];
        x[j] = s;
    }
    return true;
}

bool svdCovariance(const DMatrix& v, int ma, const DVector& w, DMatrix& cvm) {
    DVector wti = dvector(1, ma);
    if (!wti.ok()) return false;
    // Computes cvm = V·diag(1/w²)·Vᵀ, where zeroed singular values add nothing: w[k] = 0.5 weights
    // column k of V by 4.
    for (int i = 1; i <= ma; ++i) wti[i] = w[i] != 0.0 ? 1.0 / (w[i] * w[i]) : 0.0;
    for (int i = 1; i <= ma; ++i) {
        // Only j ≤ i is computed, and each sum is written to both halves of the symmetric result.
        for (int j = 1; j <= i; ++j) {
            double sum = 0.0;
            for (int k = 1; k <= ma; ++k) sum += v[i][k] * v[j][k] * wti[k];
            cvm[j][i] = cvm[i][j] = sum;
        }
    }
    return true;
}

void jacobi(DMatrix& a, int n, DVector& d, DMatrix& v, int& nrot, int& error) {
    error = 0;
    nrot = 0;
    DVector b = dvector(1, n), z = dvector(1, n);
    if (!b.ok() || !z.ok()) {
        error = 1;
        return;
    }
    // v starts as the identity. d holds the current eigenvalue estimates, b the diagonal at the
    // start of the sweep, and z the updates collected during it.
    for (int ip = 1; ip <= n; ++ip) {
        for (int iq = 1; iq <= n; ++iq) v[ip][iq] = 0.0;
        v[ip][ip] = 1.0;
        b[ip] = d[ip] = a[ip][ip];
        z[ip] = 0.0;
    }
    // Applies one plane rotation to a pair of entries using tau = s/(1 + c), which keeps rounding
    // small when the angle is small.
    auto rotate = [](double& x, double& y, double s, double tau) {
        const double g = x, h = y;
        x = g - s * (h + g * tau);
        y = h + s * (g - h * tau);
    };
    for (int sweep = 1; sweep <= 50; ++sweep) {
        double sm = 0.0;
        for (int ip = 1; ip <= n - 1; ++ip)
            for (int iq = ip + 1; iq <= n; ++iq) sm += std::fabs(a[ip][iq]);
        // A zero off-diagonal sum means a is diagonal; d then holds the eigenvalues and the
        // routine returns with error 0.
        if (sm == 0.0) return;
        // In the first three sweeps only elements above 0.2·sm/n² are rotated (sm = 10 on 3 × 3
        // gives about 0.22); later any nonzero element is.
        const double tresh = sweep < 4 ? 0.2 * sm / (n * n) : 0.0;
        for (int ip = 1; ip <= n - 1; ++ip) {
            for (int iq = ip + 1; iq <= n; ++iq) {
                const double g = 100.0 * std::fabs(a[ip][iq]);
                // After four sweeps, skip the rotation when the off-diagonal element is small.
                if (sweep > 4 && std::fabs(d[ip]) + g == std::fabs(d[ip]) && std::fabs(d[iq]) + g == std::fabs(d[iq])) {
                    a[ip][iq] = 0.0;
                } else if (std::fabs(a[ip][iq]) > tresh) {
                    double h = d[iq] - d[ip];
                    double t;
                    // When h dwarfs the element, t = a/h approximates the small root without
                    // squaring a large theta.
                    if (std::fabs(h) + g == std::fabs(h)) {
                        t = a[ip][iq] / h;
                    } else {
                        // theta = h/(2a), and t is the smaller-magnitude root of t² + 2θt − 1 = 0,
                        // the rotation that zeroes a[ip][iq].
                        const double theta = 0.5 * h / a[ip][iq];
                        t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                        if (theta < 0.0) t = -t;
                    }
                    const double c = 1.0 / std::sqrt(1 + t * t);
                    const double s = t * c;
                    const double tau = s / (1.0 + c);
                    h = t * a[ip][iq];
                    z[ip] -= h;
                    z[iq] += h;
                    d[ip] -= h;
                    d[iq] += h;
                    a[ip][iq] = 0.0;
                    // The three loops reach the entries of rows and columns ip and iq stored above
                    // the diagonal only, so the lower triangle of a is never read or changed.
                    for (int j = 1; j <= ip - 1; ++j) rotate(a[j][ip], a[j][iq], s, tau);
                    for (int j = ip + 1; j <= iq - 1; ++j) rotate(a[ip][j], a[j][iq], s, tau);
                    for (int j = iq + 1; j <= n; ++j) rotate(a[ip][j], a[iq][j], s, tau);
                    for (int j = 1; j <= n; ++j) rotate(v[j][ip], v[j][iq], s, tau);
                    ++nrot;
                }
            }
        }
        // The collected updates are added to b and d is reset from it once per sweep, limiting the
        // rounding that many small changes to d would build up.
        for (int ip = 1; ip <= n; ++ip) {
            b[ip] += z[ip];
            d[ip] = b[ip];
            z[ip] = 0.0;
        }
    }
    // Reached only after 50 sweeps without the off-diagonal sum reaching 0; d and v hold the last
    // estimates.
    reportNumericalError("Too many iterations in routine jacobi");
    error = 1;
}

void sortEigenDescending(DVector& d, DMatrix& v, int n) {
    for (int i = 1; i < n; ++i) {
        int k = i;
        double p = d[i];
        for (int j = i + 1; j <= n; ++j) {
            if (d[j] >= p) {
                k = j;
                p = d[j];
            }
        }
        // p already holds the maximum, so only d[k] needs the old d[i]; eigenvector columns i and
        // k swap so each still matches its value.
        if (k != i) {
            d[k] = d[i];
            d[i] = p;
            for (int j = 1; j <= n; ++j) std::swap(v[j][i], v[j][k]);
        }
    }
}

void expandCovariance(DMatrix& covar, int ma, const IVector& ia, int mfit) {
    // Rows and columns past mfit are cleared first. Walking j down from ma, each fitted parameter
    // then swaps into place from k, the highest packed index not yet placed. With ma = 3, ia = (1,
    // 0, 1) and mfit = 2, j = 3 swaps with k = 2 and j = 1 with k = 1.
    for (int i = mfit + 1; i <= ma; ++i)
        for (int j = 1; j <= i; ++j) covar[i][j] = covar[j][i] = 0.0;
    int k = mfit;
    for (int j = ma; j >= 1; --j) {
        if (!ia[j]) continue;
        for (int i = 1; i <= ma; ++i) std::swap(covar[i][k], covar[i][j]);
        for (int i = 1; i <= ma; ++i) std::swap(covar[k][i], covar[j][i]);
        --k;
    }
}

double hypotSafe(double a, double b) {
    const double absa = std::fabs(a), absb = std::fabs(b);
    if (absa > absb) {
        const double r = absb / absa;
        return absa * std::sqrt(1.0 + r * r);
    }
    // Dividing by the larger magnitude keeps r ≤ 1 so r² cannot overflow: a = 3e200, b = 4e200
    // give 4e200·√1.5625 = 5e200. Both zero return 0 instead of dividing 0 by 0.
    if (absb == 0.0) return 0.0;
    const double r = absa / absb;
    return absb * std::sqrt(1.0 + r * r);
}

}  // namespace ostrel
