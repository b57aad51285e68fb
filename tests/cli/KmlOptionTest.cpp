// ostrel-cli compute --kml: the KML document of the plot, run as a user would.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "CliTestSupport.h"
#include "records/NumberText.h"

namespace ostrel::clitest {
namespace {

// Collects the name of each folder in document order: it finds every "<Folder>" line indented by
// one tab that is followed directly by a "<name>" line indented by two, and keeps the text up to
// the next "</name>". A folder indented deeper is not matched, because its "<name>" line has a
// third tab where the pattern expects "<". Searching again from at + 1 moves past each match.
std::vector<std::string> folderNames(const std::string& kml) {
    std::vector<std::string> names;
    const std::string open = "\t<Folder>\n\t\t<name>";
    for (auto at = kml.find(open); at != std::string::npos; at = kml.find(open, at + 1)) {
        const auto start = at + open.size();
        names.push_back(kml.substr(start, kml.find("</name>", start) - start));
    }
    return names;
}

// Length in degrees of the first line segment after `marker`.
double firstSegmentDegrees(const std::string& kml, const std::string& marker) {
    // The 14 skipped characters are "<coordinates>\n", so `at` points at the first coordinate line
    // after `marker`. The loop reads that line and the next: each is tab-indented longitude, a
    // comma, then latitude. The length is plain hypot of the two differences in degrees.
    auto at = kml.find("<coordinates>\n", kml.find(marker)) + 14;
    double v[4];
    for (int i = 0; i < 2; ++i) {
        const std::string line = kml.substr(at, kml.find('\n', at) - at);
        const auto comma = line.find(',');
        v[2 * i] = *leadingNumber(line.substr(line.find_first_not_of('\t'), comma));
        v[2 * i + 1] = *leadingNumber(line.substr(comma + 1));
        at = kml.find('\n', at) + 1;
    }
    return std::hypot(v[2] - v[0], v[3] - v[1]);
}

// With vectors and shear shown and stations hidden, exactly these four folders appear, in this
// order. The station name ASHL still appears as a name three tabs deep, inside a folder.
TEST(CliKml, WritesTheChosenLayersOfGeographicData) {
    ScratchFolder dir;
    const std::string path = dir.path("norcal.kml");
    const RunResult r = runCli({"compute", kNorcal, "--best-fit", "--show", "vectors,shear", "--hide", "stations",
                                "--results", dir.path("r.txt"), "--kml", path});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string kml = slurp(path);
    EXPECT_EQ(folderNames(kml),
              (std::vector<std::string>{"Extension Axes", "Shortening Axes", "int Shear Planes", "Displ. Vectors"}));
    EXPECT_NE(kml.find("\t\t\t<name>ASHL</name>\n"), std::string::npos);
    // The XML check runs only where xmllint is installed; elsewhere it is passed over without
    // failing.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    }
}

// The plots are 800x600 and 1600x1200, so every drawing unit covers twice the ground on the small
// one. The first extension tick should therefore be 2 times longer in degrees, within 1e-3.
TEST(CliKml, TickLengthsFollowThePlotSize) {
    ScratchFolder dir;
    const std::string small = dir.path("small.kml"), large = dir.path("large.kml");
    ASSERT_EQ(runCli({"compute", kNorcal, "--best-fit", "--size", "800x600", "--kml", small}).status, 0);
    ASSERT_EQ(runCli({"compute", kNorcal, "--best-fit", "--size", "1600x1200", "--kml", large}).status, 0);
    // The same tick in drawing units covers half the ground on a plot twice as large.
    const double ratio = firstSegmentDegrees(slurp(small), "<name>Extension Axes</name>") /
                         firstSegmentDegrees(slurp(large), "<name>Extension Axes</name>");
    EXPECT_NEAR(ratio, 2, 1e-3);
}

// Data with no LL or UTM word ("Xe 2" alone) is refused with status 1 and no KML file is created.
// A folder that does not exist gives status 2 and names the path that could not be written.
TEST(CliKml, RefusesPlainCoordinatesAndReportsAFailedWrite) {
    ScratchFolder dir;
    const std::string plain = dir.write("plain.txt",
                                        "Xe 2\nA 0 0 0.01 0 0.001 0.001\nB 10 0 0.02 0 0.001 0.001\n"
                                        "C 0 10 0.01 0.003 0.001 0.001\n");
    RunResult r = runCli({"compute", plain, "--kml", dir.path("plain.kml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--kml needs LL or UTM data"), std::string::npos) << r.err;
    EXPECT_FALSE(std::ifstream(dir.path("plain.kml")).good());

    r = runCli({"compute", kNorcal, "--kml", dir.path("no/such/folder.kml")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write " + dir.path("no/such/folder.kml")), std::string::npos) << r.err;
}

// "-" as the KML output and as Placken's input: the document, named after the data, goes through
// a pipe and converts as the written file does.
TEST(CliKml, StandardOutputThroughAPipeIntoPlacken) {
    // With "-" the whole KML goes to standard output: it starts with "<?xml", names the document
    // after the data file, holds no results text, and its last 7 characters are "</kml>\n".
    ScratchFolder dir;
    const RunResult r = runCli({"compute", kNorcal, "--best-fit", "--kml", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("<?xml", 0), 0u) << r.out.substr(0, 200);
    EXPECT_NE(r.out.find("\t<name>norcal_gnss_velocities_m</name>\n"), std::string::npos);
    EXPECT_EQ(r.out.find("2D Strain"), std::string::npos) << "the KML takes the results' place";
    EXPECT_EQ(r.out.substr(r.out.size() - 7), "</kml>\n");

    const std::string file = dir.path("f.kml");
    ASSERT_EQ(runCli({"compute", kNorcal, "--best-fit", "--kml", file}).status, 0);
    ASSERT_EQ(runProgram({PLACKEN_CLI, file, "--output-dir", dir.path("from_file")}).status, 0);
    // The shell gets each path in single quotes and pipes the KML into Placken's "-" input. The
    // three converted files must match byte for byte those made from the written file.
    const RunResult piped =
        runProgram({"/bin/sh", "-c",
                    "'" + std::string(OSTREL_CLI) + "' compute '" + kNorcal + "' --best-fit --kml - | '" + PLACKEN_CLI +
                        "' - --output-dir '" + dir.path("piped") + "'"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    for (const char* name : {"Exten Axes.txt", "Short Axes.txt", "Stations.txt"}) {
        const std::string converted = slurp(dir.path("piped/") + name);
        EXPECT_FALSE(converted.empty()) << name;
        EXPECT_EQ(converted, slurp(dir.path("from_file/") + name)) << name;
    }
    // Two outputs cannot share standard output.
    const RunResult both = runCli({"compute", kNorcal, "--best-fit", "--kml", "-", "--table", "-"});
    EXPECT_EQ(both.status, 1);
    EXPECT_NE(both.err.find("cannot both go to standard output"), std::string::npos) << both.err;
}

}  // namespace
}  // namespace ostrel::clitest
