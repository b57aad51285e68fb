/*
 * Tests the reader that turns station files into stations in longitude and latitude with
 * velocities in metres per year: psvelo, CSV, whitespace tables and OGR point layers, plus native
 * station files. Each test writes its input into a ScratchFolder and passes the path to
 * readStationInput, and may also check recogniseStationLayout or velocityColumnChoice on the same
 * bytes. expectStations is the shared check for accepted reads and compares stations in read
 * order. Refusal cases require the reason to start with the file's path and to contain a given
 * message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ScratchFolder.h"
#include "gis/StationInput.h"

namespace ostrel {
namespace {

// One expected station. Velocities and errors are in metres per year; an empty se means the
// station must have no east error.
struct Expected {
    std::string name;
    double lon, lat, ve, vn;
    std::optional<double> se, sn;
};

// The ASSERTs here return only from this helper, not from the calling test, so the caller's later
// checks still run after a failed read.
void expectStations(const StationsReadResult& r, const std::vector<Expected>& expected, const std::string& what) {
    ASSERT_TRUE(r.okayToRead) << what << ": " << r.reason;
    EXPECT_EQ(r.newCoordinatesFormat, "LL") << what;
    EXPECT_EQ(r.newDimension, 2) << what;
    ASSERT_EQ(r.readStations.size(), expected.size()) << what;
    // Stations are paired with expectations by index, so the reader must keep the file's line
    // order.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Station& s = r.readStations[i];
        const Expected& e = expected[i];
        EXPECT_EQ(s.stationName(), e.name) << what;
        EXPECT_DOUBLE_EQ(*s.x1i(), e.lon) << what << " " << e.name;
        EXPECT_DOUBLE_EQ(*s.x2i(), e.lat) << what << " " << e.name;
        EXPECT_DOUBLE_EQ(*s.u1(), e.ve) << what << " " << e.name;
        EXPECT_DOUBLE_EQ(*s.u2(), e.vn) << what << " " << e.name;
        // Whether an east error is present is checked both ways, but the north error is compared
        // only when one is expected.
        EXPECT_EQ(s.u1Err().has_value(), e.se.has_value()) << what;
        if (e.se) {
            EXPECT_DOUBLE_EQ(*s.u1Err(), *e.se) << what << " " << e.name;
        }
        if (e.sn) {
            EXPECT_DOUBLE_EQ(*s.u2Err(), *e.sn) << what << " " << e.name;
        }
    }
}

TEST(StationInput, EachLayoutGivesLlStationsInMetresPerYear) {
    ScratchFolder dir;
    // Both stations are given in m/yr. Inputs in mm/yr reach these values through unitsPerMetre;
    // for example 12.5 / 1000 = 0.0125.
    const std::vector<Expected> twoStations = {
        {"ALPH", -122.5, 38.25, 0.0125, -0.0031, 0.0002, 0.0004},
        {"BETA", 10.75, -45.5, -0.002, 0.001, 0.0005, 0.0001},
    };
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;
        StationInputOptions options;
        StationLayout recognised;
    };
    // unitsPerMetre is the number of input units that make one metre. The psvelo case passes
    // default options because psvelo values are mm/yr by definition.
    StationInputOptions mm, metres, chosen;
    mm.unitsPerMetre = 1000;
    metres.unitsPerMetre = 1;
    chosen.unitsPerMetre = 1000;
    // Each key maps a quantity to a header name. The matching file lists north before east and
    // n_unc before e_unc, so reading the columns by position would swap the values.
    chosen.columns = {{"name", "code"},     {"lon", "X"},    {"lat", "Y"},   {"ve", "east_rate"},
                      {"vn", "north_rate"}, {"se", "e_unc"}, {"sn", "n_unc"}};
    // In the psvelo case the longitude 237.5 must come back as 237.5 - 360 = -122.5.
    const Case cases[] = {
        // psvelo: mm/yr by definition, longitudes 0-360 taken to +-180, comments and CR LF ends.
        {"psvelo",
         "v.vel",
         "# GMT velocities\r\n237.5 38.25 12.5 -3.1 0.2 0.4 0.01 ALPH\r\n> segment\r\n"
         "10.75 -45.5 -2 1 0.5 0.1 0 BETA\r\n",
         {},
         StationLayout::Psvelo},
        {"csv with common names, quoted fields", "v.csv",
         "Site,Longitude,Latitude,vE,vN,sig_vE,sig_vN,rho\n\"ALPH\",-122.5,38.25,12.5,-3.1,0.2,0.4,0.01\n"
         "BETA , 10.75 , -45.5 , -2 , 1 , 0.5 , 0.1 , 0\n",
         mm, StationLayout::Csv},
        {"whitespace table under a comment header, m/yr", "v.txt",
         "# processing centre solution\n#  Station  Lon  Lat  Ve  Vn  Se  Sn\n"
         "ALPH -122.5 38.25 0.0125 -0.0031 0.0002 0.0004\n\nBETA 10.75 -45.5 -0.002 0.001 0.0005 0.0001\n",
         metres, StationLayout::Table},
        {"columns chosen by name", "w.txt",
         "code X Y north_rate east_rate n_unc e_unc\nALPH -122.5 38.25 -3.1 12.5 0.4 0.2\n"
         "BETA 10.75 -45.5 1 -2 0.1 0.5\n",
         chosen, StationLayout::Table},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write(c.file, c.bytes);
        // Recognition is checked separately from reading, and works from the path and the bytes
        // alone.
        EXPECT_EQ(recogniseStationLayout(path, c.bytes), c.recognised) << c.what;
        const StationsReadResult r = readStationInput(path, c.options);
        expectStations(r, twoStations, c.what);
        // The stations format is 6 when errors are read and 4 when they are not (see below).
        EXPECT_EQ(r.stationsFormat, 6) << c.what;
        // The east-north correlation is kept where the input has it (0 is a value), else absent.
        const bool correlated = c.recognised == StationLayout::Psvelo || c.recognised == StationLayout::Csv;
        // This guard keeps the indexing in range when a failed read has already been reported.
        if (r.readStations.size() == 2) {
            EXPECT_EQ(r.readStations[0].u12Corr(), correlated ? std::optional<double>(0.01) : std::nullopt) << c.what;
            EXPECT_EQ(r.readStations[1].u12Corr(), correlated ? std::optional<double>(0.0) : std::nullopt) << c.what;
        }
    }

    // Without errors the stations are 2DX; without names they are numbered.
    StationInputOptions noErrors;
    noErrors.unitsPerMetre = 1;
    // The CSV has no name column, so the stations are numbered "1" and "2" in line order.
    const StationsReadResult r =
        readStationInput(dir.write("n.csv", "lon,lat,ve,vn\n1,2,0.5,0.25\n3,4,0.125,1\n"), noErrors);
    expectStations(r, {{"1", 1, 2, 0.5, 0.25, {}, {}}, {"2", 3, 4, 0.125, 1, {}, {}}}, "no errors");
    EXPECT_EQ(r.stationsFormat, 4);
}

TEST(StationInput, OstrelFilesStillReadAsBefore) {
    ScratchFolder dir;
    // Native lines put each velocity before its error: A's 0.1 0.01 0.2 0.02 read as ve 0.1, se
    // 0.01, vn 0.2 and sn 0.02. No unit option is needed.
    const std::string bytes = "Xe 2 LL\nA 1 2 0.1 0.01 0.2 0.02\nB 3 4 0.3 0.03 0.4 0.04\n";
    const std::string path = dir.write("s.txt", bytes);
    EXPECT_EQ(recogniseStationLayout(path, bytes), StationLayout::Ostrel);
    const StationsReadResult r = readStationInput(path);
    expectStations(r, {{"A", 1, 2, 0.1, 0.2, 0.01, 0.02}, {"B", 3, 4, 0.3, 0.4, 0.03, 0.04}}, "native");
    // A header of the native shape with a wrong keyword gets the station reader's own message.
    const StationsReadResult bad = readStationInput(dir.write("b.txt", "v 2\nA 1 2\n"));
    EXPECT_NE(bad.reason.find("unknown station format keyword"), std::string::npos) << bad.reason;
}

TEST(StationInput, RefusalsNameTheFileTheLineAndWhatIsWrong) {
    ScratchFolder dir;
    StationInputOptions mm;
    mm.unitsPerMetre = 1000;
    // These options are copied from mm so the unit is set, and only the column choice can cause
    // the refusal.
    StationInputOptions wrongColumn = mm;
    wrongColumn.columns = {{"ve", "dE"}};
    StationInputOptions columnTwice = mm;
    columnTwice.columns = {{"lon", "x"}, {"lat", "x"}};
    struct Case {
        const char* what;
        std::string bytes;
        StationInputOptions options;
        std::string expected;  // after "<path>"
        StationLayout layout = StationLayout::Automatic;
    };
    // The "columns found are listed" case reuses the previous file to check a second part of the
    // same message. A lone se without sn is not taken as an error pair.
    const Case cases[] = {
        {"no unit", "lon,lat,ve,vn\n1,2,3,4\n", {}, ": say the unit"},
        {"columns not found", "a,b,c,d\n1,2,3,4\n", mm,
         ":1: expected columns lon, lat, ve, vn and optionally name, se, sn, corr"},
        {"the columns found are listed", "a,b,c,d\n1,2,3,4\n", mm, "the columns are: a, b, c, d"},
        {"only one error column", "lon,lat,ve,vn,se\n1,2,3,4,5\n", mm, ":1: expected columns"},
        {"a chosen column that is not there", "lon,lat,ve,vn\n1,2,3,4\n", wrongColumn,
         ":1: no column named 'dE' for ve; the columns are: lon, lat, ve, vn"},
        {"one column chosen for two quantities", "x,y,ve,vn\n1,2,3,4\n", columnTwice,
         ":1: column 'x' chosen for both lon and lat"},
        {"a word for a number", "lon,lat,ve,vn\n1,2,3,4\n1,2,fast,4\n", mm, ":3: ve 'fast' is not a number"},
        {"an empty velocity", "lon,lat,ve,vn\n1,2,,4\n", mm, ":2: no value for ve"},
        {"a short row", "lon,lat,ve,vn\n1,2,3\n", mm, ":2: 3 fields where the header names 4"},
        {"a latitude beyond the pole", "lon,lat,ve,vn\n1,95,3,4\n", mm, ":2: latitude 95 is beyond 90 degrees"},
        {"a negative error", "lon,lat,ve,vn,se,sn\n1,2,3,4,-1,1\n", mm, ":2: a negative error"},
        {"a correlation beyond one", "lon,lat,ve,vn,se,sn,rho\n1,2,3,4,1,1,0.5\n1,2,3,4,1,1,1.5\n", mm,
         ":3: correlation 1.5 is outside -1..1"},
        {"a psvelo correlation in percent",
         "1 2 3 4 5 6 -80 A\n",
         {},
         ":1: correlation -80 is outside -1..1",
         StationLayout::Psvelo},
        {"a header and nothing else", "lon,lat,ve,vn\n", mm, ": no station lines"},
        {"a psvelo line cut short",
         "1 2 3 4 5 6 0.7 A\n1 2 3 4 5\n",
         {},
         ":2: 5 fields where psvelo lines have 7",
         StationLayout::Psvelo},
        {"nan in psvelo",
         "1 2 3 4 5 6 0.7 A\n1 2 nan 4 5 6 0.7 B\n",
         {},
         ":2: ve 'nan' is not a number",
         StationLayout::Psvelo},
        {"binary bytes", std::string("lon,lat,ve,vn\n1,2,3,\0", 21), mm, ":2: the file holds", StationLayout::Csv},
    };
    // Every case overwrites bad.txt. The case's layout replaces the one in its options, and it
    // defaults to Automatic.
    for (const Case& c : cases) {
        const std::string path = dir.write("bad.txt", c.bytes);
        StationInputOptions options = c.options;
        options.layout = c.layout;
        const StationsReadResult r = readStationInput(path, options);
        EXPECT_FALSE(r.okayToRead) << c.what;
        EXPECT_TRUE(r.readStations.empty()) << c.what;
        // rfind(path, 0) == 0 holds only when the reason starts with the path.
        EXPECT_EQ(r.reason.rfind(path, 0), 0u) << c.what << ": " << r.reason;
        EXPECT_NE(r.reason.find(c.expected), std::string::npos) << c.what << ": " << r.reason;
    }
}

TEST(StationInput, PointLayersThroughOgrInAnyCoordinateSystem) {
    ScratchFolder dir;
    StationInputOptions mm;
    mm.unitsPerMetre = 1000;
    // One layer in longitude and latitude, one in UTM zone 10 north (EPSG:32610): the position
    // (500000, 4000000) is on the central meridian -123 at latitude 36.1447 (gdaltransform).
    const std::string lonLat = dir.write("v.geojson", R"({"type":"FeatureCollection","features":[
 {"type":"Feature","properties":{"site":"ALPH","dE":12.5,"dN":-3.1,"sE":0.2,"sN":0.4,"rho":-0.3},
  "geometry":{"type":"Point","coordinates":[-122.5,38.25]}}]})");
    // The property names site, dE, dN, sE, sN and rho are found by their common names without
    // chosen columns, and the mm values are divided by 1000.
    const StationsReadResult layer = readStationInput(lonLat, mm);
    expectStations(layer, {{"ALPH", -122.5, 38.25, 0.0125, -0.0031, 0.0002, 0.0004}}, "geojson");
    if (!layer.readStations.empty()) {
        EXPECT_EQ(layer.readStations[0].u12Corr(), std::optional<double>(-0.3));
    }
    const std::string utm = dir.write("u.geojson", R"({"type":"FeatureCollection",
 "crs":{"type":"name","properties":{"name":"urn:ogc:def:crs:EPSG::32610"}},"features":[
 {"type":"Feature","properties":{"site":"GAMA","ve":1,"vn":2},
  "geometry":{"type":"Point","coordinates":[500000,4000000]}}]})");
    const StationsReadResult r = readStationInput(utm, mm);
    ASSERT_TRUE(r.okayToRead) << r.reason;
    // Projected positions are returned in longitude and latitude, as for a layer that is already
    // in longitude and latitude.
    EXPECT_NEAR(*r.readStations[0].x1i(), -123.0, 1e-9);
    EXPECT_NEAR(*r.readStations[0].x2i(), 36.1447181, 1e-6);

    // An OGR layer without a unit is refused with a pointer to the --units option.
    const StationsReadResult noUnit = readStationInput(lonLat);
    EXPECT_NE(noUnit.reason.find("--units"), std::string::npos) << noUnit.reason;
    const StationsReadResult lines = readStationInput(dir.write("l.geojson", R"({"type":"FeatureCollection","features":[
 {"type":"Feature","properties":{"ve":1,"vn":2},"geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}}]})"),
                                                      mm);
    EXPECT_NE(lines.reason.find("must be points"), std::string::npos) << lines.reason;
    const StationsReadResult garbage = readStationInput(dir.write("g.gpkg", "not a data set"), mm);
    EXPECT_FALSE(garbage.okayToRead);
    EXPECT_NE(garbage.reason.find("g.gpkg: not a vector data set"), std::string::npos) << garbage.reason;
}

// What the window's column chooser is offered: the header's names with the columns found by their
// common names; nothing for files that are no velocity table.
TEST(StationInput, ColumnChoiceOffersTheHeaderAndTheCommonNameGuess) {
    ScratchFolder dir;
    struct Case {
        const char* what;
        std::string path;
        std::optional<StationLayout> layout;  // nothing: no choice offered
        std::vector<std::string> names;
        // Each entry indexes into names, or is -1 when the key was not found.
        std::array<int, kVelocityKeyCount> found;  // name lon lat ve vn se sn corr
        bool needPosition;
    };
    // For "Site,PosLon,Lat,dE,dN" the name is at 0 and PosLon is not a common name, so lon is -1,
    // lat 2, ve 3 and vn 4. Point layers take the position from the geometry, so they have
    // needPosition false.
    const std::vector<Case> cases = {
        {"csv with an unusual longitude",
         dir.write("a.csv", "Site,PosLon,Lat,dE,dN\nA,1,2,3,4\n"),
         StationLayout::Csv,
         {"Site", "PosLon", "Lat", "dE", "dN"},
         {0, -1, 2, 3, 4, -1, -1, -1},
         true},
        {"table under a comment header",
         dir.write("b.txt", "# lon lat RateE RateN sig_ve sig_vn\n1 2 3 4 5 6\n"),
         StationLayout::Table,
         {"lon", "lat", "RateE", "RateN", "sig_ve", "sig_vn"},
         {-1, 0, 1, -1, -1, 4, 5, -1},
         true},
        {"point layer",
         dir.write("c.geojson", R"({"type":"FeatureCollection","features":[
 {"type":"Feature","properties":{"site":"A","RateE":1,"dN":2},"geometry":{"type":"Point","coordinates":[1,2]}}]})"),
         StationLayout::Ogr,
         {"site", "RateE", "dN"},
         {0, -1, -1, -1, 2, -1, -1, -1},
         false},
        {"psvelo", dir.write("d.vel", "1 2 3 4 0.1 0.1 0 A\n"), std::nullopt, {}, {}, true},
        {"Ostrel station file", dir.write("e.txt", "X 2\nA 0 0 1 1\n"), std::nullopt, {}, {}, true},
        {"a lone word", dir.write("f.txt", "hello\n"), std::nullopt, {}, {}, true},
        {"missing file", dir.write("g.csv", "") + "-gone", std::nullopt, {}, {}, true},
    };
    for (const Case& c : cases) {
        const std::optional<VelocityColumnChoice> choice = velocityColumnChoice(c.path);
        // A choice is offered only for CSV, table and OGR files; psvelo, native, unrecognised and
        // missing files get none.
        ASSERT_EQ(choice.has_value(), c.layout.has_value()) << c.what;
        if (!choice) continue;
        EXPECT_EQ(choice->layout, *c.layout) << c.what;
        EXPECT_EQ(choice->names, c.names) << c.what;
        EXPECT_EQ(choice->found.index, c.found) << c.what;
        EXPECT_EQ(choice->needPosition, c.needPosition) << c.what;
    }

    // An empty column name takes no column: errors found by their common names are left out.
    StationInputOptions none;
    none.unitsPerMetre = 1000;
    // The empty names turn off se and sn, so sE and sN are ignored even though their common names
    // are found; ve becomes 3 / 1000 = 0.003.
    none.columns = {{"se", ""}, {"sn", ""}};
    const std::string withErrors = dir.write("h.csv", "Site,Lon,Lat,dE,dN,sE,sN\nA,1,2,3,4,0.5,0.5\n");
    expectStations(readStationInput(withErrors, none), {{"A", 1, 2, 0.003, 0.004, std::nullopt, std::nullopt}}, "none");
}

}  // namespace
}  // namespace ostrel
