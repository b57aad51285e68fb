#pragma once
// The catalogue of the ten station formats: which quantities a file supplies, in which file
// columns, and which stations-table columns show them, with the column titles of each
// coordinates format.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "records/Station.h"

namespace ostrel {

struct StationFormat {
    int number = 0;            // 0 to 9; even numbers are 2D, odd ones 3D
    std::string_view name;     // "2DV" ... "3DDEM"
    std::string_view keyword;  // the header word: "V", "C", "X", "Xe" or "DEM"
    int dimension = 2;
    // The station keys of the file columns after the name, in file order.
    std::vector<std::string_view> fileColumns;
    // The same columns as station fields, for the reader and the writer.
    std::vector<Station::Number Station::*> fileFields;
    // The fields the format supplies (the file columns after the initial position).
    std::vector<std::string_view> givenKeys;
    // The stations-table columns shown after the four fixed ones (numbers of the column list).
    std::vector<int> tableColumns;
};

class StationFormats {
public:
    static constexpr int count = 10;
    static constexpr int defaultFormat = 6;  // 2DXe
    // The eighteen stations-table columns, numbered 0 to 17.
    static constexpr int tableColumnCount = 18;

    // The format numbered `number`; numbers outside 0 to 9 give nothing.
    static const StationFormat* format(int number);
    // The format of a header keyword (case matters) and dimension.
    static std::optional<int> numberForKeyword(std::string_view keyword, int dimension);
    // The format named "2DV" ... "3DDEM".
    static std::optional<int> numberForName(std::string_view name);
    static bool isKeyword(std::string_view keyword);

    // The station key a table column shows ("" for column 0, whose content the layout sets).
    static std::string_view columnKey(int column);
    // The title of a table column for a coordinates format ("LL", "UTM" or ""). Columns 0 and 17
    // have titles of our own choosing: "Active" and "Error".
    static std::string_view columnTitle(int column, std::string_view coordinatesFormat);
};

// The coordinates formats: "LL" (longitude, latitude in degrees), "UTM" (easting, northing in
// metres) or "" (plain Cartesian coordinates).
bool isCoordinatesFormat(std::string_view coordinatesFormat);

}  // namespace ostrel
