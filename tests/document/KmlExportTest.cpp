/*
 * Tests the KML export by writing files from installed documents and reading back their text: the
 * document name with XML escaping, the folders and station styles, the colour strings, and
 * geographic coordinates that survive projection into the zone and back. kmlInputForDocument is
 * checked on its own, without writing, for cell colours and significance. Other tests check that
 * saving first brings pending derived state up to date, and that plain coordinates and unwritable
 * paths fail with an error that begins with the path.
 */
#include "document/KmlExport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include "../kml/KmlFixture.h"
#include "DocumentFixtures.h"
#include "records/NumberText.h"

namespace ostrel {
namespace {

// The file is read in binary mode so that tabs and newlines are compared byte for byte with the
// expected markup.
std::string slurp(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using kmltest::folderNames;

// The search resumes one character past the start of each match, so overlapping occurrences are
// counted too.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A homogeneous field on a 4 by 4 grid of stations 10 km apart in UTM zone 31 north.
std::vector<Station> utmStations() {
    // The grid is shifted to easting 500000 and northing 5000000, so the stations sit around zone
    // 31's central meridian in the north.
    std::vector<Station> stations = testing::gridStations(4, 10000, 1e-6, 2e-7, -1e-7, -5e-7);
    for (Station& s : stations) {
        s.setX1i(*s.x1i() + 500000);
        s.setX2i(*s.x2i() + 5000000);
    }
    return stations;
}

TEST(KmlExport, WritesWhatThePlotShows) {
    QTemporaryDir dir;
    MyDocument doc;
    testing::install(doc, utmStations(), 6, "UTM", 31);
    PlotSettings shown = doc.plotSettings();
    shown.showMaxShearStrain = true;
    shown.showDisplVectors = true;
    // Turning on maximum shear and displacement vectors and turning off shortening axes yields the
    // folders checked below, in this order.
    shown.showShorteningAxes = false;
    doc.setPlotSettings(shown);
    doc.computeBestFitForAll();

    // The ampersand in the file name must come out as &amp; in the document name.
    const QString path = dir.filePath(QStringLiteral("field & co.kml"));
    QString error;
    ASSERT_TRUE(saveKML(doc, path, 0.001, &error)) << error.toStdString();
    const std::string kml = slurp(path);
    // The document is named after the file, not after where it was written.
    EXPECT_NE(kml.find("\t<Document>\n\t<name>field &amp; co</name>\n"), std::string::npos);
    EXPECT_EQ(folderNames(kml),
              (std::vector<std::string>{"Extension Axes", "int Shear Planes", "Displ. Vectors", "Stations"}));
    // One station style per station of the 4 by 4 grid.
    EXPECT_EQ(count(kml, "<styleUrl>#statM</styleUrl>"), 16u);
    // The document's colours become the styles' colour strings.
    EXPECT_NE(kml.find("<Style id=\"extN\">\n\t\t<LineStyle>\n\t\t\t<color>FF0000FF</color>"), std::string::npos);
    EXPECT_NE(kml.find("<Style id=\"llN\">\n\t\t<LineStyle>\n\t\t\t<color>FFFF00FF</color>"), std::string::npos);
}

TEST(KmlExport, CellsGetThePlotsColoursAndGridText) {
    MyDocument doc;
    testing::install(doc, utmStations(), 6, "UTM", 31);
    PlotSettings plot = doc.plotSettings();
    // With ramp 0, the top of the ±2e-6 scale is pure red and the middle (1e-6) is half-way to
    // white; a cell without strain is white.
    plot.colorOfCells = 1;
    plot.colorRamp = 0;
    plot.maxScaleBar = 2e-6;
    plot.minScaleBar = -2e-6;
    plot.rangeScaleBar = 4e-6;
    plot.insignificantResults = 2;
    const KmlInput in = kmlInputForDocument(doc, QStringLiteral("/x.kml"), 0.001, plot);
    Strain s;
    s.emax = 2e-6;
    EXPECT_EQ(in.colorOfCellWithStrain(s), (KmlColor{1, 0, 0, 1}));
    s.emax = 1e-6;
    EXPECT_EQ(in.colorOfCellWithStrain(s), (KmlColor{1, 0.5, 0.5, 1}));
    EXPECT_EQ(in.colorOfCellWithStrain(std::nullopt), (KmlColor{1, 1, 1, 1}));
    // An error of 2e-6, larger than emax of 1e-6, makes the result insignificant.
    s.emaxErr = 2e-6;
    EXPECT_TRUE(in.isInsignificant(s));
    EXPECT_EQ(in.settings.insignificantResults, 2);
    // The input keeps the name it was given, unlike saveKML, which names the document after the
    // file.
    EXPECT_EQ(in.documentName, "/x.kml");
    EXPECT_DOUBLE_EQ(in.settings.scalePlot, 0.001);
    EXPECT_EQ(in.adeqStations.size(), 16u);
}

TEST(KmlExport, GeographicStationsComeBackAtTheirLongitudeAndLatitude) {
    QTemporaryDir dir;
    MyDocument doc;
    const std::vector<Pair> lonLat = {{-122.25, 37.5}, {-121.75, 37.75}, {-122.0, 38.125}};
    std::vector<Station> stations;
    for (const Pair& p : lonLat) stations.push_back(testing::station2D("P", p.first, p.second, 0.01, 0.02));
    testing::install(doc, stations, 6, "LL", 0);
    const QString path = dir.filePath(QStringLiteral("ll.kml"));
    QString error;
    ASSERT_TRUE(saveKML(doc, path, 0.001, &error)) << error.toStdString();
    // Searching from the Stations folder skips the coordinates written in earlier folders.
    const std::string stationsFolder = slurp(path).substr(slurp(path).find("<name>Stations</name>"));
    std::size_t at = 0;
    for (const Pair& p : lonLat) {
        at = stationsFolder.find("<coordinates>\n\t\t\t\t\t", at);
        ASSERT_NE(at, std::string::npos);
        // 19 is the length of "<coordinates>" (13) plus the newline and five tabs.
        at += 19;
        const std::string line = stationsFolder.substr(at, stationsFolder.find('\n', at) - at);
        const auto comma = line.find(',');
        // Projected into the stations' mean zone for the plot and back, within a millimetre.
        EXPECT_NEAR(*leadingNumber(line.substr(0, comma)), p.first, 1e-8) << line;
        EXPECT_NEAR(*leadingNumber(line.substr(comma + 1)), p.second, 1e-8) << line;
    }
    // East is the station's first displacement component.
    EXPECT_NE(stationsFolder.find("east (m) = 0.01000; error east (m) = 0.00100; north (m) = 0.02000"),
              std::string::npos);
}

TEST(KmlExport, BringsTheDocumentUpToDateFirst) {
    QTemporaryDir dir;
    MyDocument doc;
    testing::install(doc, utmStations(), 6, "UTM", 31);
    doc.computeBestFitForAll();
    // The edit raises pending flags; saving must clear them and write the new east displacement.
    ASSERT_TRUE(doc.setStationValue(0, "u1", std::optional<double>(0.5)));
    ASSERT_TRUE(doc.derivedState().shouldPrepareStations || doc.derivedState().shouldUpdateAdeqForPlot ||
                doc.derivedState().shouldComputeStrain);
    QString error;
    ASSERT_TRUE(saveKML(doc, dir.filePath(QStringLiteral("edited.kml")), 0.001, &error));
    EXPECT_FALSE(doc.derivedState().shouldPrepareStations || doc.derivedState().shouldUpdateAdeqForPlot ||
                 doc.derivedState().shouldComputeStrain);
    EXPECT_NE(slurp(dir.filePath(QStringLiteral("edited.kml"))).find("east (m) = 0.50000"), std::string::npos);
}

TEST(KmlExport, RefusesPlainCoordinatesAndReportsAFailedWrite) {
    QTemporaryDir dir;
    MyDocument plain;
    // Plain coordinates are refused before writing, so no file appears.
    testing::install(plain, testing::gridStations(3, 10), 6, "", 0);
    QString error;
    const QString path = dir.filePath(QStringLiteral("plain.kml"));
    EXPECT_FALSE(saveKML(plain, path, 1, &error));
    EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));

    MyDocument doc;
    testing::install(doc, utmStations(), 6, "UTM", 31);
    // Writing into a folder that does not exist fails, and the error names that path.
    const QString unwritable = dir.filePath(QStringLiteral("missing/folder.kml"));
    error.clear();
    EXPECT_FALSE(saveKML(doc, unwritable, 0.001, &error));
    EXPECT_TRUE(error.startsWith(unwritable)) << error.toStdString();
}

}  // namespace
}  // namespace ostrel
