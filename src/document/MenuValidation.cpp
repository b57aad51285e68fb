// Which menu actions are available on the document and which carry a check mark.

#include <array>

#include "document/CellColoring.h"
#include "document/MyDocument.h"

namespace ostrel {

namespace {
using Action = std::string_view;

// The order matters. An action's index is compared with data_.format, and the enabling rules below
// treat even indexes as 2D formats and odd indexes as 3D formats.
constexpr std::array<Action, 10> kFormatActions = {
    "set2DVFormat:", "set3DVFormat:",  "set2DCFormat:",  "set3DCFormat:",   "set2DXFormat:",
    "set3DXFormat:", "set2DXeFormat:", "set3DXeFormat:", "set2DDEMFormat:", "set3DDEMFormat:"};
// The entry at index k stands for colorOfCells value k + 1.
constexpr std::array<Action, 11> kColorCells = {
    "colorCellsByExtension:",     "colorCellsByExtensionErr:",   "colorCellsByShortening:",
    "colorCellsByShorteningErr:", "colorCellsByMaxShearStrain:", "colorCellsByMaxShearStrainErr:",
    "colorCellsByDilatation:",    "colorCellsByDilatationErr:",  "colorCellsByRotation:",
    "colorCellsByRotationErr:",   "colorCellsBySecondInvariant:"};
// Each interval action is paired with the cellInterval value that checks it.
constexpr std::array<std::pair<Action, int>, 6> kCellIntervals = {{{"strainEveryCell:", 1},
                                                                   {"strainTwoCells:", 2},
                                                                   {"strainThreeCells:", 3},
                                                                   {"strainFourCells:", 4},
                                                                   {"strainFiveCells:", 5},
                                                                   {"strainTenCells:", 10}}};
// These actions are all disabled while no stations are loaded.
constexpr std::array<Action, 20> kStationActions = {
    "loadPolygonsFromText:",   "writeStationsToText:",     "toggle3DAs2D:",        "selectInsideLasso:",
    "selectOutsideLasso:",     "selectAllStations:",       "deselectAllStations:", "activateInsideLasso:",
    "activateOutsideLasso:",   "activateSelectedTable:",   "activateAll:",         "deactivateInsideLasso:",
    "deactivateOutsideLasso:", "deactivateSelectedTable:", "deactivateAll:",       "toggleStations:",
    "toggleLabels:",           "toggleDisplVectors:",      "togglePolygons:",      "makeStationReference:"};

// A linear search returning the action's index, or -1 when the action is absent.
template <std::size_t N>
int indexOf(const std::array<Action, N>& list, Action a) {
    for (std::size_t i = 0; i < N; ++i)
        if (list[i] == a) return int(i);
    return -1;
}

// Returns a pointer into p, so the result is only valid while p lives; it is null for any action
// that is not a show toggle.
const bool* showSwitch(const PlotSettings& p, Action a) {
    const std::array<std::pair<Action, const bool*>, 16> switches = {{
        {"toggleStations:", &p.showStations},
        {"toggleLabels:", &p.showLabels},
        {"toggleDisplVectors:", &p.showDisplVectors},
        {"togglePolygons:", &p.showPolygons},
        {"toggleExtensionAxes:", &p.showExtensionAxes},
        {"toggleShorteningAxes:", &p.showShorteningAxes},
        {"toggleMaxShearStrain:", &p.showMaxShearStrain},
        {"toggleRotationArcs:", &p.showRotationArcs},
        {"toggleEllipses:", &p.showEllipses},
        {"toggleStereonets:", &p.showStereonets},
        {"toggleBestFit:", &p.showBestFit},
        {"toggleStrainAtPoints:", &p.showStrainAtPoints},
        {"toggleStrainAtStations:", &p.showStrainAtStations},
        {"toggleCells:", &p.showCells},
        {"toggleGrid:", &p.showGrid},
        {"toggleMapFrame:", &p.map.showFrame},
    }};
    for (const auto& [name, value] : switches)
        if (name == a) return value;
    return nullptr;
}
}  // namespace

// Check marks are set first, then the enabling rules are tried in order, and the first rule
// matching the action returns. The returned state therefore keeps its check mark, and any action
// no rule names is enabled.
MyDocument::MenuItemState MyDocument::validateMenuItem(std::string_view a) const {
    MenuItemState state;
    const PlotSettings& p = view_.plot;

    // Check marks.
    if (a == "toggle3DAs2D:") state.checked = settings_.f3DAs2D;
    // Example: "set3DCFormat:" has index 3 and is checked when data_.format is 3.
    if (const int f = indexOf(kFormatActions, a); f >= 0) state.checked = data_.format == f;
    if (const bool* s = showSwitch(p, a)) state.checked = *s;
    for (const auto& [name, n] : kCellIntervals)
        if (name == a) state.checked = p.cellInterval == n;
    if (a == "markInsignificantResults:") state.checked = p.insignificantResults == 1;
    if (a == "dontDrawInsignificantResults:") state.checked = p.insignificantResults == 2;
    if (a == "greyOutInsignificantResults:") state.checked = p.insignificantResults == kGreyOutInsignificant;
    // Example: "colorCellsByExtensionErr:" has index 1 and is checked when colorOfCells is 2.
    if (const int c = indexOf(kColorCells, a); c >= 0) state.checked = p.colorOfCells == c + 1;

    // Enabling.
    const CountForMenuItems& count = selection_.countForMenuItems;
    const bool plotShown = view_.currentTab == PlotTab;
    const int dim = computationDimension();
    const bool hasBestFit = !results_.bestFitForAll.empty() || !results_.bestFitForSelected.empty();
    // Stores the enabled flag and returns the state with the check mark already computed.
    auto set = [&](bool enabled) {
        state.enabled = enabled;
        return state;
    };

    if (indexOf(kStationActions, a) >= 0) {
        if (data_.stations.empty()) return set(false);
        if (a == "toggle3DAs2D:") return set(data_.dimension == 3);
        if (a == "selectInsideLasso:" || a == "selectOutsideLasso:") return set(plotShown && count.adequate > 0);
        if (a.starts_with("activate")) {
            // When every station is already active, no activate action applies.
            if (count.allActive) return set(false);
            if (a == "activateInsideLasso:" || a == "activateOutsideLasso:")
                return set(!count.noneActive && plotShown && count.adequate > 0);
            if (a == "activateSelectedTable:") return set(!selection_.selectedRows.empty());
            return set(true);
        }
        if (a.starts_with("deactivate")) {
            if (count.noneActive) return set(false);
            if (a == "deactivateInsideLasso:" || a == "deactivateOutsideLasso:")
                return set(plotShown && count.adequate > 0);
            if (a == "deactivateSelectedTable:") return set(!selection_.selectedRows.empty());
            return set(true);
        }
        if (a == "togglePolygons:") return set(!data_.polygons.empty());
        if (a == "makeStationReference:") return set(selection_.selectedRows.size() == 1);
        return set(true);
    }
    // A screen needs a station with at least four neighbours.
    if (a == "flagOutliers:") return set(count.adequate >= 5);
    if (a == "deactivateOutliers:") {
        bool anyActive = false;
        // Enabled when some flagged outlier is still active; with no flags, or none active, it is
        // disabled.
        if (results_.outliers)
            for (int index : results_.outliers->stationIndexes)
                anyActive = anyActive || data_.stations[std::size_t(index)].active();
        return set(anyActive);
    }
    // A fit needs more than two adequate stations in 2D and more than three in 3D, so at least 3
    // and 4 respectively.
    if (a == "bestFitForAll:") return set(count.adequate > (dim == 3 ? 3 : 2));
    if (a == "bestFitForSelected:") return set(count.adequateSelected > (dim == 3 ? 3 : 2));
    static constexpr std::array<Action, 12> kStrainActions = {
        "writeStrainToText:",    "clearBestFit:",       "clearStrainAtPoints:", "clearStrainAtStations:",
        "clearCells:",           "clearStrain:",        "toggleExtensionAxes:", "toggleShorteningAxes:",
        "toggleMaxShearStrain:", "toggleRotationArcs:", "toggleEllipses:",      "toggleStereonets:"};
    if (indexOf(kStrainActions, a) >= 0) {
        // With no strain computed, every action in this list is disabled.
        if (!results_.strainComputed) return set(false);
        if (a == "clearBestFit:") return set(hasBestFit);
        if (a == "clearStrainAtPoints:") return set(!results_.strainAtPoints.empty());
        if (a == "clearStrainAtStations:") return set(!results_.strainAtStations.empty());
        if (a == "clearCells:") return set(!results_.cells.empty());
        if (a == "writeStrainToText:" || a == "clearStrain:") return set(true);
        // In 2D every display toggle except stereonets is enabled; in 3D only stereonets, the two
        // axes and rotation arcs are.
        if (dim == 2) return set(a != "toggleStereonets:");
        return set(a == "toggleStereonets:" || a == "toggleExtensionAxes:" || a == "toggleShorteningAxes:" ||
                   a == "toggleRotationArcs:");
    }
    if (a == "toggleBestFit:") return set(hasBestFit);
    if (a == "toggleStrainAtPoints:") return set(!results_.strainAtPoints.empty());
    if (a == "toggleStrainAtStations:") return set(!results_.strainAtStations.empty());
    // Greying out also reaches the glyphs of best fits, points and stations.
    if (a == "greyOutInsignificantResults:")
        return set(!results_.cells.empty() || hasBestFit || !results_.strainAtPoints.empty() ||
                   !results_.strainAtStations.empty());
    if (a == "toggleCells:" || a == "toggleGrid:" || a == "markInsignificantResults:" ||
        a == "dontDrawInsignificantResults:" || indexOf(kColorCells, a) >= 0)
        return set(!results_.cells.empty());
    if (const int f = indexOf(kFormatActions, a); f >= 0 || a == "addStation:" || a == "removeStation:") {
        // Format changes and adding or removing stations are only possible on the stations tab.
        if (view_.currentTab != StationsTab) return set(false);
        // Adding or removing a station, and any format while no stations are loaded, stay enabled.
        if (f < 0 || data_.stations.empty()) return set(true);
        // With stations loaded, a format needs a matching dimension: set3DVFormat (index 1) is
        // disabled for 2D data.
        return set((f % 2 == 0) == (data_.dimension == 2));
    }
    if (a == "removeOverlays:") return set(!p.map.overlays.empty());
    if (a == "saveKML:")
        return set((data_.coordinatesFormat == "LL" || data_.coordinatesFormat == "UTM") && isHorizontal());
    // Any action not named above is enabled.
    return set(true);
}

}  // namespace ostrel
