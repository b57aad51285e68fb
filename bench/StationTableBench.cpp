// The stations table with 10^5 stations: installing them, sorting a column, and drawing the
// visible rows after a jump to the middle, against a baseline measured in the same run (sorting the
// bare values of the column with the standard library).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QTabWidget>

#include <algorithm>
#include <numeric>
#include <random>

#include "document/MyDocument.h"
#include "panels/AppController.h"
#include "panels/DocumentWindow.h"
#include "panels/StationTableModel.h"
#include "panels/StationTableView.h"

namespace {

using namespace ostrel;

std::vector<Station> stations(int n) {
    // A fixed seed gives every benchmark the same stations. Positions are uniform over 0 to 10^6,
    // displacements over ±0.05.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0, 1e6), u(-0.05, 0.05);
    // The vector is sized up front and filled in place.
    std::vector<Station> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        Station& s = out[std::size_t(i)];
        s.setStationName("S" + std::to_string(i));
        s.setX1i(pos(rng));
        s.setX2i(pos(rng));
        s.setU1(u(rng));
        s.setU2(u(rng));
        s.setU1Err(0.001);
        s.setU2Err(0.001);
    }
    return out;
}

constexpr int kStations = 100000;

void BM_BaselineSortValues(benchmark::State& state) {
    const std::vector<Station> list = stations(kStations);
    for (auto _ : state) {
        std::vector<int> perm(list.size());
        std::iota(perm.begin(), perm.end(), 0);
        // The stable sort keeps stations with equal u1 in their input order. Sorting indices
        // rather than stations leaves the list untouched between iterations.
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return *list[a].u1() < *list[b].u1(); });
        benchmark::DoNotOptimize(perm.data());
    }
}
BENCHMARK(BM_BaselineSortValues)->Unit(benchmark::kMillisecond);

void BM_InstallInWindow(benchmark::State& state) {
    AppController app;
    for (auto _ : state) {
        DocumentWindow* w = app.newDocument();
        StationsReadResult read;
        read.okayToRead = true;
        // Making the 10^5 stations falls inside the timed part of each iteration.
        read.readStations = stations(kStations);
        w->installReadStations(read);
        // Processing events lets the work queued while installing run within the timing.
        QApplication::processEvents();
        // Marking the document clean and deleting the window are left out of the time.
        state.PauseTiming();
        w->document()->setClean();
        delete w;
        state.ResumeTiming();
    }
}
// Three iterations, each one a new window with 10^5 stations.
BENCHMARK(BM_InstallInWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// A window showing the stations tab of a document with kStations stations.
DocumentWindow* stationsWindow(AppController& app) {
    DocumentWindow* w = app.newDocument();
    StationsReadResult read;
    read.okayToRead = true;
    read.readStations = stations(kStations);
    w->installReadStations(read);
    // Index 1 is the tab that shows the stations table.
    w->tabs()->setCurrentIndex(1);
    return w;
}

void BM_SortColumnInWindow(benchmark::State& state) {
    AppController app;
    DocumentWindow* w = stationsWindow(app);
    bool up = true;
    for (auto _ : state) {
        // The benchmark alternates ascending and descending on column 5, so each sort reverses the
        // order left by the last one.
        w->table()->sortByColumn(5, up ? Qt::AscendingOrder : Qt::DescendingOrder);
        up = !up;
        // Grabbing the table into a pixmap makes it draw its visible rows, so the drawing after
        // the sort is timed too.
        benchmark::DoNotOptimize(w->table()->grab());
    }
    w->document()->setClean();
    delete w;
}
BENCHMARK(BM_SortColumnInWindow)->Unit(benchmark::kMillisecond);

void BM_ScrollToMiddleAndDraw(benchmark::State& state) {
    AppController app;
    DocumentWindow* w = stationsWindow(app);
    int row = 0;
    for (auto _ : state) {
        // 37'337 shares no factor with 10^5, so the row visits every row before it repeats: 0,
        // 37337, 74674, 12011, 49348, and so on.
        row = (row + 37'337) % kStations;
        w->table()->scrollTo(w->tableModel()->index(row, 1));
        benchmark::DoNotOptimize(w->table()->grab());
    }
    w->document()->setClean();
    delete w;
}
BENCHMARK(BM_ScrollToMiddleAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    // QSettings made without arguments store under this organisation name.
    QCoreApplication::setOrganizationName(QStringLiteral("OstrelBench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
