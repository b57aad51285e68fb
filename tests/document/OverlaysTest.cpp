// Overlays of a document: a GIS file's vertex at a station's place lands on that station in the
// plot frame whatever the data's coordinates, and the list is saved by path; a file gone missing on
// reopening is told without refusing the document.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "DocumentFixtures.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QByteArray lineGeoJson(const QString& crs, double x, double y, double x2, double y2) {
    const QString crsMember =
        crs.isEmpty() ? QString()
                      : QStringLiteral(R"("crs": {"type": "name", "properties": {"name": "%1"}},)").arg(crs);
    return QStringLiteral(R"({"type": "FeatureCollection", %1 "features": [{"type": "Feature", "properties": {},
        "geometry": {"type": "LineString", "coordinates": [[%2, %3], [%4, %5]]}}]})")
        .arg(crsMember)
        .arg(x, 0, 'f', 6)
        .arg(y, 0, 'f', 6)
        .arg(x2, 0, 'f', 6)
        .arg(y2, 0, 'f', 6)
        .toUtf8();
}

void addOverlay(MyDocument& doc, const QString& path, const QColor& color = Qt::blue) {
    ASSERT_EQ(doc.addOverlays({{path, color, 2.0}}), QString());
}

TEST(Overlays, AVertexAtAStationsPlaceLandsOnThatStation) {
    QTemporaryDir dir;
    struct Case {
        const char* what;
        std::string coordinates;
        int zone;
        std::vector<Station> stations;
        QByteArray file;
        double tolerance;  // metres or data units
    };
    // Geographic data: longitude and latitude (no system given: WGS 84) projected as the stations are.
    // Grid data: a file in the zone's own system goes through longitude and latitude and back.
    // Plain data: the file's numbers as they are.
    const Case cases[] = {
        {"LL",
         "LL",
         0,
         {station2D("A", -122.3, 38.2, 0, 0), station2D("B", -121.0, 39.5, 0, 0), station2D("C", -123.1, 40.0, 0, 0)},
         lineGeoJson("", -122.3, 38.2, -121.0, 39.5),
         1e-6},
        {"UTM",
         "UTM",
         10,
         {station2D("A", 560123.4, 4220456.7, 0, 0), station2D("B", 600000, 4300000, 0, 0),
          station2D("C", 520000, 4350000, 0, 0)},
         lineGeoJson("urn:ogc:def:crs:EPSG::32610", 560123.4, 4220456.7, 600000, 4300000),
         0.01},
        {"plain",
         "",
         30,
         {station2D("A", 3, 4, 0, 0), station2D("B", 5, 7, 0, 0), station2D("C", 1, 9, 0, 0)},
         lineGeoJson("", 3, 4, 5, 7),
         1e-12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MyDocument doc;
        install(doc, c.stations, 6, c.coordinates, c.zone);
        doc.bringUpToDate(false);
        addOverlay(doc, writeFile(dir, QString(c.what) + ".geojson", c.file));
        ASSERT_EQ(doc.overlaysForPlot().size(), 1u);
        ASSERT_TRUE(doc.overlaysForPlot()[0]);
        const auto& lines = doc.overlaysForPlot()[0]->lines;
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].size(), 2u);
        // The plot keeps a station as (x1fp, x2fp) = (northing, easting); overlays as (easting, northing).
        for (int k = 0; k < 2; ++k) {
            const AdequateStation& s = doc.adeqStationsForPlot()[std::size_t(k)];
            EXPECT_NEAR(lines[0][std::size_t(k)].first, *s.x2fp(), c.tolerance);
            EXPECT_NEAR(lines[0][std::size_t(k)].second, *s.x1fp(), c.tolerance);
        }
        if (c.coordinates == "LL") {
            const ZoneTriple z = doc.avUtmZone();
            const Pair expected = TheOperator::utmForLongitude(-122.3, 38.2, z.zoneLong, z.zoneLat, z.lambda0);
            EXPECT_NEAR(lines[0][0].first, expected.first, 1e-6);
            EXPECT_NEAR(lines[0][0].second, expected.second, 1e-6);
        }
    }
}

TEST(Overlays, SavedByPathAndAMissingFileIsToldOnReopening) {
    QTemporaryDir dir;
    MyDocument doc;
    install(
        doc,
        {station2D("A", -122.3, 38.2, 0, 0), station2D("B", -121.0, 39.5, 0, 0), station2D("C", -123.1, 40.0, 0, 0)}, 6,
        "LL", 0);
    const QString coast = writeFile(dir, "coast.geojson", lineGeoJson("", -122.3, 38.2, -121.0, 39.5));
    addOverlay(doc, coast, QColor(10, 20, 30));
    const QByteArray saved = doc.savedBytes();

    MyDocument reopened;
    QString error;
    ASSERT_TRUE(reopened.loadDataRepresentation(saved, &error)) << error.toStdString();
    EXPECT_EQ(reopened.plotSettings().map.overlays, doc.plotSettings().map.overlays);
    ASSERT_EQ(reopened.overlaysForPlot().size(), 1u);
    EXPECT_TRUE(reopened.overlaysForPlot()[0]);
    EXPECT_TRUE(reopened.overlayProblems().isEmpty());

    ASSERT_TRUE(QFile::remove(coast));
    MyDocument without;
    ASSERT_TRUE(without.loadDataRepresentation(saved, &error)) << error.toStdString();
    EXPECT_EQ(without.plotSettings().map.overlays.size(), 1u);  // kept, so that saving again keeps it
    EXPECT_FALSE(without.overlaysForPlot()[0]);
    ASSERT_EQ(without.overlayProblems().size(), 1);
    EXPECT_TRUE(without.overlayProblems()[0].startsWith(coast + ": ")) << without.overlayProblems()[0].toStdString();

    // Undo takes the overlay off again.
    doc.undoStack()->undo();
    EXPECT_TRUE(doc.plotSettings().map.overlays.empty());
    EXPECT_TRUE(doc.overlaysForPlot().empty());

    // A damaged overlay list is refused like any damaged element.
    const QByteArray damaged = editRoot(saved, [](QCborArray& root) { root[18] = QCborArray{QCborValue(42)}; });
    EXPECT_FALSE(MyDocument().loadDataRepresentation(damaged, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("overlay"))) << error.toStdString();
}

}  // namespace
}  // namespace ostrel
