#pragma once
// The named quantities of a strain estimate, shared by the tidy table and the vector layers so
// both carry the same fields under the same names. Names state units: "_deg", "_rad", "_per_yr"
// for rates; strain quantities without "_per_yr" are dimensionless, as are the significance ratios
// ("_snr"). The gradient and strain tensor components are named by their axes ("gradient_xy" is
// d(u_x)/dy).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gis/StrainEstimates.h"

namespace ostrel {

struct EstimateField {
    std::string name;
    bool integer = false;
    std::function<std::optional<double>(const StrainEstimate&)> value;  // absent: empty / null
};

// The quantities of every estimate of `set`, in table order (after kind, name and position); with
// compared methods, the comparison's fields follow those of each estimate's own result.
std::vector<EstimateField> estimateFields(const StrainEstimates& set);

// The mean and the sample standard deviation (n - 1 in the denominator) of the finite values among
// `values`, and how many there are: the mean needs one, the spread two.
struct MethodSpread {
    int count = 0;
    std::optional<double> mean, spread;
};
MethodSpread methodSpread(const std::vector<std::optional<double>>& values);

}  // namespace ostrel
