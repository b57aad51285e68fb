// Every file both command-line tools write is byte-identical whatever the user's locale: numbers are
// written with a decimal point and no grouping under a German locale too. The dates in the strain
// history and in the PDF and EPS pictures are the time of the run and are masked before comparing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "CliTestSupport.h"

namespace ostrel::clitest {
namespace {

namespace fs = std::filesystem;

const std::string kExamples = OSTREL_EXAMPLES;

// The run's time stamps: the report dates of the history, PDF's /CreationDate and EPS's %%CreationDate.
std::string withoutDates(const std::string& text) {
    static const std::regex dates(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}|/CreationDate \(D:[^)]*\)|%%CreationDate:[^\n]*)");
    return std::regex_replace(text, dates, "<date>");
}

bool hasGermanLocale() {
    const RunResult r = runProgram({"/usr/bin/locale", "-a"});
    return r.out.find("de_DE.utf8") != std::string::npos;
}

// Runs every writer of both tools into `out` under `locale`.
void writeEverything(const std::string& locale, const fs::path& out) {
    const std::vector<std::string> env = {"LC_ALL=" + locale, "LANG=" + locale, "TZ=UTC"};
    fs::create_directories(out);
    auto run = [&](const std::vector<std::string>& args) {
        const RunResult r = runCli(args, env);
        ASSERT_EQ(r.status, 0) << locale << ": " << r.err;
    };
    for (const auto& entry : fs::directory_iterator(kExamples + "/formats")) {
        if (entry.path().extension() != ".txt") continue;
        const std::string name = entry.path().stem().string();
        const std::string header = slurp(entry.path()).substr(0, 40);
        const bool geographic = header.find("LL") != std::string::npos || header.find("UTM") != std::string::npos;
        run({"convert", entry.path().string(), (out / (name + "-none.txt")).string(), "--to", "none"});
        if (geographic) {
            run({"convert", entry.path().string(), (out / (name + "-ll.txt")).string(), "--to", "LL"});
            run({"convert", entry.path().string(), (out / (name + "-utm.txt")).string(), "--to", "UTM"});
        }
        run({"compute", entry.path().string(), "--best-fit", "--at-stations", "dw:1000", "--results",
             (out / (name + "-results.txt")).string()});
    }
    const std::string norcal = kExamples + "/norcal_gnss_velocities_m.txt";
    const fs::path kml = out / "grid.kml";
    run({"compute",
         norcal,
         "--best-fit",
         "--at-stations",
         "nn:6:100",
         "--at-point",
         "-122.5:38.25",
         "--grid-nn",
         "25:6:100",
         "--color-by",
         "dilatation",
         "--results",
         (out / "results.txt").string(),
         "--history",
         (out / "history.txt").string(),
         "--save",
         (out / "doc.ostrel").string(),
         "--kml",
         kml.string(),
         "--plot",
         (out / "plot.svg").string(),
         "--scale-bar",
         (out / "bar.svg").string()});
    for (const char* picture : {"plot.pdf", "plot.eps", "plot.png"})
        run({"compute", (out / "doc.ostrel").string(), "--results", (out / "again.txt").string(), "--plot",
             (out / picture).string(), "--size", "300x200"});
    run({"compute", norcal, "--delaunay", "--min-angle", "10.5", "--kml", (out / "triangles.kml").string(), "--results",
         (out / "triangles.txt").string()});
    for (const fs::path& input : {kml, out / "triangles.kml"}) {
        const RunResult r =
            runProgram({PLACKEN_CLI, input.string(), "--output-dir", (out / input.stem()).string()}, env);
        ASSERT_EQ(r.status, 0) << locale << ": " << r.err;
    }
}

TEST(CliLocale, EveryOutputFileIsTheSameUnderAGermanLocale) {
    if (!hasGermanLocale()) GTEST_SKIP() << "de_DE.UTF-8 is not generated (scripts/install-deps does it)";
    ScratchFolder dir;
    // Both runs write into the same folder, since a KML document holds its own path.
    const fs::path run = dir.path("run"), c = dir.path("C"), german = dir.path("de");
    writeEverything("C", run);
    fs::rename(run, c);
    writeEverything("de_DE.UTF-8", run);
    fs::rename(run, german);
    std::size_t compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(c)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), c);
        SCOPED_TRACE(relative.string());
        ASSERT_TRUE(fs::exists(german / relative));
        const std::string a = slurp(entry.path()), b = slurp(german / relative);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(withoutDates(a) == withoutDates(b)) << "the outputs differ";
        ++compared;
    }
    // Ten station formats, seven GIS files for each KML, and the pictures.
    EXPECT_GT(compared, 40u);
}

}  // namespace
}  // namespace ostrel::clitest
