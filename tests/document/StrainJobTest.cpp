// Drivers split into snapshot, computation and installation: the computation runs on a worker
// thread while the document is read on its own, a cancelled computation leaves the document as it
// was, and a completed one installs what the document's own driver computes.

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

}  // namespace
}  // namespace ostrel
