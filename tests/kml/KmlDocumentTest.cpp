/*
 * Checks the KML writer's text piece by piece: colour strings, UTM zone choice, the exact header
 * with styles and strain schema, and the exact contents of the cell, polygon, vector and station
 * folders. Other tests cover which folders appear under which settings, in what order axes are
 * written, and how unplaceable, insignificant or non-finite results are dropped, kept or greyed.
 * Most tests start from kmltest::smallInput, change a few fields, and compare folder(kml, name)
 * with text built from coord and cellPlacemark. The last tests check that output does not depend
 * on the C locale and how xmlEscape treats each kind of character.
 */
#include "kml/KmlDocument.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "KmlFixture.h"

namespace ostrel {
namespace {

using kmltest::coord;
using kmltest::folder;
using kmltest::folderNames;
using kmltest::smallInput;
using Names = std::vector<std::string>;

// KmlColor is given as red, green, blue, alpha and written as alpha, blue, green, red. Each
// component is times 255, truncated, as two hex digits. Example: {0.2, 0.4, 0.6, 1} gives 51, 102,
// 153, 255, written as FF 99 66 33.
TEST(KmlDocument, ColorStringIsAlphaBlueGreenRedTruncated) {
    struct Case {
        KmlColor color;
        const char* text;
    } cases[] = {
        {{1, 0, 0, 1}, "FF0000FF"},
        {{0, 0, 1, 0.5}, "7FFF0000"},  // 127.5 truncates to 127
        {{0.2, 0.4, 0.6, 1}, "FF996633"},
        {{1.5, -0.2, 0, 1}, "FF0000FF"},        // out of range clamps
        {{std::nan(""), 0, 0, 1}, "FF0000FF"},  // a broken ramp gives a full component, not garbage
    };
    for (const Case& c : cases) EXPECT_EQ(colorString(c.color), c.text);
}

TEST(KmlDocument, ZoneComesFromTheSignedUtmZoneOrFromTheStations) {
    KmlInput in;
    in.coordinatesFormat = "UTM";
    in.utmZone = -19;
    EXPECT_EQ(kmlZone(in), (ZoneTriple{19, 6, TheOperator::lambda0ForZoneLong(19, 6)}));
    in.utmZone = 19;
    EXPECT_EQ(kmlZone(in), (ZoneTriple{19, 15, TheOperator::lambda0ForZoneLong(19, 15)}));

    in.coordinatesFormat = "LL";
    Station st;
    st.setX1i(-70.5);
    st.setX2i(-33.4);
    st.setX1f(14.0);
    st.setX2f(48.0);
    in.stations = {st};
    in.referenceFrame = "i";
    EXPECT_EQ(kmlZone(in).zoneLong, 19);
    EXPECT_EQ(kmlZone(in).zoneLat, 6);
    in.referenceFrame = "f";
    EXPECT_EQ(kmlZone(in).zoneLong, 33);
}

// The typed fields of the cells, declared once after the styles.
const std::string kStrainSchema =
    "\t<Schema name=\"strain\" id=\"strain\">\n"
    "\t\t<SimpleField type=\"double\" name=\"extension\"></SimpleField>\n"
    "\t\t<SimpleField type=\"double\" name=\"extension_error\"></SimpleField>\n"
    "\t\t<SimpleField type=\"double\" name=\"shortening\"></SimpleField>\n"
    "\t\t<SimpleField type=\"double\" name=\"shortening_error\"></SimpleField>\n"
    "\t\t<SimpleField type=\"double\" name=\"max_shear_strain\"></SimpleField>\n"
    "\t\t<SimpleField type=\"double\" name=\"max_shear_strain_error\"></SimpleField>\n"
    "\t\t<SimpleField type=\"double\" name=\"dilatation\"></SimpleField>\n"
    "\t\t<SimpleField type=\"double\" name=\"dilatation_error\"></SimpleField>\n"
    "\t\t<SimpleField type=\"double\" name=\"rotation_deg\"></SimpleField>\n"
    "\t\t<SimpleField type=\"double\" name=\"rotation_error_deg\"></SimpleField>\n"
    "\t</Schema>\n";

// The whole text before the first folder must match: XML declaration, namespace, escaped document
// name, every style in a fixed order, then the strain schema.
TEST(KmlDocument, HeaderAndStylesAreExact) {
    KmlInput in = smallInput();
    const std::string kml = kmlDocument(in);
    // Shared tail of each line style: colour, width and an unfilled polygon style.
    const std::string line =
        "\t\t<LineStyle>\n\t\t\t<color>%s</color>\n\t\t\t<width>%d</width>\n\t\t</LineStyle>\n"
        "\t\t<PolyStyle>\n\t\t\t<fill>0</fill>\n\t\t</PolyStyle>\n\t</Style>\n";
    auto style = [&](const char* id, const char* color, int width) {
        return cformat("\t<Style id=\"%s\">\n", id) + cformat(line.c_str(), color, width);
    };
    // Highlight styles enlarge the icon to scale 2 and always draw width 3.
    auto iconScaled = [&](const char* id, const char* color) {
        return cformat("\t<Style id=\"%s\">\n\t\t<IconStyle>\n\t\t\t<scale>2</scale>\n\t\t</IconStyle>\n", id) +
               cformat(line.c_str(), color, 3);
    };
    // Pairs a normal and a highlight style under one id.
    auto map = [](const char* id, const char* normal, const char* highlight) {
        return cformat(
            "\t<StyleMap id=\"%s\">\n\t\t<Pair>\n\t\t\t<key>normal</key>\n\t\t\t<styleUrl>%s</styleUrl>\n"
            "\t\t</Pair>\n\t\t<Pair>\n\t\t\t<key>highlight</key>\n\t\t\t<styleUrl>%s</styleUrl>\n"
            "\t\t</Pair>\n\t</StyleMap>\n",
            id, normal, highlight);
    };
    // A station icon style that points at a palette icon file.
    auto icon = [](const char* id, const char* file) {
        return cformat(
            "\t<Style id=\"%s\">\n\t\t<IconStyle>\n\t\t\t<Icon>\n"
            "\t\t\t\t<href>http://maps.google.com/mapfiles/kml/pal4/%s</href>\n"
            "\t\t\t</Icon>\n\t\t</IconStyle>\n\t</Style>\n",
            id, file);
    };
    // Each axis kind has a map plus highlight, normal and thin normal styles; the thin variant,
    // ending in T, has width 1.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
        "\t<Document>\n\t<name>/tmp/R&amp;D &lt;new&gt;/small.kml</name>\n" +
        icon("statN", "icon25.png") + icon("statH", "icon17.png") + map("statM", "#statN", "#statH") +
        map("extM", "#extN", "#extH") + iconScaled("extH", "FF0000FF") + style("extN", "FF0000FF", 3) +
        style("extNT", "FF0000FF", 1) + map("shM", "#shN", "#shH") + iconScaled("shH", "FFFF0000") +
        style("shN", "FFFF0000", 3) + style("shNT", "FFFF0000", 1) + style("rlN", "FF00FF00", 3) +
        style("rlNT", "FF00FF00", 1) + style("llN", "FF007FFF", 3) + style("llNT", "FF007FFF", 1) +
        style("polyN", "7F000000", 2) + style("displN", "FF996633", 2) + kStrainSchema;
    EXPECT_EQ(kml.substr(0, kml.find("\t<Folder>")), expected);
    // The document closes right after the last folder.
    EXPECT_TRUE(kml.ends_with("\t</Folder>\n\t</Document>\n</kml>\n"));
}

// Strain values as the typed schema data, six digits in exponent form.
const char* const kCellData =
    "\t\t<ExtendedData>\n\t\t\t<SchemaData schemaUrl=\"#strain\">\n"
    "\t\t\t\t<SimpleData name=\"extension\">2.000000e-06</SimpleData>\n"
    "\t\t\t\t<SimpleData name=\"extension_error\">1.000000e-07</SimpleData>\n"
    "\t\t\t\t<SimpleData name=\"shortening\">-1.000000e-06</SimpleData>\n"
    "\t\t\t\t<SimpleData name=\"shortening_error\">3.000000e-06</SimpleData>\n"
    "\t\t\t\t<SimpleData name=\"max_shear_strain\">1.500000e-06</SimpleData>\n"
    "\t\t\t\t<SimpleData name=\"max_shear_strain_error\">2.000000e-07</SimpleData>\n"
    "\t\t\t\t<SimpleData name=\"dilatation\">1.000000e-06</SimpleData>\n"
    "\t\t\t\t<SimpleData name=\"dilatation_error\">4.000000e-07</SimpleData>\n"
    "\t\t\t\t<SimpleData name=\"rotation_deg\">-2.000000e-07</SimpleData>\n"
    "\t\t\t\t<SimpleData name=\"rotation_error_deg\">1.000000e-07</SimpleData>\n"
    "\t\t\t</SchemaData>\n\t\t</ExtendedData>\n";

// The same values in the description, with four digits.
const char* const kCellDescription =
    "Extension = 2.0000e-06; Extension error = 1.0000e-07; Shortening = -1.0000e-06; "
    "Shortening error = 3.0000e-06; Maximum shear strain = 1.5000e-06; Maximum shear strain error = "
    "2.0000e-07; Dilatation = 1.0000e-06; Dilatation error = 4.0000e-07; Rotation = -2.0000e-07; "
    "Rotation error = 1.0000e-07";

// One cell placemark. Pass an empty data argument for a cell without a result, which has no
// ExtendedData block.
std::string cellPlacemark(const std::string& description, const char* color, const std::string& coordinates,
                          const std::string& data = kCellData) {
    return "\t\t<Placemark>\n\t\t\t<description>" + description + "</description>\n" +
           "\t\t<Style>\n\t\t\t<PolyStyle>\n\t\t\t\t<color>" + color + "</color>\n\t\t\t</PolyStyle>\n\t\t</Style>\n" +
           data +
           "\t\t<Polygon>\n\t\t\t<tessellate>1</tessellate>\n\t\t\t<outerBoundaryIs>\n\t\t\t\t<LinearRing>\n"
           "\t\t\t\t\t<coordinates>\n" +
           coordinates +
           "\t\t\t\t\t</coordinates>\n\t\t\t\t</LinearRing>\n\t\t\t</outerBoundaryIs>\n\t\t</Polygon>\n"
           "\t\t</Placemark>\n";
}

// Every folder starts collapsed.
const std::string kFolderHead = "\t\t<open>0</open>\n";

// A Delaunay cell is drawn through its three stations in connectivity order and closed by
// repeating the first one.
TEST(KmlDocument, TriangleCellIsClosedThroughItsThreeStations) {
    const std::string kml = kmlDocument(smallInput());
    EXPECT_EQ(
        folder(kml, "Cells"),
        "\t<Folder>\n\t\t<name>Cells</name>\n" + kFolderHead +
            cellPlacemark(
                std::string("Delaunay; Minimum angle = 20.00; ; Colored by Extension: ") + kCellDescription, "BF3F3FFF",
                coord(500000, 5000000) + coord(510000, 5010000) + coord(520000, 5000000) + coord(500000, 5000000)) +
            "\t</Folder>\n");
}

// x is northing and y easting. So for {5000000, 500000, 10000, 20000} the corners are easting
// 500000 to 520000 and northing 5000000 to 5010000, and the ring closes on its first corner.
TEST(KmlDocument, GridCellRectangleIsInTheExchangedFrame) {
    KmlInput in = smallInput();
    in.kindOfCells = KindOfCells::GridDistanceWeighted;
    in.gridString = {"Distance weighted: Grid spacing (km) = 10.00", "# of neighbors = 3", "Alpha (km) = 5.00"};
    // Colour code 9 selects Rotation.
    in.settings.colorOfCells = 9;
    in.cells[0].rectangle = {5000000, 500000, 10000, 20000};  // x northing, y easting, w along x
    in.cells.push_back(Cell{{4990000, 490000, 10000, 10000}, std::nullopt, ""});
    const std::string kml = kmlDocument(in);
    // The grid lines are joined with "; " ahead of the colouring text.
    const std::string prefix =
        "Distance weighted: Grid spacing (km) = 10.00; # of neighbors = 3; "
        "Alpha (km) = 5.00; Colored by Rotation: ";
    EXPECT_EQ(folder(kml, "Cells"),
              "\t<Folder>\n\t\t<name>Cells</name>\n" + kFolderHead +
                  cellPlacemark(prefix + kCellDescription, "BF3F3FFF",
                                coord(500000, 5000000) + coord(520000, 5000000) + coord(520000, 5010000) +
                                    coord(500000, 5010000) + coord(500000, 5000000)) +
                  // A cell without a result is not filled and carries no numbers (zeros would read
                  // as a measured null strain).
                  cellPlacemark(prefix, "00FFFFFF",
                                coord(490000, 4990000) + coord(500000, 4990000) + coord(500000, 5000000) +
                                    coord(490000, 5000000) + coord(490000, 4990000),
                                "") +
                  "\t</Folder>\n");
}

// Codes 1 to 11 pick the texts in order; texts[code - 1] is the expected one for each code.
TEST(KmlDocument, ColoredByTextFollowsTheQuantity) {
    const char* texts[] = {
        "Colored by Extension: ",        "Colored by Extension error: ",      "Colored by Shortening: ",
        "Colored by Shortening error: ", "Colored by Maximum shear strain: ", "Colored by Maximum shear strain error: ",
        "Colored by Dilatation: ",       "Colored by Dilatation error: ",     "Colored by Rotation: ",
        "Colored by Rotation error: ",   "Colored by Second invariant: "};
    KmlInput in = smallInput();
    in.gridString = {"a", "b", "c"};
    for (int code = 1; code <= 11; ++code) {
        in.settings.colorOfCells = code;
        const std::string cells = folder(kmlDocument(in), "Cells");
        const std::string expected = std::string("<description>a; b; c; ") + texts[code - 1] + "Extension = ";
        EXPECT_NE(cells.find(expected), std::string::npos) << code;
    }
}

// UTM vertices are converted on output. In longitude/latitude mode each polygon is written as
// given, with ten decimals as longitude,latitude and no closing vertex, one placemark per polygon.
TEST(KmlDocument, PolygonsAreConvertedFromUtmAndWrittenAsGivenForLongitudeLatitude) {
    KmlInput in = smallInput();
    const std::string open =
        "\t\t<Placemark>\n\t\t\t<styleUrl>#polyN</styleUrl>\n\t\t\t<LineString>\n"
        "\t\t\t\t<tessellate>1</tessellate>\n\t\t\t\t<coordinates>\n";
    const std::string close = "\t\t\t\t</coordinates>\n\t\t\t</LineString>\n\t\t</Placemark>\n";
    EXPECT_EQ(folder(kmlDocument(in), "Polygons"), "\t<Folder>\n\t\t<name>Polygons</name>\n" + kFolderHead + open +
                                                       coord(500000, 5000000) + coord(505000, 5020000) +
                                                       coord(515000, 5005000) + close + "\t</Folder>\n");

    in.coordinatesFormat = "LL";
    in.polygons = {{{3.5, 45.25}, {-0.125, 44}}, {{1, 2}}};
    EXPECT_EQ(folder(kmlDocument(in), "Polygons"),
              "\t<Folder>\n\t\t<name>Polygons</name>\n" + kFolderHead + open +
                  "\t\t\t\t\t3.5000000000,45.2500000000\n\t\t\t\t\t-0.1250000000,44.0000000000\n" + close + open +
                  "\t\t\t\t\t1.0000000000,2.0000000000\n" + close + "\t</Folder>\n");
}

TEST(KmlDocument, VectorsAndStationsAreExact) {
    KmlInput in = smallInput();
    // Keeps the first two stations only.
    in.adeqStations.resize(2);
    const std::string kml = kmlDocument(in);
    // The plot copies hold grid displacements; the descriptions give them as true east and north
    // (the point scale 0.9996 and, 10 km off the central meridian, the convergence undone).
    const std::string longDescription =
        "\t\t\t<description>Displ. Vector: east (m) = 0.02001; error east (m) = 0.00200; north (m) = 0.01000; "
        "error north (m) = 0.00100</description>\n";
    // u2 is absent (written as 0) and u1Err alone does not give the description with errors.
    const std::string shortDescription =
        "\t\t\t<description>Displ. Vector: east (m) = -0.00001; north (m) = -0.00500</description>\n";
    const std::string lineOpen =
        "\t\t\t<styleUrl>#displN</styleUrl>\n\t\t\t<LineString>\n"
        "\t\t\t\t<tessellate>1</tessellate>\n\t\t\t\t<coordinates>\n";
    const std::string lineClose = "\t\t\t\t</coordinates>\n\t\t\t</LineString>\n\t\t</Placemark>\n";
    const std::string pointOpen = "\t\t\t<styleUrl>#statM</styleUrl>\n\t\t\t<Point>\n\t\t\t\t<coordinates>\n";
    const std::string pointClose = "\t\t\t\t</coordinates>\n\t\t\t</Point>\n\t\t</Placemark>\n";
    // scaleDispl 1e5: 0.02 m east and 0.01 m north draw a vector 2 km east and 1 km north.
    EXPECT_EQ(folder(kml, "Displ. Vectors"), "\t<Folder>\n\t\t<name>Displ. Vectors</name>\n" + kFolderHead +
                                                 "\t\t<Placemark>\n\t\t\t<name>A&amp;B</name>\n" + longDescription +
                                                 lineOpen + coord(500000, 5000000) + coord(502000, 5001000) +
                                                 lineClose + "\t\t<Placemark>\n\t\t\t<name>&lt;C&gt;</name>\n" +
                                                 shortDescription + lineOpen + coord(510000, 5010000) +
                                                 coord(510000, 5009500) + lineClose + "\t</Folder>\n");
    EXPECT_EQ(folder(kml, "Stations"), "\t<Folder>\n\t\t<name>Stations</name>\n" + kFolderHead +
                                           "\t\t<Placemark>\n\t\t\t<name>A&amp;B</name>\n" + longDescription +
                                           pointOpen + coord(500000, 5000000) + pointClose +
                                           "\t\t<Placemark>\n\t\t\t<name>&lt;C&gt;</name>\n" + shortDescription +
                                           pointOpen + coord(510000, 5010000) + pointClose + "\t</Folder>\n");

    // With final positions plotted the vector points back to the initial position.
    in.referenceFrame = "f";
    const std::string back = folder(kmlDocument(in), "Displ. Vectors");
    // 500000 - 2000 and 5000000 - 1000: the same scaled displacement, subtracted.
    EXPECT_NE(back.find(coord(500000, 5000000) + coord(498000, 4999000)), std::string::npos);
}

// Axis results are written in a fixed order: best fit for all, best fit for selected, strain at
// points, strain at stations, then cells.
TEST(KmlDocument, AxesFollowTheSwitchesInOrderWithTheirHeadings) {
    KmlInput in = smallInput();
    Strain selected = kmltest::strainAt(505000, 5004000);
    selected.emax = 3e-6;
    in.bestFitForSelected = {selected};
    in.strainAtPoints = {kmltest::strainAt(501000, 5001000)};
    in.strainAtStations = {kmltest::strainAt(502000, 5002000)};
    // Collects the text of each description up to its first ';', which is the result's heading.
    auto headings = [](const std::string& folderText) {
        Names out;
        const std::string tag = "<description>";
        for (auto at = folderText.find(tag); at != std::string::npos; at = folderText.find(tag, at + 1)) {
            const auto start = at + tag.size();
            out.push_back(folderText.substr(start, folderText.find(';', start) - start));
        }
        return out;
    };
    const std::string kml = kmlDocument(in);
    const Names all = {"Best fit for all", "Best fit for selected", "Strain at point/station",
                       "Strain at point/station", "Delaunay"};
    EXPECT_EQ(headings(folder(kml, "Extension Axes")), all);
    EXPECT_EQ(headings(folder(kml, "Shortening Axes")), all);
    const std::string shear = folder(kml, "int Shear Planes");
    // Two shear planes for each of the five results.
    EXPECT_EQ(headings(shear).size(), 10u);
    // Within one result the RL plane comes before the LL plane.
    EXPECT_LT(shear.find("Best fit for all; RL shear plane"), shear.find("Best fit for all; LL shear plane"));

    in.settings.showBestFit = false;
    in.settings.showCells = false;
    // With best fit and cells off, only the point and station results remain.
    EXPECT_EQ(headings(folder(kmlDocument(in), "Extension Axes")),
              (Names{"Strain at point/station", "Strain at point/station"}));
}

// Which folders appear for each group of settings, and in what order. A folder that would hold no
// placemark is left out.
TEST(KmlDocument, FoldersFollowTheSettings) {
    struct Case {
        const char* what;
        void (*change)(KmlInput&);
        Names folders;
    } cases[] = {
        {"everything on",
         [](KmlInput&) {},
         {"Cells", "Polygons", "Extension Axes", "Shortening Axes", "int Shear Planes", "Displ. Vectors", "Stations"}},
        {"3D not shown as 2D has no axes",
         [](KmlInput& in) { in.dimension = 3; },
         {"Cells", "Polygons", "Displ. Vectors", "Stations"}},
        {"3D shown as 2D has axes",
         [](KmlInput& in) { in.dimension = 3, in.f3DAs2D = true; },
         {"Cells", "Polygons", "Extension Axes", "Shortening Axes", "int Shear Planes", "Displ. Vectors", "Stations"}},
        {"no strain: no cells, no axes",
         [](KmlInput& in) { in.strainComputed = false; },
         {"Polygons", "Displ. Vectors", "Stations"}},
        {"cells not coloured are left out, their axes are not",
         [](KmlInput& in) { in.settings.colorOfCells = 0, in.settings.showBestFit = false, in.polygons.clear(); },
         {"Extension Axes", "Shortening Axes", "int Shear Planes", "Displ. Vectors", "Stations"}},
        {"stations without vectors",
         [](KmlInput& in) { in.settings.showDisplVectors = false, in.settings.showPolygons = false; },
         {"Cells", "Extension Axes", "Shortening Axes", "int Shear Planes", "Stations"}},
        {"neither stations nor vectors",
         [](KmlInput& in) { in.settings.showDisplVectors = in.settings.showStations = false; },
         {"Cells", "Polygons", "Extension Axes", "Shortening Axes", "int Shear Planes"}},
        {"only shear planes; an axis folder without placemarks is left out",
         [](KmlInput& in) {
             // Chained assignments: every switch in the chain becomes false.
             in.settings.showExtensionAxes = in.settings.showShorteningAxes = in.settings.showCells = false;
             in.settings.showPolygons = in.settings.showStations = in.settings.showDisplVectors = false;
         },
         {"int Shear Planes"}},
        {"axes switched on but no results to draw",
         [](KmlInput& in) {
             in.bestFitForAll.clear();
             in.cells.clear();
             in.polygons.clear();
             in.adeqStations.clear();
         },
         {}},
    };
    for (const Case& c : cases) {
        KmlInput in = smallInput();
        c.change(in);
        EXPECT_EQ(folderNames(kmlDocument(in)), c.folders) << c.what;
    }
}

// Cells with broken connectivity, or that use a station lacking its plot position, are skipped
// without error. Insignificant cells are kept, left out or greyed according to
// insignificantResults.
TEST(KmlDocument, CellsThatCannotBePlacedAreSkippedAndHiddenCellsLeftOut) {
    KmlInput in = smallInput();
    const Cell good = in.cells[0];
    in.cells.clear();
    for (const char* connectivity : {"0,1,9", "0,1", "0,1,2,0", "0,-1,2", "a,b,c", "", "0,1,2"}) {
        Cell cell = good;
        cell.connectivity = connectivity;
        in.cells.push_back(cell);
    }
    in.adeqStations.push_back(kmltest::plotStation("E", 500000, 5010000));
    // The only cell expected to place: stations 2, 0 and the added E. The space after the comma is
    // accepted.
    in.cells.back().connectivity = "2, 0,3";
    in.adeqStations[1].setX2fp(std::nullopt);  // a station without a plot position cannot be a vertex
    Cell missing = good;
    missing.connectivity = "0,1,2";
    in.cells.push_back(missing);
    std::string kml = kmlDocument(in);
    std::string cells = folder(kml, "Cells");
    // No second placemark, so exactly one cell is written; the next check confirms which one.
    EXPECT_EQ(cells.find("<Placemark>", cells.find("<Placemark>") + 1), std::string::npos) << cells;
    EXPECT_NE(cells.find(coord(520000, 5000000) + coord(500000, 5000000) + coord(500000, 5010000)), std::string::npos);
    // The station without a position is not written either.
    EXPECT_EQ(folder(kml, "Stations").find("&lt;C&gt;"), std::string::npos);

    // The plot leaves out insignificant cells when asked to; so does the export.
    in = smallInput();
    // A copy of the cell whose error of 1 dwarfs its extension, so the predicate below calls it
    // insignificant.
    in.cells.push_back(in.cells[0]);
    in.cells[1].strain->emaxErr = 1;
    // A missing strain also counts as insignificant.
    in.isInsignificant = [](const std::optional<Strain>& s) { return !s || std::fabs(s->emax) < s->emaxErr; };
    auto count = [](const std::string& text) {
        std::size_t n = 0;
        for (auto at = text.find("<Placemark>"); at != std::string::npos; at = text.find("<Placemark>", at + 1)) ++n;
        return n;
    };
    kml = kmlDocument(in);
    // By default nothing is dropped: two cells, and three axes (best fit for all plus one per
    // cell).
    EXPECT_EQ(count(folder(kml, "Cells")), 2u);
    EXPECT_EQ(count(folder(kml, "Extension Axes")), 3u);
    // Setting 2 drops the insignificant cell together with its axis.
    in.settings.insignificantResults = 2;
    kml = kmlDocument(in);
    EXPECT_EQ(count(folder(kml, "Cells")), 1u);
    EXPECT_EQ(count(folder(kml, "Extension Axes")), 2u);
    // Greyed out on the plot, greyed out on the globe: kept, filled grey and saying why.
    in.settings.insignificantResults = 3;
    kml = kmlDocument(in);
    cells = folder(kml, "Cells");
    EXPECT_EQ(count(cells), 2u);
    const std::size_t note = cells.find("Not significant");
    ASSERT_NE(note, std::string::npos);
    EXPECT_EQ(cells.find("Not significant", note + 1), std::string::npos) << "only the insignificant cell";
    // The grey fill is searched for after the note, so it belongs to the same placemark.
    EXPECT_NE(cells.find(colorString(KmlColor{0.86, 0.86, 0.86, 0.75}), note), std::string::npos);
}

// A NaN plot position removes that station, an infinite displacement removes only that vector, and
// NaN axis or polygon values must not reach the text either.
TEST(KmlDocument, NonFiniteGeometryIsLeftOutAndNeverWrittenAsNan) {
    KmlInput in = smallInput();
    in.adeqStations[0].setX1fp(std::numeric_limits<double>::quiet_NaN());
    in.adeqStations[2].setU2(std::numeric_limits<double>::infinity());
    in.bestFitForAll[0].x1 = std::numeric_limits<double>::quiet_NaN();
    in.polygons.push_back({{std::numeric_limits<double>::quiet_NaN(), 0}});
    const std::string kml = kmlDocument(in);
    // The patterns cover how nan and inf would print after a coordinate tab or comma, with either
    // sign.
    for (const char* bad : {"\tnan", "\t-nan", ",nan", ",-nan", "\tinf", "\t-inf", ",inf", ",-inf"})
        EXPECT_EQ(kml.find(bad), std::string::npos) << bad;
    EXPECT_EQ(folder(kml, "Stations").find("A&amp;B"), std::string::npos);
    EXPECT_EQ(folder(kml, "Displ. Vectors").find("<name>D</name>"), std::string::npos);
    EXPECT_NE(folder(kml, "Stations").find("<name>D</name>"), std::string::npos);
}

TEST(KmlDocument, TextIsTheSameUnderADecimalCommaLocale) {
    const KmlInput in = smallInput();
    const std::string inC = kmlDocument(in);
    // Copied because the string setlocale returns may be overwritten by the next setlocale call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const std::string inGerman = kmlDocument(in);
    // Restored before the checks, so a failing expectation cannot leave the comma locale active
    // for later tests.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(inGerman, inC);
    // A decimal point, not a comma, in a coordinate of the default export.
    EXPECT_NE(inC.find("3.0000000000,45.1534771823"), std::string::npos);
}

// &, < and > are always escaped; quotes only in attribute mode. An existing entity is escaped
// again. Newline and carriage return become numeric references. A tab stays, the bell byte becomes
// the fixed replacement bytes shown, and bytes above 0x7F pass through unchanged.
TEST(KmlDocument, XmlEscapeMakesTextSafe) {
    struct Case {
        const char* text;
        bool attribute;
        const char* escaped;
    } cases[] = {
        {"plain name 1", false, "plain name 1"},
        {"A&B <x> \"q\"", false, "A&amp;B &lt;x&gt; \"q\""},
        {"A&B <x> \"q\"", true, "A&amp;B &lt;x&gt; &quot;q&quot;"},
        {"&amp;", false, "&amp;amp;"},
        {"two\nlines\r", false, "two&#10;lines&#13;"},
        {"tab\tbell\a", false, "tab\tbell\xEF\xBF\xBD"},
        {"Z\xC3\xBCrich", false, "Z\xC3\xBCrich"},
    };
    for (const Case& c : cases) EXPECT_EQ(xmlEscape(c.text, c.attribute), c.escaped) << c.text;
}

}  // namespace
}  // namespace ostrel
