#pragma once
// The twelve computation settings a document hands to the engine, in their positional order:
// reference frame, error level, the standard 3D slice and the inclined slice; then how the
// calculation report shows errors.

#include <string>

namespace ostrel {

struct ComputationParameters {
    std::string referenceFrame = "i";  // "i": undeformed (Lagrangian), "f": deformed (Eulerian)
    std::string errorKind = "1s";      // "1s": one-sigma errors; anything else: two-sigma
    std::string slice3D = "XY";        // "XY", "XZ", "YZ" or "avgZ"
    double datum3D = 0.0;
    double width3D = 1.0;
    bool altSlice = false;  // use the inclined plane (strikeSlice, dipSlice) instead of slice3D
    double xSlice = 0.0;
    double ySlice = 0.0;
    double zSlice = 0.0;
    double strikeSlice = 90.0;  // degrees, right-hand rule
    double dipSlice = 0.0;      // degrees
    double widthAltSlice = 1.0;
    // The calculation report shows every error times the square root of its fit's reduced
    // chi-square (the strain record keeps the errors of the data).
    bool scaleReportErrors = false;
    // How the errors of the strain quantities are found: "propagated" from the fit's full
    // covariance (the default), or "perturbation": each quantity's change when every gradient
    // component is shifted by its own error at once (as results made before propagation).
    std::string errorMethod = "propagated";

    bool operator==(const ComputationParameters&) const = default;
};

}  // namespace ostrel
