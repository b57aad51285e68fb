// ostrel-cli compute and info on saved documents, run as a user would.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "CliTestSupport.h"

namespace ostrel::clitest {
namespace {

TEST(CliCompute, UsageAndInputErrors) {
    ScratchFolder dir;
    const std::string small = dir.write("small.txt", kSmall);
    const std::string damaged = dir.write("damaged.ostrel", std::string("\xa3\x66") + "format" + "ostrel-document");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {{"compute"}, 1, "exactly one"},
        {{"compute", small, "--frame", "x"}, 1, "--frame takes i or f"},
        {{"compute", small, "--at-stations", "nn:6"}, 1, "nn:COUNT:MAXDIST"},
        {{"compute", small, "--at-stations", "dw:-1"}, 1, "dw:ALPHA"},
        {{"compute", small, "--at-point", "1:2:3"}, 1, "X:Y"},
        {{"compute", small, "--inclined", "0:0:0:90:0"}, 1, "--inclined"},
        {{"compute", small, "--slice", "XY"}, 1, "need 3D data"},
        {{"compute", small, "--as-2d"}, 1, "needs 3D data"},
        {{"compute", small, "--deactivate", "A,Q"}, 1, "no station named 'Q'"},
        {{"compute", small, "--grid-nn", "2:0:5"}, 1, "SPACING:COUNT:MAXDIST"},
        {{"compute", small, "--grid-dw", "0:5"}, 1, "SPACING:ALPHA"},
        {{"compute", small, "--delaunay", "--grid-dw", "2:5"}, 1, "only one of"},
        {{"compute", small, "--grid-dw", "0.0001:5"}, 1, "choose a larger spacing"},
        {{"compute", small, "--min-angle", "10"}, 1, "needs --delaunay"},
        {{"compute", small, "--delaunay", "--min-angle", "70"}, 1, "0 to 60"},
        {{"compute", small, "--outline", small}, 1, "--outline needs"},
        {{"compute", small, "--delaunay", "--outline", small}, 2, ":1: "},
        {{"compute", small, "--polygons", small}, 2, "ostrel-cli: "},
        {{"compute", dir.path("missing.txt")}, 2, "No such file"},
        {{"compute", damaged}, 2, "ostrel-cli: "},
        {{"info", damaged}, 2, "ostrel-cli: "},
        {{"compute", small, "--best-fit", "--results", dir.path("no/r.txt")}, 2, "cannot write"},
    };
    for (const Case& c : cases) {
        const RunResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

TEST(CliCompute, WritesResultsHistoryAndDocumentThatReopens) {
    ScratchFolder dir;
    const std::string small = dir.write("small.txt", kSmall);
    const RunResult r = runCli({"compute", small, "--best-fit", "--select", "A,B,C", "--best-fit-selected",
                                "--at-stations", "nn:3:100", "--at-point", "5:6", "--results", dir.path("r.txt"),
                                "--history", dir.path("h.txt"), "--save", dir.path("d.ostrel")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;  // not a terminal: no progress bar
    const std::string results = slurp(dir.path("r.txt"));
    EXPECT_EQ(results.rfind("2D Strain\n\nBest fit for all:\n\n", 0), 0u) << results;
    EXPECT_NE(results.find("Best fit for selected:\n\n"), std::string::npos);
    // The best fit sits at the centre of the box; rows give x then y in the file's axes.
    EXPECT_NE(results.find("\n5.0000\t5.0000\t"), std::string::npos);
    // One picked point and five stations.
    const std::size_t section = results.find("Strain at points and stations:");
    ASSERT_NE(section, std::string::npos);
    EXPECT_EQ(std::count(results.begin() + long(section), results.end(), '\n'), 3 + 6 + 1);
    EXPECT_NE(results.find("\n5.0000\t6.0000\t"), std::string::npos);

    const RunResult info = runCli({"info", dir.path("d.ostrel")});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("2DXe"), std::string::npos);
    EXPECT_NE(info.out.find("Strain at stations:  5"), std::string::npos) << info.out;
    // A saved document is a valid input of compute; reopening and writing again keeps the results.
    const RunResult again = runCli({"compute", dir.path("d.ostrel"), "--results", dir.path("r2.txt")});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(slurp(dir.path("r2.txt")).substr(results.find("Strain at points")),
              results.substr(results.find("Strain at points")));
}

TEST(CliCompute, CellsLimitedByAnOutlineReachResultsAndDocument) {
    ScratchFolder dir;
    const std::string small = dir.write("small.txt", kSmall);
    // Cell centres at 2, 6 and 10 on both axes; the outline holds only (2, 2).
    const std::string outline = dir.write("outline.txt", "Ostrelpolygon\n0 0\n5 0\n5 5\n0 5\nend\n");
    const RunResult r = runCli({"compute", small, "--grid-nn", "4:3:100", "--outline", outline, "--results",
                                dir.path("r.txt"), "--save", dir.path("d.ostrel")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string results = slurp(dir.path("r.txt"));
    const std::size_t section = results.find("Strain in cells:");
    ASSERT_NE(section, std::string::npos) << results;
    // Title, blank line, header, one row, closing blank line.
    EXPECT_EQ(std::count(results.begin() + long(section), results.end(), '\n'), 5) << results;
    EXPECT_NE(results.find("\n2.0000\t2.0000\t"), std::string::npos) << results;
    const RunResult info = runCli({"info", dir.path("d.ostrel")});
    EXPECT_NE(info.out.find("Cells:               1 (nearest-neighbour grid)"), std::string::npos) << info.out;
    // The outline limits the cells; display polygons are another matter, kept with the document.
    EXPECT_NE(info.out.find("Polygons:            0"), std::string::npos) << info.out;
    const RunResult drawn = runCli({"compute", small, "--polygons", outline, "--save", dir.path("p.ostrel")});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_NE(runCli({"info", dir.path("p.ostrel")}).out.find("Polygons:            1"), std::string::npos);
    // Without an outline: five stations make four triangles.
    const RunResult t = runCli({"compute", small, "--delaunay", "--save", dir.path("t.ostrel")});
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_NE(runCli({"info", dir.path("t.ostrel")}).out.find("Cells:               4"), std::string::npos);
}

TEST(CliCompute, GeographicDataUseKilometresAndLongitudeLatitude) {
    ScratchFolder dir;
    const RunResult r = runCli({"compute", kNorcal, "--at-point", "-122:38.5", "--at-stations", "nn:6:1"});
    ASSERT_EQ(r.status, 2) << r.err;
    // 1 km reaches no six stations anywhere; the point and the stations report that they have no
    // result, and the run fails.
    EXPECT_EQ(r.out.find("Strain at points and stations"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("no result at point -122:38.5"), std::string::npos) << r.err;
    const RunResult wide = runCli({"compute", kNorcal, "--at-point", "-122:38.5", "--at-stations", "nn:6:100"});
    ASSERT_EQ(wide.status, 0) << wide.err;
    EXPECT_NE(wide.out.find("\n-122.0000\t38.5000\t"), std::string::npos) << wide.out.substr(0, 600);
    // The point's report in the strain history says where it was made, on the line after its title.
    const RunResult history =
        runCli({"compute", kNorcal, "--at-point", "-122:38.5", "--at-stations", "nn:6:100", "--history", "-"});
    ASSERT_EQ(history.status, 0) << history.err;
    EXPECT_NE(history.out.find(" 2D Strain calculation:\n\nStrain at point: longitude = -122.0000\u00B0, latitude = "
                               "38.5000\u00B0\n\nReference frame = "),
              std::string::npos)
        << history.out.substr(0, 600);
}

// The sample file of each station format holds one homogeneous deformation (du1/dx1 = 2e-5,
// du1/dx2 = 1e-5, du2/dx1 = -0.5e-5, du2/dx2 = -1e-5, du3/dx3 = 0.5e-5): its best fit gives that
// deformation's strain back, as examples/formats/README.md says.
TEST(CliCompute, EachSampleFormatFileGivesItsDeformationBack) {
    // Principal extensions of the symmetric part [[2, 0.25], [0.25, -1]]e-5: 0.5e-5 -+ 1.52069e-5, the
    // larger 4.73 degrees north of east; rotation 0.75e-5 radians.
    const double emax = 2.020691e-5, emin = -1.020691e-5, trend = 85.2686, rotationDegrees = 0.75e-5 * 180 / M_PI;
    for (const char* name : {"2DV", "3DV", "2DC", "3DC", "2DX", "3DX", "2DXe", "3DXe", "2DDEM", "3DDEM"}) {
        SCOPED_TRACE(name);
        const RunResult r =
            runCli({"compute", std::string(OSTREL_EXAMPLES) + "/formats/" + name + ".txt", "--best-fit"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The best fit's row: x y [z] emax trend [plunge eint trend plunge] emin trend [plunge] maxShear
        // maxShearOr dilation rotation ...
        const std::size_t header = r.out.find("\nx\t");
        ASSERT_NE(header, std::string::npos) << r.out;
        const std::size_t start = r.out.find('\n', header + 1) + 1;
        std::istringstream row(r.out.substr(start, r.out.find('\n', start) - start));
        std::vector<double> v;
        for (double x; row >> x;) v.push_back(x);
        const bool threeD = name[0] == '3';
        ASSERT_GE(v.size(), threeD ? 16u : 10u) << r.out;
        const std::size_t at = threeD ? 3 : 2;
        // Positions placed on a sphere and rounded (the LL files but 3DXe), and angles rounded to
        // hundredths (the V files), cost digits.
        const std::string n = name;
        const double tolerance = n == "2DC" || n == "3DX" ? 1.2e-2 : n[2] == 'V' ? 1e-3 : 1e-4;
        EXPECT_NEAR(v[at], emax, emax * tolerance);
        EXPECT_NEAR(std::fmod(v[at + 1], 180.0), trend, 0.05);
        const double eminAt = threeD ? v[at + 6] : v[at + 2];
        EXPECT_NEAR(eminAt, emin, -emin * tolerance);
        if (threeD) {
            EXPECT_NEAR(v[at + 3], 0.5e-5, 0.5e-5 * tolerance * 2);  // eint, vertical
        }
        const std::size_t dilation = threeD ? at + 11 : at + 6;
        EXPECT_NEAR(v[dilation], threeD ? 1.5e-5 : 1e-5, 1e-5 * tolerance);
        EXPECT_NEAR(v[dilation + 1], rotationDegrees, rotationDegrees * tolerance);
    }
}

}  // namespace
}  // namespace ostrel::clitest
