// Drawing the plot of 10^5 stations over 10^5 grid cells (coloured, outlined, each with its strain
// glyph) into an 800 x 600 picture, against the straightforward way of drawing the same items: one
// path per item, built, transformed and stroked as the drawing rules describe them.
//
// Run: build/bench/bench_plot --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "document/CellColoring.h"
#include "plot/PlotScene.h"
#include "plot/StrainGlyphs.h"

namespace ostrel {
namespace {

struct Scene {
    std::vector<AdequateStation> stations;
    std::vector<Cell> cells;
};

// Built once, on first use, from a fixed seed, so that both benchmarks draw exactly the same
// items.
const Scene& scene() {
    static const Scene s = [] {
        Scene sc;
        std::mt19937_64 rng(20261212);
        // u places items in a 1e6 square, e gives values in [-1e-7, 1e-7), and t gives trends in
        // [0, 180).
        std::uniform_real_distribution<double> u(0, 1e6), e(-1e-7, 1e-7), t(0, 180);
        sc.stations.resize(100000);
        for (AdequateStation& st : sc.stations) {
            st.setX1fp(u(rng));
            st.setX2fp(u(rng));
            // Station displacements end up within ±1e-3.
            st.setU1(e(rng) * 1e4);
            st.setU2(e(rng) * 1e4);
        }
        const int side = 316;  // 99 856 cells
        // 1e6 / 316 gives a spacing of about 3164.6, so the grid covers the same square as the
        // stations.
        const double spacing = 1e6 / side;
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                Cell c;
                c.rectangle = {i * spacing, j * spacing, spacing, spacing};
                Strain s;
                s.x1 = (i + 0.5) * spacing;
                s.x2 = (j + 0.5) * spacing;
                // emax is never negative and emin never positive; trendEmin is trendEmax plus 90.
                s.emax = std::fabs(e(rng));
                s.emin = -std::fabs(e(rng));
                s.trendEmax = t(rng);
                s.trendEmin = s.trendEmax + 90;
                s.emaxErr = 2e-8;
                c.strain = s;
                sc.cells.push_back(c);
            }
        return sc;
    }();
    return s;
}

void BM_PlotScene(benchmark::State& state) {
    const Scene& sc = scene();
    PlotScene plot;
    plot.setAdeqStations(sc.stations);
    PlotSettings& st = plot.settings();
    // The two arguments switch cells and stations on or off, giving the three cases cells and
    // stations, cells only, and stations only.
    st.showCells = state.range(0) != 0;
    st.showStations = state.range(1) != 0;
    // The same limits as the ScaleBarLimits of BM_OnePathPerItem, so that both colour cells alike.
    st.maxScaleBar = 1e-7;
    st.minScaleBar = 0;
    st.rangeScaleBar = 1e-7;
    PlotSource source;
    source.kindOfCells = KindOfCells::GridNearestNeighbor;
    source.cells = sc.cells;
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A new painter on each iteration, ended before the pixels are read.
        QPainter painter(&image);
        plot.drawRect(painter, QSizeF(800, 600), source);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // The label reads "cells stations", "cells " or "stations".
    state.SetLabel(std::string(st.showCells ? "cells " : "") + (st.showStations ? "stations" : ""));
}
BENCHMARK(BM_PlotScene)->Args({1, 1})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

// The same cells (fill and outline, two ticks) and stations (open circles at 20 %) with one
// QPainterPath per item, transformed into place.
void BM_OnePathPerItem(benchmark::State& state) {
    const Scene& sc = scene();
    PlotMapping mapping;
    // The mapping fits the stations' extent into 800 x 600, with the scale taken from it.
    mapping.setLimitsForAdeqStations(PlotMapping::limitsOfStations(sc.stations));
    mapping.setScaleAndOrigin(QSizeF(800, 600), sc.stations.size());
    const double scale = mapping.scalePlot();
    const ScaleBarLimits limits{1e-7, 0, 1e-7};
    const QPainterPath circle = circleShape();
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Flips the y axis so that y grows upward; the fill then still covers the whole 800 x 600
        // picture.
        painter.translate(0, 600);
        painter.scale(1, -1);
        painter.fillRect(QRectF(0, 0, 800, 600), Qt::white);
        for (const Cell& c : sc.cells) {
            QPainterPath rect;
            QPointF o = mapping.pointForPoint(c.rectangle.x, c.rectangle.y);
            rect.addRect(QRectF(o.x(), o.y(), c.rectangle.width * scale, c.rectangle.height * scale));
            QColor fill = toQColor(colorOfCellWithStrain(c.strain, 1, 0, limits));
            painter.fillPath(rect, fill);
            painter.strokePath(rect, QPen(Qt::gray, 0.5));
            QPointF p = mapping.pointForPoint(c.strain->x1, c.strain->x2);
            // Two ticks per cell: red for emax along trendEmax and blue for emin along trendEmin.
            // Since e is about 1e-7, each is close to 10 long.
            for (auto [e, t, color] : {std::tuple{c.strain->emax, c.strain->trendEmax, Qt::red},
                                       std::tuple{c.strain->emin, c.strain->trendEmin, Qt::blue}}) {
                QPainterPath tick;
                // tickLine is called twice, once for each end of the line.
                tick.addPolygon(QPolygonF() << tickLine(p, t, 10 * (1 + e)).p1() << tickLine(p, t, 10 * (1 + e)).p2());
                painter.strokePath(tick, QPen(color, 1));
            }
        }
        for (const AdequateStation& s : sc.stations) {
            // With Qt's row-vector order the circle is first scaled by 4 and then moved to the
            // station's point; alpha 51 is 20 % of 255.
            QTransform t = QTransform::fromScale(4, 4) *
                           QTransform::fromTranslate(mapping.pointForStation(s).x(), mapping.pointForStation(s).y());
            painter.strokePath(t.map(circle), QPen(QColor(0, 0, 0, 51), 1));
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_OnePathPerItem)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
    // The overwrite flag 0 keeps a platform the user already set; offscreen lets QGuiApplication
    // start without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Any argument left over after Initialize took its own flags ends the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
