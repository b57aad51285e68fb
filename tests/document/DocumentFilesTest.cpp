// The document's file flows as a window drives them: polygons replacing or added to the present
// ones, stations written in the table's order after the derived state is brought up to date, the
// table's copied rows and the drop rule, the plot rectangle kept by saved documents, and the
// progress texts of reading, writing and plotting.

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "DocumentFixtures.h"

namespace ostrel {
namespace {

using testing::install;
using testing::station2D;

using Answer = MyDocument::ReplaceAnswer;

std::string writeFile(const QTemporaryDir& dir, const char* name, const std::string& text) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.data(), qint64(text.size()));
    return path.toStdString();
}

std::string readFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

// Three UTM stations in zone 30 spread 10 km east-west and 2 km north-south.
std::vector<Station> utmStations() {
    return {station2D("North", 305000, 7000, 0.01, 0.02), station2D("West", 300000, 6000, 0.02, 0.01),
            station2D("East", 310000, 5000, 0.03, 0.01)};
}

TEST(DocumentPolygons, ReplaceAddOrCancelAfterTheFirstLoad) {
    const Polygon first = {{0, 0}, {10, 0}, {10, 10}};
    const Polygon second = {{1, 1}, {2, 2}, {1, 2}};
    struct Case {
        const char* name;
        Answer answer;
        std::vector<Polygon> expected;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"replace", Answer::Replace, {second}, true},
        {"add", Answer::Add, {first, second}, true},
        {"cancel", Answer::Cancel, {first}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyDocument doc;
        install(doc, utmStations(), 6, "UTM", 30);
        EXPECT_FALSE(doc.polygonsQuestionNeeded());
        // The first polygons are taken whatever the answer: there was nothing to ask about.
        doc.installReadPolygons({first}, Answer::Cancel);
        EXPECT_EQ(doc.polygons(), std::vector<Polygon>{first});
        EXPECT_TRUE(doc.polygonsQuestionNeeded());
        doc.setClean();
        QSignalSpy redraw(&doc, &MyDocument::plotNeedsRedraw);
        doc.installReadPolygons({second}, c.answer);
        EXPECT_EQ(doc.polygons(), c.expected);
        EXPECT_EQ(doc.polygonsForPlot(), c.expected);  // UTM points are drawn as they are
        EXPECT_EQ(doc.isModified(), c.changed);
        EXPECT_EQ(redraw.count(), c.changed ? 1 : 0);
        EXPECT_FALSE(doc.undoStack()->canUndo());
    }
}

TEST(DocumentPolygons, FileCoordinatesMustFitTheDocumentAndGeographicPointsAreProjected) {
    QTemporaryDir dir;
    const std::string plain =
        writeFile(dir, "plain.txt", "Ostrelpolygon\n300000\t5000\n310000\t7000\n305000\t8000\nend\n");
    MyDocument utm;
    install(utm, utmStations(), 6, "UTM", 30);
    PolygonsReadResult read = utm.readPolygonsFile(plain);
    ASSERT_TRUE(read.okayToRead);
    EXPECT_EQ(read.readPolygons.size(), 1u);
    MyDocument ll;
    install(ll, {station2D("A", -3, 40, 0.01, 0), station2D("B", -2, 40, 0, 0.01), station2D("C", -3, 41, 0, 0)}, 6,
            "LL");
    EXPECT_FALSE(ll.readPolygonsFile(plain).okayToRead);
    // Longitude and latitude are drawn in the stations' own zone, like the stations.
    ll.installReadPolygons({{{-3, 40}, {-2, 40}, {-3, 41}}});
    const ZoneTriple z = ll.avUtmZone();
    const Pair expected = TheOperator::utmForLongitude(-2, 40, z.zoneLong, z.zoneLat, z.lambda0);
    EXPECT_EQ(ll.polygonsForPlot().at(0).at(1), expected);
    EXPECT_EQ(ll.polygons().at(0).at(1), Pair(-2, 40));
}

TEST(DocumentStationsFile, WrittenInTheTableOrderAfterPendingWorkInTheAskedCoordinates) {
    QTemporaryDir dir;
    MyDocument doc;
    install(doc, utmStations(), 6, "UTM", 30);
    doc.computeBestFitForAll();
    doc.setDisplayOrder({2, 0, 1});
    EXPECT_TRUE(doc.writeStationsAsksCoordinates());
    // An edit leaves the results out of date; writing brings them up to date and redraws.
    doc.setStationValue(0, "u1", std::optional<double>(0.05));
    ASSERT_TRUE(doc.derivedState().shouldComputeStrain);
    QSignalSpy redraw(&doc, &MyDocument::plotNeedsRedraw);
    QSignalSpy started(&doc, &MyDocument::progressStarted);
    QSignalSpy finished(&doc, &MyDocument::progressFinished);
    const std::string utmPath = (dir.path() + QStringLiteral("/utm.txt")).toStdString();
    ASSERT_TRUE(doc.writeStationsToText(utmPath, "UTM").ok);
    EXPECT_FALSE(doc.derivedState().shouldComputeStrain);
    EXPECT_GE(redraw.count(), 1);
    ASSERT_FALSE(started.isEmpty());
    EXPECT_EQ(started.last().at(0).toString(), QStringLiteral("Writing stations. PLEASE WAIT"));
    EXPECT_EQ(finished.count(), started.count());
    EXPECT_EQ(readFile(utmPath),
              "Xe\t2\tUTM\t30\n"
              "East\t310000.0000\t5000.0000\t0.0300\t0.0010\t0.0100\t0.0010\n"
              "North\t305000.0000\t7000.0000\t0.0500\t0.0010\t0.0200\t0.0010\n"
              "West\t300000.0000\t6000.0000\t0.0200\t0.0010\t0.0100\t0.0010");

    // The same stations as longitude and latitude: read back, they come in the table's order.
    const std::string llPath = (dir.path() + QStringLiteral("/ll.txt")).toStdString();
    ASSERT_TRUE(doc.writeStationsToText(llPath, "LL").ok);
    EXPECT_EQ(readFile(llPath).substr(0, 8), "Xe\t2\tLL\n");
    MyDocument back;
    ASSERT_TRUE(back.readStationsFile(llPath).okayToRead);
    ASSERT_TRUE(back.acceptReadStations());
    ASSERT_EQ(back.stations().size(), 3u);
    EXPECT_EQ(back.stations()[0].stationName(), "East");
    EXPECT_EQ(back.coordinatesFormat(), "LL");
    const ZoneTriple z = TheOperator::zoneForSignedUtmZone(30);
    const Pair ll = TheOperator::llForEasting(310000, 5000, z.zoneLong, z.zoneLat, z.lambda0);
    EXPECT_NEAR(*back.stations()[0].x1i(), ll.first, 5e-5);
    EXPECT_NEAR(*back.stations()[0].x2i(), ll.second, 5e-5);

    // Plain data are written as they are, whatever was asked.
    MyDocument plainDoc;
    install(plainDoc, utmStations());
    EXPECT_FALSE(plainDoc.writeStationsAsksCoordinates());
    EXPECT_EQ(plainDoc.stationsWriteJob("LL").coordFormat, "");
}

// Stations from a GNSS velocity file are velocities per year; the document keeps knowing it when saved,
// and forgets it for an Ostrel station file (which does not say its time unit) and for older documents.
TEST(DocumentStationsFile, VelocityFilesMakeTheDocumentRatesPerYearUntilAnOstrelFileReplacesThem) {
    QTemporaryDir dir;
    const std::string psvelo = writeFile(dir, "v.vel",
                                         "237.5 38.25 12.5 -3.1 0.2 0.4 0.01 ALPH\n237.6 38.25 11 -2 0.2 0.4 0 BETA\n"
                                         "237.5 38.35 10 -4 0.2 0.4 0 GAMA\n");
    const std::string ostrel =
        writeFile(dir, "o.txt", "Xe\t2\nA\t0\t0\t0.01\t0.001\t0\t0.001\nB\t10\t0\t0.02\t0.001\t0.001\t0.001\n");
    const auto replaceWith = [](MyDocument& doc, const std::string& path) {
        ASSERT_TRUE(doc.readStationsFile(path).okayToRead) << path;
        if (!doc.acceptReadStations()) doc.answerReplaceQuestion(doc.replaceQuestion(), Answer::Replace);
    };

    MyDocument doc;
    EXPECT_FALSE(doc.ratesPerYear());
    replaceWith(doc, psvelo);
    EXPECT_EQ(doc.stations().size(), 3u);
    EXPECT_TRUE(doc.ratesPerYear());
    const QByteArray saved = doc.dataRepresentation();
    MyDocument reopened;
    ASSERT_TRUE(reopened.loadDataRepresentation(saved, nullptr));
    EXPECT_TRUE(reopened.ratesPerYear());
    MyDocument older;  // saved before the flag existed
    ASSERT_TRUE(older.loadDataRepresentation(testing::editRoot(saved, [](QCborArray& r) { r.removeLast(); }), nullptr));
    EXPECT_EQ(older.stations().size(), 3u);
    EXPECT_FALSE(older.ratesPerYear());

    replaceWith(doc, ostrel);
    EXPECT_EQ(doc.stations().size(), 2u);
    EXPECT_FALSE(doc.ratesPerYear());
    replaceWith(doc, psvelo);
    EXPECT_TRUE(doc.ratesPerYear());
}

TEST(DocumentTable, CopiedRowsFollowTheDisplayOrderWithEmptyCellsForAbsentValues) {
    MyDocument doc;
    std::vector<Station> st = utmStations();
    st[1].setU1Err(std::nullopt);
    st[2].setStationName("");
    install(doc, st, 6, "UTM", 30);
    doc.setDisplayOrder({2, 0, 1});
    // Rows 2 and 0 of the table (West and the unnamed station), each once, in table order;
    // "x1f" is the final position, "x3i" is absent in 2D; "bogus" is no field.
    const QString text = doc.rowsText({2, 0, 2, 7}, {"stationName", "x1i", "u1Err", "x1f", "x3i", "bogus"});
    EXPECT_EQ(text, QStringLiteral("\t310000.0000\t0.0010\t310000.0300\t\t\n"
                                   "West\t300000.0000\t\t300000.0200\t\t\n"));
    EXPECT_EQ(doc.rowsText({}, {"stationName"}), QString());
}

TEST(DocumentTable, ADropLoadsTheLastTextFile) {
    struct Case {
        QStringList dropped;
        QString loaded;
    };
    const std::vector<Case> cases = {
        {{"/d/a.txt", "/d/b.dat"}, "/d/a.txt"},   {{"/d/b.dat"}, ""},
        {{"/d/a.txt", "/d/c.text"}, "/d/c.text"}, {{"/d/C.TXT"}, "/d/C.TXT"},
        {{"/d/txt", "/d/a.txt.gz"}, ""},          {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(MyDocument::acceptableDroppedFile(c.dropped), c.loaded);
    }
}

TEST(DocumentPlotRectangle, ForwardsAnswerForThePlotAndSavedDocumentsKeepTheAutomaticRectangle) {
    MyDocument doc;
    install(doc, utmStations(), 6, "UTM", 30);
    // Without a plot view there is no view rectangle and the scale is one to one.
    EXPECT_EQ(doc.plotViewRect(), QRectF());
    EXPECT_EQ(doc.realToPlotScale(), 1.0);
    doc.setPlotViewSize(QSizeF(600, 600));
    EXPECT_EQ(doc.plotViewRect(), QRectF(0, 0, 600, 600));
    // x along the easting-like axis, y along the northing-like one.
    EXPECT_EQ(doc.automaticScaleRect(), QRectF(300000, 5000, 10000, 2000));
    EXPECT_FALSE(doc.userDefinedScale());
    EXPECT_EQ(doc.userDefinedRect(), doc.automaticScaleRect());
    EXPECT_DOUBLE_EQ(doc.realToPlotScale(), 10000 / (0.9 * 600));

    // A saved document keeps the rectangle shown, also when it was automatic.
    MyDocument reopened;
    QString error;
    ASSERT_TRUE(reopened.loadDataRepresentation(doc.dataRepresentation(), &error)) << error.toStdString();
    EXPECT_FALSE(reopened.plotSettings().userDefinedScale);
    EXPECT_EQ(reopened.plotSettings().userDefinedRect, QRectF(300000, 5000, 10000, 2000));

    doc.setClean();
    doc.setUserDefinedScale(true, QRectF(299000, 4000, 4000, 8000));
    EXPECT_TRUE(doc.isModified());
    EXPECT_TRUE(doc.userDefinedScale());
    EXPECT_EQ(doc.userDefinedRect(), QRectF(299000, 4000, 4000, 8000));
    EXPECT_DOUBLE_EQ(doc.realToPlotScale(), 8000 / (0.9 * 600));
    ASSERT_TRUE(reopened.loadDataRepresentation(doc.dataRepresentation(), &error));
    EXPECT_TRUE(reopened.userDefinedScale());
    EXPECT_EQ(reopened.userDefinedRect(), QRectF(299000, 4000, 4000, 8000));

    // No stations: the central 90 % of the view.
    MyDocument empty;
    empty.setPlotViewSize(QSizeF(800, 600));
    EXPECT_EQ(empty.automaticScaleRect(), QRectF(40, 30, 720, 540));
    EXPECT_DOUBLE_EQ(empty.realToPlotScale(), 1.0);
}

TEST(DocumentProgress, ReadingWritingAndPlottingSayWhatTheyDo) {
    QTemporaryDir dir;
    const std::string good = writeFile(dir, "good.txt",
                                       "Xe\t2\nA\t0\t0\t0.01\t0.001\t0\t0.001\nB\t10\t0\t0.02\t0.001\t0.001\t0.001\n"
                                       "C\t0\t10\t0.01\t0.001\t0.003\t0.001\nD\t10\t10\t0.02\t0.001\t0.004\t0.001\n");
    const std::string bad = writeFile(dir, "bad.txt", "nothing like stations\n");
    MyDocument doc;
    QSignalSpy started(&doc, &MyDocument::progressStarted);
    QSignalSpy renamed(&doc, &MyDocument::progressTextChanged);
    QSignalSpy finished(&doc, &MyDocument::progressFinished);

    const StationsReadResult refused = doc.readStationsFile(bad);
    EXPECT_FALSE(refused.okayToRead);
    EXPECT_NE(refused.reason.find("bad.txt"), std::string::npos) << refused.reason;
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(0).toString(), QStringLiteral("Reading data. PLEASE WAIT"));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(doc.stations().empty());

    ASSERT_TRUE(doc.readStationsFile(good).okayToRead);
    EXPECT_TRUE(doc.stations().empty());  // read, not yet installed
    // Installing ends with the plot drawing the new stations.
    renamed.clear();
    ASSERT_TRUE(doc.acceptReadStations());
    EXPECT_EQ(doc.stations().size(), 4u);
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0).at(0).toString(), QStringLiteral("Plotting. PLEASE WAIT"));

    // A cell computation goes on to the drawing of its cells when the plot is shown, not otherwise.
    renamed.clear();
    doc.computeDelaunay();
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0).at(0).toString(), QStringLiteral("Plotting. PLEASE WAIT"));
    doc.selectTab(MyDocument::StationsTab);
    renamed.clear();
    doc.computeDelaunay();
    EXPECT_EQ(renamed.count(), 0);
    EXPECT_EQ(finished.count(), started.count());
}

}  // namespace
}  // namespace ostrel
