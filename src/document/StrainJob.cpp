// The drivers' computations on a snapshot: best fits, strain at stations, triangles and the two
// grids. The cell and station loops run on every core; each result depends only on its own
// inputs, so the results come out the same, in the same order, as from one thread.

#include "document/StrainJob.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "document/EngineBridge.h"
#include "engine/Delaunay.h"
#include "engine/NearestStations.h"

namespace ostrel {

namespace {

std::optional<GridScale> gridAt(const StrainJob& job, double p1, double p2, double z) {
    return job.gridScale ? job.gridScale(p1, p2, z) : std::nullopt;
}

Strain locate(Strain s, double p1, double p2, double z) {
    s.x1 = p1;
    s.x2 = p2;
    s.x3 = z;
    return s;
}

// The drawing point of a computation-frame point (x1, x2) for a scale and origin.
QPointF pointForPoint(const ScaleAndOrigin& so, double x1, double x2) {
    return {(x2 - so.originX) * so.scale + so.viewX, (x1 - so.originY) * so.scale + so.viewY};
}

struct Box {
    double min1, max1, min2, max2;
};

Box boxOf(const std::vector<AdequateStation>& a) {
    Box b{*a.front().x1fp(), *a.front().x1fp(), *a.front().x2fp(), *a.front().x2fp()};
    for (const AdequateStation& s : a) {
        b.min1 = std::min(b.min1, *s.x1fp());
        b.max1 = std::max(b.max1, *s.x1fp());
        b.min2 = std::min(b.min2, *s.x2fp());
        b.max2 = std::max(b.max2, *s.x2fp());
    }
    return b;
}

// The three station positions of a triangle's "%i,%i,%i" connectivity, or nothing.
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

// Runs body(i) for i in [0, n) on `threads` threads (0: one per core), reporting shares of 95 from
// the calling thread. False when cancelled.
bool forEachIndex(std::size_t n, int threads, const std::atomic<bool>* cancel,
                  const std::function<void(double)>& progress, const std::function<void(std::size_t)>& body) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count =
        std::max<std::size_t>(1, std::min<std::size_t>(threads > 0 ? std::size_t(threads) : cores, n));
    constexpr std::size_t kChunk = 32;
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&](bool reporting) {
        std::size_t reported = 0;
        for (;;) {
            if (stop.load() || (cancel && cancel->load())) {
                stop = true;
                return;
            }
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
    for (std::size_t t = 1; t < count; ++t) pool.emplace_back(run, false);
    run(true);
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    return !stop.load();
}

std::size_t minimumStations(int dimension) { return dimension == 3 ? 4 : 3; }

void bestFit(const StrainJob& job, StrainJobResult& r) {
    const std::vector<AdequateStation>& a = job.stations;
    if (a.size() < minimumStations(job.dimension)) return;
    r.enoughStations = true;
    const Box b = boxOf(a);
    const double p1 = (b.min1 + b.max1) / 2, p2 = (b.min2 + b.max2) / 2, z = job.datum;
    const Strain s = bridge::strainForStations(job.engine, a, job.parameters, false, 0, p1, p2, job.dimension, z,
                                               job.minError, true, &r.report, gridAt(job, p1, p2, z));
    r.strains.push_back(locate(s, p1, p2, z));
}

void strainAtStations(const StrainJob& job, const std::atomic<bool>* cancel,
                      const std::function<void(double)>& progress, StrainJobResult& r) {
    const std::vector<AdequateStation>& a = job.stations;
    const int dim = job.dimension;
    if (a.size() < minimumStations(dim)) return;
    r.enoughStations = true;
    const ParamStrainAtPoint& par = job.strainAtPoint;
    const double d = par.distance * job.distanceFactor;
    // The tree returns what a scan of the whole list returns; for distance weighting it only
    // leaves out stations whose weight is exactly zero, so the fits are the same.
    const bool withHeight = dim == 3 && job.slice3D != "avgZ";
    const NearestStations tree(a, par.method == 0 ? withHeight : false);
    std::vector<std::optional<Strain>> found(a.size());
    r.completed = forEachIndex(a.size(), job.threads, cancel, progress, [&](std::size_t i) {
        const AdequateStation& s = a[i];
        const double p1 = *s.x1fp(), p2 = *s.x2fp();
        const double z = dim == 3 ? s.x3fp().value_or(0) : job.datum;
        std::optional<Strain> result;
        if (par.method == 0) {
            const SearchPoint point{p1, p2, withHeight ? std::optional<double>(z) : std::nullopt};
            const std::vector<AdequateStation> group =
                stationsFound(a, tree.nearest(std::size_t(std::max(par.neighbours, 0)), d, point));
            if (par.neighbours > 0 && !group.empty())
                result = bridge::strainForStations(job.engine, group, job.parameters, false, 0, p1, p2, dim, z,
                                                   job.minError, false, nullptr, gridAt(job, p1, p2, z));
        } else if (dim == 2 && d > 0 && std::isfinite(d)) {
            std::vector<AdequateStation> group;
            for (std::size_t k : tree.withinRadius(kZeroWeightRadius * d, SearchPoint{p1, p2, std::nullopt}))
                group.push_back(a[k]);
            result = bridge::strainForStations(job.engine, group, job.parameters, true, d, p1, p2, dim, z,
                                               job.minError, false, nullptr, gridAt(job, p1, p2, z));
        } else {
            result = bridge::strainForStations(job.engine, a, job.parameters, true, d, p1, p2, dim, z, job.minError,
                                               false, nullptr, gridAt(job, p1, p2, z));
        }
        if (result) found[i] = locate(*result, p1, p2, z);
    });
    if (!r.completed) return;
    r.strains.reserve(a.size());
    for (std::optional<Strain>& s : found)
        if (s) r.strains.push_back(std::move(*s));
}

void delaunay(const StrainJob& job, const std::atomic<bool>* cancel, const std::function<void(double)>& progress,
              StrainJobResult& r) {
    const std::vector<AdequateStation>& a = job.stations;
    if (a.size() < 3) return;
    r.enoughStations = true;
    const double z = job.datum;
    const std::vector<int> inside = stationsInsideOutline(a, job.outline, job.scaleAndOrigin);
    if (inside.size() >= 4)
        r.cells = triangulateStations(
            a, inside, job.delaunay.excludeDistorted ? std::optional<double>(job.delaunay.minAngle) : std::nullopt);
    // Triangles are always fitted in two dimensions, also for 3D data.
    r.completed = forEachIndex(r.cells.size(), job.threads, cancel, progress, [&](std::size_t i) {
        Cell& cell = r.cells[i];
        const auto ids = triangleIndexes(cell.connectivity, a.size());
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
        const Strain s =
            bridge::strainForStations(job.engine, three, job.parameters, false, 0, p1, p2, 2, z, job.minError, false,
                                      nullptr, gridAt(job, p1, p2, z));
        cell.strain = locate(s, p1, p2, z);
    });
}

void gridNearestNeighbor(const StrainJob& job, const std::atomic<bool>* cancel,
                         const std::function<void(double)>& progress, StrainJobResult& r) {
    const std::vector<AdequateStation>& a = job.stations;
    const int dim = job.dimension;
    if (a.size() < minimumStations(dim)) return;
    r.enoughStations = true;
    const double z = job.datum;
    const ParamNearestNeighbor& par = job.nearestNeighbor;
    const double d = par.maxDistance * job.distanceFactor;
    const std::size_t n = std::size_t(std::max(par.neighbours, 0));
    r.cells = gridCells(par.spacing * job.distanceFactor, a, job.outline, job.scaleAndOrigin);
    const bool avgZ = dim == 3 && job.slice3D == "avgZ";
    const bool withHeight = dim == 3 && !avgZ;
    const NearestStations tree(a, withHeight);
    r.completed = forEachIndex(r.cells.size(), job.threads, cancel, progress, [&](std::size_t i) {
        Cell& cell = r.cells[i];
        if (n == 0) return;
        const double c1 = cell.rectangle.x + cell.rectangle.width / 2;
        const double c2 = cell.rectangle.y + cell.rectangle.height / 2;
        const SearchPoint point{c1, c2, withHeight ? std::optional<double>(z) : std::nullopt};
        const std::vector<Neighbour> found = tree.nearest(n, d, point);
        if (found.empty()) return;
        const std::vector<AdequateStation> group = stationsFound(a, found);
        double sumZ = 0;
        for (const AdequateStation& st : group) sumZ += st.x3fp().value_or(0);
        const double datum = avgZ ? sumZ / double(group.size()) : z;
        const Strain st = bridge::strainForStations(job.engine, group, job.parameters, false, 0, c1, c2, dim, datum,
                                                    job.minError, false, nullptr, gridAt(job, c1, c2, datum));
        cell.strain = locate(st, c1, c2, datum);
    });
}

void gridDistanceWeighted(const StrainJob& job, const std::atomic<bool>* cancel,
                          const std::function<void(double)>& progress, StrainJobResult& r) {
    const std::vector<AdequateStation>& a = job.stations;
    const int dim = job.dimension;
    if (a.size() < minimumStations(dim)) return;
    r.enoughStations = true;
    const double z = job.datum;
    const double alpha = job.distWeighted.alpha * job.distanceFactor;
    r.cells = gridCells(job.distWeighted.spacing * job.distanceFactor, a, job.outline, job.scaleAndOrigin);
    // Stations beyond kZeroWeightRadius alpha have weight exactly 0 and add exactly nothing to
    // the fit, so in 2D each cell takes only the stations within that radius.
    const bool subset = dim == 2 && alpha > 0 && std::isfinite(alpha);
    const NearestStations tree(a, false);
    r.completed = forEachIndex(r.cells.size(), job.threads, cancel, progress, [&](std::size_t i) {
        Cell& cell = r.cells[i];
        const double c1 = cell.rectangle.x + cell.rectangle.width / 2;
        const double c2 = cell.rectangle.y + cell.rectangle.height / 2;
        Strain st;
        if (subset) {
            std::vector<AdequateStation> group;
            for (std::size_t k : tree.withinRadius(kZeroWeightRadius * alpha, SearchPoint{c1, c2, std::nullopt}))
                group.push_back(a[k]);
            st = bridge::strainForStations(job.engine, group, job.parameters, true, alpha, c1, c2, dim, z,
                                           job.minError, false, nullptr, gridAt(job, c1, c2, z));
        } else {
            st = bridge::strainForStations(job.engine, a, job.parameters, true, alpha, c1, c2, dim, z, job.minError,
                                           false, nullptr, gridAt(job, c1, c2, z));
        }
        cell.strain = locate(st, c1, c2, z);
    });
}

}  // namespace

StrainJobResult runStrainJob(const StrainJob& job, const std::atomic<bool>* cancel,
                             const std::function<void(double)>& progress) {
    StrainJobResult r;
    r.kind = job.kind;
    switch (job.kind) {
    case StrainJobKind::BestFitForAll:
    case StrainJobKind::BestFitForSelected: bestFit(job, r); break;
    case StrainJobKind::StrainAtStations: strainAtStations(job, cancel, progress, r); break;
    case StrainJobKind::Delaunay: delaunay(job, cancel, progress, r); break;
    case StrainJobKind::GridNearestNeighbor: gridNearestNeighbor(job, cancel, progress, r); break;
    case StrainJobKind::GridDistanceWeighted: gridDistanceWeighted(job, cancel, progress, r); break;
    }
    if (!r.completed) {
        r.strains.clear();
        r.cells.clear();
    }
    return r;
}

double gridCellCount(double spacing, const std::vector<AdequateStation>& a) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (a.empty() || !(spacing > 0) || !std::isfinite(spacing)) return inf;
    const Box b = boxOf(a);
    const double count = (std::trunc((b.max1 - b.min1) / spacing) + 1) * (std::trunc((b.max2 - b.min2) / spacing) + 1);
    return std::isfinite(count) ? count : inf;
}

std::vector<Cell> gridCells(double spacing, const std::vector<AdequateStation>& a, const QPolygonF& outline,
                            const ScaleAndOrigin& so) {
    std::vector<Cell> cells;
    if (!(gridCellCount(spacing, a) <= kMaxGridCells)) return cells;
    const Box b = boxOf(a);
    const double r1 = std::trunc((b.max1 - b.min1) / spacing), r2 = std::trunc((b.max2 - b.min2) / spacing);
    if (!std::isfinite(r1) || !std::isfinite(r2)) return cells;
    const long long k1 = (long long)r1, k2 = (long long)r2;
    if (outline.isEmpty()) cells.reserve(std::size_t((k1 + 1) * (k2 + 1)));
    for (long long i = 0; i <= k1; ++i)
        for (long long j = 0; j <= k2; ++j) {
            const double o1 = b.min1 + double(i) * spacing, o2 = b.min2 + double(j) * spacing;
            if (!outline.isEmpty() &&
                !outline.containsPoint(pointForPoint(so, o1 + spacing / 2, o2 + spacing / 2), Qt::OddEvenFill))
                continue;
            Cell c;
            c.rectangle = Rect{o1, o2, spacing, spacing};
            cells.push_back(std::move(c));
        }
    return cells;
}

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
