#pragma once
// Small dense linear-algebra routines of the strain engine: weighted least squares by Gauss-Jordan
// elimination, unweighted least squares by singular value decomposition, and the eigen-decomposition
// of a small symmetric matrix by Jacobi rotations.
//
// Vectors and matrices are addressed with explicit index ranges; every caller uses 1-based ranges
// (a vector of n runs from 1 to n, a matrix from [1][1] to [r][c]), and index 0 is never read.
// Storage is owned by the object that allocates it and released when it goes out of scope; small
// arrays live inside the object, so the common small fits do not touch the heap.
//
// The routines write their diagnostics to standard error as two lines, "Numerical Recipes run-time
// error..." and the message, and never end the program. They keep no state and may run on several
// threads at once.

#include <cstddef>
#include <cstdlib>

namespace ostrel {

// Writes the two-line diagnostic for `message` to standard error in one write and returns.
void reportNumericalError(const char* message);

namespace detail {

// Contiguous storage of `count` elements: inside the object up to `Inline` elements, on the heap
// beyond. A failed heap allocation leaves the storage empty (`ok()` false).
template <class T, std::size_t Inline>
class SmallStorage {
public:
    explicit SmallStorage(std::size_t count) {
        if (count <= Inline) {
            p_ = inline_;
        } else {
            p_ = static_cast<T*>(std::malloc(count * sizeof(T)));
        }
    }
    ~SmallStorage() {
        if (p_ != inline_) std::free(p_);
    }
    SmallStorage(const SmallStorage&) = delete;
    SmallStorage& operator=(const SmallStorage&) = delete;

    bool ok() const { return p_ != nullptr; }
    T* get() { return p_; }
    const T* get() const { return p_; }

private:
    T inline_[Inline > 0 ? Inline : 1];
    T* p_ = nullptr;
};

}  // namespace detail

// A vector addressed by the indexes low..high. The elements are not initialised.
template <class T, std::size_t Inline>
class RangeVector {
public:
    RangeVector(int low, int high, const char* failureMessage) : low_(low), high_(high), storage_(count(low, high)) {
        if (!storage_.ok()) reportNumericalError(failureMessage);
    }
    bool ok() const { return storage_.ok(); }
    int low() const { return low_; }
    int high() const { return high_; }
    T& operator[](int i) { return storage_.get()[i - low_]; }
    const T& operator[](int i) const { return storage_.get()[i - low_]; }
    void fill(T value) {
        for (int i = low_; i <= high_; ++i) (*this)[i] = value;
    }

private:
    static std::size_t count(int low, int high) { return high >= low ? static_cast<std::size_t>(high - low + 1) : 0; }
    int low_, high_;
    detail::SmallStorage<T, Inline> storage_;
};

// Sized for the fits of the engine: 12 parameters, and the design rows of small station groups.
using DVector = RangeVector<double, 64>;
using IVector = RangeVector<int, 16>;

// Allocation in the named forms the diagnostics use.
inline DVector dvector(int low, int high) { return DVector(low, high, "allocation failure in dvector()"); }
inline IVector ivector(int low, int high) { return IVector(low, high, "allocation failure in ivector()"); }

// A matrix addressed by [row][column] over rowLow..rowHigh and colLow..colHigh, stored row after
// row in one block, so that a row is a vector of the column range.
class DMatrix {
public:
    template <class P>
    class Row {
    public:
        Row(P* base, int colLow) : base_(base), colLow_(colLow) {}
        P& operator[](int j) const { return base_[j - colLow_]; }

    private:
        P* base_;
        int colLow_;
    };

    DMatrix(int rowLow, int rowHigh, int colLow, int colHigh);
    DMatrix(const DMatrix&) = delete;
    DMatrix& operator=(const DMatrix&) = delete;

    bool ok() const { return storage_.ok(); }
    int rowLow() const { return rowLow_; }
    int rowHigh() const { return rowHigh_; }
    int colLow() const { return colLow_; }
    int colHigh() const { return colHigh_; }
    Row<double> operator[](int i) { return {storage_.get() + rowOffset(i), colLow_}; }
    Row<const double> operator[](int i) const { return {storage_.get() + rowOffset(i), colLow_}; }
    void fill(double value);

private:
    std::size_t rowOffset(int i) const {
        return static_cast<std::size_t>(i - rowLow_) * static_cast<std::size_t>(colHigh_ - colLow_ + 1);
    }
    int rowLow_, rowHigh_, colLow_, colHigh_;
    detail::SmallStorage<double, 256> storage_;
};

inline DMatrix doubleMatrix(int rowLow, int rowHigh, int colLow, int colHigh) {
    return DMatrix(rowLow, rowHigh, colLow, colHigh);
}

// Solves a·x = b for the m right-hand sides (columns of b) by Gauss-Jordan elimination with full
// pivoting; a is replaced by its inverse and b by the solutions. `error` becomes 1 when a zero
// pivot is met (the elimination then runs to its end with infinite values), else 0.
void gaussj(DMatrix& a, int n, DMatrix& b, int m, int& error);

// Weighted general linear least squares: minimises Σ w[i]·((y[i] − Σⱼ a[j]·x[i][j]) / sig[i])²
// through the normal equations. covar receives the inverse of the weighted normal matrix. `error`
// is 1 when the normal matrix is singular (a, covar and chisq are then not usable).
void lfit(const DMatrix& x, const DVector& y, const DVector& sig, int ndata, const DVector& w, DVector& a, int ma,
          DMatrix& covar, double& chisq, int& error);

// Unweighted general linear least squares by singular value decomposition. On entry u holds the
// design matrix (ndata × ma); on return u, w and v hold the decomposition of the error-scaled
// design matrix, with singular values below 2.2e-12 of the largest set to 0. The decomposition is
// `svdRobust`'s. Returns false when its work storage could not be allocated or when the
// decomposition did not converge (`*converged` then tells which, when given).
bool svdFit(const DVector& y, const DVector& sig, int ndata, DVector& a, int ma, DMatrix& u, DMatrix& v, DVector& w,
            double& chisq, bool* converged = nullptr);

// The fit of `svdFit` when it is exactly determined and splits by displacement component: two
// components (d = 2) of three stations, six rows and six unknowns ordered t1, t2, L11, L12, L21,
// L22, where the rows of component i (i, i + 2, i + 4) touch only the unknowns ti, Li1 and Li2.
// Each component is then a 3 × 3 system, solved by Gauss-Jordan elimination with its inverse
// giving the covariance (MᵀM)⁻¹ = M⁻¹M⁻ᵀ, and the condition number, largest over smallest
// singular value of the error-scaled design, is √(λmax(MᵀM)·λmax(M⁻¹M⁻ᵀ)) over both blocks with
// the largest eigenvalue of each 3 × 3 symmetric matrix in closed form (Smith, Commun. ACM 4
// (1961) 168). On success a, covar (ma × ma) and chisq are what `svdFit` and `svdCovariance`
// give, within a few units in the last place times the condition number, and `condition` is the
// one `svdFit`'s singular values give. Returns false, with the outputs not to be used, when the
// design does not have that form, a number is not finite, or the condition number is not below
// `maxCondition`: such fits are left to the decomposition, which alone decides what is singular
// or ill-conditioned.
bool exactComponentFit(const DMatrix& x, const DVector& y, const DVector& sig, int ndata, int ma, int d,
                       double maxCondition, DVector& a, DMatrix& covar, double& chisq, double& condition);

// Singular value decomposition a = U·diag(w)·Vᵀ (m × n, Golub and Reinsch, Numer. Math. 14, 403-420,
// 1970); U replaces a. The singular values are not sorted. When a value does not converge in 30
// QR sweeps the routine writes its diagnostic and goes on with what it has. Returns false only
// when its work storage could not be allocated; `*converged`, when given, tells whether every
// value converged.
bool svdcmp(DMatrix& a, int m, int n, DVector& w, DMatrix& v, bool* converged = nullptr);

// The same decomposition (m >= n) by one-sided Jacobi rotations (Hestenes 1958; Demmel and Veselić,
// SIAM J. Matrix Anal. Appl. 13, 1204-1245, 1992): slower than the QR sweeps but it converges on
// every finite matrix and gives small singular values to high relative accuracy. Returns false
// when its work storage could not be allocated, when m < n, or when the matrix holds a non-number.
bool svdJacobi(DMatrix& a, int m, int n, DVector& w, DMatrix& v);

// The QR sweeps, quietly; where they do not converge, the one-sided Jacobi decomposition of the
// original matrix instead. Returns false when neither gives a decomposition.
bool svdRobust(DMatrix& a, int m, int n, DVector& w, DMatrix& v);

// Solves a·x = b from its decomposition, zero singular values counting as absent.
bool svdBackSub(const DMatrix& u, const DVector& w, const DMatrix& v, int m, int n, const DVector& b, DVector& x);

// The covariance matrix of the parameters of an SVD fit.
bool svdCovariance(const DMatrix& v, int ma, const DVector& w, DMatrix& cvm);

// Eigenvalues (d) and unit eigenvectors (columns of v) of the symmetric n × n matrix a by cyclic
// Jacobi rotations; the elements of a above the diagonal are destroyed. `error` is 1 when 50
// sweeps do not bring the off-diagonal sum to 0.
void jacobi(DMatrix& a, int n, DVector& d, DMatrix& v, int& nrot, int& error);

// Orders eigenvalues descending, moving the eigenvector columns with them (selection sort; among
// equal values the last one met wins).
void sortEigenDescending(DVector& d, DMatrix& v, int n);

// Spreads the covariance of the mfit fitted parameters (flags ia) over all ma parameters.
void expandCovariance(DMatrix& covar, int ma, const IVector& ia, int mfit);

// √(a² + b²) without overflow or underflow of the intermediate squares.
double hypotSafe(double a, double b);

}  // namespace ostrel
