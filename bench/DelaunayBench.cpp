// Delaunay triangulation of random stations: the indexed sweep (sort included) and, at the sizes
// where it finishes, the full scan of every open triangle. bench/delaunay_vs_scipy.py runs this and
// scipy's Delaunay on the same points and prints the ratios.
//
// With OSTREL_BENCH_POINTS_DIR set, the points of each size are also written there as
// "points_<n>.txt" ("x y" per line) for the comparison script.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/Delaunay.h"
#include "records/NumberText.h"

namespace ostrel {
namespace {

std::vector<Station> randomStations(std::size_t n) {
    std::mt19937_64 rng(20261212);
    std::uniform_real_distribution<double> u(0, 1e6);
    std::vector<Station> st(n);
    for (Station& s : st) {
        s.setX1fp(4e6 + u(rng));
        s.setX2fp(u(rng));
    }
    if (const char* dir = std::getenv("OSTREL_BENCH_POINTS_DIR")) {
        const std::string path = std::string(dir) + "/points_" + std::to_string(n) + ".txt";
        if (std::FILE* f = std::fopen(path.c_str(), "w")) {
            for (const Station& s : st) std::fputs(cformat("%.17g %.17g\n", *s.x1fp(), *s.x2fp()).c_str(), f);
            std::fclose(f);
        }
    }
    return st;
}

template <int (*Triangulate)(const std::vector<Pair>&, std::vector<Triangle>&)>
void BM_Triangulate(benchmark::State& state) {
    const std::vector<Station> st = randomStations(static_cast<std::size_t>(state.range(0)));
    std::vector<int> indexes(st.size());
    for (std::size_t i = 0; i < st.size(); ++i) indexes[i] = static_cast<int>(i);
    std::vector<Pair> points;
    std::vector<Triangle> triangles;
    for (auto _ : state) {
        const std::vector<int> order = indexesForSortingStations(st, indexes, "x");
        points.clear();
        for (int k : order) points.push_back({*st[k].x1fp(), *st[k].x2fp()});
        Triangulate(points, triangles);
        benchmark::DoNotOptimize(triangles.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles.size());
}

BENCHMARK_TEMPLATE(BM_Triangulate, triangulatePoints)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Triangulate, triangulatePointsByFullScan)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole station operation: sort, sweep, restoration of lost triangles, and the cells with
// their connectivity text.
void BM_TriangulateStations(benchmark::State& state) {
    const std::vector<Station> st = randomStations(static_cast<std::size_t>(state.range(0)));
    std::vector<int> indexes(st.size());
    for (std::size_t i = 0; i < st.size(); ++i) indexes[i] = static_cast<int>(i);
    for (auto _ : state) benchmark::DoNotOptimize(triangulateStations(st, indexes, std::nullopt));
}
BENCHMARK(BM_TriangulateStations)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
