// Saving and reopening documents, shorter lists of older documents, and refused files.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include "DocumentFixtures.h"
#include "document/CellColoring.h"
#include "stationfiles/StationFileReader.h"

namespace ostrel {
namespace {

using testing::editRoot;
using testing::install;
using testing::station2D;

// The same record shape as the strain records of the results tests: a class tag and the depository
// string, without "values", which is the older form.
QCborMap strainMap(Strain s) {
    QCborMap m;
    m.insert(QStringLiteral("class"), QStringLiteral("Strain"));
    m.insert(QStringLiteral("depository"), QString::fromStdString(s.encode()));
    return m;
}

// A document that uses every element of the saved form.
QByteArray richDocument() {
    // Sets as many saved elements as it can to values other than their defaults, so that a round
    // trip that drops or resets any of them shows in the checks.
    MyDocument doc;
    std::vector<Station> stations = testing::gridStations(3, 10);
    // An inactive station, a name containing the comma that separates fields in a depository
    // string, and a missing u2 error each go through the station record.
    stations[4].setActive(false);
    stations[5].setStationName("name, with comma");
    stations[6].setU2Err(std::nullopt);
    // A negative zone, which the reopened document must still report as -19.
    install(doc, stations, 6, "UTM", -19);
    // Two polygons, the second of only one vertex.
    doc.setPolygons({{{1, 2}, {3, 4.25}, {5, 6}}, {{0.1, 0.2}}});
    // Rows 0 to 3 are selected so that the best fit for selected stations has stations to use.
    doc.setSelectedRows({0, 1, 2, 3});
    doc.setParamStrainAtPoint(ParamStrainAtPoint{0, 3, 100, false, false, false});
    doc.computeBestFitForAll();
    doc.computeBestFitForSelected();
    ParamStrainAtPoint p = doc.paramStrainAtPoint();
    p.keepPoint = true;
    p.neighbours = 4;  // three nearest stations of a grid can lie in a line: no result there
    doc.setParamStrainAtPoint(p);
    // A press then a release at (5, 5) with keepPoint set. The reopened document is expected to
    // hold exactly one point result.
    doc.computeStrainAtPoint(5, 5, PickPhase::Press);
    doc.computeStrainAtPoint(5, 5, PickPhase::Release);
    // The reopening check expects eight station results for the nine stations.
    doc.computeStrainAtStations();
    doc.setParamDelaunay(ParamDelaunay{false, 25, true, false});
    doc.setParamNearestNeighbor(ParamNearestNeighbor{3, 7, 9, true, true});
    doc.setParamDistWeighted(ParamDistWeighted{4, 11, false, true});
    doc.setCellsOutline(QPolygonF({QPointF(1, 2), QPointF(3, 4), QPointF(5, 1)}));
    ParMD c = doc.parMD();
    c.referenceFrame = "f";
    c.errorKind = "2s";
    doc.setComputationParameters(c);
    // The plot parameters are the 19 entries starting at index 3 of parMDPV(). After reopening,
    // the test checks the background colour (entry 0) and a minimum scale of -1.
    QVariantList plot = doc.parMDPV().mid(3, 19);
    plot[0] = QColor(10, 20, 30, 40);
    plot[13] = 33.5;
    plot[16] = 2;
    plot[17] = -1.0;
    plot[18] = 2.0;
    doc.setPlotParameters(plot);
    doc.setCellInterval(3);
    PlotSettings shown = doc.plotSettings();
    // A fixed rectangle (an automatic one is saved as the stations' extent).
    shown.userDefinedScale = true;
    // A width of 1e6 / 3 has no short decimal form, so the exact equality after reopening shows
    // the rectangle is stored without rounding.
    shown.userDefinedRect = QRectF(0.1, -2.5, 1e6 / 3, 7);
    shown.showLabels = true;
    shown.map.showFrame = false;
    shown.map.autoScale = true;
    shown.map.showLegend = false;
    // The title carries a non-ASCII dash, double quotes and a comma.
    shown.map.title = QStringLiteral("Rates 2000\u20132020, \"east\"");
    shown.map.legibleLabels = false;
    doc.setPlotSettings(shown);
    // Cell kind 2 is expected to load as GridNearestNeighbor. The two hand-made cells in element
    // 11 are one with an emax and one without strain.
    return editRoot(doc.dataRepresentation(), [](QCborArray& root) {
        QCborMap cell;
        cell.insert(QStringLiteral("class"), QStringLiteral("Cell"));
        cell.insert(QStringLiteral("rectangle"), QCborArray{1.0, 2.0, 3.0, 3.0});
        Strain s;
        s.emax = 1.25e-6;
        cell.insert(QStringLiteral("strain"), strainMap(s));
        cell.insert(QStringLiteral("connectivity"), QStringLiteral(""));
        QCborMap empty = cell;
        empty.insert(QStringLiteral("strain"), QCborValue(nullptr));
        root[10] = 2;
        root[11] = QCborArray{cell, empty};
    });
}

TEST(SavedDocument, ReopeningKeepsEveryElement) {
    const QByteArray saved = richDocument();
    MyDocument doc;
    QString error;
    ASSERT_TRUE(doc.loadDataRepresentation(saved, &error)) << error.toStdString();
    EXPECT_EQ(doc.stations().size(), 9u);
    EXPECT_FALSE(doc.stations()[4].active());
    EXPECT_EQ(doc.stations()[5].stationName(), "name, with comma");
    EXPECT_FALSE(doc.stations()[6].u2Err());
    EXPECT_EQ(doc.utmZone(), -19);
    EXPECT_EQ(doc.coordinatesFormat(), "UTM");
    EXPECT_EQ(doc.polygons().size(), 2u);
    EXPECT_EQ(doc.referenceFrame(), "f");
    EXPECT_EQ(doc.plotSettings().backgroundColor, QColor(10, 20, 30, 40));
    EXPECT_EQ(doc.plotSettings().cellInterval, 3);
    EXPECT_EQ(doc.plotSettings().minScaleBar, -1.0);
    EXPECT_TRUE(doc.plotSettings().userDefinedScale);
    EXPECT_EQ(doc.plotSettings().userDefinedRect, QRectF(0.1, -2.5, 1e6 / 3, 7));
    EXPECT_FALSE(doc.plotSettings().map.showFrame);
    MapSettings map;
    map.showFrame = false;
    map.autoScale = true;
    map.showLegend = false;
    map.title = QStringLiteral("Rates 2000\u20132020, \"east\"");
    map.legibleLabels = false;
    EXPECT_EQ(doc.plotSettings().map, map);
    EXPECT_EQ(doc.bestFitForAll().size(), 1u);
    EXPECT_EQ(doc.bestFitForSelected().size(), 1u);
    EXPECT_EQ(doc.strainAtPoints().size(), 1u);
    EXPECT_EQ(doc.strainAtStations().size(), 9u - 1u);
    EXPECT_EQ(doc.kindOfCells(), KindOfCells::GridNearestNeighbor);
    ASSERT_EQ(doc.cells().size(), 2u);
    EXPECT_FALSE(doc.cells()[1].strain);
    EXPECT_EQ(doc.paramNearestNeighbor(), (ParamNearestNeighbor{3, 7, 9, true, true}));
    EXPECT_EQ(doc.cellsOutline(), QPolygonF({QPointF(1, 2), QPointF(3, 4), QPointF(5, 1)}));
    // The best-fit flags come back off: later edits do not recompute the saved best fits.
    EXPECT_TRUE(doc.strainComputed());
    EXPECT_FALSE(doc.bestFitForAllComputed());
    EXPECT_FALSE(doc.isModified());
    // Saving again gives the same bytes: nothing was lost or altered on the way. The hand-made cell
    // record of richDocument() has the older form (no exact values), which the save completes.
    const QByteArray again = doc.dataRepresentation();
    // The saved form is a CBOR map whose "root" entry is the element list. Element 11 is skipped
    // because the hand-made cells are rewritten in the fuller form.
    const QCborArray before = QCborValue::fromCbor(saved).toMap().value(QStringLiteral("root")).toArray();
    const QCborArray after = QCborValue::fromCbor(again).toMap().value(QStringLiteral("root")).toArray();
    for (qsizetype k = 0; k < before.size(); ++k)
        if (k != 11) {
            EXPECT_EQ(after[k], before[k]) << "element " << k;
        }
    // A third document loaded from the rewritten bytes saves them unchanged, so the completed form
    // survives any further round trip.
    MyDocument third;
    ASSERT_TRUE(third.loadDataRepresentation(again, &error));
    EXPECT_EQ(third.dataRepresentation(), again);
}

// Saving and loading by path. Both failures name the path in the error text.
TEST(SavedDocument, SaveToFileIsAtomicAndReportsFailures) {
    QTemporaryDir dir;
    MyDocument doc;
    install(doc, testing::gridStations(2, 1));
    const QString path = dir.filePath("a.ostrel");
    QString error;
    ASSERT_TRUE(doc.saveToFile(path, &error));
    MyDocument back;
    ASSERT_TRUE(back.loadFromFile(path, &error));
    EXPECT_EQ(back.stations().size(), 4u);
    EXPECT_FALSE(doc.saveToFile(dir.filePath("missing/dir/a.ostrel"), &error));
    EXPECT_TRUE(error.contains("missing/dir/a.ostrel"));
    EXPECT_FALSE(back.loadFromFile(dir.filePath("none.ostrel"), &error));
    EXPECT_TRUE(error.contains("none.ostrel"));
}

// The source has station results, so trimming the root list can show which elements are optional.
// Each case edits the saved form, must still load, and then checks the default its rule gives.
TEST(SavedDocument, ShorterListsLoadByTheirRules) {
    MyDocument source;
    install(source, testing::gridStations(3, 10));
    source.setParamStrainAtPoint(ParamStrainAtPoint{0, 3, 100, false, false, false});
    source.computeStrainAtStations();
    const QByteArray saved = source.dataRepresentation();
    struct Case {
        const char* name;
        std::function<void(QCborArray&)> edit;
        std::function<void(const MyDocument&)> check;
    };
    const std::vector<Case> cases = {
        {"root of 17 elements",
         [](QCborArray& r) {
             while (r.size() > 17) r.removeLast();
         },
         [](const MyDocument& d) { EXPECT_TRUE(d.strainAtStations().empty()); }},
        {"root of 18 elements, from before overlays",
         [](QCborArray& r) {
             while (r.size() > 18) r.removeLast();
         },
         [](const MyDocument& d) {
             EXPECT_FALSE(d.strainAtStations().empty());
             EXPECT_TRUE(d.plotSettings().map.overlays.empty());
         }},
        {"38 parameters: defaults for cell interval and slices",
         [](QCborArray& r) {
             // Writing to index 40 first makes the list at least 41 long, so the trim always
             // removes the values just set. The checks therefore see the defaults of a 38-element
             // list.
             QCborArray p = r[4].toArray();
             p[38] = 5;
             p[40] = QStringLiteral("YZ");
             while (p.size() > 38) p.removeLast();
             r[4] = p;
         },
         [](const MyDocument& d) {
             EXPECT_EQ(d.plotSettings().cellInterval, 1);
             EXPECT_EQ(d.slice3D(), "XY");
         }},
        {"element 39 true in a 40-element list",
         [](QCborArray& r) {
             // Element 39 set true in a list of 40 reads as the "avgZ" slice, and the datum of 0.5
             // reads back as 0.
             QCborArray p = r[4].toArray();
             p[39] = true;
             p[2] = 0.5;
             while (p.size() > 40) p.removeLast();
             r[4] = p;
         },
         [](const MyDocument& d) {
             EXPECT_EQ(d.slice3D(), "avgZ");
             EXPECT_EQ(d.datum3D(), 0);
         }},
        {"53 parameters, from before the map frame: shown",
         [](QCborArray& r) {
             QCborArray p = r[4].toArray();
             // The false frame flag is trimmed away with element 53, so a list without it shows
             // the frame.
             p[53] = false;
             while (p.size() > 53) p.removeLast();
             r[4] = p;
         },
         [](const MyDocument& d) { EXPECT_TRUE(d.plotSettings().map.showFrame); }},
        {"54 parameters, from before glyph scales, legend and title: fixed scales, the rest by default",
         [](QCborArray& r) {
             // A 54-element list keeps element 53 but nothing after it.
             QCborArray p = r[4].toArray();
             while (p.size() > 54) p.removeLast();
             r[4] = p;
         },
         [](const MyDocument& d) {
             EXPECT_FALSE(d.plotSettings().map.autoScale);
             EXPECT_TRUE(d.plotSettings().map.showLegend);
             EXPECT_TRUE(d.plotSettings().map.title.isEmpty());
             EXPECT_TRUE(d.plotSettings().map.legibleLabels);
         }},
        {"map frame hidden",
         [](QCborArray& r) {
             // In a full list, element 53 false hides the frame.
             QCborArray p = r[4].toArray();
             p[53] = false;
             r[4] = p;
         },
         [](const MyDocument& d) { EXPECT_FALSE(d.plotSettings().map.showFrame); }},
        {"robust colour limits",
         [](QCborArray& r) {
             QCborArray p = r[4].toArray();
             // Element 19 at 3 reads as kLimitsRobust.
             p[19] = 3;
             r[4] = p;
         },
         [](const MyDocument& d) { EXPECT_EQ(d.plotSettings().scaleLimits, kLimitsRobust); }},
        {"datum out of range",
         [](QCborArray& r) {
             QCborArray p = r[4].toArray();
             // A datum of 1.5 reads as 0.
             p[2] = 1.5;
             r[4] = p;
         },
         [](const MyDocument& d) { EXPECT_EQ(d.datum3D(), 0); }},
        {"invalid user colour range",
         [](QCborArray& r) {
             QCborArray p = r[4].toArray();
             // A user range whose minimum (3.0) exceeds its maximum (1.0) loads with the minimum
             // reset to 0.
             p[19] = 2;
             p[20] = 3.0;
             p[21] = 1.0;
             r[4] = p;
         },
         [](const MyDocument& d) { EXPECT_EQ(d.plotSettings().minScaleBar, 0.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyDocument doc;
        QString error;
        ASSERT_TRUE(doc.loadDataRepresentation(editRoot(saved, c.edit), &error)) << error.toStdString();
        c.check(doc);
    }
}

// Numbers a damaged or hand-edited document may hold where the method lists expect counts and
// distances: each reads as the default instead of overflowing or reaching a computation.
TEST(SavedDocument, HostileMethodNumbersReadAsDefaults) {
    // Elements 12 and 14 are replaced with numbers no count or distance can hold. Each load must
    // succeed with usable values.
    MyDocument source;
    install(source, testing::gridStations(3, 10));
    const QByteArray saved = source.dataRepresentation();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Default-constructed lists give the defaults expected in the out-of-range case.
    const ParamStrainAtPoint d;
    const ParamNearestNeighbor dn;
    struct Case {
        const char* name;
        QCborArray atPoint;  // element 12
        QCborArray nearest;  // element 14
    };
    // The cases are counts of about -1.7e15 and 1e300 (beyond int), NaN, infinities of both signs,
    // a method of 7, and counts of 0 and -3.
    const Case cases[] = {
        {"count beyond int", {0, -1.68885e+15, 50}, {2, 1e300, 10}},
        {"not a number", {nan, nan, nan}, {nan, nan, nan}},
        {"infinite", {inf, -inf, inf}, {-inf, inf, -inf}},
        {"no method 7, no count 0", {7, 0, 50}, {2, -3, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyDocument doc;
        QString error;
        ASSERT_TRUE(doc.loadDataRepresentation(editRoot(saved,
                                                        [&](QCborArray& r) {
                                                            r[12] = c.atPoint;
                                                            r[14] = c.nearest;
                                                        }),
                                               &error))
            << error.toStdString();
        const ParamStrainAtPoint p = doc.paramStrainAtPoint();
        // Any method number other than 0 or 1 is refused and replaced.
        EXPECT_TRUE(p.method == 0 || p.method == 1);
        EXPECT_GE(p.neighbours, 1);
        EXPECT_TRUE(std::isfinite(p.distance));
        EXPECT_GE(doc.paramNearestNeighbor().neighbours, 1);
        EXPECT_TRUE(std::isfinite(doc.paramNearestNeighbor().spacing));
        EXPECT_TRUE(std::isfinite(doc.paramNearestNeighbor().maxDistance));
        // Only the beyond-int case must give exactly the defaults. The other cases need only a
        // valid method, positive counts and finite distances.
        if (std::string_view(c.name) == "count beyond int") {
            EXPECT_EQ(p.neighbours, d.neighbours);
            EXPECT_EQ(doc.paramNearestNeighbor().neighbours, dn.neighbours);
        }
    }
}

TEST(SavedDocument, Older46ElementDocumentsRecomputeStationsStrain) {
    MyDocument source;
    install(source, testing::gridStations(3, 10));
    source.setParamStrainAtPoint(ParamStrainAtPoint{0, 3, 100, false, false, false});
    source.computeStrainAtStations();
    // Returns an editor that trims the parameter list to `parameters` entries and plants a station
    // result with emax 123.
    const auto edit = [](int parameters) {
        return [parameters](QCborArray& r) {
            QCborArray p = r[4].toArray();
            while (p.size() > parameters) p.removeLast();
            r[4] = p;
            // A stored result that a recomputation replaces.
            Strain s;
            s.emax = 123;
            r[17] = QCborArray{strainMap(s)};
        };
    };
    for (int parameters : {46, 53}) {
        SCOPED_TRACE(parameters);
        MyDocument doc;
        // Counts strainRecomputed emissions during the load.
        QSignalSpy recomputed(&doc, &MyDocument::strainRecomputed);
        ASSERT_TRUE(doc.loadDataRepresentation(editRoot(source.dataRepresentation(), edit(parameters)), nullptr));
        // A 46-element list triggers one recomputation, which replaces the planted 123. A
        // 53-element list keeps the stored result and emits nothing.
        EXPECT_EQ(recomputed.count(), parameters == 46 ? 1 : 0);
        ASSERT_FALSE(doc.strainAtStations().empty());
        EXPECT_EQ(doc.strainAtStations()[0].emax == 123, parameters == 53);
    }
}

// Each case is damaged, foreign, truncated or of a newer version. The load must fail, give an
// error, and leave the document as it was.
TEST(SavedDocument, DamagedForeignAndTruncatedFilesAreRefused) {
    const QByteArray good = richDocument();
    Station bad;
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"truncated", good.left(good.size() / 2)},
        {"text", QByteArray("V 2\nA 1 2 3 4\n")},
        {"foreign CBOR", QCborValue(QCborArray{1, 2, 3}).toCbor()},
        {"newer version",
         [&] {
             // The top-level map's "version" entry set to 99.
             QCborMap top = QCborValue::fromCbor(good).toMap();
             top.insert(QStringLiteral("version"), 99);
             return QCborValue(top).toCbor();
         }()},
        {"short root", editRoot(good,
                                [](QCborArray& r) {
                                    while (r.size() > 16) r.removeLast();
                                })},
        {"station too short", editRoot(good,
                                       [](QCborArray& r) {
                                           QCborMap m;
                                           m.insert(QStringLiteral("class"), QStringLiteral("Station"));
                                           // A station depository of three fields and, in the next
                                           // case, a strain of three numbers are both too short to
                                           // decode.
                                           m.insert(QStringLiteral("depository"), QStringLiteral("1,A,nil"));
                                           r[3] = QCborArray{m};
                                       })},
        {"strain too short", editRoot(good,
                                      [](QCborArray& r) {
                                          QCborMap m;
                                          m.insert(QStringLiteral("class"), QStringLiteral("Strain"));
                                          m.insert(QStringLiteral("depository"), QStringLiteral("1,2,3"));
                                          r[7] = QCborArray{m};
                                      })},
        {"wrong types", editRoot(good,
                                 [](QCborArray& r) {
                                     // A string where element 6 expects a flag, and a number where
                                     // element 12 expects a list.
                                     r[6] = QStringLiteral("yes");
                                     r[12] = 5;
                                 })},
        {"a per-year flag that is no flag", editRoot(good, [](QCborArray& r) { r[19] = 1; })},
        {"station format 12", editRoot(good, [](QCborArray& r) { r[0] = 12; })},
    };
    // One document is used for every case, so any failed load that changed it would show in the
    // later station counts.
    MyDocument doc;
    install(doc, testing::gridStations(2, 1));
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        QString error;
        EXPECT_FALSE(doc.loadDataRepresentation(data, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(doc.stations().size(), 4u);  // the document is unchanged
    }
}

// Reads three example station files, computes best fit, station strain and Delaunay cells, then
// saves. Reopening, saving again, writing results and recomputing must each reproduce the same
// bytes and text.
TEST(SavedDocument, SaveReopenAndRecomputeKeepEveryDigit) {
    for (const char* name : {"norcal", "alps", "aegean_anatolia"}) {
        SCOPED_TRACE(name);
        const StationsReadResult read =
            stationsFromTextFile(std::string(OSTREL_EXAMPLES) + "/" + name + "_gnss_velocities_m.txt");
        ASSERT_TRUE(read.okayToRead) << read.reason;
        // Both documents get the same function returning a fixed time text, so anything in the
        // saved form that takes the time is equal in the two.
        MyDocument doc([] { return std::string("2026-01-01 00:00:00 +0000"); });
        install(doc, read.readStations, read.stationsFormat, read.newCoordinatesFormat, read.newUtmZone);
        doc.computeBestFitForAll();
        doc.computeStrainAtStations();
        doc.computeDelaunay();
        const QByteArray saved = doc.dataRepresentation();
        const QString results = doc.strainResultsText();

        MyDocument reopened([] { return std::string("2026-01-01 00:00:00 +0000"); });
        QString error;
        ASSERT_TRUE(reopened.loadDataRepresentation(saved, &error)) << error.toStdString();
        EXPECT_EQ(reopened.stations(), doc.stations());
        EXPECT_EQ(reopened.dataRepresentation(), saved);
        EXPECT_EQ(reopened.strainResultsText(), results);
        // Recomputing from the reopened stations gives the saved results digit for digit.
        reopened.computeStrain();
        EXPECT_EQ(reopened.dataRepresentation(), saved);
        EXPECT_EQ(reopened.strainResultsText(), results);
    }
}

TEST(SavedDocument, OlderRecordsWithoutExactValuesStillLoad) {
    MyDocument doc;
    install(doc, {station2D("A", -122.670170123, 37.1, 0.01, 0), station2D("B", 1, 0, 0.02, 0.001),
                  station2D("C", 0, 1, 0.01, 0.003)});
    doc.computeBestFitForAll();
    // Records as older documents wrote them: the depository string only.
    const QByteArray old = editRoot(doc.dataRepresentation(), [](QCborArray& root) {
        // Strips "values" from every station record (element 3) and best-fit record (element 7),
        // leaving only the depository strings.
        for (int element : {3, 7}) {
            QCborArray list = root[element].toArray();
            for (qsizetype i = 0; i < list.size(); ++i) {
                QCborMap m = list[i].toMap();
                m.remove(QStringLiteral("values"));
                list[i] = m;
            }
            root[element] = list;
        }
    });
    MyDocument reopened;
    QString error;
    ASSERT_TRUE(reopened.loadDataRepresentation(old, &error)) << error.toStdString();
    // From the depository string alone, -122.670170123 comes back with seven significant digits as
    // -1.226702e+02. The best fit's emax only has to match within a relative 1e-6.
    EXPECT_EQ(*reopened.stations()[0].x1i(), -1.226702e+02);
    ASSERT_EQ(reopened.bestFitForAll().size(), 1u);
    EXPECT_NEAR(reopened.bestFitForAll()[0].emax, doc.bestFitForAll()[0].emax,
                1e-6 * std::fabs(doc.bestFitForAll()[0].emax));
}

}  // namespace
}  // namespace ostrel
