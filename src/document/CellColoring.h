#pragma once
// Colouring of strain cells by one strain quantity: the quantity codes and their titles, the
// insignificance test, the four colour ramps, the colour limits over a set of cells and the text
// that describes the grid. Standard C++ only, so the results file and the KML writer can use it.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "records/AdequateStation.h"
#include "records/Cell.h"
#include "records/Strain.h"

namespace ostrel {

// A colour as red, green, blue and opacity, each from 0 to 1.
struct Rgba {
    double red = 1, green = 1, blue = 1, alpha = 1;
    bool operator==(const Rgba&) const = default;
};

inline constexpr Rgba kWhite{1, 1, 1, 1};

// The colour limits of the cells and of the scale bar.
struct ScaleBarLimits {
    double maxScaleBar = 0, minScaleBar = 0, rangeScaleBar = 0;
    bool operator==(const ScaleBarLimits&) const = default;
};

// Quantity codes of `colorOfCells`: 0 none, then each quantity followed by its error.
enum CellQuantity : int {
    kColorNone = 0,
    kColorExtension = 1,
    kColorExtensionErr,
    kColorShortening,
    kColorShorteningErr,
    kColorMaxShear,
    kColorMaxShearErr,
    kColorDilatation,
    kColorDilatationErr,
    kColorRotation,
    kColorRotationErr,
    // Appended after the original codes 0 to 10, so that saved documents keep theirs: the second invariant
    // of the strain (rate) tensor, sqrt(emax² + eint² + emin²) (eint is 0 in 2D).
    kColorSecondInvariant,
};

// The value of quantity `code` (1 to 11) of a result; nothing for any other code.
std::optional<double> quantityOfStrain(const Strain& strain, int code);

// Whether the sign of quantity `code` carries meaning (the principal extensions, the dilatation and
// the rotation can be either sign), as opposed to a magnitude or an error, which is never negative.
bool signMatters(int code);

// The scale-bar title of quantity `code` ("Extension", "Extension Err." ...); empty when unknown.
std::string quantityTitle(int code);

// A result is insignificant when the quantity that colours the cells (the extension when no
// quantity is chosen) is smaller in magnitude than its error. Codes above 10 never are. An absent
// result is insignificant.
bool isInsignificant(const Strain* strain, int colorOfCells, double errorFactor = 1.0);
inline bool isInsignificant(const std::optional<Strain>& strain, int colorOfCells) {
    return isInsignificant(strain ? &*strain : nullptr, colorOfCells);
}

// Modes of `insignificantResults`: what the plot does with results that are insignificant by
// `isInsignificant`. Grey-out (appended after the original codes 0 to 2, so that saved documents
// keep theirs) draws them in grey, their cells without the colour of their quantity.
enum InsignificantMode : int {
    kDrawInsignificant = 0,
    kMarkInsignificant = 1,
    kLeaveOutInsignificant = 2,
    kGreyOutInsignificant = 3,
};

// Whether insignificant cells stay out of the colour limits: when they are left out, and when they
// are greyed out (they show no colour of their quantity).
inline bool insignificantOutOfLimits(int insignificantResults) {
    return insignificantResults == kLeaveOutInsignificant || insignificantResults == kGreyOutInsignificant;
}

// The colour of a value on ramp `colorRamp` (0 blue-white-red, 1 blue-cyan/yellow-red, 2 four-step
// rainbow, 3 blue-yellow-red), without clamping the value. Ramps 0 and 1 are anchored at zero;
// ramps 2 and 3 spread over the limits. A zero limit or range, which leaves the colour undefined,
// gives white (ramp 0), the zero colour (ramp 1) or white (ramps 2 and 3); so does a value that is
// not a number. Components are kept within 0 to 1.
Rgba colorForValue(double value, int colorRamp, const ScaleBarLimits& limits);

// The fill colour of a cell: white for an absent result, otherwise the ramp colour of the chosen
// quantity clamped to the limits. White for a code other than 1 to 10.
Rgba colorOfCellWithStrain(const Strain* strain, int colorOfCells, int colorRamp, const ScaleBarLimits& limits);
inline Rgba colorOfCellWithStrain(const std::optional<Strain>& strain, int colorOfCells, int colorRamp,
                                  const ScaleBarLimits& limits) {
    return colorOfCellWithStrain(strain ? &*strain : nullptr, colorOfCells, colorRamp, limits);
}

// Limit modes of `scaleLimits`.
// Mode 3, robust limits, spans the 2nd to the 98th percentile of the values, so that a few extreme
// cells (a sliver triangle) do not wash out the rest; the cells beyond are drawn in the end colours.
enum ScaleLimitsMode : int { kLimitsAutomatic = 0, kLimitsSymmetric = 1, kLimitsUserDefined = 2, kLimitsRobust = 3 };

// The p-th percentile (0 to 100) of `values` by linear interpolation between order statistics;
// `values` is reordered. Not a number for an empty list.
double percentile(std::vector<double>& values, double p);

// Which of `cells` are distorted triangles: an interior angle below `minAngle` degrees (or none
// defined, coincident corners), by the test that can leave such triangles out of a triangulation.
// `stations` are those the triangles' connectivity numbers (the plotted stations). Grid squares and
// triangles whose corners are unknown are not distorted.
std::vector<bool> distortedTriangles(const std::vector<Cell>& cells, const std::vector<AdequateStation>& stations,
                                     double minAngle);

// The colour limits over `cells`: the current limits in mode 2; otherwise the minimum and maximum of
// the chosen quantity over the cells' results (without the insignificant ones when
// `insignificantResults` leaves them out or greys them out), the 2nd to 98th percentile in mode 3
// (the minimum and maximum when that span is empty); all zero when there is no colouring or no
// result counts. Values that are not numbers do not count. Cells marked in `outOfLimits` (sliver
// triangles, whose strain is ill-determined and can exceed the rest a hundredfold) are drawn but do
// not set the limits, unless every counted cell is marked. The limits are made symmetric about zero
// in mode 1, and in modes 0 and 3 for a quantity whose sign matters, so that on a ramp centred on
// zero equal magnitudes of either sign take equally saturated colours.
ScaleBarLimits setLimitsScaleBar(const std::vector<Cell>& cells, int colorOfCells, int insignificantResults,
                                 int scaleLimits, const ScaleBarLimits& current,
                                 const std::vector<bool>& outOfLimits = {});

// The three lines that describe the cells (by `kindOfCells`: Delaunay, nearest neighbour, distance
// weighted), with distances in km unless `coordinatesFormat` is empty. The method parameters are read
// as single-precision numbers; a missing parameter reads as 0. `altGridString` is the short form
// shown by the scale bar, `gridString` the long form written into KML documents.
std::array<std::string, 3> gridString(KindOfCells kindOfCells, const std::string& coordinatesFormat,
                                      const std::vector<double>& paramDelaunay,
                                      const std::vector<double>& paramNearestNeighbor,
                                      const std::vector<double>& paramDistWeighted, std::size_t plottedStations);
std::array<std::string, 3> altGridString(KindOfCells kindOfCells, const std::string& coordinatesFormat,
                                         const std::vector<double>& paramDelaunay,
                                         const std::vector<double>& paramNearestNeighbor,
                                         const std::vector<double>& paramDistWeighted, std::size_t plottedStations);

}  // namespace ostrel
