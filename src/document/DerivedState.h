#pragma once
// What a document derives from its stations and settings and brings up to date lazily: the plot
// positions and reference frame, the available and adequate stations, the extent of the slice, the
// zone of geographic data, the polygons and overlays in the plot frame. Three steps, in order:
// positions, adequate copies, results; MyDocument::bringUpToDate runs those that are stale.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "document/OverlayPlotLines.h"
#include "engine/TheOperator.h"
#include "gis/OverlayLines.h"
#include "records/AdequateStation.h"
#include "stationfiles/PolygonFileReader.h"

namespace ostrel {

// The extent of the available stations in the computation frame (final plot positions).
struct SliceExtent {
    double normalMin = 0, normalRange = 0;    // along the standard slice's normal (x3 for "XY")
    std::array<double, 3> min{}, range{};     // along x1, x2, x3
    double planeRange1 = 0, planeRange2 = 0;  // across the present slice's plane (the plot's extent)
    double inclinedNormalRange = 0;           // along the inclined slice's normal
    double datum = 0;                         // the present slice's datum along its normal

    // The larger side of the plot's extent.
    double plotExtent() const { return planeRange1 > planeRange2 ? planeRange1 : planeRange2; }
};

struct DerivedState {
    // What is stale; each change of the document marks the steps it invalidates.
    bool shouldPrepareStations = false;
    bool shouldUpdateAdeqForPlot = false;
    bool shouldComputeStrain = false;

    std::vector<int> available, availableSel;  // stations with plot positions, all and selected
    SliceExtent extent;
    // Shared with the strain jobs that read them, so that a job takes no copy: a rebuild replaces
    // a list, never changes one in place, and a job keeps the list it started with.
    using AdequateList = std::shared_ptr<const std::vector<AdequateStation>>;
    AdequateList adeqStations = std::make_shared<const std::vector<AdequateStation>>();
    AdequateList adeqSelStations = std::make_shared<const std::vector<AdequateStation>>();
    std::vector<int> adeqIndexes;  // the station behind each copy of adeqStations
    std::vector<Polygon> polygonsForPlot;
    ZoneTriple avUtmZone;
    Pair utmLl;

    // Overlays: the files read (by path and whether geographic systems were taken to longitude and
    // latitude), the lines in the plot frame and what they were projected for.
    struct OverlayProjection {
        std::vector<QString> paths;
        std::string coordinatesFormat;
        ZoneTriple zone;
        bool operator==(const OverlayProjection&) const = default;
    };
    std::map<std::pair<QString, bool>, std::shared_ptr<const OverlayReadResult>> overlayFiles;
    std::vector<std::shared_ptr<const OverlayPlotLines>> overlaysForPlot;
    std::optional<OverlayProjection> overlayProjection;
};

}  // namespace ostrel
