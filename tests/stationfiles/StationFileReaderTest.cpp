/*
 * Exercises the station file reader (stationsFromText and stationsFromTextFile) and the
 * StationFormats catalogue that defines each format's keyword, dimension and file columns. The
 * reader returns a StationsReadResult that gives either every station of the file with the
 * header's format, coordinates word and zone, or a refusal with errorLine and a reason beginning
 * "line N: ", and in that case no stations. The cases cover header parsing, separators and number
 * parsing, per-line refusals, warnings that do not refuse, line ends, hostile input, the station
 * and memory limits, and path-prefixed errors from files.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "records/MemoryBudget.h"
#include "stationfiles/StationFileReader.h"
#include "stationfiles/StationFormats.h"

namespace ostrel {
namespace {

// Formats are numbered so that n / 2 indexes the keyword and n % 2 gives the dimension: n = 7
// gives keywords[3] "Xe", dimension 3, name "3DXe" and 9 columns.
TEST(StationFormatsCatalogue, KeywordsDimensionsAndColumns) {
    const char* names[] = {"2DV", "3DV", "2DC", "3DC", "2DX", "3DX", "2DXe", "3DXe", "2DDEM", "3DDEM"};
    const char* keywords[] = {"V", "C", "X", "Xe", "DEM"};
    const std::size_t columns[] = {4, 6, 4, 6, 4, 6, 6, 9, 5, 7};
    for (int n = 0; n < StationFormats::count; ++n) {
        const StationFormat& f = *StationFormats::format(n);
        EXPECT_EQ(f.name, names[n]);
        EXPECT_EQ(f.keyword, keywords[n / 2]);
        EXPECT_EQ(f.dimension, n % 2 == 0 ? 2 : 3);
        // numberForKeyword and numberForName must each invert format(n) for every format number.
        EXPECT_EQ(StationFormats::numberForKeyword(f.keyword, f.dimension), n);
        EXPECT_EQ(StationFormats::numberForName(f.name), n);
        EXPECT_EQ(f.fileColumns.size(), columns[n]);
        EXPECT_EQ(f.fileFields.size(), columns[n]);
        // fileFields holds one Station member pointer per file column; the round-trip tests apply
        // them with .* to fill or read each column.
        for (auto field : f.fileFields) EXPECT_NE(field, nullptr);
        // Every table column a format shows is the column of a key it reads (or the 3D position).
        for (int column : f.tableColumns) {
            const std::string_view key = StationFormats::columnKey(column);
            EXPECT_NE(std::find(f.fileColumns.begin(), f.fileColumns.end(), key), f.fileColumns.end())
                << f.name << " column " << column;
        }
    }
    // Index 10 is one past the ten formats, and keyword lookup is case-sensitive, so "v" finds
    // nothing.
    EXPECT_FALSE(StationFormats::format(10));
    EXPECT_FALSE(StationFormats::numberForKeyword("v", 2));
    // columnTitle appends a suffix that depends on the coordinates word; with no word, column 12
    // has its bare title.
    EXPECT_EQ(StationFormats::columnTitle(2, "LL"), "X1(long)");
    EXPECT_EQ(StationFormats::columnTitle(8, "UTM"), "u_err2(north)");
    EXPECT_EQ(StationFormats::columnTitle(12, ""), "x2");
    EXPECT_EQ(StationFormats::columnTitle(10, "LL"), "u_err3(up)");
}

// The zone defaults to 30 when the header gives none. Refused cases hold zeros that the loop never
// compares.
TEST(StationFileReader, HeaderRules) {
    struct Case {
        const char* text;
        bool accepted;
        int format;
        const char* coordinates;
        int zone;
    };
    // Spaces, commas, tabs and comma-plus-space all separate header fields alike. A zone is
    // accepted with either sign within 1..60; 0, 61, an overflowing number or a suffixed zone is
    // refused.
    const Case cases[] = {
        {"Xe 2 UTM 30\n", true, 6, "UTM", 30},
        {"Xe,2,UTM,30\n", true, 6, "UTM", 30},
        {"Xe\t2\tUTM\t30\n", true, 6, "UTM", 30},
        {"Xe, 2, UTM, 30\n", true, 6, "UTM", 30},
        {"X 3 LL\n", true, 5, "LL", 30},
        {"V 2 UTM -19\n", true, 0, "UTM", -19},
        {"V 2 UTM +7\n", true, 0, "UTM", 7},
        {"V 2 UTM -60\n", true, 0, "UTM", -60},
        {"V 2 UTM 60\n", true, 0, "UTM", 60},  // the last zone, by the antimeridian
        {"V 2 UTM 1\n", true, 0, "UTM", 1},
        {"\xEF\xBB\xBFX 2\n", true, 4, "", 30},  // byte-order mark
        {" X 2\n", true, 4, "", 30},             // spaces before the first field vanish
        {"X 2 LL 33\n", true, 4, "LL", 33},
        // A coordinates word or zone read as something else would move or rescale every station.
        {"V 2 UTM 61\n", false, 0, "", 0},
        {"V 2 UTM 0\n", false, 0, "", 0},
        {"V 2 UTM 99999999999999\n", false, 0, "", 0},
        {"V 2 UTM 10N\n", false, 0, "", 0},
        {"V 2 UTM\n", false, 0, "", 0},
        {"DEM 3 none 12 extra words\n", false, 0, "", 0},
        {"C 2 ll\n", false, 0, "", 0},
        {"C 2 WGS84\n", false, 0, "", 0},
        {"v 2\n", false, 0, "", 0},
        {"V 4\n", false, 0, "", 0},
        {"V\n", false, 0, "", 0},
        {"X 2", false, 0, "", 0},  // a header with no line break after it is one line only
        {"", false, 0, "", 0},
    };
    for (const Case& c : cases) {
        const StationsReadResult r = stationsFromText(c.text);
        EXPECT_EQ(r.okayToRead, c.accepted) << c.text;
        if (!c.accepted) {
            EXPECT_EQ(r.errorLine, 1) << c.text;
            EXPECT_EQ(r.reason.rfind("line 1: ", 0), 0u) << r.reason;
            continue;
        }
        EXPECT_EQ(r.stationsFormat, c.format) << c.text;
        EXPECT_EQ(r.newDimension, c.format % 2 == 0 ? 2 : 3) << c.text;
        EXPECT_EQ(r.newCoordinatesFormat, c.coordinates) << c.text;
        EXPECT_EQ(r.newUtmZone, c.zone) << c.text;
        // A header alone is accepted and yields no stations.
        EXPECT_TRUE(r.readStations.empty()) << c.text;
    }
    // The reason quotes the offending header field, whether the keyword or the dimension.
    EXPECT_NE(stationsFromText("v 2\nA 1 2\n").reason.find("\"v\""), std::string::npos);
    EXPECT_NE(stationsFromText("V 4\nA 1 2\n").reason.find("\"4\""), std::string::npos);
}

using Numbers = std::vector<std::optional<double>>;

// The fields x1i, x2i, u1, u2 of the one station of a 2DX file.
Numbers read2DX(const std::string& line, std::string* name = nullptr) {
    // The station line is appended after the "X 2" header with no trailing line break. If there is
    // not exactly one station, an empty vector is returned so the caller's comparison fails as
    // well.
    const StationsReadResult r = stationsFromText("X 2\n" + line);
    EXPECT_TRUE(r.okayToRead);
    if (r.readStations.size() != 1) {
        ADD_FAILURE() << "expected one station from [" << line << "], got " << r.readStations.size();
        return {};
    }
    const Station& s = r.readStations[0];
    if (name) *name = s.stationName();
    // The order matches the four number columns that follow the name on a 2DX line.
    return {s.x1i(), s.x2i(), s.u1(), s.u2()};
}

TEST(StationFileReader, StationLineSeparatorsAndNumbers) {
    const auto none = std::nullopt;
    struct Case {
        const char* line;
        const char* name;
        Numbers numbers;
    };
    // An empty field between separators reads as absent rather than zero. Signs, a leading decimal
    // point and exponents are accepted: "-3e2" is -300 and "+.5" is 0.5.
    const Case cases[] = {
        {"A 10.5 20.25 1 2", "A", {10.5, 20.25, 1, 2}},
        {"A      10.5 20.25 1 2", "A", {10.5, 20.25, 1, 2}},             // a run of spaces is one separator
        {"   A    10.5   20.25      1 2   ", "A", {10.5, 20.25, 1, 2}},  // aligned columns
        {"A,10.5, 20.25\t1,,", "A", {10.5, 20.25, 1, none}},             // an empty field is absent
        {"A,,20.25,-3e2,+.5", "A", {none, 20.25, -300, 0.5}},
        {"A nan inf -inf NaN", "A", {none, none, none, none}},  // no non-finite values
        {"\xC3\xA9t\xC3\xA9 1 2 3 4", "\xC3\xA9t\xC3\xA9", {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::string name;
        EXPECT_EQ(read2DX(c.line, &name), c.numbers) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
    }
}

TEST(StationFileReader, LinesThatDoNotFitTheirFormatAreRefusedWithTheLine) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Field counts include the name: a 2DX line has the name plus four columns, so 5. Decimal
    // commas split each number in two. Geographic and UTM positions outside their ranges are
    // refused along with the offending field.
    const Case cases[] = {
        {"X 2\nA 1 2 3 4\nB 1 2 3\n", "line 3: 4 fields where a 2DX station has 5"},
        {"X 2\nA 1 2 3 4 5\n", "line 2: 6 fields where a 2DX station has 5"},
        {"X 2\nA 1,5 2,5 3 4\n", "line 2: 7 fields"},  // decimal commas
        {"Xe 3\nA 1 2 3 4 5 6\n", "line 2: 7 fields where a 3DXe station has 10"},
        {"X 2\nA 12.5abc 2 3 4\n", "line 2: \"12.5abc\" (field 2, x1i) is not a number"},
        {"X 2\nA 1 2 1e999 4\n", "line 2: \"1e999\" (field 4, u1) is not a number within the range"},
        {"X 2 LL\nA 10 95 1 2\n", "line 2: latitude \"95\""},
        {"X 2 LL\nA 400 45 1 2\n", "line 2: longitude \"400\""},
        {"X 2 UTM 33\nA 2200000 4000000 1 2\n", "line 2: easting \"2200000\""},
        {"X 2 UTM 33\nA -15 42 1 2\n", "line 2: easting \"-15\""},
        {"X 2 UTM 33\nA 500000 -5 1 2\n", "line 2: northing \"-5\""},
        {"C 2 LL\nA 10 45 10 91\n", "line 2: latitude \"91\" (field 5, x2f)"},
    };
    // Each refusal leaves readStations empty: a file is read whole or not at all.
    for (const Case& c : cases) {
        const StationsReadResult r = stationsFromText(c.text);
        EXPECT_FALSE(r.okayToRead) << c.text;
        EXPECT_TRUE(r.readStations.empty()) << c.text;
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
    }
}

TEST(StationFileReader, DuplicateNamesAreReportedNotRefused) {
    const StationsReadResult r = stationsFromText("X 2\nA 1 2 3 4\nB 1 2 3 4\nA 5 6 7 8\nB 1 1 1 1\n");
    ASSERT_TRUE(r.okayToRead);
    EXPECT_EQ(r.readStations.size(), 4u);
    ASSERT_EQ(r.warnings.size(), 1u);
    // Duplicates give one warning that lists the two lines of each repeated name; all four
    // stations are still kept.
    EXPECT_NE(r.warnings[0].find("2 station names used more than once: \"A\" (lines 2 and 4), \"B\" (lines 3 and 5)"),
              std::string::npos)
        << r.warnings[0];
    EXPECT_TRUE(stationsFromText("X 2\nA 1 2 3 4\n").warnings.empty());
    // Eastings beyond a zone's own range are read, with a warning.
    const StationsReadResult wide = stationsFromText("X 2 UTM 33\nA 500000 1 1 2\nB 1200000 1 1 2\n");
    ASSERT_TRUE(wide.okayToRead);
    ASSERT_EQ(wide.warnings.size(), 1u);
    EXPECT_NE(wide.warnings[0].find("1 station has an easting outside 100..900 km"), std::string::npos);
}

// Traced: "A" ends with CR; the next CR alone is an empty line; "B,1,2,,,," has x1i 1 and x2i 2
// with the rest empty; " ,\t" holds only separators; the CR before "C" is another empty line.
TEST(StationFileReader, LineEndsAndEmptyLines) {
    // CR LF, CR-only and LF line ends; empty and separator-only lines are skipped.
    const StationsReadResult r = stationsFromText("Xe 2\r\nA 1 2 3 4 5 6\r\rB,1,2,,,,\n ,\t\n\rC 7 8 1 1 1 1\n");
    ASSERT_TRUE(r.okayToRead) << r.reason;
    ASSERT_EQ(r.readStations.size(), 3u);
    EXPECT_EQ(r.readStations[1].stationName(), "B");
    EXPECT_FALSE(r.readStations[1].u1());  // a 2DXe line with a position only
    EXPECT_EQ(r.readStations[2].x2i(), 8.0);
    // Stations read from a file start active.
    EXPECT_TRUE(r.readStations[0].active());
}

TEST(StationFileReader, HostileInputIsRefusedOrReadWithoutHarm) {
    // Binary junk, invalid UTF-8 and NUL bytes are refused with the line of the fault.
    std::string junk = "Xe 2\nA 1 2\n";
    // 7919 is odd, so i * 7919 mod 256 runs through every byte value once in each 256 steps, NUL
    // and bytes invalid in UTF-8 among them.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) % 256);
    const StationsReadResult binary = stationsFromText(junk);
    EXPECT_FALSE(binary.okayToRead);
    EXPECT_EQ(binary.errorLine, 3);
    EXPECT_TRUE(binary.readStations.empty());
    EXPECT_NE(binary.reason.find("line 3: "), std::string::npos) << binary.reason;

    // A 10 MB line is read; a 10 MB header keyword is refused with a short message.
    const std::string longName(10 << 20, 'n');
    const StationsReadResult longLine = stationsFromText("X 2\n" + longName + " 1 2 3 4\n");
    ASSERT_TRUE(longLine.okayToRead);
    ASSERT_EQ(longLine.readStations.size(), 1u);
    EXPECT_EQ(longLine.readStations[0].stationName().size(), longName.size());
    EXPECT_EQ(longLine.readStations[0].u2(), 4.0);
    // The reason stays under 200 characters, so the oversized keyword is not echoed whole.
    const StationsReadResult longHeader = stationsFromText(longName + " 2\nA\n");
    EXPECT_FALSE(longHeader.okayToRead);
    EXPECT_LT(longHeader.reason.size(), 200u);

    // A 10 MB line of commas: ten million empty fields, read as one station of absent values.
    const StationsReadResult commas = stationsFromText("X 2\nA" + std::string(10 << 20, ',') + "\n");
    ASSERT_EQ(commas.readStations.size(), 1u);
    EXPECT_FALSE(commas.readStations[0].x1i());

    // A million lines are read; past the station limit the file is refused.
    std::string million = "X 2\n";
    for (int i = 0; i < 1'000'000; ++i) million += "S 1.5 2.5 0.001 -0.002\n";
    const StationsReadResult many = stationsFromText(million);
    ASSERT_TRUE(many.okayToRead);
    EXPECT_EQ(many.readStations.size(), 1'000'000u);
    EXPECT_EQ(many.readStations.back().u2(), -0.002);
    const StationsReadResult tooMany = stationsFromText("X 2\nA 1 2 3 4\nB 1 2 3 4\n\nC 1 2 3 4\n", 2);
    EXPECT_FALSE(tooMany.okayToRead);
    EXPECT_EQ(tooMany.errorLine, 5);
    EXPECT_TRUE(tooMany.readStations.empty());
}

// Under AddressSanitizer the address-space limit used below cannot be set, so the test is skipped.
TEST(StationFileReader, RefusesOnlyWhatCannotFitInMemoryAndSaysHowMuch) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    // Two million lines: more than the old fixed cap, read when memory allows.
    std::string text = "X 2\n";
    // 2,000,001 stations plus the header make the 2,000,002 lines quoted in the expected message.
    for (int i = 0; i < 2'000'001; ++i) text += "S 1.5 2.5 0.001 -0.002\n";
    // The stations are read only when memory for 2,100,000 stations is free, a margin above the
    // count. The death test below runs in a child process: it reads VmSize in kB from
    // /proc/self/status, multiplies by 1024, sets RLIMIT_AS 256 MiB higher, and exits 0 only on a
    // refusal whose printed flag and reason match the pattern.
    if (availableMemoryBytes() > 2'100'000 * kMemoryPerStation) {
        const StationsReadResult many = stationsFromText(text);
        ASSERT_TRUE(many.okayToRead) << many.reason;
        EXPECT_EQ(many.readStations.size(), 2'000'001u);
    }
    // Under an address-space limit of 256 MiB more than the process uses, the same file is
    // refused before any station is made, with the memory it would need.
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            std::ifstream status("/proc/self/status");
            std::string line;
            std::size_t used = 0;
            while (std::getline(status, line))
                if (line.rfind("VmSize:", 0) == 0) used = std::stoull(line.substr(7)) * 1024;
            limit.rlim_cur = used + (std::size_t{256} << 20);
            setrlimit(RLIMIT_AS, &limit);
            const StationsReadResult r = stationsFromText(text);
            std::fprintf(stderr, "%d %s\n", int(r.okayToRead), r.reason.c_str());
            std::exit(r.okayToRead ? 1 : 0);
        },
        ::testing::ExitedWithCode(0),
        "0 its 2000002 lines would need about [0-9]+ MiB of memory; about [0-9]+ MiB are available");
#endif
}

// Errors from stationsFromTextFile start with the path; line refusals take the form "path:line: ".
TEST(StationFileReader, FileErrorsNameThePath) {
    const std::string missing = "/nonexistent-folder/stations.txt";
    const StationsReadResult absent = stationsFromTextFile(missing);
    EXPECT_FALSE(absent.okayToRead);
    EXPECT_EQ(absent.reason.rfind(missing + ": ", 0), 0u) << absent.reason;

    // The process id keeps concurrent runs from sharing the temporary file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ostrel-reader-" + std::to_string(::getpid()) + ".txt")).string();
    // A 2DEM line has the name plus five columns, so this six-field line is accepted.
    std::ofstream(path) << "DEM 2\nA 1 2 0.1 0.2 0.01\n";
    const StationsReadResult accepted = stationsFromTextFile(path);
    // Each file is removed before the assertions, so a failure leaves nothing behind.
    std::filesystem::remove(path);
    EXPECT_TRUE(accepted.okayToRead);
    std::ofstream(path) << "DEM 5\nA 1 2\n";
    const StationsReadResult refused = stationsFromTextFile(path);
    std::filesystem::remove(path);
    EXPECT_FALSE(refused.okayToRead);
    // Dimension 5 is refused on the header line, so the reason starts with the path followed by
    // ":1:".
    EXPECT_EQ(refused.reason.rfind(path + ":1: the dimension", 0), 0u) << refused.reason;
}

}  // namespace
}  // namespace ostrel
