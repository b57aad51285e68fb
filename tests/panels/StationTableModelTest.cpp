// The stations table model over a document: a sound item model, titles by coordinates format,
// sorting that keeps absent values last, and the text of copied rows.

#include <QAbstractItemModelTester>
#include <QTest>

#include "document/MyDocument.h"
#include "panels/StationTableModel.h"

namespace ostrel {

namespace {
Station station(const std::string& name, std::optional<double> x, double y, std::optional<double> u3 = {}) {
    Station s;
    s.setStationName(name);
    s.setX1i(x);
    s.setX2i(y);
    s.setU1(1);
    s.setU2(2);
    s.setU3(u3);
    return s;
}

void install(MyDocument& doc, std::vector<Station> stations, int format, const std::string& coordinates) {
    doc.setReadStations(ReadStations{format, format % 2 == 0 ? 2 : 3, coordinates, 30, std::move(stations)});
    doc.acceptReadStations();
}
}  // namespace

class StationTableModelTest : public QObject {
    Q_OBJECT

private slots:
    void isASoundModelThroughEditsAndUndo() {
        MyDocument doc;
        StationTableModel model(&doc);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        install(doc, {station("B", 2, 0), station("A", 1, 0)}, 4, "");
        model.refresh();
        QCOMPARE(model.rowCount(), 2);
        doc.insertStation(2, station("C", 3, 0));
        model.refresh();
        QCOMPARE(model.rowCount(), 3);
        model.sort(1, Qt::AscendingOrder);
        QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("A"));
        doc.undo();
        model.refresh();
        QCOMPARE(model.rowCount(), 2);
    }

    void titlesFollowTheCoordinatesFormat() {
        const struct {
            const char* format;
            const char* x1;
            const char* u1;
            const char* x2f;
        } cases[] = {{"LL", "X1(long)", "u1(east)", "x2(lat)"},
                     {"UTM", "X1(east)", "u1(east)", "x2(north)"},
                     {"", "X1", "u1", "x2"}};
        for (const auto& c : cases) {
            QCOMPARE(StationTableModel::columnTitle(2, c.format), QString::fromLatin1(c.x1));
            QCOMPARE(StationTableModel::columnTitle(5, c.format), QString::fromLatin1(c.u1));
            QCOMPARE(StationTableModel::columnTitle(12, c.format), QString::fromLatin1(c.x2f));
        }
        QCOMPARE(StationTableModel::columnsOfFormat(9), (std::vector<int>{0, 1, 2, 3, 4, 5, 7, 9, 17}));
    }

    void sortingKeepsAbsentValuesLastAndTheSelectionWithItsStations() {
        MyDocument doc;
        StationTableModel model(&doc);
        install(doc, {station("B", 2, 0), station("N", std::nullopt, 0), station("A", 1, 0)}, 4, "");
        model.refresh();
        doc.setSelectedRows({0});  // B
        model.sort(2, Qt::DescendingOrder);
        QCOMPARE(doc.displayOrder(), (std::vector<int>{0, 2, 1}));
        model.sort(2, Qt::AscendingOrder);
        QCOMPARE(doc.displayOrder(), (std::vector<int>{2, 0, 1}));
        QCOMPARE(doc.selectedRows(), (std::vector<int>{1}));
        QCOMPARE(model.data(model.index(2, 2), Qt::DisplayRole).toString(), QString());
    }

    void rowsTextLeavesAbsentValuesEmpty() {
        MyDocument doc;
        StationTableModel model(&doc);
        install(doc, {station("P", 1, 2, 0.5), station("Q", 3, 4)}, 5, "UTM");
        model.refresh();
        // The first column is never copied; x1 is the final position, X1 the initial one.
        QCOMPARE(model.rowsText({1, 0}, {0, 1, 2, 9, 11}),
                 QStringLiteral("P\t1.0000\t0.5000\t2.0000\nQ\t3.0000\t\t4.0000\n"));
        QCOMPARE(model.rowsText({}, {0, 1, 2}), QString());
    }
};

}  // namespace ostrel

QTEST_MAIN(ostrel::StationTableModelTest)
#include "StationTableModelTest.moc"
