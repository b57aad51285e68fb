// Operations a user action calls, whoever calls them (the window, the command line, scripts):
// reading a station file for a document, removing stations and adding overlays, each one step.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "DocumentFixtures.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

std::string writeFile(const QTemporaryDir& dir, const char* name, const std::string& text) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
    return path.toStdString();
}

TEST(DocumentOperations, StationFilesWiderThanOneZoneAreRefusedNamingTheFile) {
    QTemporaryDir dir;
    const std::string line = "\t0.01\t0.001\t0.002\t0.001\n";
    // Zone 60 by the antimeridian, across it: one zone holds these.
    const std::string narrow = writeFile(
        dir, "narrow.txt", "Xe\t2\tLL\nA\t178.5\t-40" + line + "B\t-179.5\t-41" + line + "C\t179.9\t-39" + line);
    // From 100 W to 60 W: no zone holds these.
    const std::string wide =
        writeFile(dir, "wide.txt", "Xe\t2\tLL\nA\t-100\t40" + line + "B\t-80\t41" + line + "C\t-60\t39" + line);
    const StationsReadResult ok = MyDocument::readStationsForDocument(narrow);
    EXPECT_TRUE(ok.okayToRead) << ok.reason;
    EXPECT_EQ(ok.readStations.size(), 3u);

    const StationsReadResult refused = MyDocument::readStationsForDocument(wide);
    EXPECT_FALSE(refused.okayToRead);
    EXPECT_TRUE(refused.readStations.empty());
    EXPECT_EQ(refused.reason.rfind(wide + ": the stations are too wide apart for one UTM zone", 0), 0u)
        << refused.reason;
    // The document's own reading refuses alike and keeps nothing.
    MyDocument doc;
    EXPECT_FALSE(doc.readStationsFile(wide).okayToRead);
    doc.acceptReadStations();
    EXPECT_TRUE(doc.stations().empty());
}

TEST(DocumentOperations, RemovingStationsIsOneStep) {
    MyDocument doc;
    install(doc, gridStations(4, 10));
    const std::vector<Station> before = doc.stations();
    const int steps = doc.undoStack()->count();
    doc.removeStations({5, 1, 9, 5, 99, -1});  // repeats and indexes outside the list are passed over
    ASSERT_EQ(doc.stations().size(), before.size() - 3);
    EXPECT_EQ(doc.undoStack()->count(), steps + 1);
    EXPECT_EQ(doc.undoStack()->undoText(), QStringLiteral("Remove Station"));
    EXPECT_EQ(doc.stations()[1].stationName(), before[2].stationName());
    doc.undo();
    ASSERT_EQ(doc.stations().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(doc.stations()[i].stationName(), before[i].stationName());
    doc.removeStations({});
    EXPECT_EQ(doc.undoStack()->index(), steps);  // nothing to remove: no step
}

TEST(DocumentOperations, OverlaysAreAddedAsOneStepOrNotAtAll) {
    QTemporaryDir dir;
    const std::string line =
        R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {},
        "geometry": {"type": "LineString", "coordinates": [[-122.3, 38.2], [-121.0, 39.5]]}}]})";
    const QString a = QString::fromStdString(writeFile(dir, "a.geojson", line));
    const QString b = QString::fromStdString(writeFile(dir, "b.geojson", line));
    const QString missing = dir.filePath(QStringLiteral("missing.geojson"));
    MyDocument doc;
    install(doc, {station2D("A", -122.3, 38.2, 0, 0), station2D("B", -121.0, 39.5, 0, 0)}, 6, "LL");

    EXPECT_EQ(doc.addOverlays({{a}, {b}}), QString());
    EXPECT_EQ(doc.undoStack()->undoText(), QStringLiteral("Add Overlays"));
    // A file listed again moves to the end with its new style.
    EXPECT_EQ(doc.addOverlays({{a, Qt::red, 3.0}}), QString());
    EXPECT_EQ(doc.undoStack()->undoText(), QStringLiteral("Add Overlay"));
    const std::vector<MapSettings::Overlay> listed = doc.plotSettings().map.overlays;
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].path, b);
    EXPECT_EQ(listed[1], (MapSettings::Overlay{a, Qt::red, 3.0}));
    // A file that cannot be read changes nothing, the readable ones beside it included.
    const int steps = doc.undoStack()->count();
    const QString problem = doc.addOverlays({{b, Qt::green, 1.0}, {missing}});
    EXPECT_TRUE(problem.contains(QStringLiteral("missing.geojson"))) << problem.toStdString();
    EXPECT_EQ(doc.plotSettings().map.overlays, listed);
    EXPECT_EQ(doc.undoStack()->count(), steps);
    // One undo takes back the whole step: a in its first place and style.
    doc.undo();
    EXPECT_EQ(doc.plotSettings().map.overlays,
              (std::vector<MapSettings::Overlay>{MapSettings::Overlay{a}, MapSettings::Overlay{b}}));
    doc.removeOverlays();
    EXPECT_TRUE(doc.plotSettings().map.overlays.empty());
}

}  // namespace
}  // namespace ostrel
