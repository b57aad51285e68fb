#pragma once
// The stations table view: rows selected whole, columns laid out by the station format, the
// selected rows dragged out as text, station files dropped in.

#include <QTableView>

namespace ostrel {

class StationTableView : public QTableView {
    Q_OBJECT

public:
    explicit StationTableView(QWidget* parent = nullptr);
    // Commits the value being typed into a cell, if any (before saving, undoing or reading a file).
    void commitPendingEdit();
    // The display rows now selected, ascending.
    std::vector<int> selectedRowList() const;
    // Selects exactly `rows` (display rows, ascending).
    void selectRowList(const std::vector<int>& rows);
};

}  // namespace ostrel
