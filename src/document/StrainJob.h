#pragma once
// A strain computation detached from its document: the document takes a snapshot of what a driver
// needs (adequate station copies, parameters, the cells outline) on its own thread; the
// computation runs on the snapshot on any thread and can be cancelled; the document installs the
// results on its own thread. The document's drivers run the three steps in a row, a window may run
// the middle one on a worker thread.

#include <QPolygonF>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/EstimateTally.h"
#include "document/Parameters.h"
#include "engine/TheOperator.h"
#include "records/AdequateStation.h"
#include "records/Cell.h"
#include "records/Strain.h"

namespace ostrel {

class NearestStations;

// The map grid of geographic data at a point (p1, p2, z) of the computation frame, for the
// engine's correction of the grid's scale variation; nothing for other data.
using GridScaleSource = std::function<std::optional<GridScale>(double p1, double p2, double z)>;

// What defines the computation frame of geographic data: a value, so that a snapshot can keep it.
struct GeographicFrame {
    bool geographic = false;  // data on the Earth: "LL" or "UTM"
    int dimension = 2;
    Axis pole;        // the pole of the present slice
    ZoneTriple zone;  // the zone of the grid positions (MyDocument::gridZone)
};

// What a driver computes. The saved codes of the kinds of cells are 1, 2 and 3 (see KindOfCells).
enum class StrainJobKind {
    BestFitForAll,
    BestFitForSelected,
    StrainAtStations,
    Delaunay,
    GridNearestNeighbor,
    GridDistanceWeighted,
};

// The plot's scale and origin when an outline was drawn (or now): real x and y of the origin, view
// x and y of the origin, and the scale.
struct ScaleAndOrigin {
    double originX = 0, originY = 0, viewX = 0, viewY = 0, scale = 1;
    static ScaleAndOrigin fromArray(const std::array<double, 5>& a) { return {a[0], a[1], a[2], a[3], a[4]}; }
    std::array<double, 5> toArray() const { return {originX, originY, viewX, viewY, scale}; }
    bool operator==(const ScaleAndOrigin&) const = default;
};

// An outline drawn in view coordinates at `so`, in the computation frame as the plot shows it (x
// along the frame's second axis, y along its first). A scale of zero or none (a damaged file)
// cannot be mapped: the outline is taken as it is.
inline QPolygonF outlineInComputationFrame(const QPolygonF& view, const ScaleAndOrigin& so) {
    if (so.scale == 0 || !std::isfinite(so.scale)) return view;
    QPolygonF frame;
    frame.reserve(view.size());
    for (const QPointF& v : view)
        frame.append(QPointF((v.x() - so.viewX) / so.scale + so.originX, (v.y() - so.viewY) / so.scale + so.originY));
    return frame;
}

// Everything a computation reads, copied: it shares nothing with the document.
struct StrainJob {
    StrainJobKind kind = StrainJobKind::BestFitForAll;
    TheOperator engine;
    // The adequate (or adequate selected) copies, shared with the document: it replaces its lists
    // and never changes them, so the job reads what it started with and takes no copy.
    std::shared_ptr<const std::vector<AdequateStation>> stations =
        std::make_shared<const std::vector<AdequateStation>>();
    ParMD parameters;
    int dimension = 2;  // computation dimension
    double datum = 0;   // the slice datum (SliceExtent::datum)
    double minError = 0;
    double distanceFactor = 1;  // method distances to plot units
    std::string slice3D = "XY";
    ParamStrainAtPoint strainAtPoint;
    ParamDelaunay delaunay;
    ParamNearestNeighbor nearestNeighbor;
    ParamDistWeighted distWeighted;
    QPolygonF outline;  // in view coordinates at scaleAndOrigin; empty: no limit
    ScaleAndOrigin scaleAndOrigin;
    int threads = 0;            // cell loop threads, 0 one per core
    GridScaleSource gridScale;  // empty for plain data
    // Distance weighting gives a result at a cell only where the data surround it
    // (surroundedByStations).
    bool dwSupportRule = true;
    // The results keep their fit's gradient and strain tensor (MyDocument::fitTensorsKept).
    bool keepTensors = true;
    // Estimates are named by their place in longitude and latitude (geographic data in a
    // horizontal view, through this zone), else in the computation frame's easting and northing.
    bool placesInLL = false;
    ZoneTriple zone;
};

// The estimates of one computation that have no result (a singular or unsolvable fit, or a point
// the data do not surround), and those whose fit is ill-conditioned (condition number above
// kIllConditioned).
struct EstimateFaults {
    EstimateTally failed, illConditioned;

    // How many have no result and why ("3 of 120 have no result: ..."); empty when all have one.
    std::string noResultText() const { return failed.count() > 0 ? failed.summary("have no result") : std::string(); }
    // How many fits are ill-conditioned and what that means for their errors; empty when none is.
    std::string illConditionedText() const {
        return illConditioned.count() > 0
                   ? illConditioned.summary("are ill-conditioned") + "; their errors are large in some direction"
                   : std::string();
    }
};

struct StrainJobResult {
    StrainJobKind kind = StrainJobKind::BestFitForAll;
    bool enoughStations = false;  // false: too few adequate stations, nothing computed
    bool completed = true;        // false: cancelled, the results are to be dropped
    std::vector<Strain> strains;  // the best fit (one) or the strain at each station
    std::vector<Cell> cells;
    std::string report;     // the calculation report of a best fit
    EstimateFaults faults;  // the estimates without a result or ill-conditioned
};

// Runs the computation; `cancel` (may be null) is polled between cells and stations; `progress`
// (may be empty) receives shares of 95 as the work advances, from the calling thread only.
StrainJobResult runStrainJob(const StrainJob& job, const std::atomic<bool>* cancel = nullptr,
                             const std::function<void(double)>& progress = {});

// Notes a fit's failure or ill-conditioning as estimate `index` in `faults`; true when the fit has
// a result. `label` names the estimate and is only called for a fault.
bool noteFit(EstimateFaults& faults, std::size_t index, const FitStatus& status,
             const std::function<std::string()>& label);
// The three station positions of a triangle's "%i,%i,%i" connectivity, each below `count`, or
// nothing.
std::optional<std::array<std::size_t, 3>> triangleIndexes(const std::string& text, std::size_t count);
// "cell at -122.5000 38.1000": an estimate named by its place (computation-frame p1, p2), in
// longitude and latitude when `inLL` (through `zone`), else easting and northing.
std::string placeLabel(const char* what, double p1, double p2, bool inLL, const ZoneTriple& zone);

// The support rule of distance weighting: a point has a result only when it is surrounded
// (surroundedByStations) by at least 3 (2D) or 4 (3D) stations within kSupportRadius alpha of it.
inline constexpr double kSupportRadius = 2.0;
inline constexpr const char* kBeyondTheData = "beyond the data";
// Whether (p1, p2) lies inside the convex hull of the stations within `radius` of it in the
// horizontal, with at least `minimum` of them: the directions from the point to those stations
// leave no gap of 180 degrees or more. A point outside fails, and so does a point on the hull's
// edge.
bool surroundedByStations(const std::vector<AdequateStation>& stations, const std::vector<std::size_t>& near, double p1,
                          double p2, std::size_t minimum);
bool pointSupported(const std::vector<AdequateStation>& stations, double p1, double p2, double alpha, int dimension);
// The stations of `a` (indexed by `tree`, without heights) whose distance weight about (p1, p2) is
// not negligible (kNegligibleWeightRadius), in list order: a distance-weighted fit of them equals
// the fit of all of `a` to rounding. Empty when fewer than three stations weigh more than exp(-72)
// of the nearest one.
std::vector<AdequateStation> dwGroup(const NearestStations& tree, const std::vector<AdequateStation>& a, double p1,
                                     double p2, double alpha);

// Grids with more candidate cells than this are not made: their cells and results would take about
// 10 GB of memory.
inline constexpr double kMaxGridCells = 3e7;

// Grid cells without results: squares of side `spacing` from the minimum corner of the stations'
// box (computation frame), kept when their centre lies inside the outline (all without one).
std::vector<Cell> gridCells(double spacing, const std::vector<AdequateStation>& stations, const QPolygonF& outline,
                            const ScaleAndOrigin& so);
// The number of candidate cells of that grid (infinite when the spacing cannot make one).
double gridCellCount(double spacing, const std::vector<AdequateStation>& stations);
// Positions in `list` of the stations whose plot point lies inside the outline (all without one).
std::vector<int> stationsInsideOutline(const std::vector<AdequateStation>& list, const QPolygonF& outline,
                                       const ScaleAndOrigin& so);

}  // namespace ostrel
