// Hostile option values and input files for both command-line tools. A bad option is refused with a
// message that names it and exit status 1, before any file is read or written; values that are
// extreme but valid end normally. A bad input file is status 2 with a message naming the file (and
// the line, where there is one), and nothing is written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CliTestSupport.h"

namespace ostrel::clitest {
namespace {

// A fixed byte string passed both as an option value and as a bare argument, so that the parsers
// face bytes that are not plain words.
const std::string kNotUtf8 = "\xff\xfe\xc3(";

// Each case runs a compute job that would otherwise succeed, with one bad option added, so any
// refusal can only come from that option; `out` is the results file the job would have written.
TEST(CliHostileOptions, AreRefusedWithTheOptionNamed) {
    ScratchFolder dir;
    const std::string small = dir.write("small.txt", kSmall);
    const std::string out = dir.path("out.txt");
    struct Case {
        std::string option;
        std::string value;
        // Only a substring of standard error, so the wording around it may change.
        const char* err;  // expected in standard error
    };
    // Some values are well formed but still refused, such as a grid spacing of 1e-300, which is
    // expected to fail with "choose a larger spacing" rather than with the format text.
    const Case cases[] = {
        // Numbers: empty, not a number, infinite, out of the double range, signs, missing or extra parts.
        {"--datum", "", "--datum takes a number"},
        {"--datum", "nan", "--datum takes a number"},
        {"--width", "inf", "--width takes a number"},
        {"--width", "1e400", "--width takes a number"},
        {"--width", "0x10", "--width takes a number"},
        {"--inclined", "1:2:3", "X:Y:Z:STRIKE:DIP:WIDTH"},
        {"--inclined", "::::::", "X:Y:Z:STRIKE:DIP:WIDTH"},
        {"--at-stations", "", "nn:COUNT:MAXDIST"},
        {"--at-stations", "nn", "nn:COUNT:MAXDIST"},
        {"--at-stations", "nn:2.5:10", "nn:COUNT:MAXDIST"},
        {"--at-stations", "nn:-3:10", "nn:COUNT:MAXDIST"},
        {"--at-stations", "nn:3:nan", "nn:COUNT:MAXDIST"},
        {"--at-stations", "dw:inf", "dw:ALPHA"},
        {"--at-stations", "dw:0", "dw:ALPHA"},
        {"--at-stations", "xx:1:1", "nn:COUNT:MAXDIST"},
        {"--at-point", "", "X:Y"},
        {"--at-point", "1", "X:Y"},
        {"--at-point", "nan:1", "X:Y"},
        {"--at-point", "1:-inf", "X:Y"},
        {"--at-point", "1e999:1", "X:Y"},
        {"--min-angle", "nan", "0 to 60"},
        {"--min-angle", "-1", "0 to 60"},
        {"--grid-nn", "", "SPACING:COUNT:MAXDIST"},
        {"--grid-nn", "1:5", "SPACING:COUNT:MAXDIST"},
        {"--grid-nn", "1:5:10:3", "SPACING:COUNT:MAXDIST"},
        {"--grid-nn", "-1:5:10", "SPACING:COUNT:MAXDIST"},
        {"--grid-nn", "1:1e300:10", "SPACING:COUNT:MAXDIST"},
        {"--grid-nn", "1e-400:5:10", "SPACING:COUNT:MAXDIST"},
        {"--grid-dw", "1:nan", "SPACING:ALPHA"},
        {"--grid-dw", "1e-300:1", "choose a larger spacing"},
        // Words and lists.
        {"--frame", "", "--frame takes i or f"},
        {"--errors", kNotUtf8, "--errors takes 1s or 2s"},
        {"--slice", "xy", "--slice takes XY"},
        {"--size", "", "--size takes WxH"},
        {"--size", "x", "--size takes WxH"},
        {"--size", "100", "--size takes WxH"},
        {"--size", "0x0", "--size takes WxH"},
        {"--size", "-800x-600", "--size takes WxH"},
        {"--size", "nanxnan", "--size takes WxH"},
        {"--size", "1e9x1e9", "--size takes WxH"},
        {"--size", "800x600x2", "--size takes WxH"},
        {"--limits", "", "--limits takes"},
        {"--limits", ":", "--limits takes"},
        {"--limits", "1:1", "--limits takes"},
        {"--limits", "2:1", "--limits takes"},
        {"--limits", "nan:1", "--limits takes"},
        {"--limits", "-inf:inf", "--limits takes"},
        {"--show", "", "unknown layer ''"},
        {"--show", "stations,,labels", "unknown layer ''"},
        {"--hide", kNotUtf8, "unknown layer"},
        {"--ramp", "", "--ramp takes 0 to 3"},
        {"--ramp", "-1", "--ramp takes 0 to 3"},
        {"--color-by", kNotUtf8, "--color-by"},
        {"--plot", "", "--plot takes a file ending in"},
        {"--plot", "p.jpg", "--plot takes a file ending in"},
        {"--scale-bar", kNotUtf8, "--scale-bar takes a file ending in"},
        {"--kml", "", "--kml takes a file name"},
    };
    for (const Case& c : cases) {
        // Puts the option and its value on every failure, because several cases share the same
        // expected message.
        SCOPED_TRACE(c.option + " '" + c.value + "'");
        const RunResult r = runCli({"compute", small, "--results", out, c.option, c.value});
        EXPECT_EQ(r.status, 1) << r.err;
        // rfind with start 0 checks that standard error begins with the tool and subcommand name,
        // not merely that it contains it.
        EXPECT_EQ(r.err.rfind("ostrel-cli compute: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // An option without its value, unknown options and stray bytes as arguments.
    const std::vector<std::vector<std::string>> refused = {
        {"compute", small, "--results"},
        {"compute", small, "--bogus", "1"},
        {"compute", small, "-" + kNotUtf8},
        {"compute", small, kNotUtf8},
        {"compute", ""},
        {"convert", small, out, "--to", kNotUtf8},
        {"convert", small, out, "--to", ""},
        {"info", small, "--frame"},
    };
    // These lines may be refused while parsing or while opening the input, so either status 1 or 2
    // passes, as long as a message is given.
    for (const auto& args : refused) {
        // The last argument names the case: the option left without a value, the stray bytes, or
        // the empty file name.
        SCOPED_TRACE(args.back());
        const RunResult r = runCli(args);
        EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status << " " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    // Checked once after all runs, and nothing removes `out` in between, so a write by any run
    // above fails this check.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Normally: with success, or with status 2 and a message when the values leave a requested
// product empty (a radius that reaches nothing, a grid of one empty cell).
TEST(CliHostileOptions, ExtremeButValidValuesEndNormally) {
    ScratchFolder dir;
    const std::string small = dir.write("small.txt", kSmall);
    // Each entry is appended after a working compute command, so the only thing that changes
    // between runs is these values.
    const std::vector<std::vector<std::string>> cases = {
        {"--at-stations", "nn:1000000000:1e300"},
        {"--at-stations", "dw:1e-300"},
        {"--at-point", "1e300:-1e300"},
        {"--at-point", "1e-320:0"},
        {"--grid-nn", "1e300:1000000000:1e300"},
        {"--grid-dw", "1e300:1e-300"},
        {"--delaunay", "--min-angle", "60"},
        {"--best-fit", "--limits", "-1e300:1e300", "--plot", dir.path("p.svg"), "--size", "16x16"},
    };
    for (const auto& extra : cases) {
        std::vector<std::string> args = {"compute", small, "--results", dir.path("r.txt")};
        args.insert(args.end(), extra.begin(), extra.end());
        // The first and last words identify the case; for a case with two words, that is the whole
        // case.
        SCOPED_TRACE(extra.front() + " " + extra.back());
        const RunResult r = runCli(args);
        // Status 2 passes only with a message, because an empty product is reported rather than
        // written silently.
        EXPECT_TRUE(r.status == 0 || (r.status == 2 && !r.err.empty())) << r.status << " " << r.err;
    }
}

// The expected message is "ostrel-cli: " followed directly by the input path and then `err`, so a
// case like ":1: " also checks the line number that comes after the name.
TEST(CliHostileInput, FilesAreRefusedWithTheirNameAndLine) {
    ScratchFolder dir;
    const std::string small = dir.write("small.txt", kSmall);
    std::string saved;
    {
        // A real saved document is made first, so that the truncated and damaged cases start from
        // a genuine file; the inner block closes the stream before the cases run.
        ASSERT_EQ(
            runCli({"compute", small, "--best-fit", "--results", dir.path("r.txt"), "--save", dir.path("d.ostrel")})
                .status,
            0);
        std::ifstream in(dir.path("d.ostrel"), std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string binary;
    // The bytes are fixed and repeatable: i=0 gives 0, so the file starts with a NUL byte; i=1
    // gives 7919 % 251 = 138, so binary.substr(1) starts with that byte, before the next NUL at
    // i=251.
    for (int i = 0; i < 4096; ++i) binary += char((i * 7919) % 251);
    const std::string out = dir.path("out.txt");
    struct Case {
        const char* what;
        // Every "IN" in the arguments is replaced by the path of the file written from `input`.
        std::vector<std::string> args;  // "IN" stands for the written input file
        std::string input;
        const char* err;
    };
    const Case cases[] = {
        {"empty station file", {"info", "IN"}, "", ":1: "},
        {"binary station file", {"info", "IN"}, binary, ":1: the file holds a NUL byte"},
        {"not UTF-8", {"info", "IN"}, binary.substr(1), ":1: the file holds bytes that are not UTF-8 text"},
        {"NUL byte",
         {"compute", "IN"},
         std::string("Xe 2\nA 0 0 ") + '\0' + " 0 1 1\n",
         ":2: the file holds a NUL byte"},
        {"Latin-1 name", {"convert", "IN", out, "--to", "none"}, "Xe 2\nA\xe9 0 0 1 1 1 1\n", ":2: "},
        {"header without line end", {"compute", "IN"}, "Xe 2", ":1: "},
        {"truncated document", {"compute", "IN"}, saved.substr(0, saved.size() / 2), ": not a saved document"},
        {"damaged document", {"info", "IN"}, saved.substr(0, 40) + binary, ": "},
        {"binary outline", {"compute", small, "--delaunay", "--outline", "IN"}, binary, ":1: "},
        {"outline of two points",
         {"compute", small, "--delaunay", "--outline", "IN"},
         "Ostrelpolygon\n1 2\n3 4\nend\n",
         ": the outline needs a polygon of at least three points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case overwrites the same in.bin, so the path in the expected message is the same
        // for all of them.
        const std::string in = dir.write("in.bin", c.input);
        std::vector<std::string> args = c.args;
        for (std::string& a : args)
            if (a == "IN") a = in;
        const RunResult r = runCli(args);
        EXPECT_EQ(r.status, 2) << r.err;
        // For cases like "truncated document" the expected text holds no line number, only ": "
        // followed by the reason.
        EXPECT_NE(r.err.find("ostrel-cli: " + in + c.err), std::string::npos) << r.err;
        // No case may create `out`; only the convert case names it, so this checks that a bad
        // input stops the job before anything is written.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A folder and a device that never ends.
    for (const std::string& path : {dir.path(""), std::string("/dev/zero")}) {
        // dir.path("") is the scratch folder itself; both paths must be refused with status 2 and
        // named in the message.
        const RunResult r = runCli({"compute", path});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace ostrel::clitest
