// Failed writes of every output of both command-line tools: a missing folder, a folder in the
// destination's place and a full disk (a file-size limit with SIGXFSZ ignored, so the write fails part
// way). Each must end with status 2 and a message naming the path and the reason, leave an existing
// destination byte-identical and leave no temporary file behind.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "CliTestSupport.h"

namespace ostrel::clitest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrecious = "an earlier result that must survive\n";

// Every name in a folder and below it.
std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// One output of ostrel-cli: the command line that writes it to `dest`.
struct Writer {
    const char* what;
    const char* fileName;
    std::vector<std::string> (*command)(const std::string& dest);
    // The reason given when the disk is full. The EPS renderer spools the page to a temporary file
    // of its own, whose failure it reports in its own words.
    const char* fullDiskReason = "File too large";
};

const Writer kWriters[] = {
    {"station file", "stations.txt",
     [](const std::string& d) -> std::vector<std::string> {
         return {"convert", kNorcal, d, "--to", "UTM"};
     }},
    {"results", "results.txt",
     [](const std::string& d) -> std::vector<std::string> {
         return {"compute", kNorcal, "--at-stations", "nn:6:100", "--results", d};
     }},
    {"history", "history.txt",
     [](const std::string& d) -> std::vector<std::string> {
         return {"compute", kNorcal, "--best-fit", "--at-point", "-122:38", "--history", d};
     }},
    {"saved document", "doc.ostrel",
     [](const std::string& d) -> std::vector<std::string> {
         return {"compute", kNorcal, "--best-fit", "--save", d};
     }},
    {"KML", "plot.kml",
     [](const std::string& d) -> std::vector<std::string> {
         return {"compute", kNorcal, "--best-fit", "--kml", d};
     }},
    {"PDF plot", "plot.pdf",
     [](const std::string& d) -> std::vector<std::string> {
         return {"compute", kNorcal, "--best-fit", "--plot", d};
     }},
    {"EPS plot", "plot.eps",
     [](const std::string& d) -> std::vector<std::string> {
         return {"compute", kNorcal, "--best-fit", "--plot", d};
     },
     "error while writing to output stream"},
    {"SVG plot", "plot.svg",
     [](const std::string& d) -> std::vector<std::string> {
         return {"compute", kNorcal, "--best-fit", "--plot", d};
     }},
    {"PNG plot", "plot.png",
     [](const std::string& d) -> std::vector<std::string> {
         return {"compute", kNorcal, "--best-fit", "--plot", d};
     }},
    // GDAL words a full disk in its own way (for a GeoPackage, as a missing table).
    {"GeoPackage", "strain.gpkg",
     [](const std::string& d) -> std::vector<std::string> {
         return {"compute", kNorcal, "--at-stations", "nn:6:100", "--export", d};
     },
     ""},
    {"GeoTIFF", "grid.tif",
     [](const std::string& d) -> std::vector<std::string> {
         return {"compute", kNorcal, "--grid-nn", "25:6:60", "--export-raster", d};
     },
     ""},
    {"netCDF", "grid.nc",
     [](const std::string& d) -> std::vector<std::string> {
         return {"compute", kNorcal, "--grid-nn", "25:6:60", "--export-raster", d};
     }},
    {"scale bar", "bar.svg",
     [](const std::string& d) -> std::vector<std::string> {
         return {"compute", kNorcal, "--delaunay", "--scale-bar", d};
     }},
};

std::vector<std::string> cli(std::vector<std::string> args) {
    args.insert(args.begin(), OSTREL_CLI);
    return args;
}

void expectReported(const RunResult& r, const std::string& path, const std::string& reason) {
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(path), std::string::npos) << "the message names the path: " << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << "the message gives the reason: " << r.err;
}

TEST(CliWriteFailure, EveryOutputReportsAndLosesNothing) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.what);
        ScratchFolder dir;
        const fs::path root = dir.path("");

        // The folder of the destination does not exist.
        const std::string missing = dir.path("missing/" + std::string(w.fileName));
        expectReported(runCli(w.command(missing)), missing, "No such file or directory");
        EXPECT_TRUE(fs::is_empty(root));

        // A folder stands where the file would go.
        const std::string folder = dir.path(w.fileName);
        fs::create_directory(folder);
        expectReported(runCli(w.command(folder)), folder, "");
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(listing(root), std::set<std::string>{w.fileName});
        fs::remove(folder);

        // The disk fills up part way through the write of a file that exists already.
        const std::string dest = dir.write(w.fileName, kPrecious);
        expectReported(runWithFileSizeLimit(1, cli(w.command(dest))), dest, w.fullDiskReason);
        EXPECT_EQ(slurp(dest), kPrecious);
        EXPECT_EQ(listing(root), std::set<std::string>{w.fileName});

        // Without the limit the same command succeeds, so the failure above was the write's.
        const RunResult ok = runCli(w.command(dest));
        EXPECT_EQ(ok.status, 0) << ok.err;
        EXPECT_GT(fs::file_size(dest), 1024u) << "the output must exceed the limit used above";
    }
}

// Runs `argv` unable to write in `folder`: for an ordinary user through the folder's permissions;
// for root, whom permissions do not stop, with the folder mounted read-only in a mount namespace of
// the program's own. Nothing when neither can be arranged here.
std::optional<RunResult> runWithReadOnlyFolder(const fs::path& folder, const std::vector<std::string>& argv) {
    if (::geteuid() != 0) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        RunResult r = runProgram(argv);
        fs::permissions(folder, fs::perms::owner_all);
        return r;
    }
    if (runProgram({"/usr/bin/unshare", "-m", "/bin/true"}).status != 0) return std::nullopt;
    std::vector<std::string> wrapped{"/usr/bin/unshare",
                                     "-m",
                                     "--propagation",
                                     "private",
                                     "/bin/sh",
                                     "-c",
                                     "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
                                     folder.string()};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return runProgram(wrapped);
}

TEST(CliWriteFailure, AReadOnlyFolderIsReportedAndLosesNothing) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.what);
        ScratchFolder dir;
        const fs::path root = dir.path("");
        const std::string dest = dir.write(w.fileName, kPrecious);
        const std::optional<RunResult> r = runWithReadOnlyFolder(root, cli(w.command(dest)));
        if (!r) GTEST_SKIP() << "a read-only folder cannot be made here (root without mount namespaces)";
        EXPECT_EQ(r->status, 2) << r->err;
        EXPECT_NE(r->err.find(dest), std::string::npos) << "the message names the path: " << r->err;
        EXPECT_TRUE(r->err.find("Read-only file system") != std::string::npos ||
                    r->err.find("Permission denied") != std::string::npos)
            << r->err;
        EXPECT_EQ(slurp(dest), kPrecious);
        EXPECT_EQ(listing(root), std::set<std::string>{w.fileName});
    }

    // Placken's output folder.
    ScratchFolder dir;
    const std::string kml = dir.path("norcal.kml");
    ASSERT_EQ(runCli({"compute", kNorcal, "--best-fit", "--kml", kml}).status, 0);
    const fs::path out = dir.path("gis");
    fs::create_directory(out);
    const std::string stations = (out / "Stations.txt").string();
    std::ofstream(stations) << kPrecious;
    const std::optional<RunResult> r = runWithReadOnlyFolder(out, {PLACKEN_CLI, kml, "--output-dir", out.string()});
    ASSERT_TRUE(r);
    EXPECT_NE(r->status, 0);
    EXPECT_TRUE(r->err.find("Read-only file system") != std::string::npos ||
                r->err.find("Permission denied") != std::string::npos)
        << r->err;
    EXPECT_EQ(slurp(stations), kPrecious);
    EXPECT_EQ(listing(out), std::set<std::string>{"Stations.txt"});
}

TEST(CliWriteFailure, PlackenOutputsReportAndLoseNothing) {
    ScratchFolder dir;
    const std::string kml = dir.path("norcal.kml");
    ASSERT_EQ(runCli({"compute", kNorcal, "--best-fit", "--kml", kml}).status, 0);

    // The output folder is a file.
    const std::string notAFolder = dir.write("not-a-folder", kPrecious);
    const RunResult blocked = runProgram({PLACKEN_CLI, kml, "--output-dir", notAFolder});
    expectReported(blocked, notAFolder, "Not a directory");
    EXPECT_EQ(slurp(notAFolder), kPrecious);

    // The disk fills up while the stations are written over an earlier conversion's file.
    const fs::path out = dir.path("gis");
    fs::create_directory(out);
    const std::string stations = (out / "Stations.txt").string();
    std::ofstream(stations) << kPrecious;
    const RunResult full = runWithFileSizeLimit(1, {PLACKEN_CLI, kml, "--output-dir", out.string()});
    expectReported(full, stations, "File too large");
    EXPECT_EQ(slurp(stations), kPrecious);
    for (const std::string& name : listing(out)) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        EXPECT_NE(name[0], '.') << name;
    }

    const RunResult ok = runProgram({PLACKEN_CLI, kml, "--output-dir", out.string()});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_GT(fs::file_size(stations), 1024u) << "the output must exceed the limit used above";
}

TEST(CliWriteFailure, AFailedStandardOutputIsNoSuccess) {
    ScratchFolder dir;
    const std::string kml = dir.path("norcal.kml");
    ASSERT_EQ(runCli({"compute", kNorcal, "--best-fit", "--kml", kml}).status, 0);
    const std::vector<std::vector<std::string>> commands = {
        cli({"compute", kNorcal, "--best-fit"}),
        cli({"info", kNorcal}),
        cli({"compute", "--help"}),
        cli({"convert", kNorcal, dir.path("o.txt"), "--to", "UTM"}),
        {PLACKEN_CLI, kml, "--output-dir", dir.path("gis")},
        {PLACKEN_CLI, "--help"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[1]);
        std::vector<std::string> argv = {"/bin/bash", "-c", "exec \"$@\" >/dev/full", "bash"};
        argv.insert(argv.end(), command.begin(), command.end());
        expectReported(runProgram(argv), "standard output", "No space left on device");
    }
}

}  // namespace
}  // namespace ostrel::clitest
