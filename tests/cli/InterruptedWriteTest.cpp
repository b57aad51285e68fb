// Writes ended by SIGKILL at many moments: while ostrel-cli writes a large results file, a saved
// document, a station file, a GeoPackage and a raster, and while Placken writes its GIS text files.
// The file the user had must survive byte for byte (or, when the kill came after the end, be the
// complete new one), and nothing else may appear in the user's folder. A saved document that
// survived an interrupted save still reopens to the same results, digit for digit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "CliTestSupport.h"
#include "records/NumberText.h"

extern char** environ;

namespace ostrel::clitest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Stations over a 4° x 4° box of California with a smooth velocity field, the same every run.
std::string manyStations(int count) {
    std::string text = "Xe 2 LL\n";
    unsigned long long state = 12345;
    auto uniform = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    };
    for (int i = 0; i < count; ++i) {
        const double lon = -122 + 4 * uniform(), lat = 35 + 4 * uniform();
        text += cformat("S%06d %.5f %.5f %.5f 0.001 %.5f 0.001\n", i, lon, lat, 0.01 + 1e-3 * (lon + 120),
                        0.002 * (lat - 37) + 2e-4 * uniform());
    }
    return text;
}

std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Whether process `pid` has a file open for writing in `folder` (an unnamed file there shows as
// "<folder>/#<inode> (deleted)").
bool writingIn(pid_t pid, const fs::path& folder) {
    const std::string prefix = folder.string() + "/";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        char target[4096];
        const ssize_t n = ::readlink(entry.path().c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, std::size_t(n)).rfind(prefix, 0) == 0) return true;
    }
    return false;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Whether the file system of `folder` has unnamed files (O_TMPFILE), which the writers use so
// that a kill leaves nothing; elsewhere they fall back to a named temporary file.
bool unnamedFilesIn(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

struct Outcome {
    bool killed = false;              // ended by our SIGKILL (otherwise it exited by itself)
    int status = -1;                  // exit status when it exited
    double writeStart = -1, end = 0;  // seconds from the start: first write seen, end
};

// Runs `argv` with `environment` added. When `killAfterWriteStarts` >= 0, SIGKILL follows that many
// seconds after the program is first seen writing in one of `watched`.
Outcome runAndMaybeKill(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                        const std::vector<fs::path>& watched, double killAfterWriteStarts) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), environment.begin(), environment.end());
    std::vector<char*> envp, args;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = argv;
    for (std::string& a : argStrings) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return run;
    }
    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (run.writeStart < 0) {
            for (const fs::path& folder : watched)
                if (writingIn(pid, folder)) run.writeStart = seconds();
        }
        if (killAfterWriteStarts >= 0 && run.writeStart >= 0 && seconds() >= run.writeStart + killAfterWriteStarts) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    run.end = seconds();
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// One output: the command that writes a new version of the files `outputs` (names in the output
// folder), given the input, the output folder and the earlier version's command.
struct Output {
    const char* what;
    int stations;  // enough for a write that lasts long enough to be interrupted several times
    std::vector<std::string> outputs;
    std::vector<std::string> (*command)(const std::string& input, const fs::path& out, bool earlier);
};

std::vector<std::string> compute(std::vector<std::string> args) {
    args.insert(args.begin(), {OSTREL_CLI, "compute"});
    return args;
}

const Output kOutputs[] = {
    {"results file",
     10000,
     {"results.txt"},
     [](const std::string& in, const fs::path& out, bool earlier) {
         return compute({in, "--at-stations", earlier ? "nn:6:20" : "nn:8:30", "--results", out / "results.txt"});
     }},
    {"saved document",
     10000,
     {"doc.ostrel"},
     [](const std::string& in, const fs::path& out, bool earlier) {
         return compute({in, "--at-stations", earlier ? "nn:6:20" : "nn:8:30", "--save", out / "doc.ostrel"});
     }},
    {"station file",
     100000,
     {"utm.txt"},
     [](const std::string& in, const fs::path& out, bool earlier) -> std::vector<std::string> {
         return {OSTREL_CLI, "convert", in, out / "utm.txt", "--to", earlier ? "LL" : "UTM"};
     }},
    {"GeoPackage",
     10000,
     {"strain.gpkg"},
     [](const std::string& in, const fs::path& out, bool earlier) {
         return compute({in, "--at-stations", earlier ? "nn:6:20" : "nn:8:30", "--export", out / "strain.gpkg"});
     }},
    {"raster",
     10000,
     {"grid.tif"},
     [](const std::string& in, const fs::path& out, bool earlier) {
         return compute({in, "--grid-nn", earlier ? "5:6:20" : "2:6:20", "--export-raster", out / "grid.tif"});
     }},
};

TEST(InterruptedWrite, AKilledWriterLeavesTheEarlierFileAndNoTemporaryFile) {
    ScratchFolder scratch;
    const fs::path out = scratch.path("out"), work = scratch.path("tmp");
    if (!unnamedFilesIn(scratch.path(""))) GTEST_SKIP() << "the temporary folder's file system has no O_TMPFILE";
    // GDAL's working files go to TMPDIR, watched here too: a kill while GDAL writes counts. A
    // GeoPackage records when it was made; a fixed date makes two whole writes the same bytes.
    const std::vector<std::string> environment = {"TMPDIR=" + work.string(), "OGR_CURRENT_DATE=2026-01-01T00:00:00Z"};
    for (const Output& o : kOutputs) {
        SCOPED_TRACE(o.what);
        const std::string input = scratch.write("stations.txt", manyStations(o.stations));
        fs::remove_all(out);
        fs::remove_all(work);
        fs::create_directories(out);
        fs::create_directories(work);
        const std::string file = (out / o.outputs.front()).string();

        // The new version, once whole, to know what a finished write gives and how long writing lasts.
        const Outcome whole = runAndMaybeKill(o.command(input, out, false), environment, {out, work}, -1);
        ASSERT_EQ(whole.status, 0);
        ASSERT_GE(whole.writeStart, 0) << "the write was never seen";
        const std::string fresh = slurp(file);
        // The earlier version the kills must not harm.
        ASSERT_EQ(runAndMaybeKill(o.command(input, out, true), environment, {}, -1).status, 0);
        const std::string earlier = slurp(file);
        ASSERT_TRUE(earlier != fresh);
        const double writing = whole.end - whole.writeStart;

        int killedWhileWriting = 0;
        for (double share : {0.0, 0.05, 0.15, 0.35, 0.6, 0.9}) {
            SCOPED_TRACE(share);
            const Outcome r = runAndMaybeKill(o.command(input, out, false), environment, {out, work}, share * writing);
            const std::string now = slurp(file);
            if (!r.killed) {
                EXPECT_EQ(r.status, 0);
            }
            // Killed before the new file took the old one's place, or after: never in between.
            const bool keptEarlier = now == earlier, whole_ = now == fresh;
            EXPECT_TRUE(keptEarlier || whole_) << "the file is neither the earlier one nor the new one: " << now.size()
                                               << " bytes, not " << earlier.size() << " or " << fresh.size();
            EXPECT_EQ(listing(out), std::set<std::string>{o.outputs.front()});
            if (r.killed && keptEarlier) ++killedWhileWriting;
            // Put the earlier version back for the next kill.
            if (!keptEarlier) std::ofstream(file, std::ios::binary | std::ios::trunc) << earlier;
        }
        // Under the sanitizers most of the time after the write is their checks at exit, and
        // fewer kills land before the new file is in place.
        EXPECT_GE(killedWhileWriting, kSanitized ? 1 : 2)
            << "too few kills landed during the write (" << writing << " s)";
        std::printf("%s: writing took %.3f s of %.3f s; %d kills kept the earlier file\n", o.what, writing, whole.end,
                    killedWhileWriting);
    }
}

TEST(InterruptedWrite, ADocumentThatSurvivedAKilledSaveReopensToTheSameResults) {
    ScratchFolder scratch;
    const std::string input = scratch.write("stations.txt", manyStations(10000));
    const fs::path out = scratch.path("out");
    fs::create_directories(out);
    const std::string doc = (out / "doc.ostrel").string(), first = scratch.path("first.txt");
    ASSERT_EQ(
        runCli({"compute", input, "--best-fit", "--at-stations", "nn:6:20", "--results", first, "--save", doc}).status,
        0);
    const std::string saved = slurp(doc);
    for (double after : {0.0, 0.002, 0.01}) {
        const Outcome r = runAndMaybeKill(compute({input, "--delaunay", "--save", doc}), {}, {out}, after);
        if (!r.killed) {
            // The save finished first: put the first document back.
            ASSERT_EQ(r.status, 0);
            std::ofstream(doc, std::ios::binary) << saved;
        }
    }
    ASSERT_TRUE(slurp(doc) == saved);
    const std::string again = scratch.path("again.txt");
    const RunResult reopened = runCli({"compute", doc, "--results", again});
    ASSERT_EQ(reopened.status, 0) << reopened.err;
    const std::string before = slurp(first), after = slurp(again);
    const std::size_t from = before.find("Best fit for all:");
    ASSERT_NE(from, std::string::npos);
    EXPECT_EQ(after.substr(after.find("Best fit for all:")), before.substr(from));
}

TEST(InterruptedWrite, PlackenKilledWhileWritingKeepsEveryFileWholeAndLeavesNoTemporaryFile) {
    ScratchFolder scratch;
    const std::string input = scratch.write("stations.txt", manyStations(10000));
    const std::string small = scratch.path("small.kml"), large = scratch.path("large.kml");
    ASSERT_EQ(runCli({"compute", kNorcal, "--at-stations", "nn:6:60", "--kml", small}).status, 0);
    ASSERT_EQ(runCli({"compute", input, "--at-stations", "nn:6:20", "--kml", large}).status, 0);
    const fs::path out = scratch.path("gis");
    if (!unnamedFilesIn(scratch.path(""))) GTEST_SKIP() << "the temporary folder's file system has no O_TMPFILE";
    auto contents = [&] {
        std::map<std::string, std::string> files;
        for (const std::string& name : listing(out)) files[name] = slurp((out / name).string());
        return files;
    };
    fs::create_directories(out);
    ASSERT_EQ(runAndMaybeKill({PLACKEN_CLI, large, "--output-dir", out}, {}, {}, -1).status, 0);
    const auto fresh = contents();
    const Outcome whole = runAndMaybeKill({PLACKEN_CLI, large, "--output-dir", out}, {}, {out}, -1);
    ASSERT_GE(whole.writeStart, 0);
    fs::remove_all(out);
    fs::create_directories(out);
    ASSERT_EQ(runAndMaybeKill({PLACKEN_CLI, small, "--output-dir", out}, {}, {}, -1).status, 0);
    const auto earlier = contents();
    const double writing = whole.end - whole.writeStart;
    for (double share : {0.0, 0.2, 0.5, 0.8}) {
        SCOPED_TRACE(share);
        runAndMaybeKill({PLACKEN_CLI, large, "--output-dir", out}, {}, {out}, share * writing);
        // Each file is the earlier one or the whole new one; no other file appears.
        for (const auto& [name, bytes] : contents()) {
            SCOPED_TRACE(name);
            const auto wasEarlier = earlier.find(name), wasFresh = fresh.find(name);
            const bool whole_ = (wasEarlier != earlier.end() && wasEarlier->second == bytes) ||
                                (wasFresh != fresh.end() && wasFresh->second == bytes);
            EXPECT_TRUE(whole_) << "a part-written or unknown file";
        }
    }
}

}  // namespace
}  // namespace ostrel::clitest
