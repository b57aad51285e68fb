#pragma once
// Steps of the strain computation shared between the engine's source files; not part of the
// engine's interface.

#include <string>
#include <vector>

#include "engine/Kernels.h"
#include "engine/TheOperator.h"

namespace ostrel::engine_internal {

// Fills the strain quantities of `strain` and their errors from the displacement gradient L and
// its errors SL (d × d, 1-based). Quantities that cannot be computed keep the record's defaults.
// When `data` is given, the strain tensor, the principal directions and the rotation axis are
// stored in it for the report. Returns the error of the maximum-shear orientation, which only the
// report shows.
double deriveStrain(const DMatrix& L, const DMatrix& SL, int d, bool deformedFrame, Strain& strain, ReportData* data);

// Replaces every error of `strain` (whose quantities deriveStrain filled from L) by the error
// propagated from the covariance `covL` of the gradient's components (d² × d², row-major, the
// component (i, j) of L at index (i-1)·d + (j-1)): σ² = gᵀ·C·g with g the derivative of the
// quantity at the estimate, times `level` (1 or 2 sigma). Exact for the quantities linear in the
// gradient (dilatation to first order, rotation), first order for the others. With `data`, the
// perturbed directions are set so that the report shows these errors. Returns the error of the
// maximum-shear orientation.
double propagateStrainErrors(const DMatrix& L, const std::vector<double>& covL, int d, bool deformedFrame, double level,
                             Strain& strain, ReportData* data);

// The pole of the viewing plane of `parameters`: the map view, a vertical section or the
// inclined plane.
Axis viewPole(const ComputationParameters& parameters);

// The difference of two trends (degrees) of the same axis, folded into [0, 90].
double foldTrendDifference(double a, double b);

// The calculation report for a fit of `stations` in `dimension` dimensions.
// `nameOf(k)` is the name of the k-th of the `count` stations.
std::string calculationReportText(const std::string& date, int dimension, std::size_t count,
                                  const std::function<std::string_view(std::size_t)>& nameOf,
                                  const ComputationParameters& parameters, double chiSquare, const Strain& strain,
                                  double maxShOrErr, const ReportData& data);

}  // namespace ostrel::engine_internal
