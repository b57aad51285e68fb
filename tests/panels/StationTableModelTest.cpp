// The stations table model over a document: a sound item model that follows the document's changes
// row by row, titles by coordinates format,
// sorting that keeps absent values last, and the text of copied rows.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "document/MyDocument.h"
#include "panels/StationTableModel.h"

namespace ostrel {

namespace {
// u1 and u2 are always 1 and 2. x and u3 may be nullopt, which the sorting and copying tests use
// to get empty cells.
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

// setReadStations stages the read and acceptReadStations makes it the document's stations. The
// second field is 2 for an even format and 3 for an odd one, so format 4 gives 2 and format 5
// gives 3.
void install(MyDocument& doc, std::vector<Station> stations, int format, const std::string& coordinates) {
    doc.setReadStations(ReadStations{format, format % 2 == 0 ? 2 : 3, coordinates, 30, std::move(stations)});
    doc.acceptReadStations();
}
}  // namespace

// The model is built over a live document and checked through the document's own insert, edit,
// remove and undo calls, not through model setters.
class StationTableModelTest : public QObject {
    Q_OBJECT

private slots:
    void isASoundModelThroughEditsAndUndo() {
        MyDocument doc;
        StationTableModel model(&doc);
        // The tester checks the model's structure after each signal it emits, so an inconsistent
        // insert or reset fails the test at once.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // No refresh: the model follows the document's own signals.
        install(doc, {station("B", 2, 0), station("A", 1, 0)}, 4, "");
        QCOMPARE(model.rowCount(), 2);
        // Inserting at index 2 of two stations appends C at the end.
        doc.insertStation(2, station("C", 3, 0));
        QCOMPARE(model.rowCount(), 3);
        model.sort(1, Qt::AscendingOrder);
        QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("A"));
        // Undo removes C, and row 1 then shows A again, so the table is back to the stored order
        // B, A rather than the sorted one.
        doc.undo();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("A"));
    }

    void followsTheDocumentRowByRow() {
        MyDocument doc;
        StationTableModel model(&doc);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        install(doc, {station("A", 1, 0), station("B", 2, 0), station("C", 3, 0)}, 4, "");
        // The spies are attached after install, so the reset caused by loading is not counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The persistent index follows C as rows move: from row 2 to 3 after the insert at 1, then
        // back to 2 after the removal of row 0.
        const QPersistentModelIndex c(model.index(2, 1));

        // Insert, edit, remove and their undo and redo each touch one row; the rest stays put.
        doc.insertStation(1, station("N", 9, 0));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.last().at(1).toInt(), 1);
        QCOMPARE(c.row(), 3);
        // After the insert, C is row 3, and column 2 shows x1i, so the edited cell reads "4.5".
        QVERIFY(doc.setStationValue(3, "x1i", std::optional<double>(4.5)));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 3);
        QCOMPARE(changed.last().at(1).toModelIndex().row(), 3);
        QCOMPARE(model.data(c, Qt::DisplayRole).toString(), QStringLiteral("C"));
        QCOMPARE(model.data(model.index(3, 2), Qt::DisplayRole).toString(), QStringLiteral("4.5"));
        doc.removeStation(0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.last().at(1).toInt(), 0);
        QCOMPARE(c.row(), 2);
        // The first two undos revert the removal and the edit, so C's cell reads "3" again. The
        // third removes N, and none of the three resets the model.
        doc.undo();
        doc.undo();
        QCOMPARE(model.data(model.index(3, 2), Qt::DisplayRole).toString(), QStringLiteral("3"));
        doc.undo();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(c.row(), 2);
        QCOMPARE(resets.count(), 0);

        // Under a sort the document drops its display order with the change: the table resets
        // and then shows the stored order.
        model.sort(1, Qt::DescendingOrder);
        QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("C"));
        // Stored order A, B, C loses B, so the table shows A, C, not the sorted C, A.
        doc.removeStation(1);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("A"));
        QCOMPARE(model.data(model.index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("C"));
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
            // columnTitle takes a column number and a coordinates format string. The empty format
            // gives the bare titles.
            QCOMPARE(StationTableModel::columnTitle(2, c.format), QString::fromLatin1(c.x1));
            QCOMPARE(StationTableModel::columnTitle(5, c.format), QString::fromLatin1(c.u1));
            QCOMPARE(StationTableModel::columnTitle(12, c.format), QString::fromLatin1(c.x2f));
        }
        QCOMPARE(StationTableModel::columnsOfFormat(9), (std::vector<int>{0, 1, 2, 3, 4, 5, 7, 9, 17}));
    }

    // kCorrelationColumn is appended to a format's columns only when some station has a u12
    // correlation. Its cell is empty for stations without one and is never editable.
    void correlationColumnOnlyWhenAStationHasOne() {
        MyDocument plain;
        install(plain, {station("A", 1, 0), station("B", 2, 0)}, 6, "LL");
        // No station here has a correlation, so the columns are exactly the format's.
        QCOMPARE(StationTableModel::columnsOfDocument(plain), StationTableModel::columnsOfFormat(6));
        MyDocument doc;
        StationTableModel model(&doc);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int corr = StationTableModel::kCorrelationColumn;
        Station b = station("B", 2, 0);
        b.setU12Corr(-0.25);
        install(doc, {station("A", 1, 0), b}, 6, "LL");
        std::vector<int> withCorrelation = StationTableModel::columnsOfFormat(6);
        withCorrelation.push_back(corr);
        QCOMPARE(StationTableModel::columnsOfDocument(doc), withCorrelation);
        QCOMPARE(model.headerData(corr, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Corr(east,north)"));
        QCOMPARE(model.data(model.index(0, corr), Qt::DisplayRole).toString(), QString());
        QCOMPARE(model.data(model.index(1, corr), Qt::DisplayRole).toString(), QStringLiteral("-0.25"));
        QVERIFY(!(model.flags(model.index(1, corr)) & Qt::ItemIsEditable));
        // Kept with the whole station through a removal and its undo.
        doc.removeStation(1);
        doc.undo();
        QCOMPARE(doc.stations().at(1).u12Corr(), std::optional<double>(-0.25));
    }

    // Column 2 holds B = 2, N absent and A = 1. Descending gives B, A, N as stored {0, 2, 1};
    // ascending gives A, B, N as {2, 0, 1}. N stays last both ways.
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
        // The selected stored row 0 (B) is reported at its displayed row, which is 1 after the
        // ascending sort.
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
        // With no rows the text is empty, not a lone newline.
        QCOMPARE(model.rowsText({}, {0, 1, 2}), QString());
    }
};

}  // namespace ostrel

// QTEST_MAIN supplies main. The moc include is needed for the Q_OBJECT class declared in this
// file.
QTEST_MAIN(ostrel::StationTableModelTest)
#include "StationTableModelTest.moc"
