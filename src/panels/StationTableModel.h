#pragma once
// The stations table: a model over the document's own station list, shown in the document's
// display order, edited through the document's undoable "Edit", sorted by any column, dragging
// out the selected rows as tab-separated text and taking dropped station files.

#include <QAbstractTableModel>
#include <QStringList>

#include <string_view>
#include <vector>

namespace ostrel {

class MyDocument;

class StationTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The nineteen columns of the table: 0 the active switch, 1 the name, 2 to 18 the numbers, 18
    // the correlation of the east and north errors (shown only when a station has one, not edited).
    static constexpr int kColumnCount = 19;
    static constexpr int kCorrelationColumn = 18;
    // The station field each column shows.
    static constexpr std::string_view kColumnKeys[kColumnCount] = {
        "active", "stationName", "x1i", "x2i", "x3i",     "u1",     "u1Err",     "u2",     "u2Err",  "u3",
        "u3Err",  "x1f",         "x2f", "x3f", "azimuth", "plunge", "magnitude", "radius", "u12Corr"};

    explicit StationTableModel(MyDocument* document, QObject* parent = nullptr);

    // The column title for the document's coordinates format.
    static QString columnTitle(int column, const std::string& coordinatesFormat);
    // The columns a station format shows, in order: the four fixed ones, then the format's own.
    static std::vector<int> columnsOfFormat(int stationsFormat);
    // The columns the document's stations show: those of its format, and the correlation when any
    // station has one.
    static std::vector<int> columnsOfDocument(const MyDocument& document);
    // Tab-separated text of the given rows (display rows, taken in display order) over the given
    // columns: names as they are, numbers "%.4f", an absent value an empty cell; each cell ends
    // with a tab, the last of a row with a line feed.
    QString rowsText(std::vector<int> rows, const std::vector<int>& columns) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // The station file a drop offers: the last dropped name ending in ".txt" or ".text".
    static QString acceptableDroppedFile(const QMimeData* data);

    // The columns shown now (the window sets them with the format); copies and drags use them.
    void setShownColumns(std::vector<int> columns) { shownColumns_ = std::move(columns); }
    const std::vector<int>& shownColumns() const { return shownColumns_; }

public slots:
    // Re-reads every cell and title (after changes of derived values, formats or settings, which
    // come without a per-station signal); a reset only when the number of stations is not the one
    // the typed signals left, which they keep in step.
    void refresh();

signals:
    // An edit was refused; the message names the station and the column.
    void editRefused(const QString& message);
    void fileDropped(const QString& path);

private:
    int stationAt(int row) const;
    // Whether the table shows the stations in their stored order (no sort in effect).
    bool inStoredOrder() const;
    // The document's typed changes of its station list, whoever makes them (a command, its undo,
    // a panel). Rows come and go one by one while the table shows the stored order; under a sort
    // the document drops its display order with the change, so the table is reset.
    void stationAboutToBeInserted(int index);
    void stationInserted(int index);
    void stationAboutToBeRemoved(int index);
    void stationRemoved(int index);
    void stationsEdited(int first, int last);

    MyDocument* doc_;
    int rows_ = 0;
    bool resetting_ = false;  // a row change under a sort, carried out as a reset
    std::vector<int> shownColumns_;
};

}  // namespace ostrel
