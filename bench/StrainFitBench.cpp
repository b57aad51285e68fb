// One unweighted strain fit (fit, principal strains, no report) as a function of the number of
// stations, against a plain normal-equations solve of the same 2D fit in Eigen (the baseline,
// measured in the same run). Run with --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true and compare the medians.

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <random>

#include "engine/TheOperator.h"

namespace ostrel {
namespace {

std::vector<Station> stationsOf(std::size_t n, int dimension) {
    std::mt19937_64 rng(20261212);
    std::uniform_real_distribution<double> pos(-5e4, 5e4), noise(-1e-3, 1e-3);
    std::vector<Station> st(n);
    for (Station& s : st) {
        const double x1 = 4.2e6 + pos(rng), x2 = 5e5 + pos(rng), x3 = pos(rng) * 0.01;
        s.setX1fp(x1);
        s.setX2fp(x2);
        s.setU1(0.01 + 1e-8 * (x1 - 4.2e6) + 3e-9 * (x2 - 5e5) + noise(rng));
        s.setU2(-0.02 - 2e-9 * (x1 - 4.2e6) - 5e-9 * (x2 - 5e5) + noise(rng));
        s.setU1Err(0.001);
        s.setU2Err(0.0015);
        if (dimension == 3) {
            s.setX3fp(x3);
            s.setU3(0.003 + noise(rng));
            s.setU3Err(0.003);
        }
    }
    return st;
}

void BM_StrainFit(benchmark::State& state, int dimension) {
    const std::vector<Station> st = stationsOf(static_cast<std::size_t>(state.range(0)), dimension);
    const TheOperator engine;
    const ComputationParameters par;
    for (auto _ : state) {
        Strain s = engine.strainForStations(st, par, false, 0, {}, dimension, 0, 0.001, false);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Baseline: build the 2D design matrix scaled by the errors and solve the normal equations.
void BM_EigenNormalEquations(benchmark::State& state) {
    const std::vector<Station> st = stationsOf(static_cast<std::size_t>(state.range(0)), 2);
    const Eigen::Index n = static_cast<Eigen::Index>(st.size()) * 2;
    for (auto _ : state) {
        Eigen::MatrixXd X = Eigen::MatrixXd::Zero(n, 6);
        Eigen::VectorXd y(n);
        for (Eigen::Index k = 0; k < static_cast<Eigen::Index>(st.size()); ++k) {
            const Station& s = st[static_cast<std::size_t>(k)];
            const double x1 = *s.x1fp(), x2 = *s.x2fp(), e1 = 1 / *s.u1Err(), e2 = 1 / *s.u2Err();
            X.row(2 * k) << e1, 0, x1 * e1, x2 * e1, 0, 0;
            X.row(2 * k + 1) << 0, e2, 0, 0, x1 * e2, x2 * e2;
            y(2 * k) = *s.u1() * e1;
            y(2 * k + 1) = *s.u2() * e2;
        }
        const Eigen::MatrixXd N = X.transpose() * X;
        Eigen::VectorXd a = N.ldlt().solve(X.transpose() * y);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {3, 4, 6, 10, 20, 100, 1000, 10000, 100000}) b->Arg(n);
}

BENCHMARK_CAPTURE(BM_StrainFit, 2D, 2)->Apply(sizes);
BENCHMARK(BM_EigenNormalEquations)->Apply(sizes);
BENCHMARK_CAPTURE(BM_StrainFit, 3D, 3)->Apply(sizes);

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
