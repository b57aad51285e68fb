// Mistakes users make with their data and settings, each with a small fixture: every one ends in a
// clear message (and a non-zero status where no honest result exists), never in plausible numbers.
// One table: the input, the command, the status and a piece of the message each gets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "CliTestSupport.h"

namespace ostrel::clitest {
namespace {

// Five stations of a uniform gradient, in longitude and latitude (Northern California).
const std::string kLL =
    "Xe 2 LL\n"
    "A -122.60 42.10 0.010 0.001 0.002 0.001\n"
    "B -122.40 42.10 0.012 0.001 0.002 0.001\n"
    "C -122.60 42.30 0.010 0.001 0.004 0.001\n"
    "D -122.40 42.30 0.012 0.001 0.004 0.001\n"
    "E -122.50 42.20 0.011 0.001 0.003 0.001\n";

// The same stations in mm/yr, as a station file, a psvelo file holding m/yr and a CSV table.
const std::string kLLmm =
    "Xe 2 LL\n"
    "A -122.60 42.10 10 1 2 1\n"
    "B -122.40 42.10 12 1 2 1\n"
    "C -122.60 42.30 10 1 4 1\n"
    "D -122.40 42.30 12 1 4 1\n"
    "E -122.50 42.20 11 1 3 1\n";
// Psvelo column order is lon, lat, ve, vn, se, sn, correlation, name. The velocities are in m/yr,
// which the reader takes as mm/yr, so they come out far slower than plates move. Station D is left
// out, leaving four stations.
const std::string kPsveloInMetres =
    "-122.60 42.10 0.010 0.002 0.001 0.001 0 A\n"
    "-122.40 42.10 0.012 0.002 0.001 0.001 0 B\n"
    "-122.60 42.30 0.010 0.004 0.001 0.001 0 C\n"
    "-122.50 42.20 0.011 0.003 0.001 0.001 0 E\n";
// A CSV table with a header line and no error columns, in mm/yr; like the psvelo copy it has four
// stations, without D.
const std::string kCsvMm =
    "Site,Lon,Lat,dE,dN\n"
    "A,-122.60,42.10,10,2\n"
    "B,-122.40,42.10,12,2\n"
    "C,-122.60,42.30,10,4\n"
    "E,-122.50,42.20,11,3\n";

// Replaces every occurrence of `from`. The next search starts after the inserted text, so a `to`
// that contains `from` is not replaced again. For example, replaced(kLL, "LL", "ll") changes only
// the header, since no station line holds "LL".
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// One run per case: in.txt is written, the command is run, and its status, standard error, input
// file and folder contents are checked.
TEST(CliMistakenInput, EachCaseGetsItsMessageAndStatus) {
    ScratchFolder dir;
    struct Case {
        const char* name;
        std::string file;               // the station file, written as in.txt
        // Besides "IN", the placeholders "OUTLINE" and "OVERLAY" stand for the fixture files
        // written below. A "DIR/" inside any argument or message stands for the scratch folder.
        std::vector<std::string> args;  // "IN" stands for the station file's path
        int status;
        // An empty string means standard error must be exactly empty, so an accepted case that
        // prints even a warning fails. Otherwise this text must appear somewhere in standard
        // error.
        const char* err;  // expected in standard error ("" when it must be empty)
    };
    // Kept as a std::string so that cases can append lines with + and pass it to replaced().
    const std::string small = kSmall;
    // In this table, status 0 is an accepted run, possibly with a warning. Status 1 is a refused
    // command line: too few neighbours, outputs that would destroy the input, nothing to compute.
    // Status 2 is data that cannot be read, an estimate without a result, or an output that cannot
    // be written.
    const Case cases[] = {
        // Input read as something else.
        {"swapped longitude and latitude",
         "Xe 2 LL\nA 42.10 -122.60 0.01 0.001 0.002 0.001\n",
         {"info", "IN"},
         2,
         ":2: latitude \"-122.60\" (field 3, x2i)"},
        {"decimal commas",
         "Xe 2 LL\nA -122,60 42,10 0,01 0,001 0,002 0,001\n",
         {"info", "IN"},
         2,
         ":2: 13 fields where a 2DXe station has 7 (name, x1i, x2i, u1, u1Err, u2, u2Err); does a decimal comma "
         "split a number?"},
        {"a column too many, separated by commas",
         "Xe,2\nA,0,0,0.01,0.001,0.02,0.001,7\n",
         {"info", "IN"},
         2,
         ":2: 8 fields where a 2DXe station has 7 (name, x1i, x2i, u1, u1Err, u2, u2Err); does the header name "
         "the right format and dimension?"},
        {"lower-case coordinates word",
         replaced(kLL, "LL", "ll"),
         {"info", "IN"},
         2,
         ":1: unknown coordinates word \"ll\""},
        {"datum for a coordinates word",
         replaced(kLL, "LL", "WGS84"),
         {"info", "IN"},
         2,
         "unknown coordinates word \"WGS84\""},
        {"UTM without a zone", "X 2 UTM\nA 500000 4000000 0.01 0.02\n", {"info", "IN"}, 2, "need their zone"},
        {"UTM zone 61", "X 2 UTM 61\nA 500000 4000000 0.01 0.02\n", {"info", "IN"}, 2, "1 to 60"},
        {"degrees called UTM", "X 2 UTM 10\nA -122.6 42.1 0.01 0.02\n", {"info", "IN"}, 2, ":2: easting \"-122.6\""},
        {"X header on Xe data",
         replaced(small, "Xe 2", "X 2"),
         {"info", "IN"},
         2,
         ":2: 7 fields where a 2DX station has 5"},
        {"3D header on 2D data",
         replaced(small, "Xe 2", "Xe 3"),
         {"info", "IN"},
         2,
         ":2: 7 fields where a 3DXe station has 10"},
        {"a missing column",
         "X 2\nA 0 0 0.01 0.02\nB 10 0.01 0.02\nC 0 10 0.01 0.02\n",
         {"info", "IN"},
         2,
         ":3: 4 fields where a 2DX station has 5"},
        {"a word for a number",
         "X 2\nA 0 0 0.01 0.02\nB 10 0 east 0.02\n",
         {"info", "IN"},
         2,
         ":3: \"east\" (field 4, u1) is not a number"},
        {"columns aligned with many spaces", "X 2\n  A        0        0    0.01    0.02\n", {"info", "IN"}, 0, ""},
        {"a header separated by commas", replaced(kLL, "Xe 2 LL", "Xe,2,LL"), {"info", "IN"}, 0, ""},
        {"a UTM header separated by commas",
         "Xe,2,UTM,10\nA,500000,4000000,0.01,0.001,0.02,0.001\nB,510000,4000000,0.02,0.001,0.02,0.001\n"
         "C,500000,4010000,0.01,0.001,0.03,0.001\n",
         {"compute", "IN", "--best-fit"},
         0,
         ""},
        {"a header separated by a comma and a space",
         replaced(small, "Xe 2\n", "Xe, 2\n"),
         {"compute", "IN", "--best-fit"},
         0,
         ""},
        {"a comment line",
         "X 2\nA 0 0 0.01 0.02\n# second survey\nB 10 0 0.02 0.02\n",
         {"info", "IN"},
         2,
         ":3: a comment line \"# second survey\": station files have no comment lines"},
        {"a comment line before the header",
         "# survey 2019\n" + kLL,
         {"info", "IN"},
         2,
         ":1: a comment line: the first line of a station file is its header"},
        {"a space next to a tab",
         "X 2\nA\t 0\t0\t0.01\t0.02\n",
         {"info", "IN"},
         2,
         ":2: 6 fields where a 2DX station has 5 (name, x1i, x2i, u1, u2); the separators mix a tab and spaces"},
        {"a CSV table separated by semicolons",
         "Site;Lon;Lat;dE;dN\nA;-122,60;42,10;10;2\n",
         {"info", "IN", "--units", "mm/yr"},
         2,
         "; the columns seem separated by semicolons: separate them by commas"},
        // Columns in another order: psvelo's "ve vn se sn" under an Xe header.
        {"psvelo columns under Xe, a negative velocity as an error",
         "Xe 2 LL\nA -122.60 42.10 0.010 0.002 0.001 0.001\nB -122.40 42.10 0.012 -0.003 0.001 0.001\n",
         {"compute", "IN", "--best-fit"},
         2,
         ":3: error \"-0.003\" (field 5, u1Err) is negative; are the columns in another order? A 2DXe line holds "
         "name, x1i, x2i, u1, u1Err, u2, u2Err"},
        {"psvelo columns under Xe, every velocity positive",
         "Xe 2 LL\nA -122.60 42.10 0.010 0.012 0.0002 0.0003\nB -122.40 42.10 0.012 0.011 0.0002 0.0003\n"
         "C -122.60 42.30 0.010 0.014 0.0003 0.0003\nE -122.50 42.20 0.011 0.013 0.0002 0.0004\n",
         {"info", "IN"},
         0,
         "warning: the u1 errors are a median 38.3 times the u2 errors; are the columns in another order?"},
        {"errors that dwarf their displacements",
         "Xe 2\nA 0 0 0.01 0.5 0.02 0.5\nB 10 0 0.02 0.5 0.01 0.5\nC 0 10 0.01 0.5 0.03 0.5\n",
         {"info", "IN"},
         0,
         "the errors of 3 of 3 stations exceed their displacements more than 10 times"},
        // Units: velocities outside plate speeds name the unit they look like.
        {"a station file in mm/yr said to be m/yr",
         kLLmm,
         {"info", "IN", "--units", "m/yr"},
         0,
         "warning: the median horizontal speed is 11.4 m/yr, faster than plate motions allow (0.1 mm/yr to 250 "
         "mm/yr): the values look like mm/yr, not m/yr"},
        {"a station file in mm/yr said to be so", kLLmm, {"compute", "IN", "--best-fit", "--units", "mm/yr"}, 0, ""},
        {"a psvelo file holding m/yr",
         kPsveloInMetres,
         {"info", "IN"},
         0,
         "slower than plate motions allow (0.1 mm/yr to 250 mm/yr): the values look like m/yr, not mm/yr"},
        {"a CSV table in mm/yr given m/yr",
         kCsvMm,
         {"compute", "IN", "--best-fit", "--units", "m/yr"},
         0,
         "the values look like mm/yr, not m/yr"},
        {"units for plain coordinates",
         small,
         {"info", "IN", "--units", "mm"},
         2,
         "plain coordinates share their unknown unit with their displacements"},
        {"UTM positions in kilometres",
         "X 2 UTM 10\nA 500 4000 0.01 0.02\nB 510 4000 0.02 0.02\nC 500 4010 0 0\n",
         {"compute", "IN", "--best-fit"},
         2,
         ":2: every easting is below 1000 m: UTM eastings and northings are metres"},
        {"duplicate station names",
         small + "A 3 3 0.01 0.001 0.001 0.001\n",
         {"info", "IN"},
         0,
         "\"A\" (lines 2 and 7)"},
        {"a name selected twice",
         small + "A 3 3 0.01 0.001 0.001 0.001\n",
         {"compute", "IN", "--select", "A,B", "--best-fit-selected"},
         0,
         "the name 'A' matches 2 stations"},
        {"a network round the globe",
         "X 2 LL\nA 0 10 0.01 0.01\nB 90 10 0.01 0.01\nC 180 10 0.01 0.01\nD -90 10 0.01 0.01\n",
         {"compute", "IN", "--best-fit"},
         2,
         "too wide apart for one UTM zone"},
        // Failed estimates are no results.
        {"neighbours below the fit's minimum",
         small,
         {"compute", "IN", "--at-stations", "nn:2:50"},
         1,
         "COUNT must be at least 3"},
        {"grid neighbours below the fit's minimum",
         small,
         {"compute", "IN", "--grid-nn", "5:2:50"},
         1,
         "COUNT must be at least 3"},
        {"collinear stations",
         "X 2\nA 0 0 0.01 0.02\nB 10 0 0.02 0.02\nC 20 0 0.03 0.02\n",
         {"compute", "IN", "--best-fit"},
         2,
         "best fit: 1 of 1 have no result (singular fit)"},
        // On one meridian, 2.4 degrees off the central meridian: a curve in the grid, a line on the ground.
        {"stations on one meridian",
         "Xe 2 LL\n" +
             [] {
                 // Six stations M0 to M5 at longitude -120.6, at latitudes 37.0 to 38.5 in steps
                 // of 0.3. East velocities are "0.0" + (10 + 3k): 0.010, 0.013, up to 0.025 at k =
                 // 5. North velocities are "0.0" + (20 - k): 0.020 down to 0.015. Errors are 0.001
                 // throughout.
                 std::string lines;
                 for (int k = 0; k < 6; ++k)
                     lines += "M" + std::to_string(k) + " -120.6 " + std::to_string(37.0 + 0.3 * k) + " 0.0" +
                              std::to_string(10 + 3 * k) + " 0.001 0.0" + std::to_string(20 - k) + " 0.001\n";
                 return lines;
             }(),
         {"compute", "IN", "--best-fit"},
         2,
         "best fit: 1 of 1 have no result (singular fit)"},
        {"some collinear neighbourhoods",
         "X 2\nA 0 0 0.01 0.02\nB 10 0 0.02 0.02\nC 20 0 0.03 0.02\n"
         "D 100 100 0.01 0.02\nE 110 100 0.02 0.01\nF 100 110 0.01 0.03\n",
         {"compute", "IN", "--at-stations", "nn:3:30"},
         0,
         "strain at stations: 3 of 6 have no result (3 singular fit); first: A, B, C"},
        {"a point far outside the data",
         small,
         {"compute", "IN", "--at-stations", "dw:5", "--at-point", "1000:1000"},
         2,
         "beyond the data"},
        {"a weighting radius far below the spacing",
         small,
         {"compute", "IN", "--grid-dw", "2:0.01"},
         2,
         "no cell has a result"},
        {"an outline that encloses nothing",
         small,
         {"compute", "IN", "--grid-nn", "2:3:50", "--outline", "OUTLINE"},
         2,
         "no cell lies inside the outline"},
        // Outputs that would destroy the input.
        {"results over the input", small, {"compute", "IN", "--best-fit", "--results", "IN"}, 1, "would destroy it"},
        {"document over the input", small, {"compute", "IN", "--best-fit", "--save", "IN"}, 1, "would destroy it"},
        {"conversion over the input", small, {"convert", "IN", "IN", "--to", "none"}, 1, "would destroy it"},
        // Outputs that would say less than they know, or nothing at all.
        {"nothing to compute", small, {"compute", "IN"}, 1, "nothing to compute: give --best-fit"},
        {"a results file with only a map to draw",
         small,
         {"compute", "IN", "--plot", "DIR/map.png", "--results", "DIR/r.txt"},
         1,
         "nothing to compute for --results"},
        // The output's folder is checked before the input is even read (this one would be refused).
        {"a missing output folder",
         "X 2\nA 0 0 east 0.02\n",
         {"compute", "IN", "--grid-dw", "1:40", "--table", "DIR/nodir/t.csv"},
         2,
         "cannot write DIR/nodir/t.csv: No such file or directory"},
        {"a conversion into a missing folder",
         small,
         {"convert", "IN", "DIR/nodir/out.txt", "--to", "none"},
         2,
         "cannot write DIR/nodir/out.txt: No such file or directory"},
        {"a run without any result",
         small,
         {"compute", "IN", "--grid-dw", "2:0.01", "--results", "DIR/r.txt"},
         2,
         "no estimate has a result; nothing written"},
        {"a colour scale without cells",
         small,
         {"compute", "IN", "--best-fit", "--scale-bar", "DIR/bar.png"},
         1,
         "--scale-bar draws the colour scale of the cells"},
        {"a colour scale of cells coloured by nothing",
         small,
         {"compute", "IN", "--delaunay", "--color-by", "none", "--plot", "DIR/map.png", "--scale-bar", "DIR/bar.png"},
         2,
         "bar.png: the cells are coloured by no quantity"},
        {"UTM eastings below zero",
         "X 2 LL\nA -131 40 0.01 0.01\nB -111 40 0.01 0.01\nC -121 41 0.01 0.01\n",
         {"convert", "IN", "DIR/utm.txt", "--to", "UTM"},
         2,
         "\"A\" (-131.0000 40.0000) would lie at easting -"},
        {"UTM northings across the equator",
         "X 2 LL\nA 10 -1 0.01 0.01\nB 11 3 0.01 0.01\nC 12 1 0.01 0.01\n",
         {"convert", "IN", "DIR/utm.txt", "--to", "UTM"},
         2,
         "\"A\" (10.0000 -1.0000) lies south of the equator, outside UTM zone 32 north"},
        // A psvelo station named "# 103" (found by fuzzing) written so that it reads back, not
        // as a comment line the station reader refuses.
        {"a station name beginning with #",
         "23 38.25 12.5 -3.0 21. 0.2 0. # 103\n",
         {"convert", "IN", "DIR/out.txt", "--to", "LL", "--input-format", "psvelo"},
         0,
         "station name \"#_103\" begins with #, written as \"_#_103\""},
        // An overlay in projected coordinates that does not name its system (GeoJSON is then
        // longitude and latitude): refused, not drawn far off the map. Found by fuzzing.
        {"an overlay of projected coordinates without a coordinate system",
         kLL,
         {"compute", "IN", "--best-fit", "--overlay", "OVERLAY", "--plot", "DIR/map.png"},
         2,
         "projected.geojson: layer projected: coordinates beyond longitude and latitude (such as 500000, 4.1e+06)"},
        // Outputs that cannot be written say so in one form.
        {"a picture into a missing folder",
         small,
         {"compute", "IN", "--best-fit", "--plot", "/nonexistent-ostrel-folder/map.png"},
         2,
         "ostrel-cli compute: cannot write /nonexistent-ostrel-folder/map.png"},
    };
    // A one-unit square around 1000:1000, the same far corner the "point far outside the data"
    // case uses. No grid cell over the small fixture can lie inside it.
    const std::string outline = dir.write("outline.txt", "Ostrelpolygon\n1000 1000\n1001 1000\n1001 1001\nend\n");
    // A GeoJSON LineString with projected coordinates and no coordinate system member. It is
    // therefore read as longitude and latitude, and those numbers lie beyond their range.
    const std::string overlay = dir.write(
        "projected.geojson", "{\"type\":\"LineString\",\"coordinates\":[[500000,4100000],[510000,4110000]]}\n");
    // "DIR/" stands for the scratch folder, in arguments and messages.
    const auto inDir = [&](const std::string& text) { return replaced(text, "DIR/", dir.path("")); };
    // Every case rewrites in.txt, so each starts from its own file whatever the case before it
    // left there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir.write("in.txt", c.file);
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(a == "IN" ? in : a == "OUTLINE" ? outline : a == "OVERLAY" ? overlay : inDir(a));
        const RunResult r = runCli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (*c.err == '\0')
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(inDir(c.err)), std::string::npos) << r.err;
        // Whatever happened, the input is still there as it was, and a refused run wrote nothing.
        EXPECT_EQ(slurp(in), c.file);
        // Any file in the scratch folder besides the input, outline and overlay was written by
        // this run. A run with a non-zero status must leave none. An accepted run's files, such as
        // DIR/out.txt from the psvelo conversion, are removed so the next case starts from the
        // same folder.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path(""))) {
            if (entry.path() == in || entry.path() == outline || entry.path() == overlay) continue;
            EXPECT_EQ(c.status, 0) << "a refused run wrote " << entry.path();
            std::filesystem::remove(entry.path());  // what an accepted run wrote
        }
    }
}

// The whole line is matched, spacing included: the smallest and largest displacement magnitude and
// their median, in the file's own units.
TEST(CliMistakenInput, InfoShowsTheRangeOfTheDisplacements) {
    ScratchFolder dir;
    const RunResult r = runCli({"info", dir.write("small.txt", kSmall)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Displacement:        0.01005 to 0.02002, median 0.01503 (magnitude, file units)"),
              std::string::npos)
        << r.out;
}

// Eight stations S0 to S7, four longitudes on each side of 180 degrees crossed with two latitudes,
// each with north displacement 0. The east displacement is 1e-7 times the station's eastward
// distance from the 180 degree meridian.
TEST(CliMistakenInput, StationsAcrossTheAntimeridianMakeOneNetwork) {
    // A uniform gradient of 1e-7 per metre eastwards over stations on both sides of 180 degrees.
    ScratchFolder dir;
    std::string file = "X 2 LL\n";
    const double lons[] = {179.6, 179.9, -179.8, -179.5};
    const double lats[] = {-17.2, -16.8};
    int k = 0;
    for (double lon : lons)
        for (double lat : lats) {
            // remainder maps the longitude into (-180, 180] around 180. For lon -179.8 it gives
            // 0.2, so east is 0.2 * 111320 * cos(17.2°), about 21270 m, and u1 about 0.002127. For
            // lon 179.6 it gives -0.4, a negative distance to the west.
            const double east = std::remainder(lon - 180.0, 360.0) * 111320.0 * std::cos(lat * M_PI / 180.0);
            file += "S" + std::to_string(k++) + " " + std::to_string(lon) + " " + std::to_string(lat) + " " +
                    std::to_string(1e-7 * east) + " 0\n";
        }
    const RunResult r = runCli({"compute", dir.write("fiji.txt", file), "--best-fit", "--results", dir.path("r.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string results = slurp(dir.path("r.txt"));
    // The best fit sits among the stations, and its largest extension is the 1e-7 eastwards (to
    // the 0.2% of the spherical positions above), trending east.
    const std::size_t row =
        results.rfind("\n-179.") != std::string::npos ? results.rfind("\n-179.") : results.rfind("\n179.");
    ASSERT_NE(row, std::string::npos) << results;
    std::vector<double> fields;
    std::istringstream in(results.substr(row + 1));
    // Reads numbers until four are held or one fails to parse, so a short row leaves fewer than
    // four and the next check fails.
    for (double v; fields.size() < 4 && in >> v;) fields.push_back(v);
    ASSERT_EQ(fields.size(), 4u) << results;
    // Expected values: latitude -17.0, the middle of -17.2 and -16.8; extension 1e-7 within 2e-10;
    // azimuth 90 degrees, east, within half a degree.
    EXPECT_NEAR(fields[1], -17.0, 0.01);
    EXPECT_NEAR(fields[2], 1e-7, 2e-10);
    EXPECT_NEAR(fields[3], 90.0, 0.5);

    // Every longitude shown lies in (-180, 180]: the extent, the results at each station, the tidy
    // table, and a UTM copy written back as LL. The computations keep one piece across 180 degrees.
    const std::string fiji = dir.path("fiji.txt");
    // The extent runs from 179.6 to -179.5, shown as crossing 180 degrees rather than spanning
    // almost the whole globe the other way.
    const RunResult info = runCli({"info", fiji});
    EXPECT_NE(info.out.find("Longitudes:          179.6000 to -179.5000 (across 180 degrees)"), std::string::npos)
        << info.out;
    const std::string utm = dir.path("utm.txt"), back = dir.path("back.txt");
    // LL to UTM and back to LL, so the copy written back goes through a conversion on both sides
    // of 180 degrees.
    ASSERT_EQ(runCli({"convert", fiji, utm, "--to", "UTM"}).status, 0);
    ASSERT_EQ(runCli({"convert", utm, back, "--to", "LL"}).status, 0);
    const RunResult stations = runCli({"compute", fiji, "--at-stations", "nn:4:200", "--table", dir.path("t.csv")});
    ASSERT_EQ(stations.status, 0) << stations.err;
    // Skips the header line, then takes field `column` (counting from 0) of each line split on
    // `separator`. The field is kept only when all of it parses as a number, so non-numeric rows
    // are dropped. For example, column 2 reads three fields and keeps the third.
    auto longitudesOf = [](const std::string& text, char separator, std::size_t column) {
        std::vector<double> out;
        std::istringstream lines(text);
        std::string line;
        std::getline(lines, line);  // the header
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string field;
            for (std::size_t k = 0; k <= column && std::getline(fields, field, separator);) ++k;
            char* end = nullptr;
            const double v = std::strtod(field.c_str(), &end);
            if (!field.empty() && *end == '\0') out.push_back(v);
        }
        return out;
    };
    // The same eight longitudes as printed results (column 0, tab-separated), the table's x
    // (column 2) and lon (column 4), and the LL copy's column 1, just after the name.
    const std::vector<std::pair<std::vector<double>, const char*>> shown = {
        {longitudesOf(stations.out, '\t', 0), "results"},
        {longitudesOf(slurp(dir.path("t.csv")), ',', 2), "table x"},
        {longitudesOf(slurp(dir.path("t.csv")), ',', 4), "table lon"},
        {longitudesOf(slurp(back), '\t', 1), "UTM copy back as LL"},
    };
    // Each source must give one value per station, all in (-180, 180]. The maximum must be 179.9
    // and the minimum -179.8. A value written as 180.2 instead of -179.8 would raise the maximum
    // and fail.
    for (const auto& [longitudes, where] : shown) {
        EXPECT_EQ(longitudes.size(), 8u) << where;
        for (double lon : longitudes) EXPECT_TRUE(lon > -180 && lon <= 180) << where << ": " << lon;
        EXPECT_NEAR(*std::max_element(longitudes.begin(), longitudes.end()), 179.9, 1e-6) << where;
        EXPECT_NEAR(*std::min_element(longitudes.begin(), longitudes.end()), -179.8, 1e-6) << where;
    }
}

}  // namespace
}  // namespace ostrel::clitest
