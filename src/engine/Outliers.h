#pragma once
// Stations whose displacement disagrees with their neighbours'.
//
// Each station's displacement is compared with the one its nearest neighbours predict at its
// position when it is left out: a translation and a displacement gradient fitted to the
// neighbours by generalised least squares (each neighbour's full 2 × 2 covariance) give the
// prediction t and its covariance C_t. With r the station's displacement less t and C its own
// covariance, the statistic
//
//     F = rᵀ (C + C_t)⁻¹ r / (2 s²),   s² = max(1, χ²/ν) of the neighbours' fit, ν = 2k - 6,
//
// follows Fisher's F distribution with 2 and ν degrees of freedom when the station and its
// neighbours share one smooth field and the errors are right (a leave-one-out form of Pope's tau
// test). Dividing by the neighbours' variance factor s² makes the test judge the station against
// the scatter its neighbours actually show about a linear field (real fields bend; formal errors
// of GNSS velocities are often several times too small); s² below 1 is not used, so that
// neighbours that fit better than their errors do not sharpen the test. The tail of F(2, ν) has
// the closed form P(F > f) = (1 + 2f/ν)^(-ν/2).
//
// A station is named when that probability is below `level` divided by the number of stations
// tested (Bonferroni): the chance of naming any station of a network whose data agree is at most
// `level`. The test is one pass over the stations as given: an outlier among a station's
// neighbours raises their variance factor, which shields the station rather than condemning it.
// Positions and displacements are the first two axes of the copies (the computation frame).

#include <cstddef>
#include <optional>
#include <vector>

#include "records/AdequateStation.h"

namespace ostrel {

struct OutlierOptions {
    int neighbours = 8;   // the stations each one is compared with
    double level = 0.01;  // the chance of naming any station of a network whose data agree
    double minError = 0;  // the error of a component given none (as in the strain fit)
};

// The test of one station; `tested` false when it could not be made (too few neighbours, or
// neighbours on one line).
struct OutlierTest {
    bool tested = false;
    bool outlier = false;
    double statistic = 0;    // F
    double probability = 1;  // P(F(2, ν) > statistic)
    int degreesOfFreedom = 0;
    double residual1 = 0, residual2 = 0;  // the station's displacement less the prediction
};

struct OutlierScreen {
    std::vector<OutlierTest> tests;  // one per station, in list order
    int tested = 0;
    int neighbours = 0;
    double level = 0;
    // The probability below which a station is named (level / tested), and the F value it
    // corresponds to for the usual degrees of freedom 2k - 6.
    double threshold = 0;
    double criticalF = 0;
    std::vector<std::size_t> outliers;  // list positions of the named stations, most incompatible first
};

// The upper tail probability P(F > f) of Fisher's F with 2 and `nu` degrees of freedom, and its
// inverse.
double fTwoTail(double f, int nu);
double fTwoCritical(double probability, int nu);

OutlierScreen screenOutliers(const std::vector<AdequateStation>& stations, const OutlierOptions& options = {});

}  // namespace ostrel
