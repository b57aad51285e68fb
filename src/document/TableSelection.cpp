/*
 * Keeps a table's row order as displayOrder, mapping each row to a station index, and the
 * selection as sorted row numbers. selectedStations maps the rows through the order, and reorder
 * uses that to keep the same stations selected under a new order.
 */
#include "document/TableSelection.h"

#include <algorithm>
#include <numeric>

namespace ostrel {

void TableSelection::reset(std::size_t count) {
    displayOrder.resize(count);
    std::iota(displayOrder.begin(), displayOrder.end(), 0);
    selectedRows.clear();
}

// Rejects any order that is not a permutation of 0..n-1 and changes nothing. For n = 3, {2,0,0}
// sorts to {0,0,2}, which fails. Otherwise the selected station 2 becomes row 0 under {2,0,1}.
bool TableSelection::reorder(std::vector<int> order) {
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> identity(displayOrder.size());
    std::iota(identity.begin(), identity.end(), 0);
    if (sorted != identity) return false;
    std::vector<bool> selected(displayOrder.size(), false);
    for (int station : selectedStations()) selected[std::size_t(station)] = true;
    displayOrder = std::move(order);
    selectedRows.clear();
    for (std::size_t r = 0; r < displayOrder.size(); ++r)
        if (selected[std::size_t(displayOrder[r])]) selectedRows.push_back(int(r));
    return true;
}

// Duplicate rows and rows outside the table are dropped, and the rest are kept sorted.
void TableSelection::selectRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&](int r) { return r < 0 || std::size_t(r) >= displayOrder.size(); });
    selectedRows = std::move(rows);
}

std::vector<int> TableSelection::selectedStations() const {
    std::vector<int> stations;
    stations.reserve(selectedRows.size());
    for (int row : selectedRows) stations.push_back(displayOrder[std::size_t(row)]);
    return stations;
}

}  // namespace ostrel
