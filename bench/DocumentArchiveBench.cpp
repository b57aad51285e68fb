// Saving and loading a document of 100,000 stations, against
// writing and reading the same stations as a station text file in the same run.

#include <benchmark/benchmark.h>

#include <random>

#include "document/MyDocument.h"
#include "stationfiles/StationFileReader.h"
#include "stationfiles/StationFileWriter.h"

namespace {

using namespace ostrel;

std::vector<Station> randomStations(int n) {
    // The fixed seed gives the same stations on every call, so document and text benchmarks work
    // on identical data.
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> pos(0, 500000), disp(-0.05, 0.05), err(0.0005, 0.003);
    std::vector<Station> out;
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        Station s;
        std::string name = std::to_string(i);
        // Names come out as "S0", "S1", and so on.
        name.insert(name.begin(), 'S');
        s.setStationName(name);
        s.setX1i(pos(rng));
        // x1 lies in [0, 500000) and x2 in [4000000, 4500000).
        s.setX2i(pos(rng) + 4000000);
        s.setU1(disp(rng));
        s.setU2(disp(rng));
        s.setU1Err(err(rng));
        s.setU2Err(err(rng));
        out.push_back(std::move(s));
    }
    return out;
}

constexpr int kStations = 100000;

MyDocument& bigDocument() {
    // Built once, on the first call, and never deleted, so all four benchmarks share one document
    // that lives until exit.
    static MyDocument* doc = [] {
        auto* d = new MyDocument;
        d->setReadStations(ReadStations{6, 2, "UTM", 31, randomStations(kStations)});
        d->acceptReadStations();
        return d;
    }();
    return *doc;
}

void BM_DocumentSave(benchmark::State& state) {
    MyDocument& doc = bigDocument();
    // Only serialisation is timed; DoNotOptimize keeps the result from being discarded.
    for (auto _ : state) benchmark::DoNotOptimize(doc.dataRepresentation());
}

void BM_DocumentLoad(benchmark::State& state) {
    // Serialised once, outside the loop, so that only loading is timed.
    const QByteArray data = bigDocument().dataRepresentation();
    for (auto _ : state) {
        // A fresh document on each iteration means no load builds on the state of the one before;
        // a failed load marks the run as failed.
        MyDocument doc;
        if (!doc.loadDataRepresentation(data, nullptr)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(doc.stations().data());
    }
    // The size of the saved data, reported beside the time.
    state.counters["bytes"] = double(data.size());
}

// Baseline: the same stations as a station text file.
void BM_StationTextWrite(benchmark::State& state) {
    const std::vector<Station>& stations = bigDocument().stations();
    for (auto _ : state) benchmark::DoNotOptimize(stationsToText(stations, 6, "UTM", 31, "i", "UTM"));
}

void BM_StationTextRead(benchmark::State& state) {
    // The text is produced once, so that only parsing is timed.
    const StationsText text = stationsToText(bigDocument().stations(), 6, "UTM", 31, "i", "UTM");
    for (auto _ : state) benchmark::DoNotOptimize(stationsFromText(text.text));
}

// Each benchmark runs five times and reports only the aggregates over those runs.
BENCHMARK(BM_DocumentSave)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DocumentLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StationTextWrite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StationTextRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
