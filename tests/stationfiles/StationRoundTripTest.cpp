/*
 * Checks that stationsToText and stationsToTextFile write text that stationsFromText reads back to
 * equal stations, for every format and coordinates format, and checks header and column layout,
 * number formatting, geographic and UTM conversion on writing, warnings about names that cannot be
 * read back, and file-writing errors. The last test reads the example file of each format from the
 * OSTREL_EXAMPLES folder and requires every file field to be present.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>

#include "engine/TheOperator.h"
#include "records/TextFile.h"
#include "stationfiles/StationFileReader.h"
#include "stationfiles/StationFileWriter.h"
#include "stationfiles/StationFormats.h"

namespace ostrel {
namespace {

// Stations of format `n`: the first with every file column present, the second with every other
// one absent, the third with a position only.
std::vector<Station> sampleStations(int n, const std::string& coordinates) {
    // Each column is reached through the format's fileFields, so one routine fills the columns of
    // all ten formats.
    const StationFormat& f = *StationFormats::format(n);
    const double x1 = coordinates == "LL" ? 21.214995 : coordinates == "UTM" ? 359869.6912 : -12.5;
    const double x2 = coordinates == "LL" ? -33.0000123 : coordinates == "UTM" ? 6347713.89 : 7.25;
    std::vector<Station> stations(3);
    for (std::size_t k = 0; k < f.fileFields.size(); ++k) {
        // Non-position columns get 0.000853 * (k + 1) - 0.002: k = 0 gives -0.001147 and k = 2
        // gives 0.000559, small values whose six decimals must survive writing.
        double value = 0.000853 * static_cast<double>(k + 1) - 0.002;
        // Offsets of 0.00001 * k make the initial and final positions differ while staying in
        // range.
        if (f.fileColumns[k] == "x1i" || f.fileColumns[k] == "x1f") value = x1 + 0.00001 * k;
        if (f.fileColumns[k] == "x2i" || f.fileColumns[k] == "x2f") value = x2 - 0.00001 * k;
        // 359.5 sits just below the wrap at 360.
        if (f.fileColumns[k] == "azimuth") value = 359.5;
        // Assigning through the member pointer sets the Station field that column k reads.
        stations[0].*f.fileFields[k] = value;
        const bool position = f.fileColumns[k] == "x1i" || f.fileColumns[k] == "x1f" || f.fileColumns[k] == "x2i" ||
                              f.fileColumns[k] == "x2f";
        // Station 1 receives only even-index columns. Positions move by 0.5 so they stay valid
        // coordinates, and other values are tripled; in LL, x1i 21.214995 becomes 21.714995.
        if (k % 2 == 0) stations[1].*f.fileFields[k] = position ? value + 0.5 : value * 3;
    }
    stations[2].setX1i(x1);
    stations[2].setX2i(x2);
    stations[0].setStationName("ABEL");
    stations[1].setStationName("\xC3\xA9t\xC3\xA9");
    // Even an empty name must compare equal after reading back.
    stations[2].setStationName("");
    return stations;
}

TEST(StationRoundTrip, EveryFormatAndCoordinatesFormatReadsBackWhatWasWritten) {
    // Numbers must not follow the process locale.
    const char* previous = std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (int n = 0; n < StationFormats::count; ++n) {
        for (const std::string coordinates : {"LL", "UTM", ""}) {
            SCOPED_TRACE(std::string(StationFormats::format(n)->name) + " " + coordinates);
            const std::vector<Station> stations = sampleStations(n, coordinates);
            // The target coordinates format equals the source, so no conversion happens and values
            // must return unchanged.
            const StationsText text = stationsToText(stations, n, coordinates, -33, "i", coordinates);
            ASSERT_TRUE(text.ok) << text.error;
            EXPECT_EQ(text.stationCount, 3u);
            EXPECT_TRUE(text.warnings.empty());
            // The last station line has no line break after it; a header-only text keeps one, as
            // shown below.
            EXPECT_NE(text.text.back(), '\n');
            const StationsReadResult back = stationsFromText(text.text);
            ASSERT_TRUE(back.okayToRead) << back.reason;
            EXPECT_EQ(back.stationsFormat, n);
            EXPECT_EQ(back.newCoordinatesFormat, coordinates);
            // Only a UTM header carries a zone, so the other cases report the default 30.
            EXPECT_EQ(back.newUtmZone, coordinates == "UTM" ? -33 : 30);
            ASSERT_EQ(back.readStations.size(), stations.size());
            for (std::size_t i = 0; i < stations.size(); ++i) {
                // Station equality compares every field, so any digit lost in the text fails here.
                EXPECT_EQ(back.readStations[i], stations[i]) << "station " << i << "\n" << text.text;
            }
        }
    }
    // The C locale is restored only if the German one was set.
    if (previous) std::setlocale(LC_ALL, "C");
}

TEST(StationWriter, HeadersAndLayout) {
    Station s;
    s.setStationName("A");
    s.setX1i(1000);
    s.setX2i(2000);
    s.setU1(0.5);
    s.setU2(-1);
    s.setU2Err(0.25);
    struct Case {
        int format;
        const char* coordinates;
        int zone;
        const char* coordFormat;
        const char* expected;
    };
    // Fields are tab-separated with at least four decimals, and an absent value is an empty field.
    // With an empty target the header drops its coordinates word.
    const Case cases[] = {
        {6, "UTM", 30, "UTM", "Xe\t2\tUTM\t30\nA\t1000.0000\t2000.0000\t0.5000\t\t-1.0000\t0.2500"},
        {6, "UTM", -19, "UTM", "Xe\t2\tUTM\t-19\n"},
        {6, "", 30, "", "Xe\t2\nA\t1000.0000\t2000.0000\t0.5000\t\t-1.0000\t0.2500"},
        {1, "", 30, "", "V\t3\nA\t1000.0000\t2000.0000\t\t\t\t"},
        {8, "UTM", 30, "", "DEM\t2\nA\t1000.0000\t2000.0000\t0.5000\t-1.0000\t"},
    };
    for (const Case& c : cases) {
        // rfind at position 0 checks that the text starts with the expected prefix.
        const StationsText text = stationsToText({s}, c.format, c.coordinates, c.zone, "i", c.coordFormat);
        ASSERT_TRUE(text.ok);
        EXPECT_EQ(text.text.rfind(c.expected, 0), 0u) << text.text;
    }
    // Stations with no coordinates format cannot be converted to LL, so the write is refused.
    EXPECT_FALSE(stationsToText({s}, 6, "", 30, "i", "LL").ok);
    // A header alone still reads back, as a file with no stations.
    const StationsText none = stationsToText({}, 3, "UTM", 12, "i", "UTM");
    EXPECT_EQ(none.text, "C\t3\tUTM\t12\n");
    EXPECT_TRUE(stationsFromText(none.text).okayToRead);
    // Format number 10 is out of range.
    EXPECT_FALSE(stationsToText({s}, 10, "", 30, "i", "").ok);
}

TEST(StationWriter, ConvertsBetweenGeographicAndUtm) {
    // Two stations near Santiago (zone 19 south) and one without a latitude.
    std::vector<Station> ll(3);
    ll[0].setX1i(-70.5);
    ll[0].setX2i(-33.0);
    ll[0].setX1f(-70.4999);
    ll[0].setX2f(-32.9999);
    ll[1].setX1i(-70.2);
    ll[1].setX2i(-33.5);
    ll[2].setX1i(-70.3);
    for (Station& s : ll) s.setStationName("S");

    // Writing LL as UTM takes the zone from the stations themselves, 19 with a minus sign here,
    // rather than from the zone argument 30.
    const StationsText utm = stationsToText(ll, 2, "LL", 30, "i", "UTM");
    ASSERT_TRUE(utm.ok);
    EXPECT_EQ(utm.text.rfind("C\t2\tUTM\t-19\n", 0), 0u) << utm.text;
    // The third station has no latitude, so its position is written as empty fields rather than
    // converted.
    EXPECT_NE(utm.text.find("\nS\t\t\t\t"), std::string::npos) << "a station without x2i gets empty fields";
    const StationsReadResult asUtm = stationsFromText(utm.text);
    ASSERT_TRUE(asUtm.okayToRead);
    // The expected easting uses the zone that avUtmZoneOfStations derives from the initial
    // positions and must match exactly.
    const ZoneTriple zone = TheOperator::avUtmZoneOfStations(ll, "i");
    const Pair expected = TheOperator::utmForLongitude(-70.5, -33.0, zone.zoneLong, zone.zoneLat, zone.lambda0);
    EXPECT_DOUBLE_EQ(*asUtm.readStations[0].x1i(), expected.first);
    EXPECT_NEAR(*asUtm.readStations[0].x2i(), 6347713.89, 0.01);
    EXPECT_FALSE(asUtm.readStations[2].x1i());

    // And back to geographic through the header's zone: the positions return.
    const StationsText back = stationsToText(asUtm.readStations, 2, "UTM", asUtm.newUtmZone, "i", "LL");
    // Converting back uses the zone read from the UTM header.
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.text.rfind("C\t2\tLL\n", 0), 0u) << back.text;
    const StationsReadResult asLl = stationsFromText(back.text);
    ASSERT_TRUE(asLl.okayToRead);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(*asLl.readStations[i].x1i(), *ll[i].x1i(), 1e-8);
        EXPECT_NEAR(*asLl.readStations[i].x2i(), *ll[i].x2i(), 1e-8);
    }
    EXPECT_NEAR(*asLl.readStations[0].x1f(), -70.4999, 1e-8);
    EXPECT_NEAR(*asLl.readStations[0].x2f(), -32.9999, 1e-8);
    // The second station had no final position, so conversion creates none.
    EXPECT_FALSE(asLl.readStations[1].x1f());
}

TEST(StationWriter, NumbersKeepTheirDigits) {
    const std::pair<double, const char*> cases[] = {
        {1, "1.0000"},       {-0.5, "-0.5000"}, {0.000853, "0.000853"},      {21.214995, "21.214995"},
        {1e-7, "0.0000001"}, {-0.0, "-0.0000"}, {4982950.4, "4982950.4000"}, {123456789012.0, "123456789012.0000"},
    };
    // stationNumberText keeps at least four decimals, adds more only when digits would be lost,
    // writes no exponent (1e-7 gives seven decimals) and keeps the sign of negative zero.
    for (const auto& [value, text] : cases) EXPECT_EQ(stationNumberText(value), text);
}

TEST(StationWriter, NamesThatWouldNotReadBackAreWarnedAbout) {
    std::vector<Station> stations(3);
    stations[0].setStationName("North Pier");
    stations[1].setStationName("two\nlines");
    stations[2].setStationName("plain");
    const StationsText text = stationsToText(stations, 4, "", 30, "i", "");
    ASSERT_TRUE(text.ok);
    // "North Pier" and "two\nlines" each draw a warning, and the line break's replacement by a
    // space draws a third.
    EXPECT_EQ(text.warnings.size(), 3u);  // the space, the line break, then its replacement space
    // Still one line per station, but the space splits "North Pier" into two fields: refused
    // with its line, not read shifted by one column.
    const StationsReadResult back = stationsFromText(text.text);
    EXPECT_FALSE(back.okayToRead);
    EXPECT_EQ(back.errorLine, 2) << back.reason;
}

// A psvelo name such as "# 103" (found by fuzzing) begins a line that reads as a comment: it is
// written with an underscore before it, and the file reads back whole.
TEST(StationWriter, ANameBeginningWithAHashReadsBack) {
    std::vector<Station> stations(2);
    stations[0].setStationName("#_103");
    stations[1].setStationName("B#");
    for (Station& s : stations) {
        s.setX1i(1);
        s.setX2i(2);
    }
    // Format 0 is 2DV, with no coordinates word.
    const StationsText text = stationsToText(stations, 0, "", 30, "i", "");
    ASSERT_TRUE(text.ok);
    ASSERT_EQ(text.warnings.size(), 1u);
    EXPECT_NE(text.warnings[0].find("begins with #"), std::string::npos) << text.warnings[0];
    const StationsReadResult back = stationsFromText(text.text);
    ASSERT_TRUE(back.okayToRead) << back.reason;
    ASSERT_EQ(back.readStations.size(), 2u);
    // The underscore is prepended only to a name starting with "#"; a "#" later in a name is left
    // as it is, so there is one warning.
    EXPECT_EQ(back.readStations[0].stationName(), "_#_103");
    EXPECT_EQ(back.readStations[1].stationName(), "B#");
}

TEST(StationWriter, FileWritingReportsNoStationsAndFailedWrites) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("ostrel-writer-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "out.txt").string();
    Station s;
    s.setStationName("A");
    s.setX1i(1);

    // With no stations the write fails before any file is created.
    const StationsWriteResult empty = stationsToTextFile(path, {}, 6, "", 30, "i", "");
    EXPECT_FALSE(empty.ok);
    EXPECT_NE(empty.error.find("no stations"), std::string::npos);
    EXPECT_FALSE(fs::exists(path));

    // The parent folder does not exist, so the error must start with the path.
    const std::string unwritable = (dir / "missing" / "out.txt").string();
    const StationsWriteResult failed = stationsToTextFile(unwritable, {s}, 6, "", 30, "i", "");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error.rfind(unwritable, 0), 0u) << failed.error;

    const StationsWriteResult written = stationsToTextFile(path, {s}, 6, "", 30, "i", "");
    EXPECT_TRUE(written.ok) << written.error;
    EXPECT_EQ(written.stationCount, 1u);
    // Only x1i is set, so the other five 2DXe columns are empty fields, with no line break after
    // the line.
    EXPECT_EQ(readWholeFile(path).bytes, "Xe\t2\nA\t1.0000\t\t\t\t\t");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

// The sample files: each named after its format, read as that format with six complete stations.
TEST(ExampleFiles, EachFormatFileReadsAsItsFormat) {
    for (int n = 0; n < StationFormats::count; ++n) {
        const std::string name(StationFormats::format(n)->name);
        // OSTREL_EXAMPLES is a macro holding the examples folder; each file sits at
        // formats/<format name>.txt.
        const StationsReadResult r = stationsFromTextFile(std::string(OSTREL_EXAMPLES) + "/formats/" + name + ".txt");
        ASSERT_TRUE(r.okayToRead) << r.reason;
        EXPECT_EQ(r.stationsFormat, n);
        ASSERT_EQ(r.readStations.size(), 6u) << name;
        for (const Station& s : r.readStations) {
            // Each of the six stations must have a value in every file column of its format.
            for (auto field : StationFormats::format(n)->fileFields) EXPECT_TRUE(s.*field) << name;
        }
    }
}

}  // namespace
}  // namespace ostrel
