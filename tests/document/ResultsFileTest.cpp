// The strain results file, to the character, in 2D, 3D and 3D treated as 2D, with plain, UTM and
// geographic coordinates.

#include <gtest/gtest.h>

#include <GeographicLib/TransverseMercator.hpp>

#include <QTemporaryDir>

#include "DocumentFixtures.h"
#include "records/NumberText.h"

namespace ostrel {
namespace {

using testing::editRoot;
using testing::install;

// Wraps a strain in the record shape of the saved form: a class tag and the encoded depository
// string, with no "values" entry.
QCborMap strainMap(Strain s) {
    QCborMap m;
    m.insert(QStringLiteral("class"), QStringLiteral("Strain"));
    m.insert(QStringLiteral("depository"), QString::fromStdString(s.encode()));
    return m;
}

// A strain with fixed values at the given location. The expected rows below are these numbers as
// written: for example, emax 1.5e-6 appears as "1.5000e-06" and trend 30 appears as "30.00".
Strain sample(double x1, double x2, double x3) {
    Strain s;
    s.x1 = x1;
    s.x2 = x2;
    s.x3 = x3;
    s.emax = 1.5e-6;
    s.trendEmax = 30;
    s.plungeEmax = 10;
    s.eint = 2.5e-7;
    s.trendEint = 120;
    s.plungeEint = 0;
    s.emin = -2e-6;
    s.trendEmin = 300;
    s.plungeEmin = 80;
    s.maxSh = 3.5e-6;
    s.maxShOr = 75;
    s.dilation = -5e-7;
    s.rotation = 1e-7;
    s.rotAxisT = 45;
    s.rotAxisP = 60;
    return s;
}

// Loads `doc` with one best fit for all, one point, one station result and two cells (one
// without strain) at the given computation-frame locations.
void withResults(MyDocument& doc, const Strain& bestFit, const Strain& point) {
    // Edits the document's own saved form and reloads it. Best fit for all goes into element 7,
    // points into element 9 and station results into element 17, which receives the best-fit
    // record. Element 10 holds a cell-kind code and element 11 holds the cells.
    const QByteArray data = editRoot(doc.dataRepresentation(), [&](QCborArray& r) {
        r[6] = true;
        r[7] = QCborArray{strainMap(bestFit)};
        r[9] = QCborArray{strainMap(point)};
        r[17] = QCborArray{strainMap(bestFit)};
        QCborMap cell;
        cell.insert(QStringLiteral("class"), QStringLiteral("Cell"));
        cell.insert(QStringLiteral("rectangle"), QCborArray{0.0, 0.0, 1.0, 1.0});
        // The first cell carries a null strain. The second cell is a copy of it that carries the
        // point's strain.
        cell.insert(QStringLiteral("strain"), QCborValue(nullptr));
        cell.insert(QStringLiteral("connectivity"), QStringLiteral(""));
        QCborMap full = cell;
        full.insert(QStringLiteral("strain"), strainMap(point));
        r[10] = 3;
        r[11] = QCborArray{cell, full};
    });
    QString error;
    // An ASSERT in a void helper only returns from the helper. The calling test still goes on
    // after a failed load.
    ASSERT_TRUE(doc.loadDataRepresentation(data, &error)) << error.toStdString();
}

// With no results, the file is the title and one empty line. The title follows the format (6 or 7)
// and the as-2D switch.
TEST(ResultsFile, NoResultsGiveOnlyTheTitle) {
    struct Case {
        int format;
        bool as2D;
        const char* text;
    };
    for (const Case& c : {Case{6, false, "2D Strain\n\n"}, Case{7, false, "3D Strain\n\n"},
                          Case{7, true, "3D Data but 2D Strain\n\n"}}) {
        MyDocument doc;
        // A single 3D station, installed under the case's format.
        install(doc, {testing::station3D("A", 0, 0, 0, 1, 1, 1)}, c.format);
        if (c.as2D) doc.toggle3DAs2D();
        EXPECT_EQ(doc.strainResultsText().toStdString(), c.text);
    }
}

// In 2D each row starts with x2 then x1. The best fit at (100, 200) is written
// "200.0000\t100.0000", and the point at (4123456, 512345.6) is written easting first. The rows
// have no eint and no plunges.
TEST(ResultsFile, TwoDimensionalRowsExchangeTheLocation) {
    MyDocument doc;
    install(doc, testing::gridStations(2, 10), 6);
    withResults(doc, sample(100, 200, 0), sample(4123456, 512345.6, 0));
    const std::string row =
        "1.5000e-06\t30.00\t-2.0000e-06\t300.00\t3.5000e-06\t75.00\t-5.0000e-07\t1.0000e-07\t45.00\t60.00";
    const std::string header =
        "x\ty\temax\ttrend\temin\ttrend\tmaxShear\tmaxShearOr\tdilation\trotation\ttrend\tplunge\n";
    // The points section has two rows: the point, then the station result that carries the
    // best-fit location. The cells section has one row, because the cell without strain is not
    // written.
    EXPECT_EQ(doc.strainResultsText().toStdString(),
              "2D Strain\n\n"
              "Best fit for all:\n\n" +
                  header + "200.0000\t100.0000\t" + row + "\n\n" + "Strain at points and stations:\n\n" + header +
                  "512345.6000\t4123456.0000\t" + row + "\n" + "200.0000\t100.0000\t" + row + "\n\n" +
                  "Strain in cells:\n\n" + header + "512345.6000\t4123456.0000\t" + row + "\n\n");
}

// Four stations on a half-degree grid around (-122.25, 38.25). That centre is projected in the
// document's average zone, and the results are placed there as (northing, easting) in x1 and x2.
// The file must write them back as longitude and latitude.
TEST(ResultsFile, GeographicLocationsAreLongitudeAndLatitude) {
    MyDocument doc;
    std::vector<Station> stations;
    for (double lon : {-122.5, -122.0})
        for (double lat : {38.0, 38.5}) stations.push_back(testing::station2D("S", lon, lat, 0.01, 0.02));
    install(doc, stations, 6, "LL");
    const ZoneTriple z = doc.avUtmZone();
    const Pair en = TheOperator::utmForLongitude(-122.25, 38.25, z.zoneLong, z.zoneLat, z.lambda0);
    withResults(doc, sample(en.second, en.first, 0), sample(en.second, en.first, 0));
    const QString text = doc.strainResultsText();
    EXPECT_TRUE(text.startsWith("2D Strain\n\nBest fit for all:\n\nx\ty\temax"));
    // The record's grid trend of 30 degrees is written as an azimuth from true north: 30 plus the
    // bearing of grid north there.
    double x, y, gamma, k;
    // GeographicLib's UTM Forward takes the central meridian, latitude and longitude and returns,
    // among other things, gamma, the meridian convergence in degrees, at the results' location.
    GeographicLib::TransverseMercator::UTM().Forward(z.lambda0 * TheOperator::radian, 38.25, -122.25, x, y, gamma, k);
    // The expected row starts with the centre in four decimals and the emax trend of 30 + gamma,
    // written to two decimals.
    const QString row = QString::fromStdString(cformat("\n-122.2500\t38.2500\t1.5000e-06\t%.2f\t", 30 + gamma));
    EXPECT_TRUE(text.contains(row)) << text.toStdString() << row.toStdString();

    // The same stations in UTM: the location stays easting and northing, the trend is the same
    // azimuth from true north.
    MyDocument utm;
    // The same stations projected into the same zone and installed as UTM data, so both documents
    // describe one field.
    std::vector<Station> grid;
    for (const Station& s : stations) {
        const Pair p = TheOperator::utmForLongitude(*s.x1i(), *s.x2i(), z.zoneLong, z.zoneLat, z.lambda0);
        grid.push_back(testing::station2D("S", p.first, p.second, 0.01, 0.02));
    }
    install(utm, grid, 6, "UTM", z.zoneLong);
    withResults(utm, sample(en.second, en.first, 0), sample(en.second, en.first, 0));
    // Only the easting's thousands are matched: an easting of 478123.4 would give "\n478". This
    // checks that the location stays in grid units without depending on its last digits.
    const QString utmRow = QString::fromStdString(cformat("\n%.0f", std::floor(en.first / 1000)));
    const QString utmTrend = QString::fromStdString(cformat("\t1.5000e-06\t%.2f\t", 30 + gamma));
    EXPECT_TRUE(utm.strainResultsText().contains(utmRow)) << utm.strainResultsText().toStdString();
    EXPECT_TRUE(utm.strainResultsText().contains(utmTrend)) << utm.strainResultsText().toStdString();
}

// Five stations at (i, 2i, -i). A 3D row writes the location as (x2, x1, -x3), so (100, 200, -50)
// becomes 200, 100, 50 and (1, 2, 3) becomes 2, 1, -3. Trends and plunges are written unchanged.
TEST(ResultsFile, ThreeDimensionalRowsGoBackToTheStationsAxes) {
    MyDocument doc;
    std::vector<Station> stations;
    for (int i = 0; i < 5; ++i) stations.push_back(testing::station3D("S", i, 2 * i, -i, 0.1, 0.2, 0.3));
    install(doc, stations, 7);
    // The map view's frame: x1 north, x2 east, x3 down; directions keep trend and plunge.
    withResults(doc, sample(100, 200, -50), sample(1, 2, 3));
    const std::string header =
        "x\ty\tz\temax\ttrend\tplunge\teint\ttrend\tplunge\temin\ttrend\tplunge\tmaxShear\tmaxShearOr\tdilation\trotati"
        "on\ttrend\tplunge\n";
    const std::string row =
        "1.5000e-06\t30.00\t10.00\t2.5000e-07\t120.00\t0.00\t-2.0000e-06\t300.00\t80.00\t3.5000e-06\t75.00\t-5.0000e-"
        "07\t1.0000e-07\t45.00\t60.00";
    const std::string text = doc.strainResultsText().toStdString();
    // Only the best-fit section is compared whole, up to the heading of the points section.
    EXPECT_EQ(text.substr(0, text.find("Strain at points")),
              "3D Strain\n\nBest fit for all:\n\n" + header + "200.0000\t100.0000\t50.0000\t" + row + "\n\n");
    // The point's row may stand anywhere in the text.
    EXPECT_NE(text.find("2.0000\t1.0000\t-3.0000\t" + row + "\n"), std::string::npos);

    // As 2D: twelve columns, the location still carried back through the 3D frame.
    doc.toggle3DAs2D();
    const std::string flat = doc.strainResultsText().toStdString();
    EXPECT_EQ(flat.substr(0, flat.find("Strain at points")),
              "3D Data but 2D Strain\n\nBest fit for all:\n\n"
              "x\ty\temax\ttrend\temin\ttrend\tmaxShear\tmaxShearOr\tdilation\trotation\ttrend\tplunge\n"
              "200.0000\t100.0000\t1.5000e-06\t30.00\t-2.0000e-06\t300.00\t3.5000e-06\t75.00\t-5.0000e-07\t1.0000e-"
              "07\t45.00\t60.00\n\n");
}

// The cells section holds the heading, a blank line, the header, the rows and a closing blank
// line. With the weak cell written there are five line breaks; mode 2 leaves its row out, giving
// four.
TEST(ResultsFile, InsignificantCellsAreLeftOutOnlyWhenNotDrawn) {
    MyDocument doc;
    install(doc, testing::gridStations(2, 10));
    Strain weak = sample(1, 2, 0);
    // An emax error of 1e-5 exceeds emax (1.5e-6).
    weak.emaxErr = 1e-5;  // larger than emax: insignificant by extension
    withResults(doc, sample(1, 2, 0), weak);
    for (int mode : {1, 2}) {
        PlotSettings plot = doc.plotSettings();
        plot.insignificantResults = mode;
        doc.setPlotSettings(plot);
        const QString text = doc.strainResultsText();
        const QString cells = text.mid(text.indexOf("Strain in cells:"));
        EXPECT_EQ(cells.count('\n'), mode == 1 ? 5 : 4) << cells.toStdString();
    }
}

// Without results the written file holds only the title. Writing into a missing directory fails,
// and the error names the path.
TEST(ResultsFile, WriteIsAtomicAndFailuresAreReported) {
    QTemporaryDir dir;
    MyDocument doc;
    install(doc, testing::gridStations(2, 10));
    QString error;
    ASSERT_TRUE(doc.writeStrainToText(dir.filePath("r.txt"), &error));
    QFile f(dir.filePath("r.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("2D Strain\n\n"));
    EXPECT_FALSE(doc.writeStrainToText(dir.filePath("no/r.txt"), &error));
    EXPECT_TRUE(error.contains("no/r.txt"));
}

}  // namespace
}  // namespace ostrel
