#pragma once
// The stations table's displayed order and its selection (rows of that order), and the counts
// the menus read.

#include <cstddef>
#include <vector>

namespace ostrel {

// The menu summary: every station active, none active, adequate count, adequate selected count.
struct CountForMenuItems {
    bool allActive = true;
    bool noneActive = true;
    int adequate = 0;
    int adequateSelected = 0;
};

struct TableSelection {
    std::vector<int> displayOrder;  // the station shown in each row
    std::vector<int> selectedRows;  // sorted, unique, each a row of displayOrder
    CountForMenuItems countForMenuItems;

    // The file order for `count` stations, nothing selected.
    void reset(std::size_t count);
    // A new order; false (nothing changes) when it is not a permutation of the stations. The
    // selection follows its stations into their new rows.
    bool reorder(std::vector<int> order);
    // Rows sorted, repeats and rows outside the table dropped.
    void selectRows(std::vector<int> rows);
    // The stations of the selected rows, in row order.
    std::vector<int> selectedStations() const;
};

}  // namespace ostrel
