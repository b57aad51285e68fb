// Strain at stations by distance weighting, per station, as the number of stations grows at a
// fixed density (stations fill a square, 1 per unit area; alpha 2 units).
//
// BM_DwAtStation/N: the fit the driver makes at a station, of the stations whose weight is not
// negligible (dwGroup), for a fixed sample of 200 stations out of N. BM_DwAtStationFull/N:
// the fit of all N stations at the same points, the sum the former leaves out nothing of. Compare
// the time per item: the first stays flat as N grows (the whole run grows near-linearly), the
// second grows with N (the whole run quadratically).

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

#include "document/MyDocument.h"
#include "engine/NearestStations.h"

namespace ostrel {
namespace {

constexpr double kAlpha = 2.0;
constexpr std::size_t kSample = 200;

struct Setup {
    MyDocument doc;
    std::unique_ptr<NearestStations> tree;
};

Setup& setupWith(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<Setup>> all;
    auto& s = all[n];
    if (!s) {
        s = std::make_unique<Setup>();
        const double side = std::sqrt(double(n));
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> u(0, side), noise(-0.001, 0.001);
        std::vector<Station> stations(n);
        for (std::size_t i = 0; i < n; ++i) {
            Station& st = stations[i];
            st.setStationName("S" + std::to_string(i));
            const double x = u(rng), y = u(rng);
            st.setX1i(x);
            st.setX2i(y);
            st.setU1(1e-4 * x + noise(rng));
            st.setU2(-5e-5 * y + noise(rng));
            st.setU1Err(0.001);
            st.setU2Err(0.001);
        }
        s->doc.setReadStations(ReadStations{6, 2, "", 30, std::move(stations)});
        s->doc.acceptReadStations();
        s->doc.bringUpToDate(false);
        s->tree = std::make_unique<NearestStations>(s->doc.adeqStationsForPlot(), false);
    }
    return *s;
}

void fitSample(benchmark::State& state, bool full) {
    Setup& s = setupWith(std::size_t(state.range(0)));
    const std::vector<AdequateStation>& a = s.doc.adeqStationsForPlot();
    const TheOperator engine;
    const ParMD parameters = s.doc.parMD();
    const double me = s.doc.minError();
    auto weighted = [me](double p1, double p2) {
        return bridge::FitRequest{
            .point1 = p1, .point2 = p2, .datum = 0, .dimension = 2, .weighted = true, .alpha = kAlpha, .minError = me};
    };
    const std::size_t step = a.size() / kSample;
    for (auto _ : state) {
        for (std::size_t k = 0; k < kSample; ++k) {
            const AdequateStation& st = a[k * step];
            const double p1 = *st.x1fp(), p2 = *st.x2fp();
            if (full) {
                benchmark::DoNotOptimize(bridge::strainForStations(engine, a, parameters, weighted(p1, p2)));
            } else {
                const std::vector<AdequateStation> group = dwGroup(*s.tree, a, p1, p2, kAlpha);
                benchmark::DoNotOptimize(bridge::strainForStations(engine, group, parameters, weighted(p1, p2)));
            }
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * kSample));
}

void BM_DwAtStation(benchmark::State& state) { fitSample(state, false); }
void BM_DwAtStationFull(benchmark::State& state) { fitSample(state, true); }

BENCHMARK(BM_DwAtStation)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DwAtStationFull)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
