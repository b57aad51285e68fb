/*
 * Builds the ten station formats once, on first use, into a static table and answers lookups by
 * number, by header keyword with dimension, or by name, scanning that table. Each format's file
 * columns are the initial position (x1i, x2i, plus x3i in 3D) followed by the keys it supplies.
 * Each column is paired with the station field of the same key, so readers and writers can reach
 * fields through member pointers. Table column keys and titles come from fixed arrays indexed by
 * column number, with the title row chosen by coordinates format.
 */
#include "StationFormats.h"

#include <algorithm>

namespace ostrel {
namespace {

// Linear search from index 2 of the saved keys; the shift by 2 relies on savedNumbers() listing
// fields in the order of the keys after "active" and "stationName". A key not found yields nullptr
// in fileFields.
Station::Number Station::*fieldForKey(std::string_view key) {
    const auto& keys = Station::kSavedKeys;
    // The sixteen numbers follow "active" and "stationName" in the saved keys.
    for (std::size_t i = 2; i < keys.size(); ++i) {
        if (keys[i] == key) return Station::savedNumbers()[i - 2];
    }
    return nullptr;
}

StationFormat make(int number, std::string_view name, std::string_view keyword, std::vector<std::string_view> given,
                   std::vector<int> table) {
    StationFormat f;
    f.number = number;
    f.name = name;
    f.keyword = keyword;
    // The dimension comes from parity. For example, 5 (3DX) is odd, so it is 3D and its file
    // columns become x1i, x2i, x3i, u1, u2, u3.
    f.dimension = number % 2 == 0 ? 2 : 3;
    f.fileColumns = {"x1i", "x2i"};
    if (f.dimension == 3) f.fileColumns.push_back("x3i");
    f.fileColumns.insert(f.fileColumns.end(), given.begin(), given.end());
    // Filled in the same loop order, so fileFields[k] always matches fileColumns[k].
    for (std::string_view key : f.fileColumns) f.fileFields.push_back(fieldForKey(key));
    f.givenKeys = std::move(given);
    f.tableColumns = std::move(table);
    return f;
}

// A function-local static is initialised once, with thread-safe initialisation, so each make call
// runs only on the first lookup.
const std::array<StationFormat, StationFormats::count>& catalogue() {
    static const std::array<StationFormat, StationFormats::count> formats = {
        make(0, "2DV", "V", {"azimuth", "magnitude"}, {14, 16}),
        make(1, "3DV", "V", {"azimuth", "plunge", "magnitude"}, {4, 14, 15, 16}),
        make(2, "2DC", "C", {"x1f", "x2f"}, {11, 12}),
        make(3, "3DC", "C", {"x1f", "x2f", "x3f"}, {4, 11, 12, 13}),
        make(4, "2DX", "X", {"u1", "u2"}, {5, 7}),
        make(5, "3DX", "X", {"u1", "u2", "u3"}, {4, 5, 7, 9}),
        make(6, "2DXe", "Xe", {"u1", "u1Err", "u2", "u2Err"}, {5, 6, 7, 8}),
        make(7, "3DXe", "Xe", {"u1", "u1Err", "u2", "u2Err", "u3", "u3Err"}, {4, 5, 6, 7, 8, 9, 10}),
        make(8, "2DDEM", "DEM", {"u1", "u2", "radius"}, {5, 7, 17}),
        make(9, "3DDEM", "DEM", {"u1", "u2", "u3", "radius"}, {4, 5, 7, 9, 17}),
    };
    return formats;
}

// Indexed by table column number: the same numbering as the kTitles rows and each format's
// tableColumns. For example, 14 is "azimuth" and 17 is "radius".
constexpr std::array<std::string_view, StationFormats::tableColumnCount> kColumnKeys = {
    "",   "stationName", "x1i", "x2i", "x3i", "u1",      "u1Err",  "u2",        "u2Err",
    "u3", "u3Err",       "x1f", "x2f", "x3f", "azimuth", "plunge", "magnitude", "radius"};

// Titles by coordinates format: "LL", "UTM", "" (none).
constexpr std::array<std::array<std::string_view, 3>, StationFormats::tableColumnCount> kTitles = {{
    {"Active", "Active", "Active"},
    {"Name", "Name", "Name"},
    {"X1(long)", "X1(east)", "X1"},
    {"X2(lat)", "X2(north)", "X2"},
    {"X3(up)", "X3(up)", "X3(up)"},
    {"u1(east)", "u1(east)", "u1"},
    {"u_err1(east)", "u_err1(east)", "u_err1"},
    {"u2(north)", "u2(north)", "u2"},
    {"u_err2(north)", "u_err2(north)", "u_err2"},
    {"u3(up)", "u3(up)", "u3(up)"},
    {"u_err3(up)", "u_err3(up)", "u_err3(up)"},
    {"x1(long)", "x1(east)", "x1"},
    {"x2(lat)", "x2(north)", "x2"},
    {"x3(up)", "x3(up)", "x3(up)"},
    {"Azimuth u", "Azimuth u", "Azimuth u"},
    {"Plunge u", "Plunge u", "Plunge u"},
    {"Magnitude u", "Magnitude u", "Magnitude u"},
    {"Error", "Error", "Error"},
}};

}  // namespace

const StationFormat* StationFormats::format(int number) {
    // Out-of-range numbers, such as -1 or 10, return nullptr instead of indexing the array.
    if (number < 0 || number >= count) return nullptr;
    return &catalogue()[static_cast<std::size_t>(number)];
}

std::optional<int> StationFormats::numberForKeyword(std::string_view keyword, int dimension) {
    if (dimension != 2 && dimension != 3) return std::nullopt;
    for (const StationFormat& f : catalogue()) {
        // Keyword and dimension together pick exactly one format. For example, "Xe" with 3 gives
        // 7, and "Xe" with 2 gives 6.
        if (f.keyword == keyword && f.dimension == dimension) return f.number;
    }
    return std::nullopt;
}

std::optional<int> StationFormats::numberForName(std::string_view name) {
    for (const StationFormat& f : catalogue()) {
        if (f.name == name) return f.number;
    }
    return std::nullopt;
}

bool StationFormats::isKeyword(std::string_view keyword) {
    return std::any_of(catalogue().begin(), catalogue().end(),
                       [&](const StationFormat& f) { return f.keyword == keyword; });
}

std::string_view StationFormats::columnKey(int column) {
    if (column < 0 || column >= tableColumnCount) return {};
    return kColumnKeys[static_cast<std::size_t>(column)];
}

std::string_view StationFormats::columnTitle(int column, std::string_view coordinatesFormat) {
    if (column < 0 || column >= tableColumnCount) return {};
    // Any string other than "LL" or "UTM", unknown ones included, picks the plain titles in slot
    // 2.
    const std::size_t which = coordinatesFormat == "LL" ? 0 : coordinatesFormat == "UTM" ? 1 : 2;
    return kTitles[static_cast<std::size_t>(column)][which];
}

bool isCoordinatesFormat(std::string_view coordinatesFormat) {
    // The empty string is accepted; it means plain Cartesian coordinates.
    return coordinatesFormat == "LL" || coordinatesFormat == "UTM" || coordinatesFormat.empty();
}

}  // namespace ostrel
