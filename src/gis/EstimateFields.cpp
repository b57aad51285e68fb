/*
 * Builds the list of named output fields that a table of strain estimates is written from, each
 * pairing a name, a flag (true for the station count, the method count and the outlier flag) and a
 * function that reads one estimate and gives a value or nothing. estimateFields fills the list in
 * a fixed order: OwnFields adds the principal extensions, then shear, dilatation and rotation,
 * then the invariant and fit statistics, then the tensors. Outlier fields follow when outliers
 * were screened, and the per-method comparison fields come last when methods were compared. When
 * errors are scaled, every error and significance is multiplied by √(χ²/dof) of the estimate's own
 * fit. Each reader captures its settings by value, so it does not depend on the set it was built
 * from.
 */
#include "gis/EstimateFields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/TheOperator.h"

namespace ostrel {

namespace {
// Rotations are kept in degrees by the strain record; this factor turns them into the radian
// fields.
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
}  // namespace

// d·n components less d translations and d² gradient terms: 5 stations in 2D give 10 - 2 - 4 = 4.
int degreesOfFreedom(int stations, int dimension) { return fitDegreesOfFreedom(stations, dimension); }

// √(χ²/dof) of the strain's own fit: χ² = 16 over 4 degrees of freedom gives 2. Nothing when the
// fit has no chi-square or no degrees of freedom.
std::optional<double> errorScale(const Strain& s, int dimension) {
    return reducedChiSquareFactor(s.chiSquare, s.stationsUsed, dimension);
}

// Gives the invariant's value and its error as a pair, which is how the fields and significance
// tests below read it.
std::pair<double, double> secondInvariant(const Strain& s, int dimension) {
    return secondInvariantOf(s, dimension == 3);
}

namespace {

// The fields of a comparison of methods on grid cells: how many methods give a value at the cell
// ("methods"), then for each compared quantity its mean over those methods, their spread (the
// sample standard deviation, n - 1 in the denominator, where two or more give one) and each
// method's value. Directions (trends, azimuths) are not compared: an average of angles is no
// direction. The statistic goes before the units, as "_err" does: "dilatation_spread_per_yr",
// "rotation_mean_rad_per_yr", "gradient_xy_nn_per_yr".
void comparisonFields(const StrainEstimates& set, std::vector<EstimateField>& f) {
    // The rate suffix is appended last to each name, so the statistic and the unit stay before it.
    const std::string rate = set.perYear ? "_per_yr" : "";
    const int dimension = set.dimension;
    struct Quantity {
        std::string stem, unit;
        std::function<std::optional<double>(const Strain&)> of;
    };
    std::vector<Quantity> quantities;
    // A quantity read straight from a strain member, times `factor`; for an existing strain it is
    // never absent.
    auto plain = [&](std::string stem, double Strain::*field, double factor = 1.0, std::string unit = "") {
        quantities.push_back({std::move(stem), std::move(unit),
                              [field, factor](const Strain& s) -> std::optional<double> { return s.*field * factor; }});
    };
    plain("emax", &Strain::emax);
    if (dimension == 3) plain("eint", &Strain::eint);
    plain("emin", &Strain::emin);
    plain("max_shear", &Strain::maxSh);
    plain("dilatation", &Strain::dilation);
    plain("rotation", &Strain::rotation, kRadiansPerDegree, "_rad");
    quantities.push_back({"second_invariant", "", [dimension](const Strain& s) -> std::optional<double> {
                              return secondInvariant(s, dimension).first;
                          }});
    // Any dimension other than 3 is handled as 2D.
    const int d = dimension == 3 ? 3 : 2;
    static constexpr char kAxes[] = "xyz";
    // Index k = 3i + j is the row-order position in the nine-number tensor. A symmetric tensor
    // gives only its upper triangle: in 2D, strain_xx, strain_xy and strain_yy (k = 0, 1, 4),
    // against four gradient components.
    auto tensor = [&](const std::string& prefix, std::array<double, 9> StrainTensors::*value, bool symmetric) {
        for (int i = 0; i < d; ++i)
            for (int j = symmetric ? i : 0; j < d; ++j) {
                const std::size_t k = std::size_t(3 * i + j);
                quantities.push_back(
                    {prefix + "_" + kAxes[i] + kAxes[j], "", [value, k](const Strain& s) -> std::optional<double> {
                         // Strains without tensors, such as those read from a saved document, give
                         // nothing here.
                         if (!s.tensors) return std::nullopt;
                         return ((*s.tensors).*value)[k];
                     }});
            }
    };
    tensor("gradient", &StrainTensors::gradient, false);
    tensor("strain", &StrainTensors::strainTensor, true);

    // Each method's value of a quantity at an estimate; empty for estimates outside the comparison.
    auto values = [](const StrainEstimate& e, const Quantity& q) {
        std::vector<std::optional<double>> out;
        out.reserve(e.methodStrains.size());
        for (const std::optional<Strain>& s : e.methodStrains) out.push_back(s ? q.of(*s) : std::nullopt);
        return out;
    };
    // Nothing for estimates outside the comparison (no method strains); otherwise the number of
    // methods with a result, which may be 0.
    f.push_back({"methods", true, [](const StrainEstimate& e) -> std::optional<double> {
                     if (e.methodStrains.empty()) return std::nullopt;
                     return double(std::count_if(e.methodStrains.begin(), e.methodStrains.end(),
                                                 [](const std::optional<Strain>& s) { return s.has_value(); }));
                 }});
    // For each quantity: mean, spread, then one column per compared method, in the order of
    // comparedMethods.
    for (const Quantity& q : quantities) {
        f.push_back({q.stem + "_mean" + q.unit + rate, false,
                     [q, values](const StrainEstimate& e) { return methodSpread(values(e, q)).mean; }});
        f.push_back({q.stem + "_spread" + q.unit + rate, false,
                     [q, values](const StrainEstimate& e) { return methodSpread(values(e, q)).spread; }});
        for (std::size_t m = 0; m < set.comparedMethods.size(); ++m)
            f.push_back({q.stem + "_" + set.comparedMethods[m] + q.unit + rate, false,
                         [q, m](const StrainEstimate& e) -> std::optional<double> {
                             // A method index beyond this estimate's list, or a method without a
                             // result, gives nothing. A non-finite value gives nothing too, as
                             // methodSpread skips it.
                             if (m >= e.methodStrains.size() || !e.methodStrains[m]) return std::nullopt;
                             const std::optional<double> v = q.of(*e.methodStrains[m]);
                             return v && std::isfinite(*v) ? v : std::nullopt;
                         }});
    }
}

}  // namespace

// Absent and non-finite values are skipped. With none, mean and spread keep their defaults; with
// one, only the mean is set. Example: 1, 2, 3 give mean 2, squared deviations 2, spread √(2/2) =
// 1.
MethodSpread methodSpread(const std::vector<std::optional<double>>& values) {
    MethodSpread out;
    double sum = 0;
    for (const std::optional<double>& v : values)
        if (v && std::isfinite(*v)) {
            sum += *v;
            ++out.count;
        }
    if (out.count == 0) return out;
    const double mean = sum / out.count;
    out.mean = mean;
    if (out.count < 2) return out;
    double squares = 0;
    for (const std::optional<double>& v : values)
        if (v && std::isfinite(*v)) squares += (*v - mean) * (*v - mean);
    out.spread = std::sqrt(squares / (out.count - 1));
    return out;
}

namespace {

// The factor of an estimate's errors: 1 unless they are scaled.
struct ErrorFactor {
    int dimension;
    bool scale;
    double operator()(const StrainEstimate& e) const {
        // 1 when errors are not scaled, when the estimate has no strain, or when the scale is
        // undefined (no chi-square, or dof ≤ 0).
        return scale && e.strain ? errorScale(*e.strain, dimension).value_or(1.0) : 1.0;
    }
};

// The fields of each estimate's own result, added in table order.
class OwnFields {
public:
    // The set's settings are copied so that the readers built later need nothing from the set.
    explicit OwnFields(const StrainEstimates& set)
        : rate_(set.perYear ? "_per_yr" : ""),
          threeD_(set.dimension == 3),
          dimension_(set.dimension),
          scale_(set.scaleErrors),
          errorFactor_{set.dimension, set.scaleErrors} {}

    // The fields come out in the order the adders were called; estimateFields calls this last.
    std::vector<EstimateField> take() { return std::move(f_); }

    // The principal extensions with their errors and orientations.
    void principalExtensions() {
        principal("emax", &Strain::emax, &Strain::emaxErr, &Strain::trendEmax, &Strain::plungeEmax);
        if (threeD_) principal("eint", &Strain::eint, &Strain::eintErr, &Strain::trendEint, &Strain::plungeEint);
        principal("emin", &Strain::emin, &Strain::eminErr, &Strain::trendEmin, &Strain::plungeEmin);
    }

    // Maximum shear, dilatation and rotation, each with its error and significance.
    void shearDilatationRotation() {
        const std::string& rate = rate_;
        strainField("max_shear" + rate, &Strain::maxSh);
        strainField("max_shear_err" + rate, &Strain::maxShErr);
        significance("max_shear", [](const Strain& s) { return std::pair(s.maxSh, s.maxShErr); });
        strainField("max_shear_azimuth_deg", &Strain::maxShOr);
        strainField("dilatation" + rate, &Strain::dilation);
        strainField("dilatation_err" + rate, &Strain::dilationErr);
        significance("dilatation", [](const Strain& s) { return std::pair(s.dilation, s.dilationErr); });
        // The strain record keeps the rotation in degrees.
        strainField("rotation_rad" + rate, &Strain::rotation, kRadiansPerDegree);
        strainField("rotation_err_rad" + rate, &Strain::rotationErr, kRadiansPerDegree);
        strainField("rotation_deg" + rate, &Strain::rotation);
        strainField("rotation_err_deg" + rate, &Strain::rotationErr);
        significance("rotation", [](const Strain& s) { return std::pair(s.rotation, s.rotationErr); });
        if (threeD_) {
            strainField("rotation_axis_trend_deg", &Strain::rotAxisT);
            strainField("rotation_axis_plunge_deg", &Strain::rotAxisP);
        }
    }

    // The second invariant and the fit itself: stations used, chi-square, error scale, condition.
    void invariantAndFit() {
        const int dimension = dimension_;
        const ErrorFactor errorFactor = errorFactor_;
        // The invariant's value is never scaled; only its error is multiplied by the estimate's
        // error factor.
        f_.push_back({"second_invariant" + rate_, false, [dimension](const StrainEstimate& e) -> std::optional<double> {
                          if (!e.strain) return std::nullopt;
                          return secondInvariant(*e.strain, dimension).first;
                      }});
        f_.push_back({"second_invariant_err" + rate_, false,
                      [dimension, errorFactor](const StrainEstimate& e) -> std::optional<double> {
                          if (!e.strain) return std::nullopt;
                          return secondInvariant(*e.strain, dimension).second * errorFactor(e);
                      }});
        significance("second_invariant", [dimension](const Strain& s) { return secondInvariant(s, dimension); });
        // A non-positive count is reported as absent, not as 0.
        f_.push_back({"stations_used", true, [](const StrainEstimate& e) -> std::optional<double> {
                          if (!e.strain || e.strain->stationsUsed <= 0) return std::nullopt;
                          return double(e.strain->stationsUsed);
                      }});
        f_.push_back({"chi_square", false, [](const StrainEstimate& e) -> std::optional<double> {
                          if (!e.strain) return std::nullopt;
                          return e.strain->chiSquare;
                      }});
        // χ²/dof, absent without degrees of freedom: 3 stations in 2D give 6 - 2 - 4 = 0.
        f_.push_back({"reduced_chi_square", false, [dimension](const StrainEstimate& e) -> std::optional<double> {
                          if (!e.strain || !e.strain->chiSquare) return std::nullopt;
                          const int dof = degreesOfFreedom(e.strain->stationsUsed, dimension);
                          if (dof <= 0) return std::nullopt;
                          return *e.strain->chiSquare / dof;
                      }});
        // The column exists only when errors are scaled; it shows the factor applied to every
        // error of the row.
        if (scale_)
            f_.push_back({"error_scale", false, [errorFactor](const StrainEstimate& e) -> std::optional<double> {
                              if (!e.strain) return std::nullopt;
                              return errorFactor(e);
                          }});
        // The condition number of the fit's scaled design, as the strain record keeps it.
        f_.push_back({"condition", false, [](const StrainEstimate& e) -> std::optional<double> {
                          if (!e.strain) return std::nullopt;
                          return e.strain->condition;
                      }});
    }

    // The displacement (velocity) gradient, gradient_ij = d(u_i)/d(x_j), and the strain tensor's
    // independent components, in the stations' own axes (x east, y north, z up on the Earth).
    // Absent for results read from a saved document, which keeps no tensors.
    void tensors() {
        tensor("gradient", &StrainTensors::gradient, &StrainTensors::gradientErr, false);
        tensor("strain", &StrainTensors::strainTensor, &StrainTensors::strainTensorErr, true);
    }

private:
    void strainField(std::string name, double Strain::*field, double factor = 1.0) {
        // Whether a field is an error is decided by its name: any name holding "_err" (such as
        // "rotation_err_rad") is multiplied by the error factor, while "max_shear_azimuth_deg" is
        // not.
        const bool isError = name.find("_err") != std::string::npos;
        const ErrorFactor errorFactor = errorFactor_;
        f_.push_back({std::move(name), false,
                      [field, factor, isError, errorFactor](const StrainEstimate& e) -> std::optional<double> {
                          if (!e.strain) return std::nullopt;
                          return (*e.strain).*field * factor * (isError ? errorFactor(e) : 1.0);
                      }});
    }

    // |value| / error at the document's error level (1σ or 2σ, scaled with the errors when they
    // are): 1 or more says the quantity differs from zero beyond that level. Absent where the
    // error is zero.
    void significance(const std::string& quantity, std::function<std::pair<double, double>(const Strain&)> of) {
        const ErrorFactor errorFactor = errorFactor_;
        f_.push_back({quantity + "_snr", false, [of, errorFactor](const StrainEstimate& e) -> std::optional<double> {
                          if (!e.strain) return std::nullopt;
                          const auto [value, err] = of(*e.strain);
                          const double scaled = err * errorFactor(e);
                          // The negated comparison also rejects a NaN error. Example: value -0.3,
                          // error 0.1, factor 2 give 0.3 / 0.2 = 1.5.
                          if (!(scaled > 0) || !std::isfinite(scaled) || !std::isfinite(value)) return std::nullopt;
                          return std::fabs(value) / scaled;
                      }});
    }

    void principal(const std::string& axis, double Strain::*value, double Strain::*err, double Strain::*trend,
                   double Strain::*plunge) {
        strainField(axis + rate_, value);
        strainField(axis + "_err" + rate_, err);
        // The trend is always added; the plunge only in 3D, where an axis can leave the
        // horizontal.
        strainField(axis + "_trend_deg", trend);
        if (threeD_) strainField(axis + "_plunge_deg", plunge);
    }

    void tensorField(const std::string& name, std::array<double, 9> StrainTensors::*tensor, int k, bool isError) {
        const ErrorFactor errorFactor = errorFactor_;
        f_.push_back({name, false, [tensor, k, isError, errorFactor](const StrainEstimate& e) -> std::optional<double> {
                          // Both a missing strain and a strain without tensors give nothing.
                          if (!e.strain || !e.strain->tensors) return std::nullopt;
                          return ((*e.strain->tensors).*tensor)[std::size_t(k)] * (isError ? errorFactor(e) : 1.0);
                      }});
    }

    void tensor(const std::string& prefix, std::array<double, 9> StrainTensors::*value,
                std::array<double, 9> StrainTensors::*err, bool symmetric) {
        static constexpr char kAxes[] = "xyz";
        const int d = dimension_ == 3 ? 3 : 2;
        for (int i = 0; i < d; ++i)
            for (int j = symmetric ? i : 0; j < d; ++j) {
                const std::string name = prefix + "_" + kAxes[i] + kAxes[j];
                // Each component is followed by its error, so in 2D the strain columns run
                // strain_xx, strain_xx_err, strain_xy, strain_xy_err, strain_yy, strain_yy_err.
                tensorField(name + rate_, value, 3 * i + j, false);
                tensorField(name + "_err" + rate_, err, 3 * i + j, true);
            }
    }

    std::string rate_;
    bool threeD_;
    int dimension_;
    bool scale_;
    ErrorFactor errorFactor_;
    std::vector<EstimateField> f_;
};

// The outlier test of each station: its flag, statistic and probability.
void outlierFields(std::vector<EstimateField>& f) {
    // The outlier values are copied from the estimate's outlier record unscaled; they do not need
    // a strain to be present.
    f.push_back({"outlier", true, [](const StrainEstimate& e) { return e.outlier.flag; }});
    f.push_back({"outlier_f", false, [](const StrainEstimate& e) { return e.outlier.statistic; }});
    f.push_back({"outlier_p", false, [](const StrainEstimate& e) { return e.outlier.probability; }});
}

}  // namespace

// The columns always come in this order. The outlier and comparison groups are appended only when
// the set says they were computed, so the column count depends on the set's flags and on the
// number of compared methods.
std::vector<EstimateField> estimateFields(const StrainEstimates& set) {
    OwnFields own(set);
    own.principalExtensions();
    own.shearDilatationRotation();
    own.invariantAndFit();
    own.tensors();
    std::vector<EstimateField> f = own.take();
    if (set.outliersScreened) outlierFields(f);
    if (!set.comparedMethods.empty()) comparisonFields(set, f);
    return f;
}

}  // namespace ostrel
