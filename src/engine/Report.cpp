// The plain-text calculation report of one strain fit, with its vectors, tensors and directions
// carried back from the computation frame into the stations' own axes.

#include <cmath>

#include "engine/EngineInternals.h"
#include "records/NumberText.h"

namespace ostrel {
namespace {

constexpr const char* kDegree = "\u00b0";

// Carries a direction (trend, plunge) from the frame of `axis` back to the stations' axes.
Axis directionToReference(double trend, double plunge, const Axis& axis) {
    return TheOperator::lineFromDirCos(TheOperator::toNED(TheOperator::dirCosOfLineWithTrend(trend, plunge), axis));
}

}  // namespace

std::pair<Axis, double> TheOperator::rotationToReference(double trend, double plunge, double rotation,
                                                         const Axis& axis) {
    const Vector3 along = toNED(dirCosOfLineWithTrend(trend, plunge), axis);
    const Axis line = lineFromDirCos(along);
    const Vector3 reported = dirCosOfLineWithTrend(line[0], line[1]);
    const double dot = along[0] * reported[0] + along[1] * reported[1] + along[2] * reported[2];
    return {line, dot < 0 ? -rotation : rotation};
}

Axis engine_internal::viewPole(const ComputationParameters& parameters) {
    double strike = 90.0, dip = 0.0;
    if (parameters.altSlice) {
        strike = parameters.strikeSlice;
        dip = parameters.dipSlice;
    } else if (parameters.slice3D == "YZ") {
        strike = 0.0;
        dip = 90.0;
    } else if (parameters.slice3D == "XZ") {
        strike = 90.0;
        dip = 90.0;
    }
    return TheOperator::poleForStrike(strike, dip);
}

ReferenceReport TheOperator::reportToReference(const ReportData& data, const ComputationParameters& parameters) {
    const Axis axis = engine_internal::viewPole(parameters);

    ReferenceReport out;
    out.translation = toReference(data.translation, axis);
    out.translationErr = toReference(data.translationErr, axis);
    out.gradient = tensorToReference(data.gradient, axis);
    out.gradientErr = tensorToReference(data.gradientErr, axis);
    out.strainTensor = tensorToReference(data.strainTensor, axis);

    Strain& o = out.orientation;
    double* trends[3] = {&o.trendEmax, &o.trendEint, &o.trendEmin};
    double* plunges[3] = {&o.plungeEmax, &o.plungeEint, &o.plungeEmin};
    double* trendErrs[3] = {&o.trendEmaxErr, &o.trendEintErr, &o.trendEminErr};
    double* plungeErrs[3] = {&o.plungeEmaxErr, &o.plungeEintErr, &o.plungeEminErr};
    for (int k = 0; k < 3; ++k) {
        const Axis line = directionToReference(data.directions[2 * k], data.directions[2 * k + 1], axis);
        const Axis perturbed =
            directionToReference(data.perturbedDirections[2 * k], data.perturbedDirections[2 * k + 1], axis);
        *trends[k] = line[0];
        *plunges[k] = line[1];
        // Plain differences: unlike the record, the report does not fold trends as axes.
        *trendErrs[k] = std::fabs(perturbed[0] - line[0]);
        *plungeErrs[k] = std::fabs(perturbed[1] - line[1]);
    }
    const auto [rot, sign] = rotationToReference(data.rotationAxis[0], data.rotationAxis[1], 1.0, axis);
    o.rotAxisT = rot[0];
    o.rotAxisP = rot[1];
    out.rotationSign = sign;
    return out;
}

namespace engine_internal {
namespace {

// The numbers the report prints, in the stations' own axes: errors as magnitudes, scaled on
// request, and trends from true north for data on the Earth.
struct ShownValues {
    ReferenceReport ref;
    Vector3 te{};  // translation errors
    Tensor9 ge{};  // gradient errors
    Strain o;      // orientations and their errors
    Strain se;     // the strain record with its errors as shown
    double maxShOrErr = 0;
    std::optional<double> factor;  // the errors' scale factor, when they are scaled
};

ShownValues shownValues(int dimension, const ComputationParameters& parameters, double chiSquare, const Strain& s,
                        double maxShOrErr, const ReportData& data) {
    ShownValues v;
    v.ref = TheOperator::reportToReference(data, parameters);
    // Errors are magnitudes; the frame change can flip their signs (the third axis is reversed
    // in the map view), so they are printed as absolute values.
    v.te = v.ref.translationErr;
    for (double& x : v.te) x = std::fabs(x);
    v.ge = v.ref.gradientErr;
    for (double& x : v.ge) x = std::fabs(x);
    v.o = v.ref.orientation;
    v.maxShOrErr = maxShOrErr;
    // Errors scaled on request by the square root of the reduced chi-square: every error shown,
    // the directions' to first order, the strain record keeping those of the data.
    if (parameters.scaleReportErrors) v.factor = reducedChiSquareFactor(chiSquare, s.stationsUsed, dimension);
    v.se = s;
    if (v.factor) {
        const double f = *v.factor;
        for (double& x : v.te) x *= f;
        for (double& x : v.ge) x *= f;
        for (double Strain::*err : {&Strain::emaxErr, &Strain::eintErr, &Strain::eminErr, &Strain::maxShErr,
                                    &Strain::dilationErr, &Strain::rotationErr})
            v.se.*err *= f;
        for (double Strain::*err : {&Strain::trendEmaxErr, &Strain::plungeEmaxErr, &Strain::trendEintErr,
                                    &Strain::plungeEintErr, &Strain::trendEminErr, &Strain::plungeEminErr})
            v.o.*err *= f;
        v.maxShOrErr *= f;
    }
    if (data.convergence != 0) {
        // Geographic data: trends from true north at the result's location. A vertical line has
        // no azimuth to turn.
        auto turn = [&](double& trend, double plunge) {
            if (std::fabs(plunge) >= 90.0 - 1e-9) return;
            trend -= data.convergence;
            if (trend < 0) trend += 360.0;
            if (trend >= 360.0) trend -= 360.0;
        };
        turn(v.o.trendEmax, v.o.plungeEmax);
        turn(v.o.trendEint, v.o.plungeEint);
        turn(v.o.trendEmin, v.o.plungeEmin);
        turn(v.o.rotAxisT, v.o.rotAxisP);
    }
    return v;
}

// The report's head: the date, the frame, the stations, the chi-square and how the errors are
// found and shown.
std::string reportHead(const std::string& date, int dimension, std::size_t count,
                       const std::function<std::string_view(std::size_t)>& nameOf,
                       const ComputationParameters& parameters, double chiSquare, const Strain& s,
                       const std::optional<double>& factor) {
    const bool deformed = parameters.referenceFrame == "f";
    std::string r;
    r += date + (dimension == 3 ? ". 3D Strain calculation:\n\n" : ". 2D Strain calculation:\n\n");
    r += deformed ? "Reference frame = Deformed configuration\n\n" : "Reference frame = Undeformed configuration\n\n";
    r += cformat("Total number of stations = %d\n\n", static_cast<int>(count));

    r += "Stations name: ";
    const std::size_t listed = count < 50 ? count : 50;
    for (std::size_t k = 0; k < listed; ++k) {
        r += nameOf(k);
        if (k + 1 != count) r += " - ";
    }
    r += count >= 51 ? "...Too many stations to write\n\n" : "\n\n";

    r += cformat("Chi squared for least squares fit = %.6f ", chiSquare);
    r += parameters.errorKind == "1s" ? "(1 sigma errors shown below)\n\n" : "(2 sigma errors shown below)\n\n";
    if (factor)
        r += cformat("Errors scaled by %.6f, the square root of the reduced chi-square (%d degrees of freedom)\n\n",
                     *factor, fitDegreesOfFreedom(s.stationsUsed, dimension));
    else if (parameters.scaleReportErrors)
        r += "Errors not scaled: the fit has no degrees of freedom for a reduced chi-square\n\n";
    r += parameters.errorMethod == "perturbation"
             ? "Errors of the strain quantities: their change when every gradient component is shifted by its "
               "own error\n\n"
             : "Errors of the strain quantities: propagated from the full covariance of the fit (first order)\n\n";
    return r;
}

// The translation vector, the displacement gradient and the strain tensor.
std::string reportTensors(bool threeD, bool deformed, const ShownValues& v) {
    const Vector3& t = v.ref.translation;
    const Tensor9& g = v.ref.gradient;
    const Tensor9& e = v.ref.strainTensor;
    const Vector3& te = v.te;
    const Tensor9& ge = v.ge;
    std::string r;
    r += "Cartesian components of translation vector:\n";
    r += cformat("\t%e ± %e      %e ± %e", t[0], te[0], t[1], te[1]);
    if (threeD) r += cformat("      %e ± %e", t[2], te[2]);
    r += "\n\n";

    r += "Displacement gradient tensor:\n";
    if (threeD) {
        for (int i = 0; i < 3; ++i) {
            r += cformat("\t%e ± %e      %e ± %e      %e ± %e\n", g[3 * i], ge[3 * i], g[3 * i + 1], ge[3 * i + 1],
                         g[3 * i + 2], ge[3 * i + 2]);
        }
    } else {
        for (int i = 0; i < 2; ++i)
            r += cformat("\t%e ± %e      %e ± %e\n", g[3 * i], ge[3 * i], g[3 * i + 1], ge[3 * i + 1]);
    }
    r += "\n";

    r += deformed ? "Eulerian strain tensor:\n" : "Lagrangian strain tensor:\n";
    if (threeD) {
        for (int i = 0; i < 3; ++i) r += cformat("\t%e      %e      %e\n", e[3 * i], e[3 * i + 1], e[3 * i + 2]);
    } else {
        for (int i = 0; i < 2; ++i) r += cformat("\t%e      %e\n", e[3 * i], e[3 * i + 1]);
    }
    r += "\n";
    return r;
}

// The principal extensions, the maximum shear, the dilatation and the rotation.
std::string reportQuantities(bool threeD, const Strain& s, const ShownValues& v) {
    const Strain& o = v.o;
    const Strain& se = v.se;
    std::string r;
    r += "Magnitude and orientation (trend and plunge) of principal extensions:\n";
    if (threeD) {
        const char* f = "%s:\t%e ± %e      %.2f%s ± %.2f%s      %.2f%s ± %.2f%s\n";
        r += cformat(f, "emax", s.emax, se.emaxErr, o.trendEmax, kDegree, o.trendEmaxErr, kDegree, o.plungeEmax,
                     kDegree, o.plungeEmaxErr, kDegree);
        r += cformat(f, "eint", s.eint, se.eintErr, o.trendEint, kDegree, o.trendEintErr, kDegree, o.plungeEint,
                     kDegree, o.plungeEintErr, kDegree);
        r += cformat(f, "emin", s.emin, se.eminErr, o.trendEmin, kDegree, o.trendEminErr, kDegree, o.plungeEmin,
                     kDegree, o.plungeEminErr, kDegree);
    } else {
        r += cformat("emax:\t%e ± %e      %.2f%s ± %.2f%s      0.0%s \n", s.emax, se.emaxErr, o.trendEmax, kDegree,
                     o.trendEmaxErr, kDegree, kDegree);
        r += cformat("emin:\t%e ± %e      %.2f%s ± %.2f%s      0.0%s\n", s.emin, se.eminErr, o.trendEmin, kDegree,
                     o.trendEminErr, kDegree, kDegree);
    }
    r += "\n";

    r += "Maximum shear strain magnitude:\n";
    r += cformat("\t%e ± %e \tat %.2f ± %.2f%s to maximum principal strain axis\n\n", s.maxSh, se.maxShErr, s.maxShOr,
                 v.maxShOrErr, kDegree);
    r += "Volume strain (dilatation; -ve = excess shortening): \n";
    r += cformat("\t%e ± %e\n\n", s.dilation, se.dilationErr);
    r += "Infinitesimal rotation axis (clockwise +ve): \n";
    r += cformat("\tTrend = %.2f%s;  Plunge = %.2f%s;  Magnitude = %e ± %e\n\n", o.rotAxisT, kDegree, o.rotAxisP,
                 kDegree, s.rotation * v.ref.rotationSign, se.rotationErr);
    return r;
}

}  // namespace

std::string calculationReportText(const std::string& date, int dimension, std::size_t count,
                                  const std::function<std::string_view(std::size_t)>& nameOf,
                                  const ComputationParameters& parameters, double chiSquare, const Strain& s,
                                  double maxShOrErr, const ReportData& data) {
    const ShownValues shown = shownValues(dimension, parameters, chiSquare, s, maxShOrErr, data);
    const bool threeD = dimension == 3;
    std::string r = reportHead(date, dimension, count, nameOf, parameters, chiSquare, s, shown.factor);
    r += reportTensors(threeD, parameters.referenceFrame == "f", shown);
    r += reportQuantities(threeD, s, shown);
    r += std::string(88, '=') + "\n\n\n";
    return r;
}

}  // namespace engine_internal
}  // namespace ostrel
