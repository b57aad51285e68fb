// Cell and station drivers at the scale of real data sets.
//
// BM_GridNN: the nearest-neighbour grid of 10^6 cells over 10^5 stations through the document,
// on one thread and on two; BM_GridNNFloor: the bare engine fits of the same grid on neighbour
// lists found beforehand (a sample of 10^5 cells), the floor the driver cannot go below.
// BM_AtStations / BM_AtStationsScan and BM_Grid / BM_GridScan: strain at every station and a grid
// of as many cells as stations, through the document (k-d tree) against the literal scan of the
// whole station list for every station or cell (measured on a sample and reported per item).
// Compare items_per_second. Stations fill a 1000 x 1000 square; 6 neighbours within 20.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

#include "document/MyDocument.h"
#include "engine/NearestStations.h"

namespace ostrel {
namespace {

std::vector<Station> randomStations(std::size_t n) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(0, 1000), v(-0.01, 0.01);
    std::vector<Station> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        Station& s = out[i];
        s.setStationName("S" + std::to_string(i));
        const double x = u(rng), y = u(rng);
        s.setX1i(x);
        s.setX2i(y);
        s.setU1(1e-4 * x + v(rng));
        s.setU2(-5e-5 * y + v(rng));
        s.setU1Err(0.001);
        s.setU2Err(0.001);
    }
    return out;
}

MyDocument& documentWith(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<MyDocument>> docs;
    auto& d = docs[n];
    if (!d) {
        d = std::make_unique<MyDocument>();
        d->setReadStations(ReadStations{6, 2, "", 30, randomStations(n)});
        d->acceptReadStations();
        d->bringUpToDate(false);
        ParamStrainAtPoint p = d->paramStrainAtPoint();
        p.method = 0;
        p.neighbours = 6;
        p.distance = 20;
        d->setParamStrainAtPoint(p);
    }
    return *d;
}

void setGrid(MyDocument& doc, double spacing) {
    ParamNearestNeighbor nn = doc.paramNearestNeighbor();
    nn.spacing = spacing;
    nn.neighbours = 6;
    nn.maxDistance = 20;
    doc.setParamNearestNeighbor(nn);
}

// The spacing that gives about `cells` cells over the 1000 x 1000 square.
double spacingFor(std::size_t cells) { return 999.9 / std::sqrt(double(cells)); }

void BM_GridNN(benchmark::State& state) {
    MyDocument& doc = documentWith(100000);
    setGrid(doc, 1.0);
    doc.setCellThreads(int(state.range(0)));
    for (auto _ : state) doc.computeGridNearestNeighbor();
    state.SetItemsProcessed(std::int64_t(state.iterations() * doc.cells().size()));
    state.counters["cells"] = double(doc.cells().size());
}

void BM_GridNNFloor(benchmark::State& state) {
    MyDocument& doc = documentWith(100000);
    const std::vector<AdequateStation>& a = doc.adeqStationsForPlot();
    const NearestStations tree(a, false);
    std::vector<std::vector<AdequateStation>> groups;
    std::vector<std::pair<double, double>> centres;
    for (int i = 0; i < 1000 && groups.size() < 100000; ++i)
        for (int j = 0; j < 1000 && groups.size() < 100000; ++j) {
            const double c1 = a.empty() ? 0 : 0.5 + i, c2 = 0.5 + j;
            std::vector<AdequateStation> g = stationsFound(a, tree.nearest(6, 20, SearchPoint{c1, c2, std::nullopt}));
            if (g.empty()) continue;
            groups.push_back(std::move(g));
            centres.emplace_back(c1, c2);
        }
    const TheOperator engine;
    const ParMD parameters = doc.parMD();
    const double me = doc.minError();
    for (auto _ : state)
        for (std::size_t k = 0; k < groups.size(); ++k)
            benchmark::DoNotOptimize(bridge::strainForStations(engine, groups[k], parameters,
                                                               bridge::FitRequest{.point1 = centres[k].first,
                                                                                  .point2 = centres[k].second,
                                                                                  .datum = 0,
                                                                                  .dimension = 2,
                                                                                  .minError = me}));
    state.SetItemsProcessed(std::int64_t(state.iterations() * groups.size()));
}

void BM_AtStations(benchmark::State& state) {
    MyDocument& doc = documentWith(std::size_t(state.range(0)));
    doc.setCellThreads(1);
    for (auto _ : state) doc.computeStrainAtStations();
    state.SetItemsProcessed(std::int64_t(state.iterations() * doc.strainAtStations().size()));
}

void BM_Grid(benchmark::State& state) {
    MyDocument& doc = documentWith(std::size_t(state.range(0)));
    setGrid(doc, spacingFor(std::size_t(state.range(0))));
    doc.setCellThreads(1);
    for (auto _ : state) doc.computeGridNearestNeighbor();
    state.SetItemsProcessed(std::int64_t(state.iterations() * doc.cells().size()));
}

// The literal form: the document's scan of the whole list for each point, then the fit.
void scanAndFit(MyDocument& doc, const TheOperator& engine, double p1, double p2) {
    const auto group = doc.nearest(6, 20, p1, p2, doc.adeqStationsForPlot(), 0);
    if (group)
        benchmark::DoNotOptimize(bridge::strainForStations(
            engine, *group, doc.parMD(),
            bridge::FitRequest{.point1 = p1, .point2 = p2, .datum = 0, .dimension = 2, .minError = doc.minError()}));
}

constexpr std::size_t kScanSample = 500;

void BM_AtStationsScan(benchmark::State& state) {
    MyDocument& doc = documentWith(std::size_t(state.range(0)));
    const std::vector<AdequateStation>& a = doc.adeqStationsForPlot();
    const TheOperator engine;
    const std::size_t sample = std::min(kScanSample, a.size());
    for (auto _ : state)
        for (std::size_t i = 0; i < sample; ++i) scanAndFit(doc, engine, *a[i].x1fp(), *a[i].x2fp());
    state.SetItemsProcessed(std::int64_t(state.iterations() * sample));
}

void BM_GridScan(benchmark::State& state) {
    MyDocument& doc = documentWith(std::size_t(state.range(0)));
    const TheOperator engine;
    const double s = spacingFor(std::size_t(state.range(0)));
    const std::size_t side = std::size_t(999.9 / s) + 1;
    for (auto _ : state)
        for (std::size_t k = 0; k < kScanSample; ++k) {
            const std::size_t cell = k * 97 % (side * side);
            scanAndFit(doc, engine, s * double(cell / side) + s / 2, s * double(cell % side) + s / 2);
        }
    state.SetItemsProcessed(std::int64_t(state.iterations() * kScanSample));
}

BENCHMARK(BM_GridNN)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GridNNFloor)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtStations)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtStationsScan)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridScan)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
