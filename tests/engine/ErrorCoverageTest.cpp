// Errors that mean what they say: over many noisy copies of one displacement field, each
// quantity lies within its own 1-sigma error of the noise-free estimate in 68 % of the copies and
// within 2 sigma in 95 %, for square and narrow networks, independent and correlated east-north
// errors, plain and distance-weighted fits, 2D and 3D. Fixed seeds; the tolerance is four times
// the binomial spread of a share over the number of copies, so the test does not flake.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/TheOperator.h"

namespace ostrel {
namespace {

constexpr double kPi = 3.141592653589793;

struct Network {
    const char* name;
    std::vector<std::array<double, 3>> positions;  // metres
};

// 30 stations over 200 km: a square, and a band 200 km long and 20 km wide trending NE.
Network squareNetwork(int dimension, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(0.0, 200e3), h(0.0, 30e3);
    Network n{"square", {}};
    for (int k = 0; k < 30; ++k) n.positions.push_back({u(rng), u(rng), dimension == 3 ? h(rng) : 0.0});
    return n;
}

Network bandNetwork(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> along(0.0, 200e3), across(-10e3, 10e3);
    Network n{"NE band", {}};
    const double c = std::cos(kPi / 4), s = std::sin(kPi / 4);
    for (int k = 0; k < 30; ++k) {
        const double a = along(rng), b = across(rng);
        n.positions.push_back({a * s + b * c, a * c - b * s, 0.0});  // (east, north)
    }
    return n;
}

struct Quantity {
    const char* name;
    double Strain::*value;
    double Strain::*err;
    bool axisTrend;
};

const Quantity kQuantities2D[] = {
    {"emax", &Strain::emax, &Strain::emaxErr, false},
    {"emin", &Strain::emin, &Strain::eminErr, false},
    {"emax trend", &Strain::trendEmax, &Strain::trendEmaxErr, true},
    {"emin trend", &Strain::trendEmin, &Strain::trendEminErr, true},
    {"max shear", &Strain::maxSh, &Strain::maxShErr, false},
    {"dilatation", &Strain::dilation, &Strain::dilationErr, false},
    {"rotation", &Strain::rotation, &Strain::rotationErr, false},
};

const Quantity kQuantities3D[] = {
    {"emax", &Strain::emax, &Strain::emaxErr, false},
    {"eint", &Strain::eint, &Strain::eintErr, false},
    {"emin", &Strain::emin, &Strain::eminErr, false},
    {"max shear", &Strain::maxSh, &Strain::maxShErr, false},
    {"dilatation", &Strain::dilation, &Strain::dilationErr, false},
    {"rotation", &Strain::rotation, &Strain::rotationErr, false},
};

double difference(double a, double b, bool axisTrend) {
    if (!axisTrend) return a - b;
    double x = std::fmod(a - b, 180.0);
    if (x > 90.0) x -= 180.0;
    if (x <= -90.0) x += 180.0;
    return x;
}

struct Case {
    std::string name;
    Network network;
    int dimension;
    double correlation;  // of the east and north errors
    bool weighted;       // distance-weighted at the network's centre, alpha 80 km
};

// The stations of `setup` moved by the field L·x (x in metres) plus noise of sigma `sigma`
// metres in each component, correlated east-north by `setup.correlation`; in the fit's frame
// (north, east, down) as the document hands them over.
std::vector<AdequateStation> noisyStations(const Case& setup, const std::array<double, 9>& L, double sigma,
                                           std::mt19937_64* rng) {
    std::normal_distribution<double> normal(0.0, 1.0);
    const double rho = setup.correlation;
    std::vector<AdequateStation> out;
    for (const auto& p : setup.network.positions) {
        // In (east, north, up): u = L x.
        double u[3];
        for (int i = 0; i < 3; ++i) u[i] = L[3 * i] * p[0] + L[3 * i + 1] * p[1] + L[3 * i + 2] * p[2];
        if (rng) {
            const double z1 = normal(*rng), z2 = normal(*rng), z3 = normal(*rng);
            u[0] += sigma * z1;
            u[1] += sigma * (rho * z1 + std::sqrt(1 - rho * rho) * z2);
            if (setup.dimension == 3) u[2] += sigma * z3;
        }
        AdequateStation s;
        s.setX1fp(p[1]);
        s.setX2fp(p[0]);
        s.setU1(u[1]);
        s.setU2(u[0]);
        s.setU1Err(sigma);
        s.setU2Err(sigma);
        if (rho != 0) s.setU12Corr(rho);
        if (setup.dimension == 3) {
            s.setX3fp(-p[2]);
            s.setU3(-u[2]);
            s.setU3Err(sigma);
        }
        out.push_back(s);
    }
    return out;
}

TEST(ErrorCoverage, SharesWithinOneAndTwoSigmaAreNormal) {
    std::mt19937_64 layout(7);
    std::vector<Case> setups;
    for (double rho : {0.0, 0.8}) {
        const std::string r = rho == 0 ? "" : ", correlated";
        setups.push_back({"square" + r, squareNetwork(2, layout), 2, rho, false});
        setups.push_back({"NE band" + r, bandNetwork(layout), 2, rho, false});
        setups.push_back({"square, weighted" + r, squareNetwork(2, layout), 2, rho, true});
    }
    setups.push_back({"3D box", squareNetwork(3, layout), 3, 0.0, false});

    // A gradient of 1e-7 per year with shear, dilatation and spin; noise 1 mm/yr (0.1 mm/yr in 3D,
    // where 30 km of height determine the vertical gradients far less well, so that the three
    // principal values stay apart by several errors and keep their order).
    const std::array<double, 9> L2 = {0.8e-7, 0.5e-7, 0, -0.2e-7, -1.1e-7, 0, 0, 0, 0};
    const std::array<double, 9> L3 = {0.8e-7, 0.5e-7, 0.1e-7, -0.2e-7, -1.1e-7, 0.3e-7, 0.2e-7, -0.1e-7, 0.4e-7};
    auto sigmaOf = [](const Case& c) { return c.dimension == 3 ? 0.0001 : 0.001; };
    constexpr int kCopies = 1500;
    const TheOperator engine;
    ComputationParameters params;
    for (const Case& setup : setups) {
        SCOPED_TRACE(setup.name);
        const std::array<double, 9>& L = setup.dimension == 3 ? L3 : L2;
        const double kSigma = sigmaOf(setup);
        const Pair centre{100e3, 100e3};  // (north, east)
        auto fit = [&](const std::vector<AdequateStation>& st) {
            FitStatus status;
            const Strain s = engine.strainForStations(st, params, setup.weighted, 80e3, centre, setup.dimension, 15e3,
                                                      kSigma, false, nullptr, nullptr, &status);
            EXPECT_EQ(status.failure, FitFailure::none);
            return s;
        };
        const Strain truth = fit(noisyStations(setup, L, kSigma, nullptr));
        const auto& quantities = setup.dimension == 3
                                     ? std::vector<Quantity>(std::begin(kQuantities3D), std::end(kQuantities3D))
                                     : std::vector<Quantity>(std::begin(kQuantities2D), std::end(kQuantities2D));
        std::vector<int> within1(quantities.size(), 0), within2(quantities.size(), 0);
        // The second invariant, whose error needs the principal values' covariance.
        const bool threeD = setup.dimension == 3;
        const double trueInvariant = secondInvariantOf(truth, threeD).first;
        int invariant1 = 0, invariant2 = 0;
        std::mt19937_64 noise(11);
        for (int c = 0; c < kCopies; ++c) {
            const Strain s = fit(noisyStations(setup, L, kSigma, &noise));
            for (std::size_t q = 0; q < quantities.size(); ++q) {
                const double off =
                    std::fabs(difference(s.*quantities[q].value, truth.*quantities[q].value, quantities[q].axisTrend));
                within1[q] += off <= s.*quantities[q].err;
                within2[q] += off <= 2 * s.*quantities[q].err;
            }
            const auto [invariant, invariantErr] = secondInvariantOf(s, threeD);
            EXPECT_TRUE(s.secondInvariantErr.has_value());
            invariant1 += std::fabs(invariant - trueInvariant) <= invariantErr;
            invariant2 += std::fabs(invariant - trueInvariant) <= 2 * invariantErr;
        }
        for (std::size_t q = 0; q < quantities.size(); ++q) {
            SCOPED_TRACE(quantities[q].name);
            const double share1 = double(within1[q]) / kCopies, share2 = double(within2[q]) / kCopies;
            EXPECT_NEAR(share1, 0.6827, 4 * std::sqrt(0.6827 * 0.3173 / kCopies));
            EXPECT_NEAR(share2, 0.9545, 4 * std::sqrt(0.9545 * 0.0455 / kCopies));
        }
        SCOPED_TRACE("second invariant");
        EXPECT_NEAR(double(invariant1) / kCopies, 0.6827, 4 * std::sqrt(0.6827 * 0.3173 / kCopies));
        EXPECT_NEAR(double(invariant2) / kCopies, 0.9545, 4 * std::sqrt(0.9545 * 0.0455 / kCopies));
    }
}

}  // namespace
}  // namespace ostrel
