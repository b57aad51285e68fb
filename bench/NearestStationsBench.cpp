// Nearest-n queries over random stations: the k-d tree against the scan of the whole list, at
// 10^3, 10^4 and 10^5 stations. Stations fill a 1000 km square; the query asks for the 6 nearest
// within 100 km (the defaults of the point and grid settings), at random points.

#include <benchmark/benchmark.h>

#include <random>

#include "engine/NearestStations.h"

namespace ostrel {
namespace {

std::vector<Station> randomStations(std::size_t n) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0, 1e6);
    std::vector<Station> st(n);
    for (Station& s : st) {
        s.setX1fp(u(rng));
        s.setX2fp(u(rng));
    }
    return st;
}

std::vector<SearchPoint> randomQueries() {
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> u(0, 1e6);
    std::vector<SearchPoint> q(1024);
    for (SearchPoint& p : q) p = {u(rng), u(rng), std::nullopt};
    return q;
}

void BM_NearestScan(benchmark::State& state) {
    const std::vector<Station> st = randomStations(static_cast<std::size_t>(state.range(0)));
    const std::vector<SearchPoint> q = randomQueries();
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(nearestByScan(st, 6, 1e5, q[k++ % q.size()]));
}

void BM_NearestTree(benchmark::State& state) {
    const std::vector<Station> st = randomStations(static_cast<std::size_t>(state.range(0)));
    const std::vector<SearchPoint> q = randomQueries();
    const NearestStations tree(st, false);
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(tree.nearest(6, 1e5, q[k++ % q.size()]));
}

void BM_NearestTreeBuild(benchmark::State& state) {
    const std::vector<Station> st = randomStations(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        NearestStations tree(st, false);
        benchmark::DoNotOptimize(&tree);
    }
}

BENCHMARK(BM_NearestScan)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestTreeBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
