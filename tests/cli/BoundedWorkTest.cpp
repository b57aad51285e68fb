// Inputs whose size alone is the mistake: each ends, under a memory budget (an address-space
// limit) and a time limit, with a result or a message naming the file; never a signal, a hang or
// output without bound.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "records/NumberText.h"

namespace ostrel::clitest {
namespace {

// The sanitizers reserve terabytes of address space, so their builds run without the memory limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitMemory = false;
#else
constexpr bool kLimitMemory = true;
#endif

RunResult runBounded(int megabytes, int seconds, const std::vector<std::string>& args) {
    std::vector<std::string> argv{
        "/bin/bash",
        "-c",
        std::string(kLimitMemory ? "ulimit -v \"$0\" && " : "") + "exec /usr/bin/timeout -s KILL \"$1\" \"${@:2}\"",
        std::to_string(megabytes * 1024),
        std::to_string(seconds),
        OSTREL_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

std::string velocityRows(int rows) {
    std::string text = "Site,Lon,Lat,dE,dN,sE,sN\n";
    text.reserve(std::size_t(rows) * 48);
    for (int i = 0; i < rows; ++i)
        text += cformat("S%d,%.5f,%.5f,1.5,2.5,0.5,0.5\n", i, -122 + 4.0 * (i % 1999) / 1999, 35 + 4.0 * i / rows);
    return text;
}

std::string wideTable(int columns) {
    std::string header, row;
    for (int c = 0; c < columns; ++c) {
        header += (c ? "," : "") + std::string("c") + std::to_string(c);
        row += c ? ",1.0" : "1.0";
    }
    std::string text = header + "\n";
    for (int r = 0; r < 20; ++r) text += row + "\n";
    return text;
}

// A GeoJSON that is one line of `vertices` vertices: GDAL reads such a file whole.
std::string hugeLine(int vertices) {
    std::string text = "{\"type\":\"LineString\",\"coordinates\":[";
    text.reserve(std::size_t(vertices) * 22 + 64);
    for (int i = 0; i < vertices; ++i)
        text += cformat("%s[%.5f,%.5f]", i ? "," : "", -122 + i * 1e-6, 37 + (i % 100) * 1e-4);
    return text + "]}\n";
}

TEST(CliBoundedWork, HugeInputsEndWithAResultOrAMessageWithinTheirBudget) {
    ScratchFolder dir;
    const std::string norcal = kNorcal;
    // A saved document of the example, damaged two ways.
    const std::string doc = dir.path("doc.ostrel");
    ASSERT_EQ(runCli({"compute", kNorcal, "--at-stations", "nn:6:60", "--save", doc}).status, 0);
    const std::string saved = slurp(doc);
    std::string flipped = saved;
    for (std::size_t i = 97; i < flipped.size(); i += flipped.size() / 40) flipped[i] = char(~flipped[i]);

    struct Case {
        const char* name;
        const char* file;
        std::function<std::string()> bytes;
        std::vector<std::string> args;  // "IN" stands for the file
        int megabytes;                  // the address-space budget
        bool byBudget;                  // refused for the budget alone: not without the limit
        int status;
        const char* expected;  // in standard output when status is 0, else in standard error
    };
    const Case cases[] = {
        {"two million rows of a velocity table",
         "big.csv",
         [] { return velocityRows(2'000'000); },
         {"info", "IN", "--units", "mm/yr"},
         2048,
         false,
         0,
         "Stations:            2000000"},
        {"the same rows with too little memory",
         "big.csv",
         [] { return velocityRows(2'000'000); },
         {"info", "IN", "--units", "mm/yr"},
         400,
         true,
         2,
         "big.csv: its stations need more memory than the"},
        {"a line of 200 MB without a line break",
         "line.txt",
         [] { return std::string(200u << 20, 'x'); },
         {"info", "IN"},
         1536,
         false,
         2,
         "line.txt:1: expected columns lon, lat, ve, vn"},
        {"a line of 200 MB after a station file's header",
         "long.txt",
         [] { return "Xe 2 LL\n" + std::string(200u << 20, 'A'); },
         {"info", "IN"},
         1536,
         false,
         2,
         "long.txt:2: 1 field where a 2DXe station has 7"},
        {"a table of 10,000 columns",
         "wide.csv",
         [] { return wideTable(10'000); },
         {"info", "IN", "--units", "mm/yr"},
         512,
         false,
         2,
         "c29, ... (10000 columns in all)"},
        {"a GeoJSON of one enormous coordinate array",
         "line.geojson",
         [] { return hugeLine(3'000'000); },
         {"compute", norcal, "--best-fit", "--overlay", "IN", "--plot", dir.path("map.png")},
         1024,
         true,
         2,
         "line.geojson: a GeoJSON file that is one geometry or feature is read whole and would need about"},
        {"a saved document cut short",
         "cut.ostrel",
         [&] { return saved.substr(0, saved.size() / 3); },
         {"info", "IN"},
         512,
         false,
         2,
         "cut.ostrel: not a saved document (damaged or truncated at byte"},
        {"a saved document with flipped bytes",
         "flipped.ostrel",
         [&] { return flipped; },
         {"compute", "IN", "--results", dir.path("r.txt")},
         512,
         false,
         2,
         "flipped.ostrel: not a saved document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.byBudget && !kLimitMemory) continue;
        const std::string path = dir.write(c.file, c.bytes());
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(a == "IN" ? path : a);
        const RunResult r = runBounded(c.megabytes, 120, args);
        EXPECT_EQ(r.status, c.status) << r.err.substr(0, 2000);
        const std::string& where = c.status == 0 ? r.out : r.err;
        EXPECT_NE(where.find(c.expected), std::string::npos) << where.substr(0, 2000);
        // A message, not the input echoed back.
        EXPECT_LT(r.err.size(), 4096u);
    }
}

}  // namespace
}  // namespace ostrel::clitest
