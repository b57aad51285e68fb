#include "StationChecks.h"

#include <algorithm>
#include <cmath>

#include "DisplacementDerivations.h"
#include "StationFormats.h"
#include "records/NumberText.h"

namespace ostrel {
namespace {

// An error this many times its displacement, at most stations, is no error of that displacement.
constexpr double kErrorOverDisplacement = 10;
// A factor of 1000 between the declared unit and the one the values look like: mm for m.
constexpr double kUnitSlip = 1000;

double median(std::vector<double> values) {
    const std::size_t h = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(h), values.end());
    if (values.size() % 2) return values[h];
    return (*std::max_element(values.begin(), values.begin() + std::ptrdiff_t(h)) + values[h]) / 2;
}

// Compares each station's errors (the length of the error vector, or the DEM error) with its
// displacement, and the errors of its two horizontal components with each other. Columns read in
// another order (psvelo's "ve vn se sn" under an Xe header, which reads vn as the first error and
// se as the second displacement) put velocities among the errors and errors among the
// displacements: the errors then dwarf the displacements, or one component's errors dwarf the
// other's, where a GNSS solution's east and north errors are alike.
std::optional<std::string> errorsLookMisplaced(const std::vector<Station>& stations, const StationFormat& format) {
    const std::string_view k = format.keyword;
    if (k != "Xe" && k != "DEM") return std::nullopt;
    const bool threeD = format.dimension == 3;
    std::size_t compared = 0, dwarfed = 0;
    std::vector<double> firstOverSecond;
    for (const Station& s : stations) {
        if (!s.u1() || !s.u2() || (threeD && !s.u3())) continue;
        double error = 0;
        if (k == "DEM") {
            if (!s.radius()) continue;
            error = *s.radius();
        } else {
            if (!s.u1Err() || !s.u2Err() || (threeD && !s.u3Err())) continue;
            error = std::hypot(*s.u1Err(), *s.u2Err(), threeD ? *s.u3Err() : 0.0);
            if (*s.u1Err() > 0 && *s.u2Err() > 0) firstOverSecond.push_back(*s.u1Err() / *s.u2Err());
        }
        const double displacement = std::hypot(*s.u1(), *s.u2(), threeD ? *s.u3() : 0.0);
        ++compared;
        if (error > kErrorOverDisplacement * displacement) ++dwarfed;
    }
    std::string order = "name";
    for (std::string_view c : format.fileColumns) order += " " + std::string(c);
    const std::string question =
        "; are the columns in another order? A " + std::string(format.name) + " line holds " + order;
    if (compared >= 3 && 2 * dwarfed > compared)
        return "the errors of " + std::to_string(dwarfed) + " of " + std::to_string(compared) +
               " stations exceed their displacements more than " + cformat("%g", kErrorOverDisplacement) + " times" +
               question;
    if (firstOverSecond.size() >= 3) {
        const double m = median(firstOverSecond);
        if (m > kErrorOverDisplacement || m < 1 / kErrorOverDisplacement)
            return cformat("the u1 errors are a median %.3g times the u2 errors", m) + question;
    }
    return std::nullopt;
}

std::string speedText(double metresPerYear) {
    if (metresPerYear < 1) return cformat("%.3g mm/yr", metresPerYear * 1000);
    return cformat("%.3g m/yr", metresPerYear);
}

// Velocities whose median horizontal speed no plate moves at: a file in mm/yr read as m/yr is a
// thousand times too fast, one in m/yr read as mm/yr a thousand times too slow.
std::optional<std::string> speedOutsidePlateMotions(const std::vector<Station>& stations, int stationsFormat,
                                                    const std::string& coordinatesFormat,
                                                    const DisplacementUnits& units) {
    if (!units.ratesPerYear || (coordinatesFormat != "LL" && coordinatesFormat != "UTM")) return std::nullopt;
    std::vector<double> speeds;
    speeds.reserve(stations.size());
    for (const Station& given : stations) {
        if (given.u1() && given.u2()) {
            speeds.push_back(std::hypot(*given.u1(), *given.u2()));
            continue;
        }
        // The formats that give no components (azimuth and magnitude, final positions) get them here.
        Station s = given;
        operateInStation(s, stationsFormat, coordinatesFormat);
        if (s.u1() && s.u2()) speeds.push_back(std::hypot(*s.u1(), *s.u2()));
    }
    if (speeds.empty()) return std::nullopt;
    const double m = median(speeds);
    if (m >= kSlowestPlateSpeed && m <= kFastestPlateSpeed) return std::nullopt;
    const bool fast = m > kFastestPlateSpeed;
    std::string text = "the median horizontal speed is " + speedText(m) + ", " + (fast ? "faster" : "slower") +
                       " than plate motions allow (" + speedText(kSlowestPlateSpeed) + " to " +
                       speedText(kFastestPlateSpeed) + ")";
    const double shifted = fast ? m / kUnitSlip : m * kUnitSlip;
    const bool oneSlip = shifted >= kSlowestPlateSpeed && shifted <= kFastestPlateSpeed;
    if (oneSlip && fast && units.givenUnitsPerMetre == 1.0) return text + ": the values look like mm/yr, not m/yr";
    if (oneSlip && !fast && units.givenUnitsPerMetre == 1000.0) return text + ": the values look like m/yr, not mm/yr";
    return text + ": are the values in the unit declared?";
}

}  // namespace

std::vector<std::string> stationDataWarnings(const std::vector<Station>& stations, int stationsFormat,
                                             const std::string& coordinatesFormat, const DisplacementUnits& units) {
    std::vector<std::string> out;
    const StationFormat* format = StationFormats::format(stationsFormat);
    if (!format) return out;
    if (auto w = errorsLookMisplaced(stations, *format)) out.push_back(*w);
    if (auto w = speedOutsidePlateMotions(stations, stationsFormat, coordinatesFormat, units)) out.push_back(*w);
    return out;
}

}  // namespace ostrel
