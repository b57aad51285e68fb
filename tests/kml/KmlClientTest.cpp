// Real clients read the exported text: GDAL lists every folder as a layer of the right geometry,
// and libxml2 accepts the document as well-formed XML.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "KmlFixture.h"
#include "kml/KmlDocument.h"

namespace ostrel {
namespace {

// `command -v` exits with 0 only when the shell finds the tool; all output is discarded.
bool haveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The temporary ofstream is flushed and closed at the end of its statement, so the file is
// complete before the path is returned.
std::string writeTemp(const std::string& name, const std::string& text) {
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Collects the command's whole standard output. status receives pclose's raw wait status. When
// popen fails, the result is empty and status keeps its old value.
std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    // Reads until fread returns 0, which happens at end of stream or on error.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status) *status = rc;
    return out;
}

// Each layer's features as "GEOMETRY" or "GEOMETRY name" (when the feature has a name), in order.
std::map<std::string, std::vector<std::string>> layers(const std::string& ogrinfoOutput) {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream lines(ogrinfoOutput);
    std::string layer, name;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Layer name: ", 0) == 0) {
            // 12 is the length of "Layer name: ".
            layer = line.substr(12);
            // Creates the entry even for a layer without features, so empty layers still show in
            // the comparison.
            out[layer];
        } else if (line.rfind("OGRFeature(", 0) == 0) {
            // Each feature starts unnamed, so an unnamed feature does not inherit the previous
            // feature's name.
            name.clear();
        } else if (line.rfind("  Name (String) = ", 0) == 0) {
            // 18 is the length of "  Name (String) = ".
            name = line.substr(18);
        } else {
            // Geometry lines are indented two spaces and the keyword is followed by a space, so
            // "POINT " cannot match a "POLYGON " line.
            for (const char* geometry : {"POLYGON", "LINESTRING", "POINT"})
                if (line.rfind(std::string("  ") + geometry + " ", 0) == 0)
                    out[layer].push_back(name.empty() ? geometry : std::string(geometry) + " " + name);
        }
    }
    return out;
}

using Features = std::vector<std::string>;

TEST(KmlClients, GdalReadsEveryFolderAsALayerWithItsFeatures) {
    if (!haveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    KmlInput in = kmltest::smallInput();
    in.adeqStations[2].setStationName("D \"quoted\" & <tagged>");
    const std::string path = writeTemp("ostrel-kml-clients.kml", kmlDocument(in));
    int status = -1;
    // -ro opens read-only, -al lists all layers and -q drops the summary. stderr is merged so
    // errors show up in the output. The single quotes keep the temporary path as one shell word.
    const auto found = layers(run("ogrinfo -ro -al -q '" + path + "' 2>&1", &status));
    ASSERT_EQ(status, 0);
    // Polygons are written as line strings. Each strain result gives one axis and two shear
    // planes, hence 2 and 4.
    const std::map<std::string, Features> expected = {
        {"Cells", {"POLYGON"}},
        {"Polygons", {"LINESTRING"}},
        {"Extension Axes", Features(2, "LINESTRING")},
        {"Shortening Axes", Features(2, "LINESTRING")},
        {"int Shear Planes", Features(4, "LINESTRING")},
        // The names come back as they were, so the escaping is the reader's to undo.
        {"Displ. Vectors", {"LINESTRING A&B", "LINESTRING <C>", "LINESTRING D \"quoted\" & <tagged>"}},
        {"Stations", {"POINT A&B", "POINT <C>", "POINT D \"quoted\" & <tagged>"}},
    };
    // Comparing whole maps also fails on any extra or missing layer.
    EXPECT_EQ(found, expected);
    // The strain of a cell comes as typed fields.
    const std::string cells = run("ogrinfo -ro -q '" + path + "' Cells 2>&1", &status);
    for (const char* field :
         {"extension (Real) = 2e-06", "shortening_error (Real) = 3e-06", "rotation_deg (Real) = -2e-07"})
        EXPECT_NE(cells.find(field), std::string::npos) << field << "\n" << cells;

    // Grid cells are polygons too.
    in.kindOfCells = KindOfCells::GridNearestNeighbor;
    in.cells[0].rectangle = {5000000, 500000, 10000, 10000};
    in.cells.push_back(in.cells[0]);
    // The copy is moved one cell width along x, so the two grid cells sit side by side.
    in.cells[1].rectangle.x += 10000;
    const auto grid = layers(run("ogrinfo -ro -al -q '" + writeTemp("ostrel-kml-grid.kml", kmlDocument(in)) + "'"));
    EXPECT_EQ(grid.at("Cells"), Features(2, "POLYGON"));
}

// Names, document path and grid text are made of markup, comment openers, CDATA ends, a line break
// and a control byte. xmllint must still accept the document, so the writer's escaping has to
// neutralise all of them.
TEST(KmlClients, XmllintAcceptsDocumentsWithHostileNames) {
    if (!haveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    KmlInput in = kmltest::smallInput();
    in.documentName = "/data/a&b/<x>\".kml";
    in.adeqStations[0].setStationName("</name></Placemark><!--");
    in.adeqStations[1].setStationName("line\nbreak \x01 ]]>");
    in.gridString = {"<grid>", "&", "\"\""};
    int status = -1;
    const std::string output =
        run("xmllint --noout '" + writeTemp("ostrel-kml-hostile.kml", kmlDocument(in)) + "' 2>&1", &status);
    // The exit status is checked and xmllint's messages are printed on failure.
    EXPECT_EQ(status, 0) << output;
}

}  // namespace
}  // namespace ostrel
