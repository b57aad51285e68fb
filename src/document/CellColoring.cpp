/*
 * Maps a strain result to a fill colour for its cell. quantityOfStrain picks one value of a Strain
 * by quantity code, and setLimitsScaleBar turns those values over all cells into ScaleBarLimits.
 * colorOfCellWithStrain then clamps each cell's value to those limits and passes it to
 * colorForValue for the chosen ramp. isInsignificant and distortedTriangles supply the cells that
 * the limits may ignore. describeGrid builds the scale bar and KML text from the method
 * parameters.
 */
#include "document/CellColoring.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/StrainJob.h"
#include "engine/Delaunay.h"
#include "records/NumberText.h"

namespace ostrel {

// The code numbering must match CellQuantity: codes 1 to 10 alternate a value and its error, and
// code 11 returns only the first element of the invariant pair.
std::optional<double> quantityOfStrain(const Strain& s, int code) {
    switch (code) {
        case kColorExtension:
            return s.emax;
        case kColorExtensionErr:
            return s.emaxErr;
        case kColorShortening:
            return s.emin;
        case kColorShorteningErr:
            return s.eminErr;
        case kColorMaxShear:
            return s.maxSh;
        case kColorMaxShearErr:
            return s.maxShErr;
        case kColorDilatation:
            return s.dilation;
        case kColorDilatationErr:
            return s.dilationErr;
        case kColorRotation:
            return s.rotation;
        case kColorRotationErr:
            return s.rotationErr;
        case kColorSecondInvariant:
            return secondInvariantOf(s, true).first;  // eint is 0 in 2D
        default:
            return std::nullopt;
    }
}

// Only the four signed values qualify; their error codes and shear are excluded, so
// setLimitsScaleBar forces symmetric limits just for these.
bool signMatters(int code) {
    return code == kColorExtension || code == kColorShortening || code == kColorDilatation || code == kColorRotation;
}

std::string quantityTitle(int code) {
    static const char* const titles[] = {
        "Extension",  "Extension Err.",  "Shortening", "Shortening Err.", "Max. Shear Strain", "Max. Shear Strain Err.",
        "Dilatation", "Dilatation Err.", "Rotation",   "Rotation Err.",   "Second Invariant"};
    // The table is indexed from code 1, so code 0 (no colouring) and anything past
    // kColorSecondInvariant give an empty title instead of reading outside the array.
    if (code < 1 || code > kColorSecondInvariant) return {};
    return titles[code - 1];
}

bool isInsignificant(const Strain* s, int colorOfCells, double errorFactor) {
    if (!s) return true;
    const double f = errorFactor;
    switch (colorOfCells) {
        case 0:
        case 1:
        case 2:
            return std::fabs(s->emax) < f * s->emaxErr;
        case 3:
        case 4:
            return std::fabs(s->emin) < f * s->eminErr;
        case 5:
        case 6:
            return std::fabs(s->maxSh) < f * s->maxShErr;
        case 7:
        case 8:
            return std::fabs(s->dilation) < f * s->dilationErr;
        case 9:
        case 10:
            return std::fabs(s->rotation) < f * s->rotationErr;
        case kColorSecondInvariant: {
            // The invariant is compared without fabs, unlike the signed quantities above.
            const auto [i2, err] = secondInvariantOf(*s, true);  // eint is 0 in 2D
            return i2 < f * err;
        }
        default:
            return false;
    }
}

namespace {

// q / d, or 0 when the quotient is undefined (a zero or non-finite divisor).
double ratio(double q, double d) {
    double r = q / d;
    return std::isfinite(r) ? r : 0.0;
}

// A NaN component becomes 1, so an undefined colour channel shows as full intensity rather than
// propagating NaN into the output.
double unit(double c) { return std::isnan(c) ? 1.0 : std::clamp(c, 0.0, 1.0); }

}  // namespace

Rgba colorForValue(double v, int colorRamp, const ScaleBarLimits& limits) {
    // Ramps 0 and 1 scale positive values by the maximum and negative ones by the minimum. Ramps 2
    // and 3 use minimum and range.
    const double mn = limits.minScaleBar, mx = limits.maxScaleBar, range = limits.rangeScaleBar;
    if (std::isnan(v)) return kWhite;
    Rgba c;
    switch (colorRamp) {
        case 0:
            // For example, with maxScaleBar 2 and v = 1, ratio is 0.5, giving (1, 0.5, 0.5): a
            // half-saturated red. A zero maximum makes ratio 0, which gives white.
            if (v >= 0)
                c = {1, 1 - ratio(v, mx), 1 - ratio(v, mx), 1};
            else
                c = {1 - ratio(v, mn), 1 - ratio(v, mn), 1, 1};
            break;
        case 1:
            if (v >= 0)
                c = {1, 1 - ratio(v, mx), 0, 1};
            else
                c = {0, 1 - ratio(v, mn), 1, 1};
            break;
        case 2:
            // A non-positive or infinite range would divide by zero or give NaN steps, so it
            // returns white before any band is chosen.
            if (!(range > 0) || !std::isfinite(range)) return kWhite;
            // Four equal bands run blue to cyan to green to yellow to red. For example, with mn =
            // 0 and range 4, v = 1.5 falls in the second band: green 1, blue 1 - 4*0.5/4 = 0.5.
            if (v < mn + range / 4)
                c = {0, 4 * (v - mn) / range, 1, 1};
            else if (v < mn + range / 2)
                c = {0, 1, 1 - 4 * (v - mn - range / 4) / range, 1};
            else if (v < mn + 3 * range / 4)
                c = {4 * (v - mn - range / 2) / range, 1, 0, 1};
            else
                c = {1, 1 - 4 * (v - mn - 3 * range / 4) / range, 0, 1};
            break;
        case 3:
            if (!(range > 0) || !std::isfinite(range)) return kWhite;
            // For the lower half, t runs from 0 to 1, moving from blue toward yellow. The upper
            // half fades green from 1 to 0, ending at red.
            if (v < mn + range / 2) {
                double t = 2 * (v - mn) / range;
                c = {t, t, 1 - t, 1};
            } else {
                c = {1, 1 - 2 * (v - mn - range / 2) / range, 0, 1};
            }
            break;
        default:
            return kWhite;
    }
    return {unit(c.red), unit(c.green), unit(c.blue), 1};
}

Rgba colorOfCellWithStrain(const Strain* s, int colorOfCells, int colorRamp, const ScaleBarLimits& limits) {
    if (!s) return kWhite;
    std::optional<double> q = quantityOfStrain(*s, colorOfCells);
    if (!q) return kWhite;
    // The value is clamped before colouring, so cells beyond robust limits take the end colours
    // rather than being clipped per channel.
    double v = std::min(limits.maxScaleBar, std::max(limits.minScaleBar, *q));
    return colorForValue(v, colorRamp, limits);
}

double percentile(std::vector<double>& values, double p) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    // For example, four values {5,1,3,2} with p = 50 give rank 1.5 and lo = 1. nth_element places
    // 2 at index 1, the smallest of the rest is 3, and the result is 2.5.
    const double rank = std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(values.size() - 1);
    const std::size_t lo = static_cast<std::size_t>(std::floor(rank));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(lo), values.end());
    const double a = values[lo];
    // Only at p = 100 (or one value) is there no next order statistic to interpolate toward.
    if (lo + 1 >= values.size()) return a;
    // After nth_element, everything past lo is no smaller, so its minimum is the next order
    // statistic without a full sort.
    const double b = *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(lo) + 1, values.end());
    return a + (rank - static_cast<double>(lo)) * (b - a);
}

std::vector<bool> distortedTriangles(const std::vector<Cell>& cells, const std::vector<AdequateStation>& stations,
                                     double minAngle) {
    std::vector<bool> out(cells.size(), false);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].connectivity.empty()) continue;
        const std::optional<std::array<std::size_t, 3>> ids = triangleIndexes(cells[i].connectivity, stations.size());
        if (!ids) continue;
        std::array<Pair, 3> corners{};
        bool known = true;
        // The loop stops at the first corner lacking either coordinate. Such a triangle stays
        // false rather than being tested with default corners.
        for (std::size_t k = 0; k < 3 && known; ++k) {
            const AdequateStation& s = stations[(*ids)[k]];
            known = s.x1fp() && s.x2fp();
            if (known) corners[k] = {*s.x1fp(), *s.x2fp()};
        }
        out[i] = known && isDistortedWithNodes(corners, minAngle);
    }
    return out;
}

ScaleBarLimits setLimitsScaleBar(const std::vector<Cell>& cells, int colorOfCells, int insignificantResults,
                                 int scaleLimits, const ScaleBarLimits& current, const std::vector<bool>& outOfLimits) {
    // User-defined limits pass through unchanged, ignoring cells and outOfLimits.
    if (scaleLimits == kLimitsUserDefined) return current;
    std::vector<double> values, leftOut;
    if (colorOfCells > 0) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            if (!cell.strain) continue;
            if (insignificantOutOfLimits(insignificantResults) && isInsignificant(cell.strain, colorOfCells)) continue;
            std::optional<double> q = quantityOfStrain(*cell.strain, colorOfCells);
            if (!q || !std::isfinite(*q)) continue;
            (i < outOfLimits.size() && outOfLimits[i] ? leftOut : values).push_back(*q);
        }
    }
    // Marked cells count only when nothing else remains, so a grid made only of slivers still gets
    // limits.
    if (values.empty()) values = std::move(leftOut);
    if (values.empty()) return {};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    double mn = *lo, mx = *hi;
    if (scaleLimits == kLimitsRobust) {
        const double p2 = percentile(values, 2), p98 = percentile(values, 98);
        // When the percentiles coincide (most values equal), the full minimum and maximum are kept
        // so the range is not zero.
        if (p98 > p2) {
            mn = p2;
            mx = p98;
        }
    }
    if (scaleLimits == kLimitsSymmetric || signMatters(colorOfCells)) {
        // Also when every value is the same: a single value still gets a scale about zero.
        mx = std::max(std::fabs(mn), std::fabs(mx));
        mn = -mx;
    }
    // The order follows ScaleBarLimits: maximum, minimum, range.
    return {mx, mn, mx - mn};
}

namespace {

float param(const std::vector<double>& list, std::size_t i) {
    return i < list.size() ? static_cast<float>(list[i]) : 0.0f;
}

std::array<std::string, 3> describeGrid(bool shortForm, KindOfCells kindOfCells, const std::string& coordinatesFormat,
                                        const std::vector<double>& paramDelaunay,
                                        const std::vector<double>& paramNearestNeighbor,
                                        const std::vector<double>& paramDistWeighted, std::size_t plottedStations) {
    // Any non-empty coordinates format adds the "(km)" unit to the distances.
    const bool km = !coordinatesFormat.empty();
    switch (kindOfCells) {
        case KindOfCells::Delaunay:
            // The Delaunay minimum angle is the second Delaunay parameter, and this kind has only
            // two lines.
            return {"Delaunay", cformat("Minimum angle = %.2f", double(param(paramDelaunay, 1))), ""};
        case KindOfCells::GridNearestNeighbor: {
            std::string head = shortForm ? "NN" : "Nearest neighbor";
            return {cformat("%s: Grid spacing%s = %.2f", head.c_str(), km ? " (km)" : "",
                            double(param(paramNearestNeighbor, 0))),
                    cformat("# of neighbors = %d", static_cast<int>(param(paramNearestNeighbor, 1))),
                    cformat("Max. distance%s = %.2f", km ? " (km)" : "", double(param(paramNearestNeighbor, 2)))};
        }
        case KindOfCells::GridDistanceWeighted: {
            std::string head = shortForm ? "DW" : "Distance weighted";
            return {cformat("%s: Grid spacing%s = %.2f", head.c_str(), km ? " (km)" : "",
                            double(param(paramDistWeighted, 0))),
                    cformat("# of neighbors = %d", static_cast<int>(plottedStations)),
                    cformat("Alpha%s = %.2f", km ? " (km)" : "", double(param(paramDistWeighted, 1)))};
        }
        // Cells of no kind fall through to three empty lines.
        case KindOfCells::None:
            break;
    }
    return {"", "", ""};
}

}  // namespace

std::array<std::string, 3> gridString(KindOfCells kindOfCells, const std::string& coordinatesFormat,
                                      const std::vector<double>& paramDelaunay,
                                      const std::vector<double>& paramNearestNeighbor,
                                      const std::vector<double>& paramDistWeighted, std::size_t plottedStations) {
    // This is the long headings form written into KML documents.
    return describeGrid(false, kindOfCells, coordinatesFormat, paramDelaunay, paramNearestNeighbor, paramDistWeighted,
                        plottedStations);
}

std::array<std::string, 3> altGridString(KindOfCells kindOfCells, const std::string& coordinatesFormat,
                                         const std::vector<double>& paramDelaunay,
                                         const std::vector<double>& paramNearestNeighbor,
                                         const std::vector<double>& paramDistWeighted, std::size_t plottedStations) {
    // This form uses the abbreviations NN and DW so the heading fits under the scale bar.
    return describeGrid(true, kindOfCells, coordinatesFormat, paramDelaunay, paramNearestNeighbor, paramDistWeighted,
                        plottedStations);
}

}  // namespace ostrel
