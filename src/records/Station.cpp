/*
 * Maps a station's optional numbers to their keys and to the comma-separated archive string.
 * kNumberKeys and the field table in numberForKey line up entry by entry. savedNumbers lists the
 * first sixteen of those fields, in the order that encode writes and decode reads. Decoding splits
 * at every comma and rebuilds the name from the items between the active flag and the trailing
 * numbers.
 */
#include "Station.h"

#include "NumberText.h"

namespace ostrel {

namespace {
// Entry i must name the same field as fields[i] in numberForKey; the last four are looked up by
// key but not archived.
constexpr std::array<std::string_view, 20> kNumberKeys = {
    "x1i", "x2i", "x3i",     "u1",     "u2",        "u3",     "u1Err", "u2Err", "u3Err", "x1f",
    "x2f", "x3f", "azimuth", "plunge", "magnitude", "radius", "x1fp",  "x2fp",  "x3fp",  "u12Corr"};
}

const std::array<Station::Number Station::*, 16>& Station::savedNumbers() {
    static constexpr std::array<Number Station::*, 16> fields = {
        &Station::x1i_,     &Station::x2i_,    &Station::x3i_,       &Station::u1_,    &Station::u2_,  &Station::u3_,
        &Station::u1Err_,   &Station::u2Err_,  &Station::u3Err_,     &Station::x1f_,   &Station::x2f_, &Station::x3f_,
        &Station::azimuth_, &Station::plunge_, &Station::magnitude_, &Station::radius_};
    return fields;
}

// n separators give n + 1 items: empty text gives one empty item, and "a,,b" gives "a", "" and
// "b".
std::vector<std::string_view> splitAll(std::string_view text, char sep) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            items.push_back(text.substr(start));
            return items;
        }
        items.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

Station::Number* Station::numberForKey(std::string_view key) {
    static constexpr std::array<Number Station::*, 20> fields = {
        &Station::x1i_,    &Station::x2i_,   &Station::x3i_,     &Station::u1_,     &Station::u2_,
        &Station::u3_,     &Station::u1Err_, &Station::u2Err_,   &Station::u3Err_,  &Station::x1f_,
        &Station::x2f_,    &Station::x3f_,   &Station::azimuth_, &Station::plunge_, &Station::magnitude_,
        &Station::radius_, &Station::x1fp_,  &Station::x2fp_,    &Station::x3fp_,   &Station::u12Corr_};
    for (std::size_t i = 0; i < kNumberKeys.size(); ++i)
        if (kNumberKeys[i] == key) return &(this->*fields[i]);
    return nullptr;
}

// Reuses the non-const lookup, which only reads members.
const Station::Number* Station::numberForKey(std::string_view key) const {
    return const_cast<Station*>(this)->numberForKey(key);
}

// Absent numbers are written as "nil", so that decode can tell them from zero; "%e" keeps six
// fraction digits.
std::string Station::encode() const {
    std::string s = active_ ? "1" : "0";
    s += ',';
    s += stationName_;
    for (auto field : savedNumbers()) {
        const Number& v = this->*field;
        s += v ? cformat(",%e", *v) : std::string(",nil");
    }
    return s;
}

std::optional<Station> Station::decode(std::string_view depository) {
    const std::vector<std::string_view> items = splitAll(depository, ',');
    if (items.size() < 17) return std::nullopt;
    // Our encoder always writes 18 items; more than 18 means the name held commas. Older archives
    // without `radius` have exactly 17.
    const std::size_t numbersAvailable = items.size() >= 18 ? 16 : 15;
    // For example, 19 items give 16 numbers and nameEnd 3, so the name is items[1] + "," +
    // items[2].
    const std::size_t nameEnd = items.size() - numbersAvailable;  // one past the last name item
    Station st;
    // Any nonzero leading integer counts as active.
    st.active_ = leadingInt(items[0]) != 0;
    std::string name(items[1]);
    for (std::size_t i = 2; i < nameEnd; ++i) {
        name += ',';
        name += items[i];
    }
    st.stationName_ = std::move(name);
    for (std::size_t k = 0; k < numbersAvailable; ++k) {
        std::string_view item = items[nameEnd + k];
        // "nil" leaves the number absent; any other item that is not a number reads as 0. With 15
        // numbers, radius stays absent.
        if (item == "nil") continue;
        st.*savedNumbers()[k] = leadingNumber(item).value_or(0.0);
    }
    return st;
}

}  // namespace ostrel
