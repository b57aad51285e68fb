// Cell drivers: triangles of the adequate stations and the two square grids, each cell fitted by
// the engine. The cell loops run on every core; each cell's result depends only on its own inputs,
// so the cells come out the same, in the same order, as from one thread.

#include "document/MyDocument.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "document/CellColoring.h"
#include "engine/Delaunay.h"
#include "engine/NearestStations.h"

namespace ostrel {

namespace {

// The drawing point of a computation-frame point (x1, x2) for a scale and origin.
QPointF pointForPoint(const std::array<double, 5>& so, double x1, double x2) {
    return {(x2 - so[0]) * so[4] + so[2], (x1 - so[1]) * so[4] + so[3]};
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

}  // namespace

std::array<double, 5> MyDocument::presentScaleAndOrigin() const {
    return scaleAndOriginSource_ ? scaleAndOriginSource_() : cellsPath_.scaleAndOrigin;
}

QPolygonF MyDocument::transformCellsPathToCurrentScaleAndOrigin() const {
    const QPolygonF& outline = cellsPath_.outline;
    if (outline.isEmpty()) return {};
    const std::array<double, 5>& then = cellsPath_.scaleAndOrigin;
    const std::array<double, 5> now = presentScaleAndOrigin();
    const double x0 = then[0], y0 = then[1], p0 = then[2], q0 = then[3], s0 = then[4];
    const double x = now[0], y = now[1], p = now[2], q = now[3], s = now[4];
    // A stored scale of zero (an outline from a damaged file) cannot be mapped: use it as drawn.
    if (s0 == 0 || !std::isfinite(s0)) return outline;
    const double k = s / s0;
    const double tx = (x0 - x) * s - p0 * k + p;
    const double ty = (y0 - y) * s - q0 * k + q;
    QPolygonF mapped;
    mapped.reserve(outline.size());
    for (const QPointF& v : outline) mapped.append(QPointF(v.x() * k + tx, v.y() * k + ty));
    return mapped;
}

std::vector<int> MyDocument::indexesForDelaunay(const std::vector<AdequateStation>& list) const {
    const QPolygonF outline = transformCellsPathToCurrentScaleAndOrigin();
    const std::array<double, 5> so = presentScaleAndOrigin();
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

double MyDocument::gridCellCount(double spacing, const std::vector<AdequateStation>& a) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (a.empty() || !(spacing > 0) || !std::isfinite(spacing)) return inf;
    double min1 = *a.front().x1fp(), max1 = min1, min2 = *a.front().x2fp(), max2 = min2;
    for (const AdequateStation& s : a) {
        min1 = std::min(min1, *s.x1fp());
        max1 = std::max(max1, *s.x1fp());
        min2 = std::min(min2, *s.x2fp());
        max2 = std::max(max2, *s.x2fp());
    }
    const double count = (std::trunc((max1 - min1) / spacing) + 1) * (std::trunc((max2 - min2) / spacing) + 1);
    return std::isfinite(count) ? count : inf;
}

std::vector<Cell> MyDocument::gridWithSpacing(double spacing, const std::vector<AdequateStation>& a) const {
    std::vector<Cell> cells;
    if (!(gridCellCount(spacing, a) <= kMaxGridCells)) return cells;
    double min1 = *a.front().x1fp(), max1 = min1, min2 = *a.front().x2fp(), max2 = min2;
    for (const AdequateStation& s : a) {
        min1 = std::min(min1, *s.x1fp());
        max1 = std::max(max1, *s.x1fp());
        min2 = std::min(min2, *s.x2fp());
        max2 = std::max(max2, *s.x2fp());
    }
    const double r1 = std::trunc((max1 - min1) / spacing), r2 = std::trunc((max2 - min2) / spacing);
    if (!std::isfinite(r1) || !std::isfinite(r2)) return cells;
    const long long k1 = (long long)r1, k2 = (long long)r2;
    const QPolygonF outline = transformCellsPathToCurrentScaleAndOrigin();
    const std::array<double, 5> so = presentScaleAndOrigin();
    if (outline.isEmpty()) cells.reserve(std::size_t((k1 + 1) * (k2 + 1)));
    for (long long i = 0; i <= k1; ++i)
        for (long long j = 0; j <= k2; ++j) {
            const double o1 = min1 + double(i) * spacing, o2 = min2 + double(j) * spacing;
            if (!outline.isEmpty() &&
                !outline.containsPoint(pointForPoint(so, o1 + spacing / 2, o2 + spacing / 2), Qt::OddEvenFill))
                continue;
            Cell c;
            c.rectangle = Rect{o1, o2, spacing, spacing};
            cells.push_back(std::move(c));
        }
    return cells;
}

bool MyDocument::forEachCell(std::size_t n, const std::function<void(std::size_t)>& body) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(cellThreads_ > 0 ? std::size_t(cellThreads_) : cores, n));
    constexpr std::size_t kChunk = 32;
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&](bool reporting) {
        std::size_t reported = 0;
        for (;;) {
            if (stop.load() || (cancelFlag_ && cancelFlag_->load())) {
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
            if (reporting && now > reported) {
                emit progressAdvanced(95.0 * double(now - reported) / double(n));
                reported = now;
            }
        }
        if (reporting) {
            // This thread is out of work; the others finish their last chunks.
            const std::size_t all = done.load();
            if (all > reported) emit progressAdvanced(95.0 * double(all - reported) / double(n));
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(run, false);
    run(true);
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    return !stop.load();
}

void MyDocument::finishCells(int kind, bool completed) {
    cellsCancelled_ = !completed;
    if (completed) {
        strainComputed_ = true;
        kindOfCells_ = kind;
        if (kind != 1) updateParamStrainAtPoint();
    } else {
        cells_.clear();
        kindOfCells_ = 0;
        if (!anyResult()) strainComputed_ = false;
    }
    emit progressFinished();
}

bool MyDocument::beginCells(std::size_t minimum) {
    cells_.clear();
    cellsCancelled_ = false;
    bringUpToDate(false);
    return adeqStations_.size() >= minimum;
}

void MyDocument::endCells() {
    setLimitsScaleBar();
    updateChangeCount();
}

void MyDocument::computeDelaunay() {
    const std::vector<AdequateStation>& a = adeqStations_;
    if (beginCells(3)) {
        const double z = arrayLim_[11];
        const std::vector<int> inside = indexesForDelaunay(a);
        if (inside.size() >= 4)
            cells_ = triangulateStations(
                a, inside,
                paramDelaunay_.excludeDistorted ? std::optional<double>(paramDelaunay_.minAngle) : std::nullopt);
        emit progressStarted(QStringLiteral("Computing strain. PLEASE WAIT"), false);
        const ParMD parameters = parMD();
        const double me = minError();
        resetEstimateFaults(Estimates::cells, cells_.size());
        // Triangles are always fitted in two dimensions, also for 3D data.
        const bool completed = forEachCell(cells_.size(), [&](std::size_t i) {
            Cell& cell = cells_[i];
            cell.strain.reset();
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
            FitStatus status;
            const Strain s = bridge::strainForStations(theOperator_, three, parameters, false, 0, p1, p2, 2, z, me, false,
                                                       nullptr, gridScaleAt(p1, p2, z), &status);
            if (noteFit(Estimates::cells, i, status, [&] {
                    return "triangle " + three[0].stationName() + "-" + three[1].stationName() + "-" +
                           three[2].stationName();
                }))
                cell.strain = locate(s, p1, p2, z);
        });
        finishCells(1, completed);
    }
    endCells();
}

void MyDocument::computeGridNearestNeighbor() {
    const std::vector<AdequateStation>& a = adeqStations_;
    const int dim = computationDimension();
    if (beginCells(dim == 3 ? 4 : 3)) {
        const double z = arrayLim_[11];
        const ParamNearestNeighbor& par = paramNearestNeighbor_;
        const double s = par.spacing * distanceFactor();
        const double d = par.maxDistance * distanceFactor();
        const std::size_t n = std::size_t(std::max(par.neighbours, 0));
        cells_ = gridWithSpacing(s, a);
        emit progressStarted(QStringLiteral("Computing strain. PLEASE WAIT"), false);
        const ParMD parameters = parMD();
        const double me = minError();
        const bool avgZ = dim == 3 && slice3D_ == "avgZ";
        const bool withHeight = dim == 3 && !avgZ;
        const NearestStations tree(a, withHeight);
        resetEstimateFaults(Estimates::cells, cells_.size());
        const bool completed = forEachCell(cells_.size(), [&](std::size_t i) {
            Cell& cell = cells_[i];
            if (n == 0) return;
            const double c1 = cell.rectangle.x + cell.rectangle.width / 2;
            const double c2 = cell.rectangle.y + cell.rectangle.height / 2;
            const SearchPoint point{c1, c2, withHeight ? std::optional<double>(z) : std::nullopt};
            const std::vector<Neighbour> found = tree.nearest(n, d, point);
            // A cell with too few stations within reach is no estimate: the grid covers the
            // stations' box, and its empty corners are expected.
            if (found.empty()) return;
            const std::vector<AdequateStation> group = stationsFound(a, found);
            double sumZ = 0;
            for (const AdequateStation& st : group) sumZ += st.x3fp().value_or(0);
            const double datum = avgZ ? sumZ / double(group.size()) : z;
            FitStatus status;
            const Strain st = bridge::strainForStations(theOperator_, group, parameters, false, 0, c1, c2, dim, datum, me,
                                                        false, nullptr, gridScaleAt(c1, c2, datum), &status);
            if (noteFit(Estimates::cells, i, status, [&] { return placeLabel("cell", c1, c2); }))
                cell.strain = locate(st, c1, c2, datum);
        });
        finishCells(2, completed);
    }
    endCells();
}

void MyDocument::computeGridDistanceWeighted() {
    const std::vector<AdequateStation>& a = adeqStations_;
    const int dim = computationDimension();
    if (beginCells(dim == 3 ? 4 : 3)) {
        const double z = arrayLim_[11];
        const ParamDistWeighted& par = paramDistWeighted_;
        const double s = par.spacing * distanceFactor();
        const double alpha = par.alpha * distanceFactor();
        cells_ = gridWithSpacing(s, a);
        emit progressStarted(QStringLiteral("Computing strain. PLEASE WAIT"), false);
        const ParMD parameters = parMD();
        const double me = minError();
        // Stations of negligible weight change nothing in the fit, so in 2D each cell takes only the
        // others (kNegligibleWeightRadius).
        const bool subset = dim == 2 && alpha > 0 && std::isfinite(alpha);
        const NearestStations tree(a, false);
        resetEstimateFaults(Estimates::cells, cells_.size());
        const bool rule = dwSupportRule_;
        const std::size_t minimum = dim == 3 ? 4 : 3;
        const bool completed = forEachCell(cells_.size(), [&](std::size_t i) {
            Cell& cell = cells_[i];
            const double c1 = cell.rectangle.x + cell.rectangle.width / 2;
            const double c2 = cell.rectangle.y + cell.rectangle.height / 2;
            if (rule && !surroundedByStations(a, tree.withinRadius(kSupportRadius * alpha, SearchPoint{c1, c2, std::nullopt}),
                                              c1, c2, minimum)) {
                estimateFaults_[std::size_t(Estimates::cells)].failed.add(i, placeLabel("cell", c1, c2), kBeyondTheData);
                return;
            }
            FitStatus status;
            const Strain st =
                bridge::strainForStations(theOperator_, subset ? dwGroup(tree, a, c1, c2, alpha) : a, parameters, true,
                                          alpha, c1, c2, dim, z, me, false, nullptr, gridScaleAt(c1, c2, z), &status);
            if (noteFit(Estimates::cells, i, status, [&] { return placeLabel("cell", c1, c2); }))
                cell.strain = locate(st, c1, c2, z);
        });
        finishCells(3, completed);
    }
    endCells();
}

void MyDocument::updateParamStrainAtPoint() {
    ParamStrainAtPoint p = paramStrainAtPoint_;
    if (kindOfCells_ == 0 || kindOfCells_ == 2) {
        p.method = 0;
        p.neighbours = paramNearestNeighbor_.neighbours;
        p.distance = paramNearestNeighbor_.maxDistance;
    } else if (kindOfCells_ == 3) {
        p.method = 1;
        p.neighbours = int(adeqStations_.size());
        p.distance = paramDistWeighted_.alpha;
    }
    paramStrainAtPoint_ = p;
}

void MyDocument::setLimitsScaleBar() {
    // Colour limits over the shown cells; user-defined limits (mode 2) are kept.
    ScaleBarLimits limits = ostrel::setLimitsScaleBar(
        cells_, plot_.colorOfCells, plot_.showCells, plot_.insignificantResults, plot_.scaleLimits,
        {plot_.maxScaleBar, plot_.minScaleBar, plot_.rangeScaleBar});
    plot_.maxScaleBar = limits.maxScaleBar;
    plot_.minScaleBar = limits.minScaleBar;
    plot_.rangeScaleBar = limits.rangeScaleBar;
    emit scaleLimitsChanged();
    emit scaleBarChanged();
}

void MyDocument::setCellInterval(int interval) {
    if (plot_.cellInterval == interval) return;
    plot_.cellInterval = interval;
    if (!cells_.empty() || !strainAtStations_.empty()) emit plotNeedsRedraw();
    updateChangeCount();
}

}  // namespace ostrel
