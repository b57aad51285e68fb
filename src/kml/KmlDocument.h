#pragma once
// The KML 2.2 document of what the plot shows for geographic data: coloured strain cells,
// polygons, principal axes and shear planes, displacement vectors and stations, every geometry
// taken from the plot's metric frame back to longitude and latitude.
//
// The writer sees neither the document nor the plot: the caller copies what they hold into a
// `KmlInput` and hands in the cell colour as a function, and gets the whole text back.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TheOperator.h"
#include "records/AdequateStation.h"
#include "records/Cell.h"
#include "records/Station.h"
#include "records/Strain.h"

namespace ostrel {

// A colour as red, green, blue and alpha in [0, 1], as the plot hands it over.
struct KmlColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const KmlColor&) const = default;
};

// The plot's appearance settings the export follows, so that the globe shows what the screen shows.
struct KmlPlotSettings {
    double scalePlot = 1;         // plot units per metre
    double scaleDispl = 1;        // exaggeration of displacement vectors
    double scalePASP = 1;         // scale of axes and shear planes by strain
    double basicTickLength = 20;  // tick length at zero strain, in plot units
    KmlColor extensionAxesColor, shorteningAxesColor, rLColor, lLColor, polygonsColor, displColor;
    bool showCells = false;
    int colorOfCells = 0;  // quantity code 0 (none) to 10
    // 2 when the plot leaves out cells whose result is insignificant (see `KmlInput`).
    int insignificantResults = 0;
    bool showPolygons = false, showBestFit = false, showStrainAtPoints = false;
    bool showExtensionAxes = false, showShorteningAxes = false, showMaxShearStrain = false;
    bool showDisplVectors = false, showStations = false;
};

struct KmlInput {
    std::string documentName;  // shown as the document's name
    KmlPlotSettings settings;
    // The plot's copies: `x1fp` is the northing and `x2fp` the easting, `u1` north and `u2` east.
    std::vector<AdequateStation> adeqStations;
    // For "LL" data, the longitude and latitude each plot copy has in the station list (its
    // position in the reference frame). Stations, their vectors and triangle corners are placed
    // there rather than at the inverse projection of their grid position, which is metres off far
    // from the central meridian. Empty, or an absent entry: converted from the grid.
    std::vector<std::optional<Pair>> adeqLonLat;
    // The document's own stations; for "LL" data their mean zone is the zone of the export.
    std::vector<Station> stations;
    std::string coordinatesFormat;  // "LL" or "UTM"
    int utmZone = 0;                // signed, negative in the southern hemisphere
    std::string referenceFrame = "i";
    int dimension = 2;
    bool f3DAs2D = false;
    bool strainComputed = false;
    std::vector<Cell> cells;
    KindOfCells kindOfCells = KindOfCells::None;
    std::vector<std::vector<Pair>> polygons;  // in the document's coordinates (lon/lat or E/N)
    std::vector<Strain> bestFitForAll, bestFitForSelected, strainAtPoints, strainAtStations;
    std::array<std::string, 3> gridString;
    // The plot's fill colour of a cell's result (white for an absent one).
    std::function<KmlColor(const std::optional<Strain>&)> colorOfCellWithStrain;
    // The plot's test for a result smaller than its error. When given and the plot leaves such
    // cells out (`insignificantResults` 2), the export leaves them out too; where the plot greys
    // them out (3), the export fills them grey and says so in their description.
    std::function<bool(const std::optional<Strain>&)> isInsignificant;
};

// "AABBGGRR": alpha, blue, green, red, each truncated from [0, 1] times 255, upper-case hex.
std::string colorString(const KmlColor& color);

// The zone the export converts with: the signed `utmZone` of "UTM" data, the stations' mean zone
// in the reference frame for "LL" data.
ZoneTriple kmlZone(const KmlInput& input);

// The complete KML text.
std::string kmlDocument(const KmlInput& input);

// Text made safe for XML character data (&, <, >) and, with `attribute`, for a double-quoted
// attribute value (also "). Line breaks become character references so that each element stays on
// one line, and control characters that XML forbids become U+FFFD.
std::string xmlEscape(std::string_view text, bool attribute = false);

}  // namespace ostrel
