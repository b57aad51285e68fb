#include "gis/VelocityColumns.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "records/NumberText.h"
#include "stationfiles/StationText.h"

namespace ostrel {
namespace {

constexpr std::array<const char*, kVelocityKeyCount> kKeyNames = {"name", "lon", "lat", "ve", "vn", "se", "sn", "corr"};

// Lower case without separators, so that "Sig_VE", "sig ve" and "sigve" compare equal. A name
// longer than any column name in use folds to nothing (it matches no other), so that a "header"
// that is really a huge line of data costs no more than one look.
constexpr std::size_t kLongestFoldedName = 256;
std::string folded(std::string_view text) {
    if (text.size() > kLongestFoldedName) return {};
    std::string out;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c))) out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The columns for a message: each name cut to 40 characters and at most 30 names, so that a
// table of 10,000 columns or a line of data taken for a header gives a message one can read.
std::string columnList(const std::vector<std::string>& names) {
    constexpr std::size_t kShownNames = 30, kShownCharacters = 40;
    std::string list;
    for (std::size_t i = 0; i < names.size() && i < kShownNames; ++i) {
        list += i == 0 ? "" : ", ";
        const std::string& n = names[i];
        if (n.size() <= kShownCharacters) {
            list += n;
        } else {
            // Cut at a character boundary of UTF-8 text.
            std::size_t cut = kShownCharacters;
            while (cut > 0 && (static_cast<unsigned char>(n[cut]) & 0xC0) == 0x80) --cut;
            list += n.substr(0, cut) + "... (" + std::to_string(n.size()) + " characters)";
        }
    }
    if (names.size() > kShownNames) list += ", ... (" + std::to_string(names.size()) + " columns in all)";
    return list;
}

// Column names in common use for each quantity, folded.
const std::array<std::vector<std::string_view>, kVelocityKeyCount>& commonNames() {
    static const std::array<std::vector<std::string_view>, kVelocityKeyCount> names = {{
        {"name", "site", "station", "sta", "stat", "code", "id", "siteid", "stationname", "4char"},
        {"lon", "long", "longitude", "londeg", "lng", "elon"},
        {"lat", "latitude", "latdeg", "nlat"},
        {"ve", "vel", "vele", "veast", "east", "eastvel", "de", "ue", "vx"},
        {"vn", "veln", "vnorth", "north", "northvel", "dn", "un", "vy"},
        {"se", "sve", "sigve", "sigmave", "sige", "sigmae", "vesig", "dse", "sde", "sigmaeast", "sigeast", "esig",
         "sigvel", "sigmavele", "sigvele"},
        {"sn", "svn", "sigvn", "sigmavn", "sign", "sigman", "vnsig", "dsn", "sdn", "sigmanorth", "signorth", "nsig",
         "sigveln", "sigmaveln"},
        {"corr", "rho", "correlation", "corren", "rhoen", "cen", "ren", "corne"},
    }};
    return names;
}

int findColumn(const std::vector<std::string>& names, std::string_view wanted) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted) return int(i);
    const std::string f = folded(wanted);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!f.empty() && folded(names[i]) == f) return int(i);
    return -1;
}

std::optional<double> wholeNumber(const std::string& text) {
    std::string_view t = text;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    if (t.empty() || leadingNumberLength(t) != t.size()) return std::nullopt;
    const std::optional<double> v = leadingNumber(t);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

}  // namespace

VelocityColumnIndexes psveloColumnIndexes() {
    VelocityColumnIndexes c;
    c.index = {7, 0, 1, 2, 3, 4, 5, 6};
    return c;
}

namespace {

// Fills the quantities not yet found (nor `settled`) from the names in common use.
void guessFromCommonNames(const std::vector<std::string>& names, VelocityColumnIndexes& c,
                          const std::array<bool, kVelocityKeyCount>& settled) {
    std::vector<std::string> foldedNames;
    foldedNames.reserve(names.size());
    for (const std::string& n : names) foldedNames.push_back(folded(n));
    for (std::size_t k = 0; k < kVelocityKeyCount; ++k) {
        if (c.index[k] >= 0 || settled[k]) continue;
        for (std::size_t i = 0; i < names.size() && c.index[k] < 0; ++i) {
            const std::string& f = foldedNames[i];
            const auto& common = commonNames()[k];
            const bool taken = std::find(c.index.begin(), c.index.end(), int(i)) != c.index.end();
            if (!taken && std::find(common.begin(), common.end(), f) != common.end()) c.index[k] = int(i);
        }
    }
}

}  // namespace

VelocityColumnIndexes velocityColumnGuess(const std::vector<std::string>& names) {
    VelocityColumnIndexes c;
    guessFromCommonNames(names, c, {});
    return c;
}

std::optional<VelocityColumnIndexes> velocityColumnIndexes(
    const std::vector<std::string>& names, const std::vector<std::pair<std::string, std::string>>& chosen,
    bool needPosition, std::string* problem) {
    VelocityColumnIndexes c;
    std::array<bool, kVelocityKeyCount> settled{};
    for (const auto& choice : chosen) {
        // Named, not bound: a lambda below captures the key, which clang 14 cannot do with a
        // structured binding.
        const std::string& key = choice.first;
        const std::string& column = choice.second;
        const auto k = std::find_if(kKeyNames.begin(), kKeyNames.end(), [&](const char* n) { return key == n; });
        if (k == kKeyNames.end()) continue;
        settled[std::size_t(k - kKeyNames.begin())] = true;
        if (column.empty()) continue;
        const int index = findColumn(names, column);
        if (index < 0) {
            *problem = "no column named '" + column + "' for " + key + "; the columns are: " + columnList(names);
            return std::nullopt;
        }
        // One column holds one quantity: a column chosen twice (longitude and latitude from the same
        // column, say) would give stations that are silently wrong.
        const auto twice = std::find(c.index.begin(), c.index.end(), index);
        if (twice != c.index.end()) {
            *problem = "column '" + names[std::size_t(index)] + "' chosen for both " +
                       kKeyNames[std::size_t(twice - c.index.begin())] + " and " + key;
            return std::nullopt;
        }
        c.index[std::size_t(k - kKeyNames.begin())] = index;
    }
    guessFromCommonNames(names, c, settled);
    const bool missingPosition = needPosition && (!c.has(VelocityKey::Lon) || !c.has(VelocityKey::Lat));
    const bool oneError = c.has(VelocityKey::Se) != c.has(VelocityKey::Sn);
    if (missingPosition || !c.has(VelocityKey::Ve) || !c.has(VelocityKey::Vn) || oneError) {
        const std::string list = columnList(names);
        *problem = std::string("expected columns ") + (needPosition ? "lon, lat, " : "") +
                   "ve, vn and optionally name, se, sn, corr (both se and sn, or neither), named in the header or "
                   "chosen with --columns name=COLUMN,lon=COLUMN,...; the columns are: " +
                   (list.empty() ? "none" : list);
        return std::nullopt;
    }
    return c;
}

std::optional<Station> velocityStation(const VelocityRow& row, double unitsPerMetre, std::size_t rowNumber,
                                       std::string* problem) {
    auto number = [&](VelocityKey k, bool required) -> std::optional<std::optional<double>> {
        const std::optional<std::string>& text = row[k];
        const char* key = kKeyNames[std::size_t(k)];
        if (!text || text->find_first_not_of(" \t") == std::string::npos) {
            if (required) {
                *problem = std::string("no value for ") + key;
                return std::nullopt;
            }
            return std::optional<double>();
        }
        const std::optional<double> v = wholeNumber(*text);
        if (!v) {
            std::string shown = text->substr(0, 40);
            for (char& ch : shown)
                if (static_cast<unsigned char>(ch) < 0x20) ch = '?';
            *problem = std::string(key) + " '" + shown + "' is not a number";
            return std::nullopt;
        }
        return std::optional<double>(*v);
    };

    std::optional<double> lon = row.lon, lat = row.lat;
    if (!lon) {
        const auto v = number(VelocityKey::Lon, true);
        if (!v) return std::nullopt;
        lon = *v;
    }
    if (!lat) {
        const auto v = number(VelocityKey::Lat, true);
        if (!v) return std::nullopt;
        lat = *v;
    }
    if (!(std::fabs(*lat) <= 90)) {
        *problem = "latitude " + cformat("%g", *lat) + " is beyond 90 degrees";
        return std::nullopt;
    }
    if (!(std::fabs(*lon) <= 360)) {
        *problem = "longitude " + cformat("%g", *lon) + " is beyond 360 degrees";
        return std::nullopt;
    }
    // Longitudes from 0 to 360 (as GMT writes them) are taken to -180 to 180, where the UTM
    // zone of the stations is found.
    if (*lon > 180) *lon -= 360;
    if (*lon <= -180) *lon += 360;

    const auto ve = number(VelocityKey::Ve, true), vn = number(VelocityKey::Vn, true);
    if (!ve || !vn) return std::nullopt;
    const auto se = number(VelocityKey::Se, false), sn = number(VelocityKey::Sn, false);
    if (!se || !sn) return std::nullopt;
    if ((*se && **se < 0) || (*sn && **sn < 0)) {
        *problem = "a negative error";
        return std::nullopt;
    }
    const auto corr = number(VelocityKey::Corr, false);
    if (!corr) return std::nullopt;
    if (*corr && !(std::fabs(**corr) <= 1)) {
        *problem = "correlation " + cformat("%g", **corr) + " is outside -1..1";
        return std::nullopt;
    }

    Station s;
    s.setStationName(plainStationName(row[VelocityKey::Name].value_or(""), rowNumber));
    s.setX1i(*lon);
    s.setX2i(*lat);
    s.setU1(metresFromUnits(**ve, unitsPerMetre));
    s.setU2(metresFromUnits(**vn, unitsPerMetre));
    if (*se) s.setU1Err(metresFromUnits(**se, unitsPerMetre));
    if (*sn) s.setU2Err(metresFromUnits(**sn, unitsPerMetre));
    // The correlation of the east and north errors: a coefficient, kept as read.
    if (*corr) s.setU12Corr(**corr);
    return s;
}

}  // namespace ostrel
