/*
 * Sets up a QTableView for the station table: whole-row extended selection, sorting by header
 * click, copy-only drag and drop, and fixed row and column sizes. It also converts between the
 * selection model's ranges and an ascending list of display rows, and can push an open cell
 * editor's value into the model before another action.
 */
#include "panels/StationTableView.h"

#include <QHeaderView>

namespace ostrel {

StationTableView::StationTableView(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("stationsTable"));
    setAccessibleName(QStringLiteral("Stations"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(true);
    setAlternatingRowColors(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(false);
    // With AnyKeyPressed, typing in a selected cell starts editing it.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Fixed row heights and column widths: measuring 10^5 rows would stall the window.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultSectionSize(104);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 shows no column as sorted at first, matching a table in stored order.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void StationTableView::commitPendingEdit() {
    if (state() != QAbstractItemView::EditingState) return;
    // The editor of the current index is committed to the model and then closed; when that index
    // has no editor, nothing happens.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

std::vector<int> StationTableView::selectedRowList() const {
    std::vector<int> rows;
    if (!selectionModel()) return rows;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        for (int row = r.top(); row <= r.bottom(); ++row) rows.push_back(row);
    // Ranges can overlap or come in any order, so rows are sorted and duplicates removed.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void StationTableView::selectRowList(const std::vector<int>& rows) {
    if (!model() || !selectionModel()) return;
    QItemSelection selection;
    const int last = model()->columnCount() - 1;
    // One range per run of consecutive rows, so that selecting 10^5 rows stays cheap.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        selection.select(model()->index(rows[i], 0), model()->index(rows[j], last));
        i = j + 1;
    }
    // ClearAndSelect drops the previous selection, so only these rows end up selected.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

}  // namespace ostrel
