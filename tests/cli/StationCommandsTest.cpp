/*
 * Runs the ostrel-cli program through runCli and checks the exit status, standard output, standard
 * error and any files written by its info and convert commands. Usage errors end with status 1. A
 * file that cannot be read or written ends with status 2 and a message that begins with the
 * program name and the path. The convert tests go from the bundled station file to UTM, back to LL
 * and to plain coordinates, then read every result with stationsFromTextFile and compare the
 * stations.
 */
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "records/TextFile.h"
#include "stationfiles/StationFileReader.h"

namespace ostrel::clitest {
namespace {

TEST(CliUsage, ExitStatusesAndMessages) {
    ScratchFolder dir;
    const std::string refused = dir.write("refused.txt", "v 2\nA 1 2\n");
    // Only a path inside the scratch folder; nothing is written there, so reading it fails with
    // "No such file".
    const std::string missing = dir.path("missing.txt");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // expected in standard output ("" for nothing to check)
        const char* err;  // expected in standard error
    };
    // An empty out or err always matches, because std::string::find with an empty needle returns
    // 0. For example, {{}, 1, "", "Usage"} checks only the status and standard error.
    const Case cases[] = {
        {{}, 1, "", "Usage"},
        {{"--help"}, 0, "convert", ""},
        {{"info", "--help"}, 0, "ostrel-cli info FILE", ""},
        {{"compute", "--help"}, 0, "    Xe 3    name x1 x2 x3 u1 err1 u2 err2 u3 err3\n", ""},
        {{"convert", "--help"}, 0, "    C 2     name x1 x2 x1_final x2_final\n", ""},
        {{"convert", "-h"}, 0, "--to LL|UTM|none", ""},
        {{"frobnicate"}, 1, "", "unknown command"},
        {{"info"}, 1, "", "exactly one"},
        {{"info", kNorcal, kNorcal}, 1, "", "exactly one"},
        {{"info", "--verbose", kNorcal}, 1, "", "unknown option --verbose"},
        {{"convert", kNorcal, dir.path("o.txt")}, 1, "", "--to"},
        {{"convert", kNorcal, dir.path("o.txt"), "--to", "latlong"}, 1, "", "'latlong'"},
        {{"convert", kNorcal, dir.path("o.txt"), "--to"}, 1, "", "needs a value"},
        {{"convert", kNorcal, dir.path("o.txt"), "--to", "UTM", "--frame", "x"}, 1, "", "--frame"},
        {{"info", missing}, 2, "", "No such file"},
        {{"convert", missing, dir.path("o.txt"), "--to", "UTM"}, 2, "", "No such file"},
        {{"info", refused}, 2, "", ":1: unknown station format keyword \"v\""},
    };
    for (const Case& c : cases) {
        std::string joined;
        // The joined arguments serve only to name the failing case in the test output.
        for (const std::string& a : c.args) joined += a + " ";
        const RunResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << joined << "\n" << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << joined << "\n" << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << joined << "\n" << r.err;
        // In every status-2 case args[1] is the input path, so rfind(..., 0) == 0 holds only when
        // standard error starts with "ostrel-cli: PATH:".
        if (c.status == 2) {
            EXPECT_EQ(r.err.rfind("ostrel-cli: " + c.args[1] + ":", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.args[1]), std::string::npos) << "the message names the path: " << r.err;
        }
    }
    // None of the convert cases that are refused may leave o.txt behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path("o.txt")));
}

TEST(CliInfo, DescribesAStationFileWhateverTheLocale) {
    // German locales use a comma as the decimal separator, so this checks that the output still
    // prints numbers with a point.
    const RunResult r = runCli({"info", kNorcal}, {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* expected :
         {"Station format:      2DXe", "Dimension:           2", "Coordinates format:  LL",
          "UTM zone:            10 north, the zone of the centre", "Stations:            284",
          "Longitudes:          -124.563345 to -119.000443", "Latitudes:           37.001022 to 42.986909"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    }

    ScratchFolder dir;
    // Station A has all seven values and its third, -3, gives both ends of the height range.
    // Station B is separated by commas and has empty fields, so it counts as a station without a
    // position.
    const std::string plain = dir.write("plain.txt", "DEM 3\nA 1 2 -3 0.1 0.2 0.3 1\nB,4,5,,,,,\n");
    const RunResult p = runCli({"info", plain});
    ASSERT_EQ(p.status, 0) << p.err;
    for (const char* expected : {"3DDEM", "Coordinates format:  none", "Stations:            2",
                                 "Heights:             -3.0000 to -3.0000", "Without a position:  1"}) {
        EXPECT_NE(p.out.find(expected), std::string::npos) << expected << "\n" << p.out;
    }
}

TEST(CliConvert, RoundTripThroughUtmKeepsTheStations) {
    ScratchFolder dir;
    const std::string utm = dir.path("utm.txt");
    const std::string ll = dir.path("ll.txt");
    const std::string none = dir.path("none.txt");
    ASSERT_EQ(runCli({"convert", kNorcal, utm, "--to", "UTM"}).status, 0);
    // Uses the --to=LL form of the option and a comma-decimal locale, so both the parsing of the
    // option and the reading of the UTM numbers are exercised.
    const RunResult back = runCli({"convert", utm, ll, "--to=LL"}, {"LC_ALL=de_DE.UTF-8"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("Wrote 284 stations"), std::string::npos);
    ASSERT_EQ(runCli({"convert", utm, none, "--to", "none"}).status, 0);

    // rfind at offset 0 checks that each file starts with its tab-separated header: the format,
    // the dimension, then the coordinate format and, for UTM, zone 10.
    EXPECT_EQ(readWholeFile(utm).bytes.rfind("Xe\t2\tUTM\t10\n", 0), 0u);
    EXPECT_EQ(readWholeFile(ll).bytes.rfind("Xe\t2\tLL\n", 0), 0u);
    EXPECT_EQ(readWholeFile(none).bytes.rfind("Xe\t2\n", 0), 0u);

    const StationsReadResult original = stationsFromTextFile(kNorcal);
    const StationsReadResult again = stationsFromTextFile(ll);
    const StationsReadResult inUtm = stationsFromTextFile(utm);
    const StationsReadResult plain = stationsFromTextFile(none);
    ASSERT_TRUE(original.okayToRead && again.okayToRead && inUtm.okayToRead && plain.okayToRead);
    ASSERT_EQ(again.readStations.size(), original.readStations.size());
    for (std::size_t i = 0; i < original.readStations.size(); ++i) {
        const Station& a = original.readStations[i];
        const Station& b = again.readStations[i];
        EXPECT_EQ(b.stationName(), a.stationName());
        // The forward and inverse series agree to a few millimetres four degrees off the central
        // meridian, as far as these stations lie.
        EXPECT_NEAR(*b.x1i(), *a.x1i(), 1e-7);
        EXPECT_NEAR(*b.x2i(), *a.x2i(), 1e-7);
        // Velocities are not converted and keep every digit.
        EXPECT_EQ(b.u1(), a.u1());
        // The values are compared without dereferencing, so a value missing on only one side also
        // fails.
        EXPECT_EQ(b.u2Err(), a.u2Err());
        // --to none writes the positions as they are.
        EXPECT_EQ(plain.readStations[i].x1i(), inUtm.readStations[i].x1i());
    }
}

TEST(CliConvert, RefusalsWriteNothing) {
    ScratchFolder dir;
    // The header names no coordinate format, and these plain coordinates cannot be turned into LL.
    const std::string plain = dir.write("plain.txt", "X 2\nA 1 2 3 4\n");
    // The header is valid but no station follows, so there is nothing to write.
    const std::string empty = dir.write("empty.txt", "X 2 UTM 31\n\n");
    const std::string out = dir.path("out.txt");

    const RunResult toLl = runCli({"convert", plain, out, "--to", "LL"});
    EXPECT_EQ(toLl.status, 2);
    EXPECT_NE(toLl.err.find("plain coordinates"), std::string::npos) << toLl.err;

    const RunResult noStations = runCli({"convert", empty, out, "--to", "UTM"});
    EXPECT_EQ(noStations.status, 2);
    EXPECT_NE(noStations.err.find("ostrel-cli convert: cannot write " + out), std::string::npos) << noStations.err;
    EXPECT_NE(noStations.err.find("no stations"), std::string::npos) << noStations.err;
    // Neither refusal may create the output file.
    EXPECT_FALSE(std::filesystem::exists(out));

    // The parent folder does not exist, so the write itself fails even though the input is valid.
    const std::string unwritable = dir.path("no-folder/out.txt");
    const RunResult failed = runCli({"convert", plain, unwritable, "--to", "none"});
    EXPECT_EQ(failed.status, 2);
    EXPECT_NE(failed.err.find("ostrel-cli convert: cannot write " + unwritable), std::string::npos) << failed.err;
}

}  // namespace
}  // namespace ostrel::clitest
