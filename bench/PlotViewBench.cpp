// The interactive plot at 1200 x 900 over 10^5 stations and about 10^5 coloured grid cells with
// their glyphs: a full redraw of the view, a drag frame of a lasso and of a strain-at-point estimate
// (the overlay over the cached picture), the frame shown after a zoom step, and the neighbour
// search and fit of one mouse move. Each drag figure and the zoom step's frame are also given as a
// ratio to the full redraw measured in the same run ("vs_full_redraw"), and the view's full redraw
// as a ratio to drawing the scene straight into a picture of the same size as bench_plot does
// ("vs_bare_scene").
//
// Run: build/bench/bench_plot_view --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// (OSTREL_BENCH_SIDE=1000 in the environment for 10^6 stations and cells).

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>

#include "document/MyDocument.h"
#include "panels/PlotView.h"
#include "plot/DocumentPlot.h"

namespace ostrel {
namespace {

constexpr int kWidth = 1200, kHeight = 900;

struct Fixture {
    MyDocument doc;
    std::unique_ptr<PlotView> view;
    QImage frame{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

    Fixture() {
        // 316 x 316 stations of a homogeneous field with noise, and a nearest-neighbour grid of
        // about 10^5 cells over them.
        std::mt19937_64 rng(20261212);
        std::uniform_real_distribution<double> jitter(-0.3, 0.3);
        std::vector<Station> stations;
        // OSTREL_BENCH_SIDE=1000 gives 10^6 stations and cells.
        const int side = std::max(10, qEnvironmentVariableIntValue("OSTREL_BENCH_SIDE") ?: 316);
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                Station s;
                const double x = (i + jitter(rng)) * 1000, y = (j + jitter(rng)) * 1000;
                s.setStationName("S" + std::to_string(i * side + j));
                s.setX1i(x);
                s.setX2i(y);
                s.setU1(1e-6 * x + 2e-7 * y + jitter(rng) * 1e-3);
                s.setU2(-1e-7 * x - 5e-7 * y + jitter(rng) * 1e-3);
                s.setU1Err(0.001);
                s.setU2Err(0.001);
                stations.push_back(s);
            }
        doc.setReadStations(ReadStations{6, 2, "", 30, std::move(stations)});
        doc.beginAsNewDocument();  // as the window opens a station file: glyphs scaled to the data
        ParamNearestNeighbor nn = doc.paramNearestNeighbor();
        nn.spacing = 1000;
        nn.neighbours = 4;
        nn.maxDistance = 2000;
        doc.setParamNearestNeighbor(nn);
        doc.computeGridNearestNeighbor();
        view = std::make_unique<PlotView>(&doc);
        view->show();
        const QSize extra = view->size() - view->viewport()->size();
        view->resize(QSize(kWidth, kHeight) + extra);
        QCoreApplication::processEvents();
    }
    void render() {
        QPainter painter(&frame);
        view->renderFrame(painter);
    }
    void mouse(QEvent::Type type, const QPointF& p) {
        QMouseEvent e(type, p, view->viewport()->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &e);
    }
};

Fixture& fixture() {
    // Kept to the end of the process: its widgets may not outlive the application object.
    static Fixture* f = new Fixture;
    return *f;
}

double fullRedrawSeconds = 0;

// The mean seconds of a full redraw of the view over the benchmark's iterations.
double meanFullRedraw(benchmark::State& state, Fixture& f) {
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f.view->invalidateScene();
        f.render();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return total / double(state.iterations());
}

void BM_FullRedraw(benchmark::State& state) {
    Fixture& f = fixture();
    fullRedrawSeconds = meanFullRedraw(state, f);
    state.SetLabel(std::to_string(f.doc.adeqStationsForPlot().size()) + " stations, " +
                   std::to_string(f.doc.cells().size()) + " cells");
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same redraw with every symbol, cell and glyph drawn shape by shape: the reference the bulk
// drawing of dense layers is measured against ("full_redraw_vs_shape_by_shape").
void BM_FullRedrawShapeByShape(benchmark::State& state) {
    Fixture& f = fixture();
    f.view->scene().setRasterShortcuts(false);
    const double seconds = meanFullRedraw(state, f);
    f.view->scene().setRasterShortcuts(true);
    if (fullRedrawSeconds > 0) state.counters["full_redraw_vs_shape_by_shape"] = fullRedrawSeconds / seconds;
}
BENCHMARK(BM_FullRedrawShapeByShape)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scene drawn straight into a picture, as bench_plot measures it.
void BM_BareScene(benchmark::State& state) {
    Fixture& f = fixture();
    PlotScene scene;
    updateSceneFromDocument(scene, f.doc);
    const PlotSource source = plotSourceForDocument(f.doc);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QPainter painter(&f.frame);
        painter.fillRect(f.frame.rect(), Qt::white);
        scene.drawRect(painter, QSizeF(kWidth, kHeight), source);
        painter.end();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    if (fullRedrawSeconds > 0)
        state.counters["full_redraw_vs_bare_scene"] = fullRedrawSeconds / (total / double(state.iterations()));
}
BENCHMARK(BM_BareScene)->Unit(benchmark::kMillisecond)->UseRealTime();

// A zoom step as the window shows it: the view magnifies (in, then out) and paints its next frame,
// the last picture moved to the new view while the exact one waits for the steps to pause.
void BM_ZoomStepShown(benchmark::State& state) {
    Fixture& f = fixture();
    f.view->invalidateScene();
    f.view->viewport()->repaint();
    double total = 0;
    int k = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (k++ % 2 == 0)
            f.view->zoomIn();
        else
            f.view->zoomOut();
        f.view->viewport()->repaint();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    f.view->zoomActual();
    if (fullRedrawSeconds > 0)
        state.counters["vs_full_redraw"] = (total / double(state.iterations())) / fullRedrawSeconds;
}
BENCHMARK(BM_ZoomStepShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of a drag: the mouse moves (the tool's work) and the view draws the frame.
void dragFrames(benchmark::State& state, MouseTool tool) {
    Fixture& f = fixture();
    f.view->setCursorInt(tool);
    f.render();
    const QPointF start(300, 300);
    f.mouse(QEvent::MouseButtonPress, start);
    double total = 0;
    int k = 0;
    for (auto _ : state) {
        const QPointF q(300 + 200 * std::cos(k * 0.05), 300 + 200 * std::sin(k * 0.05));
        ++k;
        const auto t0 = std::chrono::steady_clock::now();
        f.mouse(QEvent::MouseMove, q);
        f.render();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    f.view->setCursorInt(MouseTool::Click);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(f.view.get(), &escape);
    if (fullRedrawSeconds > 0)
        state.counters["vs_full_redraw"] = (total / double(state.iterations())) / fullRedrawSeconds;
}

void BM_DragFrameLasso(benchmark::State& state) { dragFrames(state, MouseTool::SelectInsideLasso); }
BENCHMARK(BM_DragFrameLasso)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DragFrameStrainAtPoint(benchmark::State& state) { dragFrames(state, MouseTool::StrainAtPoint); }
BENCHMARK(BM_DragFrameStrainAtPoint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The neighbour search and fit of one mouse move over 10^5 stations, without drawing.
void BM_StrainAtPointMove(benchmark::State& state) {
    Fixture& f = fixture();
    f.doc.computeStrainAtPoint(150000, 150000, PickPhase::Press);
    int k = 0;
    for (auto _ : state) {
        ++k;
        f.doc.computeStrainAtPoint(150000 + 50 * (k % 100), 150000 + 30 * (k % 70), PickPhase::Drag);
    }
    f.doc.computeStrainAtPoint(150000, 150000, PickPhase::Release);
}
BENCHMARK(BM_StrainAtPointMove)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
