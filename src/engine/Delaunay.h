#pragma once
// Delaunay triangulation of stations by the incremental circumcircle (Bowyer-Watson) algorithm over
// points sorted by their first coordinate, with an optional test that drops triangles having a small
// interior angle. Bowyer, Comput. J. 24 (1981) 162-166; Watson, Comput. J. 24 (1981) 167-172.
//
// The triangles and their order are fixed by the sweep: every point removes the triangles whose
// circumcircle holds it, in the order a scan of the triangle list from its first slot meets them
// (each removal moves the last triangle into the freed slot), and appends one triangle per edge of
// the hole. `triangulatePoints` finds those triangles through a bucket index of circumcircles instead
// of testing every open triangle, and reproduces the scan's order exactly;
// `triangulatePointsByFullScan` is the scan itself, kept as the reference the indexed form must
// equal and as the baseline of the benchmarks.
//
// Whether a circumcircle holds a point is decided by the exact sign of the in-circle determinant
// (engine/ExactPredicates.h): with cocircular points, as on regular grids, rounding would otherwise
// let two triangles with the same circle disagree about a point on it, and the new triangles would
// overlap. On points in general position the decisions, and so the triangles, are those of the
// computed circles.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/TheOperator.h"
#include "records/AdequateStation.h"
#include "records/Cell.h"
#include "records/Station.h"

namespace ostrel {

// Three vertex numbers (positions in the point list) of one triangle.
struct Triangle {
    int p1 = 0, p2 = 0, p3 = 0;
    bool operator==(const Triangle&) const = default;
};

// Status of `triangulatePoints`. 1 to 3 name allocation failures of the work lists; allocation
// failures throw in this implementation, so they are never returned.
enum TriangulationStatus : int {
    triangulationOk = 0,
    triangulationNoFlags = 1,
    triangulationNoEdges = 2,
    triangulationEdgesCannotGrow = 3,
    triangulationTooManyTriangles = 4,  // more than 4n triangles would have been needed
};

// The positions in `indexes` (0-based) ordered by the ascending `x1fp` ("x"), `x2fp` ("y") or
// `x3fp` ("z") of the stations they designate, by a Shell sort with the increments 1, 4, 13, 40 ...
// (Knuth, The Art of Computer Programming, vol. 3, 5.2.1). Not stable: equal keys keep the order
// the sort gives them. An absent coordinate or an index outside the list sorts as not-a-number,
// which never compares greater, so such items are moved only by the items around them.
std::vector<int> indexesForSortingStations(const std::vector<Station>& stations, const std::vector<int>& indexes,
                                           std::string_view direction);
std::vector<int> indexesForSortingStations(const std::vector<AdequateStation>& stations,
                                           const std::vector<int>& indexes, std::string_view direction);

// True when an interior angle of the triangle is smaller than `minDistort` degrees, or is not a
// number (coincident vertices).
bool isDistortedWithNodes(const std::array<Pair, 3>& nodes, double minDistort);

// Whether `point` lies inside or on the circumcircle of (v1, v2, v3), by the exact sign; the
// circle's centre and squared radius, as the perpendicular bisectors give them, are written to xc,
// yc and r2. A triangle whose three vertices have y within 1e-6 of one another has no circle
// computed: the answer is false and xc, yc, r2 are left unchanged.
bool inCircumcircle(Pair point, Pair v1, Pair v2, Pair v3, double& xc, double& yc, double& r2);

// Triangulates `points` (sorted by ascending x) and returns the status; `triangles` receives the
// triangles as vertex numbers into `points`. A point equal to an earlier one is skipped.
//
// The enclosing super-triangle, its vertices about twenty times the points' extent away, costs
// every Delaunay triangle whose circumcircle holds one of those vertices: the slivers along the
// convex hull, and where the hull runs nearly straight for long, triangles a row or more inside it.
int triangulatePoints(const std::vector<Pair>& points, std::vector<Triangle>& triangles);

// Appends to the triangles of `triangulatePoints` the Delaunay triangles it lost that have no edge
// on the convex hull, so the triangulated area has no gap inside; slivers on the hull stay lost.
// The triangles come from the same sweep inside a super-triangle a million times larger, each
// taken only when it overlaps no triangle already present. Returns how many were appended.
//
// When the uncovered area inside the hull is only single hull slivers, the wider sweep could
// restore nothing and is not run: the triangulation is then one sweep.
std::size_t restoreLostTriangles(const std::vector<Pair>& points, std::vector<Triangle>& triangles);

// The same, always running the wider sweep: the reference for `restoreLostTriangles`.
std::size_t restoreLostTrianglesByWiderSweep(const std::vector<Pair>& points, std::vector<Triangle>& triangles);

// The same triangulation by testing every open triangle for every point: quadratic in the number
// of points, kept as the reference for `triangulatePoints`.
int triangulatePointsByFullScan(const std::vector<Pair>& points, std::vector<Triangle>& triangles);

// Triangulates the stations named by `indexes` (positions in `stations`) on their plot coordinates
// (`x1fp`, `x2fp`) and returns one cell per triangle, its `connectivity` the three station
// positions as "%i,%i,%i": the triangles of `triangulatePoints` in their order, then those of
// `restoreLostTriangles`. With `minDistort`, triangles with an interior angle below it are left
// out. Indexes outside the list and stations without finite plot coordinates take no part.
std::vector<Cell> triangulateStations(const std::vector<Station>& stations, const std::vector<int>& indexes,
                                      std::optional<double> minDistort);
std::vector<Cell> triangulateStations(const std::vector<AdequateStation>& stations, const std::vector<int>& indexes,
                                      std::optional<double> minDistort);

}  // namespace ostrel
