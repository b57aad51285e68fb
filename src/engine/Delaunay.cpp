// Delaunay triangulation of stations (see Delaunay.h for the method and its sources).

#include "engine/Delaunay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/ExactPredicates.h"
#include "records/MemoryBudget.h"
#include "records/NumberText.h"

namespace ostrel {

namespace {

constexpr double kFlat = 1e-6;  // vertices closer than this in y count as level

struct Circle {
    double xc = 0, yc = 0, r2 = 0;
    // A bound on the error of r2 and of squared distances from the centre (see sweepCircle).
    double slack = 0;
};

// The circumcircle as the intersection of two perpendicular bisectors (Bourke's construction).
// False, and `c` untouched, when all three vertices are level within kFlat. Both triangulation forms
// call this one function, so they see bit-identical circles.
bool circleOf(const Pair& v1, const Pair& v2, const Pair& v3, Circle& c) {
    const double x1 = v1.first, y1 = v1.second;
    const double x2 = v2.first, y2 = v2.second;
    const double x3 = v3.first, y3 = v3.second;
    const double dy12 = std::fabs(y1 - y2);
    const double dy23 = std::fabs(y2 - y3);
    if (dy12 < kFlat && dy23 < kFlat) return false;
    double xc, yc;
    if (dy12 < kFlat) {
        const double m2 = -(x3 - x2) / (y3 - y2);
        const double mx2 = (x2 + x3) / 2.0, my2 = (y2 + y3) / 2.0;
        xc = (x1 + x2) / 2.0;
        yc = my2 + m2 * (xc - mx2);
    } else if (dy23 < kFlat) {
        const double m1 = -(x2 - x1) / (y2 - y1);
        const double mx1 = (x1 + x2) / 2.0, my1 = (y1 + y2) / 2.0;
        xc = (x2 + x3) / 2.0;
        yc = my1 + m1 * (xc - mx1);
    } else {
        const double m1 = -(x2 - x1) / (y2 - y1);
        const double m2 = -(x3 - x2) / (y3 - y2);
        const double mx1 = (x1 + x2) / 2.0, my1 = (y1 + y2) / 2.0;
        const double mx2 = (x2 + x3) / 2.0, my2 = (y2 + y3) / 2.0;
        xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
        yc = dy12 > dy23 ? my1 + m1 * (xc - mx1) : my2 + m2 * (xc - mx2);
    }
    const double dx = x2 - xc, dy = y2 - yc;
    c = {xc, yc, dx * dx + dy * dy};
    return true;
}

// The circle the sweep works with: centre and squared radius from the coordinates relative to the
// first vertex, with a bound on the error of the squared radius and of squared distances from the
// centre (a few units in the last place times the conditioning of the determinants, plus the
// rounding of absolute coordinates). False only for exactly collinear vertices, which have no
// circle.
//
// The sweep decides by the exact in-circle sign, not by this circle: the circle only lets it skip
// the exact test for points clearly inside or outside, find the triangles near a point and retire
// the triangles no later point can reach, each with `slack` to spare. The circle of `circleOf`
// cannot serve: it takes vertices within kFlat in y as level, so its error has no useful bound.
bool sweepCircle(const Pair& v1, const Pair& v2, const Pair& v3, Circle& c) {
    const double bx = v2.first - v1.first, by = v2.second - v1.second;
    const double cx = v3.first - v1.first, cy = v3.second - v1.second;
    const double bxcy = bx * cy, bycx = by * cx;
    const double d = 2 * (bxcy - bycx);
    const double inverse = 1 / d;
    if (d == 0 || !std::isfinite(inverse)) {
        if (orientationSign(v1, v2, v3) == 0) return false;
        // Too nearly collinear for the computed circle to mean anything: every point takes the
        // exact test and the triangle is never retired.
        const double inf = std::numeric_limits<double>::infinity();
        c = {0, 0, inf, inf};
        return true;
    }
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const double ux = (cy * b2 - by * c2) * inverse, uy = (bx * c2 - cx * b2) * inverse;
    c.xc = v1.first + ux;
    c.yc = v1.second + uy;
    c.r2 = ux * ux + uy * uy;
    const double eps = std::numeric_limits<double>::epsilon();
    const double a = std::fabs(inverse);
    const double conditionD = 2 * (std::fabs(bxcy) + std::fabs(bycx)) * a;
    const double ex = 64 * eps * (std::fabs(ux) * conditionD + (std::fabs(cy * b2) + std::fabs(by * c2)) * a);
    const double ey = 64 * eps * (std::fabs(uy) * conditionD + (std::fabs(bx * c2) + std::fabs(cx * b2)) * a);
    const double reach = std::fabs(ux) + std::fabs(uy);  // at least the radius
    const double place = std::fabs(v1.first) + std::fabs(v1.second) + reach;
    c.slack = 2 * (std::fabs(ux) * ex + std::fabs(uy) * ey) + 8 * eps * place * reach + 1e-12 * c.r2;
    if (!std::isfinite(c.slack) || !std::isfinite(c.r2)) c.slack = std::numeric_limits<double>::infinity();
    return true;
}

// Whether p lies inside or on the circle of the triangle (v1, v2, v3) with orientation sign
// `orientation`, by the exact sign; the computed circle `c` answers for points clearly inside or
// outside it. Exactness matters where points are cocircular (regular grids): two triangles with
// the same circle must agree about a point on it, or the hole cut for the point is not a star
// around it and the new triangles overlap.
bool holds(const Circle& c, const Pair& v1, const Pair& v2, const Pair& v3, const Pair& p, int orientation) {
    const double dx = p.first - c.xc, dy = p.second - c.yc;
    const double d2 = dx * dx + dy * dy;
    if (d2 < c.r2 - c.slack) return true;
    if (d2 > c.r2 + c.slack) return false;
    return orientation * inCircleSign(v1, v2, v3, p) >= 0;
}

// The circle lies wholly left of the vertical line through x, its slack to spare. Since points
// arrive by ascending x, such a circle holds no later point: (x' - xc)^2 >= (x - xc)^2 for every
// x' >= x, so the test below and `holds` can never disagree about it.
bool leftOf(const Circle& c, double x) {
    const double dx = x - c.xc;
    return c.xc < x && dx * dx > c.r2 + 2 * c.slack;
}

// The n points followed by the three vertices of a triangle enclosing them with a wide margin:
// (-20, -1), (0, 20) and (20, -1) times `scale` times the larger side of their box, about its centre.
std::vector<Pair> withSuperTriangle(const std::vector<Pair>& points, double scale) {
    double xmin = points[0].first, xmax = xmin, ymin = points[0].second, ymax = ymin;
    for (const Pair& p : points) {
        xmin = std::min(xmin, p.first);
        xmax = std::max(xmax, p.first);
        ymin = std::min(ymin, p.second);
        ymax = std::max(ymax, p.second);
    }
    const double dmax = std::max(xmax - xmin, ymax - ymin) * scale;
    const double xmid = (xmax + xmin) / 2.0, ymid = (ymax + ymin) / 2.0;
    std::vector<Pair> all(points);
    all.push_back({xmid - 20 * dmax, ymid - dmax});
    all.push_back({xmid, ymid + 20 * dmax});
    all.push_back({xmid + 20 * dmax, ymid - dmax});
    return all;
}

// Whether a point repeats an earlier one. Points arrive sorted by x, so a repeat lies in the run of
// points with its x; within a run of equal x the repeat need not be the point just before it, since
// the sort orders equal x arbitrarily. Skipping every repeat, not only the adjacent one, keeps
// coincident vertices out of the triangles.
class Repeats {
public:
    explicit Repeats(const std::vector<Pair>& pts) : pts_(pts) {}

    bool seen(int i) {
        if (i == 0 || pts_[i].first != pts_[i - 1].first) {
            runStart_ = i;
            ys_.clear();
            return false;
        }
        if (i - runStart_ < 16) {
            for (int k = runStart_; k < i; ++k)
                if (pts_[k].second == pts_[i].second) return true;
            return false;
        }
        if (ys_.empty())
            for (int k = runStart_; k < i; ++k) ys_.insert(pts_[k].second);
        return !ys_.insert(pts_[i].second).second;
    }

private:
    const std::vector<Pair>& pts_;
    int runStart_ = 0;
    std::unordered_set<double> ys_;
};

using Edge = std::array<int, 2>;

// Marks every edge whose reverse is also in the list: those are shared by two removed triangles and
// lie inside the hole. Edges repeated in the same direction are not shared edges and stay. This is
// the pairwise comparison as the full scan does it.
void markSharedEdgesByPairs(const std::vector<Edge>& edges, std::vector<char>& removed) {
    removed.assign(edges.size(), 0);
    for (std::size_t j = 0; j < edges.size(); ++j)
        for (std::size_t k = j + 1; k < edges.size(); ++k)
            if (edges[k][0] == edges[j][1] && edges[k][1] == edges[j][0]) removed[j] = removed[k] = 1;
}

// The same marking through a small open-addressing table of the directed edges (`table` is scratch
// space kept between calls): linear in the number of edges.
void markSharedEdges(const std::vector<Edge>& edges, std::vector<char>& removed, std::vector<std::uint64_t>& table) {
    constexpr std::uint64_t empty = ~std::uint64_t{0};
    std::size_t size = 64;
    while (size < 2 * edges.size()) size *= 2;
    table.assign(size, empty);
    const std::size_t mask = size - 1;
    auto key = [](int a, int b) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
    };
    auto slot = [&](std::uint64_t k) { return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> 40) & mask; };
    for (const Edge& e : edges) {
        const std::uint64_t k = key(e[0], e[1]);
        std::size_t s = slot(k);
        while (table[s] != empty && table[s] != k) s = (s + 1) & mask;
        table[s] = k;
    }
    removed.assign(edges.size(), 0);
    for (std::size_t j = 0; j < edges.size(); ++j) {
        const std::uint64_t k = key(edges[j][1], edges[j][0]);
        for (std::size_t s = slot(k); table[s] != empty; s = (s + 1) & mask) {
            if (table[s] == k) {
                removed[j] = 1;
                break;
            }
        }
    }
}

// Drops every triangle with a super-triangle vertex, scanning from the first slot and moving the
// last triangle into each freed slot.
void removeSuperTriangles(std::vector<Triangle>& triangles, int n) {
    std::size_t j = 0;
    while (j < triangles.size()) {
        const Triangle& t = triangles[j];
        if (t.p1 >= n || t.p2 >= n || t.p3 >= n) {
            triangles[j] = triangles.back();
            triangles.pop_back();
        } else {
            ++j;
        }
    }
}

// Circumcircles of the open triangles, bucketed by the y range they cover, so that the triangles
// whose circle may hold a point are found without looking at the others. Circles spanning many
// buckets, and circles that are not finite, go to one list that every query scans.
class CircleIndex {
public:
    CircleIndex(const std::vector<Pair>& points) {
        const std::size_t n = points.size();
        double xmin = points[0].first, xmax = xmin, ymin = points[0].second, ymax = ymin;
        for (const Pair& p : points) {
            xmin = std::min(xmin, p.first);
            xmax = std::max(xmax, p.first);
            ymin = std::min(ymin, p.second);
            ymax = std::max(ymax, p.second);
        }
        // Buckets about as tall as a typical triangle: the sweep line then crosses a few circles
        // per bucket.
        const double w = xmax - xmin, h = ymax - ymin;
        double count = 1;
        if (h > 0) count = w > 0 ? std::sqrt(static_cast<double>(n) * h / w) : static_cast<double>(n);
        count = std::clamp(std::round(count), 1.0, std::min<double>(static_cast<double>(n), 1 << 22));
        buckets_.resize(static_cast<std::size_t>(count));
        ymin_ = ymin;
        xmax_ = xmax;
        scale_ = h > 0 ? count / h : 0;
    }

    int bucketOf(double y) const {
        const double t = (y - ymin_) * scale_;
        if (!(t >= 0)) return 0;
        const int last = static_cast<int>(buckets_.size()) - 1;
        return t >= last ? last : static_cast<int>(t);
    }

    // Registers triangle `id`, whose circle only points at x >= xFrom can still fall into; returns
    // its bucket range, (-1, -1) for the wide list, or (-2, -2) when no such point can fall into it.
    std::pair<int, int> add(int id, const Circle& c, double xFrom) {
        if (std::isfinite(c.xc) && std::isfinite(c.yc) && std::isfinite(c.r2)) {
            // A held point (x, y) has (y - yc)^2 <= r2 - (x - xc)^2 <= r2 - (xn - xc)^2, xn being
            // the x nearest xc in [xFrom, xmax], where every later point lies. The margins cover
            // the rounding of these differences of squares and the underflow of tiny squares.
            const double r = std::sqrt(c.r2);
            const double xn = std::clamp(c.xc, xFrom, std::max(xFrom, xmax_));
            const double dx = xn - c.xc;
            const double h2 = c.r2 - dx * dx;
            const double slack = 4 * c.slack + std::fabs(c.yc) * std::fabs(c.yc) * 1e-24 + 1e-290;
            if (h2 < -slack) return {-2, -2};
            const double h = std::min(r, std::sqrt(std::max(h2, 0.0) + slack));
            const double margin = 2 * c.slack / std::max(r, 1e-300) + r * 1e-12 + std::fabs(c.yc) * 1e-15 + 1e-150;
            const int b0 = bucketOf(c.yc - h - margin), b1 = bucketOf(c.yc + h + margin);
            if (b1 - b0 < kMaxSpan) {
                for (int b = b0; b <= b1; ++b) buckets_[b].push_back(id);
                return {b0, b1};
            }
        }
        wide_.push_back(id);
        return {-1, -1};
    }

    void remove(int id, std::pair<int, int> range) {
        if (range.first == -2) return;
        if (range.first < 0) {
            eraseFrom(wide_, id);
        } else {
            for (int b = range.first; b <= range.second; ++b) eraseFrom(buckets_[b], id);
        }
    }

    // Appends to `found` every registered triangle whose circle holds p; drops from the scanned
    // lists the circles that lie wholly left of p (they are complete).
    template <class CircleOf, class Holds>
    void query(const Pair& p, CircleOf circleOf, Holds holdsPoint, std::vector<int>& found) {
        scan(buckets_[bucketOf(p.second)], p, circleOf, holdsPoint, found);
        scan(wide_, p, circleOf, holdsPoint, found);
    }

private:
    static constexpr int kMaxSpan = 32;

    template <class CircleOf, class Holds>
    static void scan(std::vector<int>& list, const Pair& p, CircleOf circleOf, Holds holdsPoint,
                     std::vector<int>& found) {
        for (std::size_t k = 0; k < list.size();) {
            const Circle& c = circleOf(list[k]);
            if (leftOf(c, p.first)) {
                list[k] = list.back();
                list.pop_back();
                continue;
            }
            if (holdsPoint(list[k], p)) found.push_back(list[k]);
            ++k;
        }
    }

    static void eraseFrom(std::vector<int>& list, int id) {
        auto it = std::find(list.begin(), list.end(), id);
        if (it != list.end()) {
            *it = list.back();
            list.pop_back();
        }
    }

    std::vector<std::vector<int>> buckets_;
    std::vector<int> wide_;
    double ymin_ = 0, xmax_ = 0, scale_ = 0;
};

template <class S>
std::vector<int> sortStations(const std::vector<S>& stations, const std::vector<int>& indexes,
                              std::string_view direction) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::size_t n = indexes.size();
    std::vector<double> keys(n);
    std::vector<int> items(n);
    for (std::size_t i = 0; i < n; ++i) {
        items[i] = static_cast<int>(i);
        const int s = indexes[i];
        if (s < 0 || static_cast<std::size_t>(s) >= stations.size()) {
            keys[i] = nan;
            continue;
        }
        const S& st = stations[s];
        const OptionalNumber& k = direction == "y" ? st.x2fp() : direction == "z" ? st.x3fp() : st.x1fp();
        keys[i] = k.value_or(nan);
    }
    std::size_t h = 1;
    do h = 3 * h + 1;
    while (h <= n);
    do {
        h /= 3;
        for (std::size_t i = h; i < n; ++i) {
            const double v = keys[i];
            const int item = items[i];
            std::size_t j = i;
            while (j >= h && keys[j - h] > v) {
                keys[j] = keys[j - h];
                items[j] = items[j - h];
                j -= h;
            }
            keys[j] = v;
            items[j] = item;
        }
    } while (h > 1);
    return items;
}

}  // namespace

bool isDistortedWithNodes(const std::array<Pair, 3>& nodes, double minDistort) {
    const double x1 = nodes[0].first, y1 = nodes[0].second;
    const double x2 = nodes[1].first, y2 = nodes[1].second;
    const double x3 = nodes[2].first, y3 = nodes[2].second;
    const double d12 = std::hypot(x2 - x1, y2 - y1);
    const double d23 = std::hypot(x3 - x2, y3 - y2);
    const double d31 = std::hypot(x1 - x3, y1 - y3);
    // Rounding can push a cosine a hair beyond +-1 for a nearly flat triangle; clamping keeps the
    // angle a number there (0 or 180), while coincident vertices (0/0) still give not-a-number.
    auto angle = [](double dot, double la, double lb) {
        const double cosine = dot / (la * lb);
        return std::acos(cosine > 1 ? 1 : cosine < -1 ? -1 : cosine) * TheOperator::radian;
    };
    const double a1 = angle((x3 - x1) * (x2 - x1) + (y3 - y1) * (y2 - y1), d12, d31);
    const double a2 = angle((x1 - x2) * (x3 - x2) + (y1 - y2) * (y3 - y2), d12, d23);
    const double a3 = angle((x2 - x3) * (x1 - x3) + (y2 - y3) * (y1 - y3), d23, d31);
    return !(minDistort <= a1 && minDistort <= a2 && minDistort <= a3);
}

bool inCircumcircle(Pair point, Pair v1, Pair v2, Pair v3, double& xc, double& yc, double& r2) {
    Circle c;
    if (!circleOf(v1, v2, v3, c)) return false;
    xc = c.xc;
    yc = c.yc;
    r2 = c.r2;
    const int orientation = orientationSign(v1, v2, v3);
    Circle accurate;
    if (orientation == 0 || !sweepCircle(v1, v2, v3, accurate)) {
        const double dx = point.first - c.xc, dy = point.second - c.yc;
        return c.r2 >= dx * dx + dy * dy;
    }
    return holds(accurate, v1, v2, v3, point, orientation);
}

int triangulatePointsByFullScan(const std::vector<Pair>& input, std::vector<Triangle>& triangles) {
    triangles.clear();
    const int n = static_cast<int>(input.size());
    if (n == 0) return triangulationOk;
    const std::vector<Pair> pts = withSuperTriangle(input, 1);
    Repeats repeats(pts);
    const std::size_t limit = 4 * static_cast<std::size_t>(n);
    std::vector<char> complete;
    std::vector<Edge> edges;
    std::vector<char> shared;
    triangles.push_back({n, n + 1, n + 2});
    complete.push_back(0);
    int status = triangulationOk;
    for (int i = 0; i < n && status == triangulationOk; ++i) {
        const Pair& p = pts[i];
        if (repeats.seen(i)) continue;
        edges.clear();
        for (std::size_t j = 0; j < triangles.size(); ++j) {
            if (complete[j]) continue;
            const Triangle t = triangles[j];
            Circle c;
            // A triangle of collinear vertices has no circle: it holds no point and is never complete.
            if (!sweepCircle(pts[t.p1], pts[t.p2], pts[t.p3], c)) continue;
            if (leftOf(c, p.first)) complete[j] = 1;
            if (holds(c, pts[t.p1], pts[t.p2], pts[t.p3], p, orientationSign(pts[t.p1], pts[t.p2], pts[t.p3]))) {
                edges.push_back({t.p1, t.p2});
                edges.push_back({t.p2, t.p3});
                edges.push_back({t.p3, t.p1});
                triangles[j] = triangles.back();
                complete[j] = complete.back();
                triangles.pop_back();
                complete.pop_back();
                --j;
            }
        }
        markSharedEdgesByPairs(edges, shared);
        for (std::size_t e = 0; e < edges.size(); ++e) {
            if (shared[e]) continue;
            if (triangles.size() >= limit) {
                status = triangulationTooManyTriangles;
                break;
            }
            triangles.push_back({edges[e][0], edges[e][1], i});
            complete.push_back(0);
        }
    }
    removeSuperTriangles(triangles, n);
    return status;
}

namespace {

// The indexed sweep with a super-triangle of the given scale (1 for the triangulation proper).
int sweep(const std::vector<Pair>& input, double superScale, std::vector<Triangle>& triangles) {
    triangles.clear();
    const int n = static_cast<int>(input.size());
    if (n == 0) return triangulationOk;
    const std::vector<Pair> pts = withSuperTriangle(input, superScale);
    Repeats repeats(pts);
    const std::size_t limit = 4 * static_cast<std::size_t>(n);

    // Triangles by id; the list of the scan is kept as `slots` (ids in list order) with each
    // triangle's slot beside it, so that removals move triangles exactly as the scan does.
    struct Record {
        Triangle t;
        Circle c;
        int orientation = 0;
        std::pair<int, int> range{-1, -1};
        bool indexed = false;
    };
    std::vector<Record> records;
    std::vector<int> freeIds;
    std::vector<int> slots;
    std::vector<int> slotOf;
    records.reserve(2 * static_cast<std::size_t>(n) + 8);
    slots.reserve(2 * static_cast<std::size_t>(n) + 8);
    slotOf.reserve(2 * static_cast<std::size_t>(n) + 8);
    CircleIndex index(input);
    double sweepX = input[0].first;  // no later point lies left of it
    auto circleOfId = [&records](int id) -> const Circle& { return records[id].c; };
    auto holdsId = [&records, &pts](int id, const Pair& p) {
        const Record& r = records[id];
        return holds(r.c, pts[r.t.p1], pts[r.t.p2], pts[r.t.p3], p, r.orientation);
    };

    auto append = [&](const Triangle& t) {
        int id;
        if (freeIds.empty()) {
            id = static_cast<int>(records.size());
            records.emplace_back();
            slotOf.push_back(0);
        } else {
            id = freeIds.back();
            freeIds.pop_back();
        }
        Record& r = records[id];
        r.t = t;
        // A triangle of collinear vertices has no circle: it holds no point and never leaves the list.
        r.indexed = sweepCircle(pts[t.p1], pts[t.p2], pts[t.p3], r.c);
        r.orientation = orientationSign(pts[t.p1], pts[t.p2], pts[t.p3]);
        if (r.indexed) r.range = index.add(id, r.c, sweepX);
        slotOf[id] = static_cast<int>(slots.size());
        slots.push_back(id);
    };

    append({n, n + 1, n + 2});
    std::vector<int> holding;
    std::vector<Edge> edges;
    std::vector<char> shared;
    std::vector<std::uint64_t> table;
    int status = triangulationOk;
    for (int i = 0; i < n && status == triangulationOk; ++i) {
        const Pair& p = pts[i];
        if (repeats.seen(i)) continue;
        sweepX = p.first;
        holding.clear();
        index.query(p, circleOfId, holdsId, holding);
        for (int id : holding) index.remove(id, records[id].range);
        // The scan meets the holding triangle in the lowest slot first; removing it moves the last
        // triangle into that slot, where the scan looks again.
        edges.clear();
        while (!holding.empty()) {
            std::size_t k = 0;
            for (std::size_t m = 1; m < holding.size(); ++m)
                if (slotOf[holding[m]] < slotOf[holding[k]]) k = m;
            const int id = holding[k];
            holding[k] = holding.back();
            holding.pop_back();
            const Triangle& t = records[id].t;
            edges.push_back({t.p1, t.p2});
            edges.push_back({t.p2, t.p3});
            edges.push_back({t.p3, t.p1});
            const int s = slotOf[id];
            const int last = slots.back();
            slots[s] = last;
            slotOf[last] = s;
            slots.pop_back();
            freeIds.push_back(id);
        }
        markSharedEdges(edges, shared, table);
        for (std::size_t e = 0; e < edges.size(); ++e) {
            if (shared[e]) continue;
            if (slots.size() >= limit) {
                status = triangulationTooManyTriangles;
                break;
            }
            append({edges[e][0], edges[e][1], i});
        }
    }
    triangles.reserve(slots.size());
    for (int id : slots) triangles.push_back(records[id].t);
    removeSuperTriangles(triangles, n);
    return status;
}

std::uint64_t edgeKey(int a, int b) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

// True when the interiors of two counter-clockwise triangles meet. Two convex polygons are apart
// exactly when the line of one of their edges separates them (the separating axis theorem), so the
// interiors are disjoint when, for some edge of either triangle, the other's three vertices lie on
// the line or outside it. Shared vertices give an orientation of exactly zero; a vertex on the
// wrong side by any margin, however small, counts as overlap, so a doubtful triangle is left out
// rather than drawn over another.
bool interiorsMeet(const std::vector<Pair>& points, const Triangle& a, const Triangle& b) {
    auto separates = [&](const Triangle& edgeOf, const Triangle& other) {
        const int v[3] = {edgeOf.p1, edgeOf.p2, edgeOf.p3};
        for (int k = 0; k < 3; ++k) {
            const Pair& s = points[v[k]];
            const Pair& e = points[v[(k + 1) % 3]];
            if (orientationSign(s, e, points[other.p1]) <= 0 && orientationSign(s, e, points[other.p2]) <= 0 &&
                orientationSign(s, e, points[other.p3]) <= 0)
                return true;
        }
        return false;
    };
    return !separates(a, b) && !separates(b, a);
}

// Triangles filed under the squares of a uniform grid over the points that their bounding boxes
// cover, about one triangle per square.
class TriangleIndex {
public:
    TriangleIndex(const std::vector<Pair>& points, std::size_t expected) : points_(points) {
        for (const Pair& p : points) {
            x0_ = std::min(x0_, p.first);
            y0_ = std::min(y0_, p.second);
            x1_ = std::max(x1_, p.first);
            y1_ = std::max(y1_, p.second);
        }
        side_ = static_cast<int>(std::clamp(std::sqrt(static_cast<double>(expected)), 1.0, 2048.0));
        squares_.resize(static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_));
    }

    void add(const Triangle& t) {
        const std::size_t id = list_.size();
        list_.push_back(t);
        forSquares(t, [&](std::vector<std::size_t>& square) {
            square.push_back(id);
            return false;
        });
    }

    bool overlapsAny(const Triangle& t) const {
        return forSquares(t, [&](const std::vector<std::size_t>& square) {
            for (std::size_t id : square)
                if (interiorsMeet(points_, t, list_[id])) return true;
            return false;
        });
    }

private:
    int column(double x) const {
        if (!(x1_ > x0_)) return 0;
        return static_cast<int>(std::clamp((x - x0_) / (x1_ - x0_) * side_, 0.0, side_ - 1.0));
    }
    int row(double y) const {
        if (!(y1_ > y0_)) return 0;
        return static_cast<int>(std::clamp((y - y0_) / (y1_ - y0_) * side_, 0.0, side_ - 1.0));
    }
    // Calls `visit` on every square the triangle's box covers until it returns true.
    template <class Visit>
    bool forSquares(const Triangle& t, Visit visit) const {
        const Pair& a = points_[t.p1];
        const Pair& b = points_[t.p2];
        const Pair& c = points_[t.p3];
        const int i0 = column(std::min({a.first, b.first, c.first})),
                  i1 = column(std::max({a.first, b.first, c.first}));
        const int j0 = row(std::min({a.second, b.second, c.second})),
                  j1 = row(std::max({a.second, b.second, c.second}));
        for (int i = i0; i <= i1; ++i)
            for (int j = j0; j <= j1; ++j)
                if (visit(squares_[static_cast<std::size_t>(i) * side_ + j])) return true;
        return false;
    }
    template <class Visit>
    bool forSquares(const Triangle& t, Visit visit) {
        return std::as_const(*this).forSquares(t, [&](const std::vector<std::size_t>& square) {
            return visit(const_cast<std::vector<std::size_t>&>(square));
        });
    }

    const std::vector<Pair>& points_;
    double x0_ = std::numeric_limits<double>::infinity(), y0_ = x0_;
    double x1_ = -std::numeric_limits<double>::infinity(), y1_ = x1_;
    int side_ = 1;
    std::vector<std::vector<std::size_t>> squares_;
    std::vector<Triangle> list_;
};

// Whether the triangles the sweep lost are all slivers on the hull, each alone in its gap, so that
// the wider sweep could restore none of them. The area inside the hull that no triangle covers
// falls into gaps, each bounded by hull edges no triangle has and by edges of one triangle only;
// a restored triangle would have to lie wholly in one gap, with its vertices among that gap's
// corners, since every point is a corner of some triangle and triangles do not overlap. A gap of
// three corners holds only itself, which has an edge on the hull and is not restored. Anything
// else (a larger gap, a gap away from the hull, a point in no triangle, a flat triangle, gaps
// meeting at a corner) answers false and is left to the wider sweep.
//
// `hull` runs counter-clockwise; `sides` holds the directed edges of the triangles taken
// counter-clockwise, sorted; m is the number of distinct points.
bool onlyHullSliversLost(const std::vector<Pair>& points, const std::vector<Triangle>& triangles,
                         const std::vector<int>& hull, const std::vector<std::uint64_t>& sides, int m) {
    const int n = static_cast<int>(points.size());
    std::vector<char> corner(static_cast<std::size_t>(n), 0);
    int corners = 0;
    for (const Triangle& t : triangles) {
        if (orientationSign(points[t.p1], points[t.p2], points[t.p3]) == 0) return false;
        for (int v : {t.p1, t.p2, t.p3})
            if (!corner[static_cast<std::size_t>(v)]) corner[static_cast<std::size_t>(v)] = 1, ++corners;
    }
    if (corners != m) return false;
    auto has = [&](int a, int b) { return std::binary_search(sides.begin(), sides.end(), edgeKey(a, b)); };
    // Each gap edge by its start, the gap on its left; whether it is a hull edge.
    std::unordered_map<int, std::pair<int, bool>> next;
    std::unordered_set<std::uint64_t> hullDirected;
    const std::size_t h = hull.size();
    for (std::size_t k = 0; k < h; ++k) {
        const int a = hull[k], b = hull[(k + 1) % h];
        hullDirected.insert(edgeKey(a, b));
        if (has(a, b)) continue;
        if (!next.emplace(a, std::make_pair(b, true)).second) return false;
    }
    for (std::uint64_t key : sides) {
        const int a = static_cast<int>(key >> 32), b = static_cast<int>(key & 0xffffffffu);
        if (has(b, a) || hullDirected.count(key)) continue;
        if (!next.emplace(b, std::make_pair(a, false)).second) return false;
    }
    // Every gap a cycle of three edges, one of them on the hull.
    for (const auto& [start, edge] : next) {
        int v = start;
        bool onHull = false;
        for (int step = 0; step < 3; ++step) {
            const auto it = next.find(v);
            if (it == next.end()) return false;
            onHull = onHull || it->second.second;
            v = it->second.first;
        }
        if (v != start || !onHull) return false;
    }
    return true;
}

}  // namespace

int triangulatePoints(const std::vector<Pair>& input, std::vector<Triangle>& triangles) {
    return sweep(input, 1, triangles);
}

namespace {

std::size_t restore(const std::vector<Pair>& points, std::vector<Triangle>& triangles, bool checkGaps) {
    const int n = static_cast<int>(points.size());
    if (n < 3) return 0;
    // The convex hull, collinear boundary points included (Andrew's monotone chain, Inf. Process.
    // Lett. 9 (1979) 216-219), over the distinct points.
    std::vector<int> byXY(n);
    for (int i = 0; i < n; ++i) byXY[i] = i;
    std::sort(byXY.begin(), byXY.end(), [&](int a, int b) {
        return points[a].first != points[b].first ? points[a].first < points[b].first
                                                  : points[a].second < points[b].second;
    });
    byXY.erase(std::unique(byXY.begin(), byXY.end(), [&](int a, int b) { return points[a] == points[b]; }), byXY.end());
    const int m = static_cast<int>(byXY.size());
    std::vector<int> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t base = hull.size();
        for (int k = 0; k < m; ++k) {
            const int i = byXY[pass == 0 ? k : m - 1 - k];
            while (hull.size() >= base + 2 &&
                   orientationSign(points[hull[hull.size() - 2]], points[hull.back()], points[i]) < 0)
                hull.pop_back();
            hull.push_back(i);
        }
        hull.pop_back();  // the end point starts the other chain
    }
    // All points on one line: no triangle to restore.
    if (static_cast<int>(hull.size()) >= 2 * m - 2) return 0;
    // A triangulation of m distinct points with h of them on the hull's boundary has 2m - 2 - h
    // triangles; when the sweep found that many, it lost none.
    const std::size_t h = hull.size();
    if (triangles.size() >= 2 * static_cast<std::size_t>(m) - 2 - h) return 0;

    std::unordered_set<std::uint64_t> hullEdges;
    for (std::size_t k = 0; k < h; ++k) {
        const int a = hull[k], b = hull[(k + 1) % h];
        hullEdges.insert(edgeKey(std::min(a, b), std::max(a, b)));
    }
    // Directed edges of every triangle taken counter-clockwise: a second triangle on the same side
    // of an edge would overlap the first.
    auto ccw = [&](Triangle t) {
        if (orientationSign(points[t.p1], points[t.p2], points[t.p3]) < 0) std::swap(t.p2, t.p3);
        return t;
    };
    std::vector<std::uint64_t> sides;
    sides.reserve(3 * triangles.size());
    for (const Triangle& t0 : triangles) {
        const Triangle t = ccw(t0);
        sides.insert(sides.end(), {edgeKey(t.p1, t.p2), edgeKey(t.p2, t.p3), edgeKey(t.p3, t.p1)});
    }
    std::sort(sides.begin(), sides.end());
    if (checkGaps && onlyHullSliversLost(points, triangles, hull, sides, m)) return 0;
    std::unordered_set<std::uint64_t> added;
    auto taken = [&](std::uint64_t k) { return std::binary_search(sides.begin(), sides.end(), k) || added.count(k); };
    auto onHull = [&](int a, int b) { return hullEdges.count(edgeKey(std::min(a, b), std::max(a, b))) > 0; };
    // The same sweep inside a super-triangle a million times larger loses only triangles whose
    // circumcircle reaches about ten million times the extent of the points.
    //
    // Where points are cocircular (regular grids), the two sweeps can choose different triangles,
    // equally valid, that cross each other without sharing an edge. So a triangle is taken only when
    // it overlaps no triangle present in area: an index of triangles by the grid squares their boxes
    // cover finds the few to test.
    std::vector<Triangle> wider;
    sweep(points, 1e6, wider);
    // Built at the first triangle that needs it: most sets lose only hull slivers.
    std::optional<TriangleIndex> present;
    std::size_t restored = 0;
    for (const Triangle& t0 : wider) {
        const Triangle t = ccw(t0);
        const std::uint64_t e[3] = {edgeKey(t.p1, t.p2), edgeKey(t.p2, t.p3), edgeKey(t.p3, t.p1)};
        if (taken(e[0]) || taken(e[1]) || taken(e[2])) continue;  // kept already, or overlapping
        if (orientationSign(points[t.p1], points[t.p2], points[t.p3]) <= 0) continue;
        if (onHull(t.p1, t.p2) || onHull(t.p2, t.p3) || onHull(t.p3, t.p1)) continue;  // a sliver on the hull
        if (!present) {
            present.emplace(points, triangles.size());
            for (const Triangle& kept : triangles) present->add(ccw(kept));
        }
        if (present->overlapsAny(t)) continue;
        added.insert(e, e + 3);
        present->add(t);
        triangles.push_back(t0);
        ++restored;
    }
    return restored;
}

}  // namespace

std::size_t restoreLostTriangles(const std::vector<Pair>& points, std::vector<Triangle>& triangles) {
    return restore(points, triangles, true);
}

std::size_t restoreLostTrianglesByWiderSweep(const std::vector<Pair>& points, std::vector<Triangle>& triangles) {
    return restore(points, triangles, false);
}

namespace {

template <class S>
std::vector<Cell> triangulate(const std::vector<S>& stations, const std::vector<int>& indexes,
                              std::optional<double> minDistort) {
    std::vector<int> usable;
    usable.reserve(indexes.size());
    for (int s : indexes) {
        if (s < 0 || static_cast<std::size_t>(s) >= stations.size()) continue;
        const S& st = stations[s];
        if (st.x1fp() && st.x2fp() && std::isfinite(*st.x1fp()) && std::isfinite(*st.x2fp())) usable.push_back(s);
    }
    const std::vector<int> order = sortStations(stations, usable, "x");
    std::vector<Pair> points;
    points.reserve(order.size());
    for (int k : order) points.push_back({*stations[usable[k]].x1fp(), *stations[usable[k]].x2fp()});
    std::vector<Triangle> triangles;
    // A failed status still leaves valid triangles (those of the points inserted so far).
    triangulatePoints(points, triangles);
    restoreLostTriangles(points, triangles);
    // The sweeps' many small lists are freed now; their pages go back to the system before the
    // cells, the larger part of the memory, are made.
    returnFreedMemory();
    std::vector<Cell> cells;
    cells.reserve(triangles.size());
    for (const Triangle& t : triangles) {
        if (minDistort && isDistortedWithNodes({points[t.p1], points[t.p2], points[t.p3]}, *minDistort)) continue;
        Cell cell;
        cell.connectivity = cformat("%i,%i,%i", usable[order[t.p1]], usable[order[t.p2]], usable[order[t.p3]]);
        cells.push_back(std::move(cell));
    }
    return cells;
}

}  // namespace

std::vector<int> indexesForSortingStations(const std::vector<Station>& stations, const std::vector<int>& indexes,
                                           std::string_view direction) {
    return sortStations(stations, indexes, direction);
}

std::vector<int> indexesForSortingStations(const std::vector<AdequateStation>& stations,
                                           const std::vector<int>& indexes, std::string_view direction) {
    return sortStations(stations, indexes, direction);
}

std::vector<Cell> triangulateStations(const std::vector<Station>& stations, const std::vector<int>& indexes,
                                      std::optional<double> minDistort) {
    return triangulate(stations, indexes, minDistort);
}

std::vector<Cell> triangulateStations(const std::vector<AdequateStation>& stations, const std::vector<int>& indexes,
                                      std::optional<double> minDistort) {
    return triangulate(stations, indexes, minDistort);
}

}  // namespace ostrel
