// ostrel-cli loads its GIS module (and with it GDAL) for jobs that read or write a GIS file and for
// no other, and a module that is missing or broken is named in the error of the job that needs it
// while the jobs that do not need it still run.

#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"

namespace ostrel::clitest {
namespace {

const std::string kCoastline = std::string(OSTREL_EXAMPLES) + "/norcal_coastline.geojson";

// Four stations in a GeoJSON point layer, velocities in mm/yr.
constexpr const char* kPointLayer = R"({"type":"FeatureCollection","features":[
 {"type":"Feature","properties":{"site":"A","dE":10,"dN":1},"geometry":{"type":"Point","coordinates":[-122.5,38.0]}},
 {"type":"Feature","properties":{"site":"B","dE":12,"dN":2},"geometry":{"type":"Point","coordinates":[-122.0,38.0]}},
 {"type":"Feature","properties":{"site":"C","dE":11,"dN":4},"geometry":{"type":"Point","coordinates":[-122.5,38.5]}},
 {"type":"Feature","properties":{"site":"D","dE":13,"dN":3},"geometry":{"type":"Point","coordinates":[-122.0,38.5]}}]})";

// A job, and whether it reads or writes a GIS file. Each writes into its own folder.
struct Job {
    std::string what;
    std::vector<std::string> args;
    bool gis;
    std::vector<std::string> outputs;  // files the job writes (relative to its folder)
};

std::vector<Job> jobs(const ScratchFolder& dir) {
    const std::string layer = dir.write("stations.geojson", kPointLayer);
    return {
        {"--version", {"--version"}, false, {}},
        {"info on a station file", {"info", kNorcal}, false, {}},
        {"text in, results, table, plot, KML and document out",
         {"compute", kNorcal, "--grid-nn", "50:4:30", "--results", dir.path("r.txt"), "--table", dir.path("t.csv"),
          "--plot", dir.path("p.png"), "--kml", dir.path("k.kml"), "--save", dir.path("d.ostrel")},
         false,
         {"r.txt", "t.csv", "p.png", "k.kml", "d.ostrel"}},
        {"a point layer in", {"info", layer, "--units", "mm/yr"}, true, {}},
        {"an overlay",
         {"compute", kNorcal, "--best-fit", "--overlay", kCoastline, "--plot", dir.path("o.png")},
         true,
         {"o.png"}},
        {"vector layers out", {"compute", kNorcal, "--best-fit", "--export", dir.path("x.gpkg")}, true, {"x.gpkg"}},
        {"a raster out",
         {"compute", kNorcal, "--grid-nn", "50:4:30", "--export-raster", dir.path("g.tif")},
         true,
         {"g.tif"}},
    };
}

// The files the dynamic loader opened during a run, from its own record (LD_DEBUG=files, one
// file per process under `prefix`).
std::string loaderRecord(const std::string& prefix) {
    std::string record;
    const std::filesystem::path folder = std::filesystem::path(prefix).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(std::filesystem::path(prefix).filename().string()))
            record += slurp(entry.path().string());
    return record;
}

TEST(CliGisModule, LoadedForGisFilesAndForNothingElse) {
    ScratchFolder dir;
    int n = 0;
    for (const Job& job : jobs(dir)) {
        const std::string prefix = dir.path("loader" + std::to_string(n++) + ".");
        const RunResult r = runCli(job.args, {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + prefix});
        ASSERT_EQ(r.status, 0) << job.what << ": " << r.err;
        const std::string record = loaderRecord(prefix);
        ASSERT_NE(record.find("file=libQt6Core.so"), std::string::npos)
            << job.what << ": the loader's record is missing or unreadable";
        EXPECT_EQ(record.find("ostrel-gis.so") != std::string::npos, job.gis) << job.what;
        EXPECT_EQ(record.find("libgdal.so") != std::string::npos, job.gis) << job.what;
    }
}

TEST(CliGisModule, MissingOrBrokenModuleIsNamedAndOnlyGisJobsFail) {
    ScratchFolder dir;
    const std::string missing = dir.path("nowhere/ostrel-gis.so");
    const std::string broken = dir.write("broken-gis.so", "not a shared object\n");
    const struct {
        std::string module, reason;
    } modules[] = {
        {missing, "cannot open shared object file"},
        {broken, "file too short"},
    };
    for (const auto& module : modules) {
        for (const Job& job : jobs(dir)) {
            for (const std::string& out : job.outputs) std::filesystem::remove(dir.path(out));
            const RunResult r = runCli(job.args, {"OSTREL_GIS_MODULE=" + module.module});
            const std::string what = job.what + " with " + module.module;
            if (!job.gis) {
                EXPECT_EQ(r.status, 0) << what << ": " << r.err;
                continue;
            }
            EXPECT_EQ(r.status, 2) << what;
            EXPECT_NE(r.err.find("the GIS module " + module.module + " cannot be loaded: " + module.reason),
                      std::string::npos)
                << what << ": " << r.err;
            // No half-made output: a plot with an overlay that could not be read is not drawn without it.
            for (const std::string& out : job.outputs)
                EXPECT_FALSE(std::filesystem::exists(dir.path(out))) << what << ": " << out << " was written";
        }
    }
}

}  // namespace
}  // namespace ostrel::clitest
