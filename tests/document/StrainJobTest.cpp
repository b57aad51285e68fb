// Drivers split into snapshot, computation and installation: the computation runs on a worker
// thread while the document is read on its own, a computation cancelled at any point leaves the
// document as it was, a completed one installs what the document's own driver computes, and a job computes with
// the stations it was taken with whatever the document does meanwhile. Results computed without
// their tensors differ in nothing else.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <thread>

#include "DocumentFixtures.h"

namespace ostrel {
namespace {

using testing::install;

TEST(StrainJob, WorkerComputesWhileTheDocumentIsReadAndCancelLeavesItUnchanged) {
    MyDocument doc([] { return std::string("2026-01-01 00:00:00 +0000"); });
    install(doc, testing::gridStations(30, 10));
    doc.computeBestFitForAll();
    ParamNearestNeighbor nn = doc.paramNearestNeighbor();
    nn.spacing = 1;  // about 84,000 cells: long enough to cancel halfway
    doc.setParamNearestNeighbor(nn);
    doc.setClean();
    const QByteArray before = doc.dataRepresentation();

    StrainJob job = doc.strainJob(StrainJobKind::GridNearestNeighbor);
    job.threads = 2;
    std::atomic<bool> cancel{false}, finished{false};
    double done = 0;
    StrainJobResult result;
    std::thread worker([&] {
        result = runStrainJob(job, &cancel, [&](double by) {
            done += by;
            if (done > 47.5) cancel = true;
        });
        finished = true;
    });
    // The document's thread keeps reading the document meanwhile, as a window repainting would.
    std::size_t reads = 0;
    while (!finished) {
        reads += doc.stations().size() + doc.adeqStationsForPlot().size() + doc.cells().size();
        reads += std::size_t(doc.strainResultsText().size());
    }
    worker.join();
    EXPECT_GT(reads, 0u);
    EXPECT_FALSE(result.completed);
    QSignalSpy results(&doc, &MyDocument::resultsChanged);
    doc.installStrainJob(std::move(result));
    EXPECT_EQ(results.count(), 0);
    EXPECT_TRUE(doc.cellsCancelled());
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.dataRepresentation(), before);
}

// A cancel lands at any point of a computation: before its first chunk of work, after the first
// progress report, halfway and after the last report, on one thread; and before the work and after
// the first report in the grids on three. Whatever was computed is dropped: the document keeps the same stations, the
// same results (of another kind too), the same saved form, and is not modified.
TEST(StrainJob, CancelAtAnyPointLeavesTheDocumentAsItWas) {
    MyDocument doc([] { return std::string("2026-01-01 00:00:00 +0000"); });
    install(doc, testing::gridStations(16, 10));  // 256 stations, 450 triangles
    doc.setParamStrainAtPoint(ParamStrainAtPoint{0, 6, 100.0, false, false, false});
    ParamNearestNeighbor nn = doc.paramNearestNeighbor();
    nn.spacing = 5;  // 900 cells
    nn.neighbours = 6;
    nn.maxDistance = 100;
    doc.setParamNearestNeighbor(nn);
    ParamDistWeighted dw = doc.paramDistWeighted();
    dw.spacing = 5;
    dw.alpha = 20;
    doc.setParamDistWeighted(dw);
    doc.computeBestFitForAll();
    doc.computeStrainAtStations();
    doc.computeDelaunay();
    ASSERT_FALSE(doc.cells().empty());
    doc.setClean();
    const QByteArray before = doc.dataRepresentation();
    const QString resultsBefore = doc.strainResultsText();
    const std::size_t stations = doc.stations().size();

    for (StrainJobKind kind : {StrainJobKind::StrainAtStations, StrainJobKind::Delaunay,
                               StrainJobKind::GridNearestNeighbor, StrainJobKind::GridDistanceWeighted}) {
        // The reports of a whole run on one thread: one per chunk of work.
        StrainJob whole = doc.strainJob(kind);
        whole.threads = 1;
        int reports = 0;
        ASSERT_TRUE(runStrainJob(whole, nullptr, [&](double) { ++reports; }).completed);
        ASSERT_GE(reports, 8);
        struct Point {
            int threads, after;  // cancelled after that many reports (0: before the work starts)
        };
        std::vector<Point> points{{1, 0}, {1, 1}, {1, reports / 2}, {1, reports}};
        if (kind == StrainJobKind::GridNearestNeighbor || kind == StrainJobKind::GridDistanceWeighted)
            points.insert(points.end(), {{3, 0}, {3, 1}});
        for (const Point& point : points) {
            SCOPED_TRACE(::testing::Message() << "kind " << int(kind) << ", " << point.threads << " threads, after "
                                              << point.after << " of " << reports << " reports");
            StrainJob job = doc.strainJob(kind);
            job.threads = point.threads;
            std::atomic<bool> cancel{point.after == 0};
            int seen = 0;
            StrainJobResult result = runStrainJob(job, &cancel, [&](double) {
                if (++seen == point.after) cancel = true;
            });
            EXPECT_FALSE(result.completed);
            QSignalSpy results(&doc, &MyDocument::resultsChanged);
            doc.installStrainJob(std::move(result));
            EXPECT_EQ(results.count(), 0);
            EXPECT_FALSE(doc.isModified());
            EXPECT_EQ(doc.stations().size(), stations);
            EXPECT_EQ(doc.kindOfCells(), KindOfCells::Delaunay);
            EXPECT_EQ(doc.strainResultsText(), resultsBefore);
            EXPECT_EQ(doc.dataRepresentation(), before);
        }
    }
}

TEST(StrainJob, AWorkerRunInstallsWhatTheDriverComputes) {
    for (StrainJobKind kind : {StrainJobKind::BestFitForAll, StrainJobKind::StrainAtStations, StrainJobKind::Delaunay,
                               StrainJobKind::GridDistanceWeighted}) {
        SCOPED_TRACE(int(kind));
        MyDocument doc([] { return std::string("2026-01-01 00:00:00 +0000"); });
        install(doc, testing::gridStations(6, 10));
        doc.setParamStrainAtPoint(ParamStrainAtPoint{0, 6, 100.0, false, false, false});
        StrainJobResult result;
        std::thread worker([&, job = doc.strainJob(kind)] { result = runStrainJob(job); });
        worker.join();
        QSignalSpy results(&doc, &MyDocument::resultsChanged);
        doc.installStrainJob(std::move(result));
        EXPECT_EQ(results.count(), 1);
        const QByteArray fromWorker = doc.dataRepresentation();
        const QString history = doc.strainHistory();
        switch (kind) {
            case StrainJobKind::BestFitForAll:
                doc.computeBestFitForAll();
                break;
            case StrainJobKind::StrainAtStations:
                doc.computeStrainAtStations();
                break;
            case StrainJobKind::Delaunay:
                doc.computeDelaunay();
                break;
            default:
                doc.computeGridDistanceWeighted();
                break;
        }
        EXPECT_EQ(doc.dataRepresentation(), fromWorker);
        EXPECT_TRUE(doc.strainComputed());
        if (kind == StrainJobKind::BestFitForAll) {
            EXPECT_EQ(doc.strainHistory(), history + history);
        }
    }
}

// The job shares the document's adequate copies instead of copying them: a change of the document
// after the snapshot (here every station deactivated, which rebuilds the copies) must leave the
// job computing with the stations it was taken with.
TEST(StrainJob, AJobComputesWithTheStationsItWasTakenWith) {
    for (StrainJobKind kind : {StrainJobKind::StrainAtStations, StrainJobKind::Delaunay}) {
        SCOPED_TRACE(int(kind));
        MyDocument changed([] { return std::string("2026-01-01 00:00:00 +0000"); });
        MyDocument unchanged([] { return std::string("2026-01-01 00:00:00 +0000"); });
        for (MyDocument* doc : {&changed, &unchanged}) {
            install(*doc, testing::gridStations(6, 10));
            doc->setParamStrainAtPoint(ParamStrainAtPoint{0, 6, 100.0, false, false, false});
        }
        const StrainJob job = changed.strainJob(kind);
        changed.deactivateAll();
        changed.bringUpToDate();
        ASSERT_TRUE(changed.adeqStationsForPlot().empty());
        const StrainJobResult result = runStrainJob(job);
        ASSERT_TRUE(result.completed);

        unchanged.installStrainJob(runStrainJob(unchanged.strainJob(kind)));
        if (kind == StrainJobKind::StrainAtStations) {
            ASSERT_EQ(result.strains.size(), unchanged.strainAtStations().size());
            ASSERT_FALSE(result.strains.empty());
            for (std::size_t i = 0; i < result.strains.size(); ++i)
                EXPECT_TRUE(result.strains[i].sameValues(unchanged.strainAtStations()[i])) << i;
        } else {
            ASSERT_EQ(result.cells.size(), unchanged.cells().size());
            ASSERT_FALSE(result.cells.empty());
            for (std::size_t i = 0; i < result.cells.size(); ++i) {
                EXPECT_EQ(result.cells[i].connectivity, unchanged.cells()[i].connectivity);
                ASSERT_TRUE(result.cells[i].strain && unchanged.cells()[i].strain);
                EXPECT_TRUE(result.cells[i].strain->sameValues(*unchanged.cells()[i].strain)) << i;
            }
        }
    }
}

// A document that keeps no fit tensors computes the same results (the results file and the saved
// document are the same), only without the gradient and strain tensor; one that keeps them has
// them on every result.
TEST(StrainJob, ResultsWithoutTensorsDifferInNothingElse) {
    auto everyResult = [](const MyDocument& doc) {
        std::vector<const Strain*> all;
        for (const Strain& s : doc.bestFitForAll()) all.push_back(&s);
        for (const Strain& s : doc.strainAtStations()) all.push_back(&s);
        for (const Cell& c : doc.cells())
            if (c.strain) all.push_back(&*c.strain);
        return all;
    };
    for (StrainJobKind kind : {StrainJobKind::BestFitForAll, StrainJobKind::StrainAtStations, StrainJobKind::Delaunay,
                               StrainJobKind::GridNearestNeighbor, StrainJobKind::GridDistanceWeighted}) {
        SCOPED_TRACE(int(kind));
        MyDocument kept([] { return std::string("2026-01-01 00:00:00 +0000"); });
        MyDocument dropped([] { return std::string("2026-01-01 00:00:00 +0000"); });
        dropped.setFitTensorsKept(false);
        EXPECT_TRUE(kept.fitTensorsKept());
        for (MyDocument* doc : {&kept, &dropped}) {
            install(*doc, testing::gridStations(6, 10));
            doc->setParamStrainAtPoint(ParamStrainAtPoint{0, 6, 100.0, false, false, false});
            ParamNearestNeighbor nn = doc->paramNearestNeighbor();
            nn.spacing = 10;
            nn.neighbours = 6;
            nn.maxDistance = 100;
            doc->setParamNearestNeighbor(nn);
            ParamDistWeighted dw = doc->paramDistWeighted();
            dw.spacing = 10;
            dw.alpha = 20;
            doc->setParamDistWeighted(dw);
            doc->installStrainJob(runStrainJob(doc->strainJob(kind)));
        }
        EXPECT_EQ(dropped.strainResultsText(), kept.strainResultsText());
        EXPECT_EQ(dropped.dataRepresentation(), kept.dataRepresentation());
        const std::vector<const Strain*> withTensors = everyResult(kept), without = everyResult(dropped);
        ASSERT_EQ(withTensors.size(), without.size());
        ASSERT_FALSE(withTensors.empty());
        for (std::size_t i = 0; i < without.size(); ++i) {
            EXPECT_TRUE(withTensors[i]->hasTensors()) << i;
            EXPECT_FALSE(without[i]->hasTensors()) << i;
            EXPECT_TRUE(without[i]->sameValues(*withTensors[i])) << i;
            EXPECT_EQ(without[i]->chiSquare, withTensors[i]->chiSquare) << i;
            EXPECT_EQ(without[i]->secondInvariantErr, withTensors[i]->secondInvariantErr) << i;
        }
    }
}

}  // namespace
}  // namespace ostrel
