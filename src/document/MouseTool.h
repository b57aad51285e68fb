#pragma once
// The plot's mouse tools and the phases of a strain-at-point pick, as the document keeps them.

namespace ostrel {

// What a press and drag on the plot does. The numbers are the tools' codes of old and stay.
enum class MouseTool : int {
    Click = 0,  // select or measure; Control or Alt click selects stations
    SelectInsideLasso = 1,
    SelectOutsideLasso = 2,
    ActivateInsideLasso = 3,
    ActivateOutsideLasso = 4,
    DeactivateInsideLasso = 5,
    DeactivateOutsideLasso = 6,
    DelaunayOutline = 7,         // the outline that limits Delaunay triangles
    NearestNeighborOutline = 8,  // ... the nearest-neighbour grid
    DistWeightedOutline = 9,     // ... the distance-weighted grid
    ZoomRectangle = 10,
    StrainAtPoint = 11,
};

// The six lassos select, activate or deactivate the stations inside or outside what was drawn.
constexpr bool isLasso(MouseTool t) { return int(t) >= 1 && int(t) <= 6; }
// The three outlines limit the cells of the next computation.
constexpr bool isOutline(MouseTool t) { return int(t) >= 7 && int(t) <= 9; }
// Tools whose drag draws a path on the plot (lassos, outlines, the zoom rectangle).
constexpr bool drawsPath(MouseTool t) { return int(t) >= 1 && int(t) <= 10; }

// A strain-at-point pick: the press starts it, each drag step moves the point, the release ends it.
enum class PickPhase : int { Press = 1, Drag = 2, Release = 3 };

}  // namespace ostrel
