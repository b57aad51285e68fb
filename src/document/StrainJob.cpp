// The drivers' computations on a snapshot: best fits, strain at stations, triangles and the two
// grids. The cell and station loops run on every core; each result depends only on its own
// inputs, so the results come out the same, in the same order, as from one thread.

#include "document/StrainJob.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <numbers>
#include <thread>

#include "document/EngineBridge.h"
#include "document/PlotRectangle.h"
#include "engine/Delaunay.h"
#include "engine/NearestStations.h"
#include "records/FrameAxes.h"
#include "records/NumberText.h"

namespace ostrel {

namespace {

// Asks the job's gridScale callback for the scale at the fit point. A job without the callback
// gives every fit no grid scale.
std::optional<GridScale> gridAt(const StrainJob& job, double p1, double p2, double z) {
    return job.gridScale ? job.gridScale(p1, p2, z) : std::nullopt;
}

// A result placed at (p1, p2, z), without its tensors when the job keeps none.
Strain locate(const StrainJob& job, Strain s, double p1, double p2, double z) {
    // Tensors are dropped first when the job keeps none. The position always becomes the given fit
    // point, whatever the engine stored.
    if (!job.keepTensors) s.dropTensors();
    s.x1 = p1;
    s.x2 = p2;
    s.x3 = z;
    return s;
}

// The drawing point of a computation-frame point (x1, x2) for a scale and origin.
QPointF pointForPoint(const ScaleAndOrigin& so, double x1, double x2) {
    // Maps the frame point to map coordinates, then shifts by the origin, scales and offsets into
    // the view: horizontal 10, originX 4, scale 2 and viewX 100 give x = 112.
    const MapPoint m = mapPointOf(x1, x2);
    return {(m.horizontal - so.originX) * so.scale + so.viewX, (m.vertical - so.originY) * so.scale + so.viewY};
}

// The box of copies that all have plot positions (every adequate copy has).
FrameBox boxOf(const std::vector<AdequateStation>& a) { return frameBoxOf(a).value_or(FrameBox{0, 0, 0, 0}); }

// Runs body(i) for i in [0, n) on `threads` threads (0: one per core), reporting shares of 95 from
// the calling thread. False when cancelled.
bool forEachIndex(std::size_t n, int threads, const std::atomic<bool>* cancel,
                  const std::function<void(double)>& progress, const std::function<void(std::size_t)>& body) {
    // Uses one thread per core or the requested number, but never more threads than indexes and
    // never fewer than one. hardware_concurrency may report 0, hence the floor of 1.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count =
        std::max<std::size_t>(1, std::min<std::size_t>(threads > 0 ? std::size_t(threads) : cores, n));
    // Threads take chunks of 32 indexes from the shared counter next, so faster threads take more
    // chunks and each index runs exactly once.
    constexpr std::size_t kChunk = 32;
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&](bool reporting) {
        std::size_t reported = 0;
        for (;;) {
            // Cancellation and failures are only seen between chunks; a chunk already started runs
            // all its indexes.
            if (stop.load() || (cancel && cancel->load())) {
                stop = true;
                return;
            }
            // fetch_add can run past n when several threads ask near the end; such a begin ends
            // the loop.
            const std::size_t begin = next.fetch_add(kChunk);
            if (begin >= n) break;
            const std::size_t end = std::min(n, begin + kChunk);
            try {
                for (std::size_t i = begin; i < end; ++i) body(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure) failure = std::current_exception();
                stop = true;
                return;
            }
            // now is the total done, this chunk included. The reporting thread passes on only the
            // growth since its last report, scaled so that all n indexes make 95. Example: with n
            // = 100, 64 more done gives 60.8.
            const std::size_t now = done.fetch_add(end - begin) + (end - begin);
            if (reporting && progress && now > reported) {
                progress(95.0 * double(now - reported) / double(n));
                reported = now;
            }
        }
        if (reporting && progress) {
            // This thread is out of work; the others finish their last chunks.
            const std::size_t all = done.load();
            if (all > reported) progress(95.0 * double(all - reported) / double(n));
        }
    };
    std::vector<std::thread> pool;
    // The calling thread works too and is the only one that reports progress, so progress is
    // called on the caller's thread.
    for (std::size_t t = 1; t < count; ++t) pool.emplace_back(run, false);
    run(true);
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    // Exceptions leave by rethrow, so false here means a cancel was seen at some chunk boundary.
    return !stop.load();
}

std::size_t minimumStations(int dimension) { return dimension == 3 ? 4 : 3; }

// Runs one fit of the whole station list at the centre of the stations' box and the job's datum,
// with a written report. The fault lists get one slot, index 0. Below the minimum count it returns
// with enoughStations false and no strain. A failed fit is noted under "best fit" and adds no
// strain.
void bestFit(const StrainJob& job, StrainJobResult& r) {
    const std::vector<AdequateStation>& a = *job.stations;
    r.faults.failed.reset(1);
    r.faults.illConditioned.reset(1);
    if (a.size() < minimumStations(job.dimension)) return;
    r.enoughStations = true;
    const FrameBox b = boxOf(a);
    const double p1 = (b.min1 + b.max1) / 2, p2 = (b.min2 + b.max2) / 2, z = job.datum;
    FitStatus status;
    const Strain s = bridge::strainForStations(job.engine, a, job.parameters,
                                               bridge::FitRequest{.point1 = p1,
                                                                  .point2 = p2,
                                                                  .datum = z,
                                                                  .dimension = job.dimension,
                                                                  .minError = job.minError,
                                                                  .writeReport = true,
                                                                  .report = &r.report,
                                                                  .grid = gridAt(job, p1, p2, z),
                                                                  .status = &status});
    if (noteFit(r.faults, 0, status, [] { return std::string("best fit"); }))
        r.strains.push_back(locate(job, s, p1, p2, z));
}

// Runs one fit per station, placed at the station itself: at its height in 3D (0 when it has none)
// and at the job's datum in 2D. The neighbour method searches the tree by count and distance.
// Distance weighting fits either a 2D subset from dwGroup or every station.
void strainAtStations(const StrainJob& job, const std::atomic<bool>* cancel,
                      const std::function<void(double)>& progress, StrainJobResult& r) {
    const std::vector<AdequateStation>& a = *job.stations;
    const int dim = job.dimension;
    if (a.size() < minimumStations(dim)) return;
    r.enoughStations = true;
    const ParamStrainAtPoint& par = job.strainAtPoint;
    // The distance is scaled by distanceFactor and serves both as the neighbour search limit and
    // as the weighting alpha.
    const double d = par.distance * job.distanceFactor;
    // The tree returns what a scan of the whole list returns; for distance weighting it only
    // leaves out stations whose weight is exactly zero, so the fits are the same.
    const bool withHeight = dim == 3 && job.slice3D != "avgZ";
    // Heights enter the tree only for the neighbour method in 3D away from the avgZ surface; the
    // weighted searches are planar.
    const NearestStations tree(a, par.method == ParamStrainAtPoint::kNearestNeighbours ? withHeight : false);
    // The results go straight into their list, one slot per station, and the slots without one
    // are closed up afterwards: a second list of every station's result would double the memory.
    r.strains.resize(a.size());
    std::vector<char> found(a.size(), 0);
    r.faults.failed.reset(a.size());
    r.faults.illConditioned.reset(a.size());
    r.completed = forEachIndex(a.size(), job.threads, cancel, progress, [&](std::size_t i) {
        const AdequateStation& s = a[i];
        const double p1 = *s.x1fp(), p2 = *s.x2fp();
        const double z = dim == 3 ? s.x3fp().value_or(0) : job.datum;
        std::optional<Strain> result;
        // The status starts as tooFewStations, so a station for which no fit runs (no neighbours
        // asked for, or none within reach) reaches noteFit as a failure rather than a success.
        FitStatus status{FitFailure::tooFewStations, 0};
        // The fit at the station, by the nearest stations or weighted by distance d.
        auto request = [&](bool weighted) {
            return bridge::FitRequest{.point1 = p1,
                                      .point2 = p2,
                                      .datum = z,
                                      .dimension = dim,
                                      .weighted = weighted,
                                      .alpha = weighted ? d : 0,
                                      .minError = job.minError,
                                      .grid = gridAt(job, p1, p2, z),
                                      .status = &status};
        };
        if (par.method == ParamStrainAtPoint::kNearestNeighbours) {
            const SearchPoint point{p1, p2, withHeight ? std::optional<double>(z) : std::nullopt};
            const std::vector<AdequateStation> group =
                stationsFound(a, tree.nearest(std::size_t(std::max(par.neighbours, 0)), d, point));
            if (par.neighbours > 0 && !group.empty())
                result = bridge::strainForStations(job.engine, group, job.parameters, request(false));
        } else if (dim == 2 && d > 0 && std::isfinite(d)) {
            result = bridge::strainForStations(job.engine, dwGroup(tree, a, p1, p2, d), job.parameters, request(true));
        } else {
            result = bridge::strainForStations(job.engine, a, job.parameters, request(true));
        }
        if (noteFit(r.faults, i, status, [&] { return s.stationName(); })) {
            // Each index writes only its own slot and its own found flag, so no two threads write
            // the same element.
            r.strains[i] = locate(job, *result, p1, p2, z);
            found[i] = 1;
        }
    });
    // A cancelled run returns before compaction; runStrainJob then clears the list.
    if (!r.completed) return;
    std::size_t kept = 0;
    // Compaction keeps station order: found = 1, 0, 1 moves slot 2 into slot 1 and leaves two
    // results.
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i]) {
            if (kept != i) r.strains[kept] = std::move(r.strains[i]);
            ++kept;
        }
    r.strains.resize(kept);
    // Most stations have a result; where many have none, the list gives back its unused room.
    if (kept <= a.size() / 2) r.strains.shrink_to_fit();
}

// Fits one strain per triangle of the stations inside the outline, at the centroid of its three
// corners. Three stations count as enough, yet triangulation needs four inside the outline, so
// with three the run completes with no cells. The minimum angle filter applies only when distorted
// triangles are excluded.
void delaunay(const StrainJob& job, const std::atomic<bool>* cancel, const std::function<void(double)>& progress,
              StrainJobResult& r) {
    const std::vector<AdequateStation>& a = *job.stations;
    if (a.size() < 3) return;
    r.enoughStations = true;
    const double z = job.datum;
    const std::vector<int> inside = stationsInsideOutline(a, job.outline, job.scaleAndOrigin);
    if (inside.size() >= 4)
        r.cells = triangulateStations(
            a, inside, job.delaunay.excludeDistorted ? std::optional<double>(job.delaunay.minAngle) : std::nullopt);
    r.faults.failed.reset(r.cells.size());
    r.faults.illConditioned.reset(r.cells.size());
    // Triangles are always fitted in two dimensions, also for 3D data.
    r.completed = forEachIndex(r.cells.size(), job.threads, cancel, progress, [&](std::size_t i) {
        Cell& cell = r.cells[i];
        const auto ids = triangleIndexes(cell.connectivity, a.size());
        // A triangle whose connectivity does not parse into three valid indexes is skipped, and no
        // fault is noted.
        if (!ids) return;
        std::vector<AdequateStation> three;
        three.reserve(3);
        double p1 = 0, p2 = 0;
        for (std::size_t k : *ids) {
            three.push_back(a[k]);
            p1 += a[k].x1fp().value_or(0);
            p2 += a[k].x2fp().value_or(0);
        }
        p1 /= 3;
        p2 /= 3;
        FitStatus status;
        const Strain s = bridge::strainForStations(job.engine, three, job.parameters,
                                                   bridge::FitRequest{.point1 = p1,
                                                                      .point2 = p2,
                                                                      .datum = z,
                                                                      .dimension = 2,
                                                                      .minError = job.minError,
                                                                      .grid = gridAt(job, p1, p2, z),
                                                                      .status = &status});
        // The label names the three stations in connectivity order and is built only when a fault
        // is noted.
        if (noteFit(r.faults, i, status, [&] {
                return "triangle " + three[0].stationName() + "-" + three[1].stationName() + "-" +
                       three[2].stationName();
            }))
            cell.strain = locate(job, s, p1, p2, z);
    });
}

// Fits at the centre of each grid cell from the n nearest stations within the scaled maximum
// distance. In 3D the search uses height at the job's datum. On the avgZ surface the search is
// planar instead, and the datum becomes the mean height of the stations found.
void gridNearestNeighbor(const StrainJob& job, const std::atomic<bool>* cancel,
                         const std::function<void(double)>& progress, StrainJobResult& r) {
    const std::vector<AdequateStation>& a = *job.stations;
    const int dim = job.dimension;
    if (a.size() < minimumStations(dim)) return;
    r.enoughStations = true;
    const double z = job.datum;
    const ParamNearestNeighbor& par = job.nearestNeighbor;
    const double d = par.maxDistance * job.distanceFactor;
    // A negative neighbours parameter counts as 0, which leaves every cell without a fit and
    // without a fault.
    const std::size_t n = std::size_t(std::max(par.neighbours, 0));
    r.cells = gridCells(par.spacing * job.distanceFactor, a, job.outline, job.scaleAndOrigin);
    const bool avgZ = dim == 3 && job.slice3D == "avgZ";
    const bool withHeight = dim == 3 && !avgZ;
    const NearestStations tree(a, withHeight);
    r.faults.failed.reset(r.cells.size());
    r.faults.illConditioned.reset(r.cells.size());
    r.completed = forEachIndex(r.cells.size(), job.threads, cancel, progress, [&](std::size_t i) {
        Cell& cell = r.cells[i];
        if (n == 0) return;
        const double c1 = cell.rectangle.x + cell.rectangle.width / 2;
        const double c2 = cell.rectangle.y + cell.rectangle.height / 2;
        const SearchPoint point{c1, c2, withHeight ? std::optional<double>(z) : std::nullopt};
        const std::vector<Neighbour> found = tree.nearest(n, d, point);
        // A cell with too few stations within reach is no estimate: the grid covers the stations'
        // box, and its empty corners are expected.
        if (found.empty()) return;
        const std::vector<AdequateStation> group = stationsFound(a, found);
        double sumZ = 0;
        for (const AdequateStation& st : group) sumZ += st.x3fp().value_or(0);
        // Example: found heights of 100, 200 and 300 give a datum of 200. A station without a
        // height counts as 0.
        const double datum = avgZ ? sumZ / double(group.size()) : z;
        FitStatus status;
        const Strain st = bridge::strainForStations(job.engine, group, job.parameters,
                                                    bridge::FitRequest{.point1 = c1,
                                                                       .point2 = c2,
                                                                       .datum = datum,
                                                                       .dimension = dim,
                                                                       .minError = job.minError,
                                                                       .grid = gridAt(job, c1, c2, datum),
                                                                       .status = &status});
        if (noteFit(r.faults, i, status, [&] { return placeLabel("cell", c1, c2, job.placesInLL, job.zone); }))
            cell.strain = locate(job, st, c1, c2, datum);
    });
}

// Fits a distance-weighted strain at the centre of each grid cell, with alpha scaled by
// distanceFactor. With the support rule on, a cell whose nearby stations do not surround it is
// noted as failed with kBeyondTheData and gets no fit.
void gridDistanceWeighted(const StrainJob& job, const std::atomic<bool>* cancel,
                          const std::function<void(double)>& progress, StrainJobResult& r) {
    const std::vector<AdequateStation>& a = *job.stations;
    const int dim = job.dimension;
    if (a.size() < minimumStations(dim)) return;
    r.enoughStations = true;
    const double z = job.datum;
    const double alpha = job.distWeighted.alpha * job.distanceFactor;
    r.cells = gridCells(job.distWeighted.spacing * job.distanceFactor, a, job.outline, job.scaleAndOrigin);
    // Stations of negligible weight change nothing in the fit, so in 2D each cell takes only the
    // others (dwGroup).
    const bool subset = dim == 2 && alpha > 0 && std::isfinite(alpha);
    // Both the support test and dwGroup search by x1 and x2 only, so the tree holds no heights.
    const NearestStations tree(a, false);
    r.faults.failed.reset(r.cells.size());
    r.faults.illConditioned.reset(r.cells.size());
    const std::size_t minimum = minimumStations(dim);
    r.completed = forEachIndex(r.cells.size(), job.threads, cancel, progress, [&](std::size_t i) {
        Cell& cell = r.cells[i];
        const double c1 = cell.rectangle.x + cell.rectangle.width / 2;
        const double c2 = cell.rectangle.y + cell.rectangle.height / 2;
        auto label = [&] { return placeLabel("cell", c1, c2, job.placesInLL, job.zone); };
        if (job.dwSupportRule &&
            !surroundedByStations(a, tree.withinRadius(kSupportRadius * alpha, SearchPoint{c1, c2, std::nullopt}), c1,
                                  c2, minimum)) {
            r.faults.failed.add(i, label(), kBeyondTheData);
            return;
        }
        FitStatus status;
        const Strain st =
            bridge::strainForStations(job.engine, subset ? dwGroup(tree, a, c1, c2, alpha) : a, job.parameters,
                                      bridge::FitRequest{.point1 = c1,
                                                         .point2 = c2,
                                                         .datum = z,
                                                         .dimension = dim,
                                                         .weighted = true,
                                                         .alpha = alpha,
                                                         .minError = job.minError,
                                                         .grid = gridAt(job, c1, c2, z),
                                                         .status = &status});
        if (noteFit(r.faults, i, status, label)) cell.strain = locate(job, st, c1, c2, z);
    });
}

}  // namespace

// Dispatches on the job's kind. Both best-fit kinds share one routine, which does not look at the
// kind.
StrainJobResult runStrainJob(const StrainJob& job, const std::atomic<bool>* cancel,
                             const std::function<void(double)>& progress) {
    StrainJobResult r;
    r.kind = job.kind;
    switch (job.kind) {
        case StrainJobKind::BestFitForAll:
        case StrainJobKind::BestFitForSelected:
            bestFit(job, r);
            break;
        case StrainJobKind::StrainAtStations:
            strainAtStations(job, cancel, progress, r);
            break;
        case StrainJobKind::Delaunay:
            delaunay(job, cancel, progress, r);
            break;
        case StrainJobKind::GridNearestNeighbor:
            gridNearestNeighbor(job, cancel, progress, r);
            break;
        case StrainJobKind::GridDistanceWeighted:
            gridDistanceWeighted(job, cancel, progress, r);
            break;
    }
    // A run whose loop did not complete hands back no strains and no cells, so a partial result is
    // never returned. enoughStations and the fault lists are kept.
    if (!r.completed) {
        r.strains.clear();
        r.cells.clear();
    }
    return r;
}

// Records one fit. A failed status adds a failed entry with the failure's text and returns false.
// A successful fit returns true, and if its condition number exceeds kIllConditioned it also adds
// a warning that gives the threshold as a whole number. label is called only when an entry is
// added.
bool noteFit(EstimateFaults& faults, std::size_t index, const FitStatus& status,
             const std::function<std::string()>& label) {
    if (!status.ok()) {
        faults.failed.add(index, label(), fitFailureText(status.failure));
        return false;
    }
    if (status.conditionNumber > kIllConditioned)
        faults.illConditioned.add(index, label(), "condition number above " + std::to_string(int(kIllConditioned)));
    return true;
}

// Parses the first three comma-separated decimal indexes, each below count: "4,7,2" with count 10
// gives {4, 7, 2}. "4,7" gives nothing, as do an empty item ("4,,2"), a sign or space, or an index
// of 10 or more. Text after the third item ("4,7,2,9") is ignored.
std::optional<std::array<std::size_t, 3>> triangleIndexes(const std::string& text, std::size_t count) {
    std::array<std::size_t, 3> out{};
    std::size_t k = 0, start = 0;
    while (k < 3) {
        const std::size_t end = text.find(',', start);
        const std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        const unsigned long long v = std::stoull(item);
        if (v >= count) return std::nullopt;
        out[k++] = std::size_t(v);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (k != 3) return std::nullopt;
    return out;
}

// Labels a place in map coordinates: degrees to four decimals when inLL, otherwise %.6g. So the
// map point 512345, 4180000 reads "cell at 512345 4.18e+06".
std::string placeLabel(const char* what, double p1, double p2, bool inLL, const ZoneTriple& zone) {
    const MapPoint en = mapPointOf(p1, p2);
    if (inLL) {
        const Pair ll =
            TheOperator::llForEasting(en.horizontal, en.vertical, zone.zoneLong, zone.zoneLat, zone.lambda0);
        return cformat("%s at %.4f %.4f", what, ll.first, ll.second);
    }
    return cformat("%s at %.6g %.6g", what, en.horizontal, en.vertical);
}

std::vector<AdequateStation> dwGroup(const NearestStations& tree, const std::vector<AdequateStation>& a, double p1,
                                     double p2, double alpha) {
    const SearchPoint point{p1, p2, std::nullopt};
    // A fit needs three stations whose weight is not negligible against the heaviest (the
    // nearest): one that only stations of negligible weight could determine (a lone station with
    // far ones about it) rests on digits double precision does not hold, and has no result. The
    // stations left out are those negligible against the sixth nearest, so that they are also
    // negligible against the lighter stations that determine the gradient.
    const std::vector<Neighbour> closest =
        tree.nearest(std::min<std::size_t>(6, tree.size()), std::numeric_limits<double>::infinity(), point);
    std::vector<AdequateStation> group;
    const double reach = kNegligibleWeightRadius * alpha;
    std::size_t weighty = 0;
    // Neighbour distances are squared. Among the up to six nearest stations, those within the
    // nearest's squared distance plus reach squared are counted. Example: squared distances 1, 4,
    // 9, 16, 25, 36 with reach 3 give a limit of 10, which counts 1, 4 and 9. A tree of fewer than
    // three stations always yields an empty group.
    for (const Neighbour& n : closest) weighty += n.distance <= closest.front().distance + reach * reach;
    if (weighty < 3) return group;
    double reference = 0;  // squared distances
    for (const Neighbour& n : closest) reference = std::max(reference, n.distance);
    // The radius is the square root of the largest squared distance among the six plus reach
    // squared, capped at kZeroWeightRadius times alpha. For the example this is sqrt(45), about
    // 6.71, unless the cap is smaller.
    const double radius = std::min(std::sqrt(reference + reach * reach), kZeroWeightRadius * alpha);
    for (std::size_t i : tree.withinRadius(radius, point)) group.push_back(a[i]);
    return group;
}

// Returns true when near holds at least minimum stations and no half-plane through the point holds
// them all. The directions are sorted, and the largest angular gap, the wrap-around gap included,
// must be under pi. Directions of -170, -10 and 90 degrees leave gaps of 160, 100 and 100, so
// true. Directions of 0, 45 and 90 leave a wrap-around gap of 270, so false.
bool surroundedByStations(const std::vector<AdequateStation>& stations, const std::vector<std::size_t>& near, double p1,
                          double p2, std::size_t minimum) {
    std::vector<double> angles;
    angles.reserve(near.size());
    for (std::size_t i : near) {
        const double d1 = stations[i].x1fp().value_or(0) - p1, d2 = stations[i].x2fp().value_or(0) - p2;
        if (d1 == 0 && d2 == 0) continue;  // a station at the point itself says nothing of around it
        angles.push_back(std::atan2(d2, d1));
    }
    // The count test counts near before coincident stations are dropped, while the gap needs at
    // least two real directions.
    if (near.size() < minimum || angles.size() < 2) return false;
    std::sort(angles.begin(), angles.end());
    double largestGap = angles.front() + 2 * std::numbers::pi - angles.back();
    for (std::size_t k = 1; k < angles.size(); ++k) largestGap = std::max(largestGap, angles[k] - angles[k - 1]);
    return largestGap < std::numbers::pi;
}

// Applies the support test of the distance-weighted grid by scanning every station for a squared
// distance up to r squared, instead of asking a tree.
bool pointSupported(const std::vector<AdequateStation>& stations, double p1, double p2, double alpha, int dimension) {
    const double r = kSupportRadius * alpha;
    std::vector<std::size_t> near;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const double d1 = stations[i].x1fp().value_or(0) - p1, d2 = stations[i].x2fp().value_or(0) - p2;
        if (d1 * d1 + d2 * d2 <= r * r) near.push_back(i);
    }
    return surroundedByStations(stations, near, p1, p2, minimumStations(dimension));
}

// Counts in double so that a huge grid cannot overflow. An empty list, or a spacing that is not
// finite and positive, gives infinity. Example: a box 1000 by 500 with spacing 100 gives (10 + 1)
// * (5 + 1) = 66 cells.
double gridCellCount(double spacing, const std::vector<AdequateStation>& a) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (a.empty() || !(spacing > 0) || !std::isfinite(spacing)) return inf;
    const FrameBox b = boxOf(a);
    const double count = (std::trunc((b.max1 - b.min1) / spacing) + 1) * (std::trunc((b.max2 - b.min2) / spacing) + 1);
    return std::isfinite(count) ? count : inf;
}

std::vector<Cell> gridCells(double spacing, const std::vector<AdequateStation>& a, const QPolygonF& outline,
                            const ScaleAndOrigin& so) {
    std::vector<Cell> cells;
    // The negated comparison also rejects a NaN count.
    if (!(gridCellCount(spacing, a) <= kMaxGridCells)) return cells;
    const FrameBox b = boxOf(a);
    // Cells start at the box's minimum, and the last one in each direction may reach past the
    // maximum: a width of 1050 at spacing 100 gives 11 columns, the last running from 1000 to
    // 1100.
    const double r1 = std::trunc((b.max1 - b.min1) / spacing), r2 = std::trunc((b.max2 - b.min2) / spacing);
    if (!std::isfinite(r1) || !std::isfinite(r2)) return cells;
    const long long k1 = (long long)r1, k2 = (long long)r2;
    // Room is reserved only without an outline, when every cell is kept.
    if (outline.isEmpty()) cells.reserve(std::size_t((k1 + 1) * (k2 + 1)));
    for (long long i = 0; i <= k1; ++i)
        for (long long j = 0; j <= k2; ++j) {
            const double o1 = b.min1 + double(i) * spacing, o2 = b.min2 + double(j) * spacing;
            // A cell is kept when its centre, mapped into drawing coordinates, lies inside the
            // outline by the odd-even rule.
            if (!outline.isEmpty() &&
                !outline.containsPoint(pointForPoint(so, o1 + spacing / 2, o2 + spacing / 2), Qt::OddEvenFill))
                continue;
            Cell c;
            c.rectangle = Rect{o1, o2, spacing, spacing};
            cells.push_back(std::move(c));
        }
    return cells;
}

// Returns, as ints, the indexes of stations whose plot position, mapped into drawing coordinates,
// lies inside the outline by the odd-even rule. An empty outline keeps every station.
std::vector<int> stationsInsideOutline(const std::vector<AdequateStation>& list, const QPolygonF& outline,
                                       const ScaleAndOrigin& so) {
    std::vector<int> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const AdequateStation& s = list[i];
        if (outline.isEmpty() ||
            outline.containsPoint(pointForPoint(so, s.x1fp().value_or(0), s.x2fp().value_or(0)), Qt::OddEvenFill))
            out.push_back(int(i));
    }
    return out;
}

}  // namespace ostrel
