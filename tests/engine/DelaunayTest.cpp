// Delaunay triangulation: the small cases with known answers, the indexed sweep against the full
// scan (same triangles in the same order), and the triangles against scipy's Delaunay (Qhull) on
// random and real station sets.

#include "engine/Delaunay.h"

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/ExactPredicates.h"
#include "records/NumberText.h"

namespace ostrel {
namespace {

Station stationAt(double x1fp, double x2fp) {
    Station s;
    s.setX1fp(x1fp);
    s.setX2fp(x2fp);
    return s;
}

std::vector<int> allIndexes(std::size_t n) {
    std::vector<int> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int>(i);
    return v;
}

std::multiset<std::string> connectivities(const std::vector<Cell>& cells) {
    std::multiset<std::string> out;
    for (const Cell& c : cells) out.insert(c.connectivity);
    return out;
}

TEST(DelaunaySorting, ShellSortOrdersByTheChosenCoordinate) {
    std::vector<Station> st = {stationAt(3, 20), stationAt(1, 30), stationAt(2, 10)};
    st[0].setX3fp(-1);
    st[1].setX3fp(-3);
    st[2].setX3fp(-2);
    EXPECT_EQ(indexesForSortingStations(st, {0, 1, 2}, "x"), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(indexesForSortingStations(st, {0, 1, 2}, "y"), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(indexesForSortingStations(st, {0, 1, 2}, "z"), (std::vector<int>{1, 2, 0}));
    // Positions in the index list, not station numbers.
    EXPECT_EQ(indexesForSortingStations(st, {2, 0}, "x"), (std::vector<int>{0, 1}));
    EXPECT_TRUE(indexesForSortingStations(st, {}, "x").empty());

    // Larger lists pass through the wider gaps; the keys must come out ascending.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> key(0, 50);
    std::vector<Station> many;
    for (int i = 0; i < 1000; ++i) many.push_back(stationAt(key(rng), 0));
    const std::vector<int> order = indexesForSortingStations(many, allIndexes(many.size()), "x");
    std::vector<int> seen(order);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, allIndexes(many.size()));
    for (std::size_t i = 1; i < order.size(); ++i) ASSERT_LE(*many[order[i - 1]].x1fp(), *many[order[i]].x1fp());
}

TEST(DelaunayDistortion, SmallestAngleAgainstTheLimit) {
    const std::array<Pair, 3> right = {Pair{0, 0}, Pair{1, 0}, Pair{0, 1}};  // 90, 45, 45
    EXPECT_FALSE(isDistortedWithNodes(right, 44));
    EXPECT_TRUE(isDistortedWithNodes(right, 46));
    EXPECT_FALSE(isDistortedWithNodes(right, 45 - 1e-9));
    // Coincident vertices have no angle: always distorted.
    EXPECT_TRUE(isDistortedWithNodes({Pair{0, 0}, Pair{0, 0}, Pair{1, 1}}, 0));
    // A flat triangle has angles 0, 0, 180 and passes a zero limit, rounding notwithstanding.
    EXPECT_FALSE(isDistortedWithNodes({Pair{0, 0}, Pair{0.1, 0.1}, Pair{0.3, 0.3}}, 0));
}

TEST(DelaunayCircle, InsideOnAndOutside) {
    double xc = 7, yc = 7, r2 = 7;
    // Circle of (0,0), (2,0), (0,2): centre (1,1), r2 = 2. The first pair is level, so the centre
    // comes from the other bisector.
    EXPECT_TRUE(inCircumcircle({1, 1}, {0, 0}, {2, 0}, {0, 2}, xc, yc, r2));
    EXPECT_DOUBLE_EQ(xc, 1);
    EXPECT_DOUBLE_EQ(yc, 1);
    EXPECT_DOUBLE_EQ(r2, 2);
    EXPECT_TRUE(inCircumcircle({2, 2}, {0, 0}, {2, 0}, {0, 2}, xc, yc, r2));  // on the circle
    EXPECT_FALSE(inCircumcircle({2.01, 2}, {0, 0}, {2, 0}, {0, 2}, xc, yc, r2));
    // Three level vertices: no circle, the outputs keep their values.
    xc = yc = r2 = 7;
    EXPECT_FALSE(inCircumcircle({1, 0}, {0, 0}, {1, 1e-7}, {2, 0}, xc, yc, r2));
    EXPECT_EQ(xc, 7);
    EXPECT_EQ(r2, 7);
}

TEST(DelaunayStations, SmallCases) {
    // A unit square, jittered so that no circle passes through all four corners.
    const std::vector<Station> square = {stationAt(0, 0), stationAt(1.001, 0.002), stationAt(0.003, 1),
                                         stationAt(1, 1.004)};
    EXPECT_EQ(triangulateStations(square, allIndexes(4), std::nullopt).size(), 2u);
    EXPECT_EQ(triangulateStations(square, allIndexes(4), 40.0).size(), 2u);
    EXPECT_EQ(triangulateStations(square, allIndexes(4), 50.0).size(), 0u);

    // An equilateral triangle: one cell naming each station once.
    const std::vector<Station> equilateral = {stationAt(0, 0), stationAt(0.5, std::sqrt(0.75)), stationAt(1, 0)};
    const std::vector<Cell> one = triangulateStations(equilateral, allIndexes(3), std::nullopt);
    ASSERT_EQ(one.size(), 1u);
    std::vector<std::string_view> names = splitAll(one[0].connectivity, ',');
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string_view>{"0", "1", "2"}));
    EXPECT_FALSE(one[0].strain.has_value());

    // Connectivity names positions in the station list, for the stations the index list names.
    std::vector<Station> padded = {stationAt(50, 50), square[0], square[1], square[2], square[3]};
    std::multiset<std::string> names4;
    for (const Cell& c : triangulateStations(padded, {1, 2, 3, 4}, std::nullopt)) {
        for (std::string_view v : splitAll(c.connectivity, ',')) names4.insert(std::string(v));
    }
    EXPECT_EQ(names4.count("0"), 0u);
    EXPECT_EQ(names4.size(), 6u);

    // Fewer than three distinct points, collinear points, unusable entries: no triangle.
    EXPECT_TRUE(triangulateStations(std::vector<Station>{}, {}, std::nullopt).empty());
    EXPECT_TRUE(triangulateStations(square, {0, 1}, std::nullopt).empty());
    EXPECT_TRUE(
        triangulateStations({stationAt(0, 0), stationAt(1, 1), stationAt(2, 2)}, allIndexes(3), std::nullopt).empty());
    EXPECT_TRUE(
        triangulateStations({stationAt(0, 0), stationAt(0, 0), stationAt(0, 0)}, allIndexes(3), std::nullopt).empty());
    std::vector<Station> holes = square;
    holes[3].setX1fp(std::nullopt);
    holes[2].setX2fp(std::nan(""));
    EXPECT_TRUE(triangulateStations(holes, {0, 1, 2, 3, 9, -1}, std::nullopt).empty());
}

TEST(DelaunayStations, AdjacentDuplicateIsSkipped) {
    // Station 2 repeats station 1 and sorts right next to it: whichever comes second is in no
    // triangle, and the triangles are those of the set without it.
    const std::vector<Station> withTwin = {stationAt(0, 0), stationAt(1, 0.3), stationAt(1, 0.3), stationAt(0.2, 1),
                                           stationAt(2, 1.1)};
    const std::vector<Cell> cells = triangulateStations(withTwin, allIndexes(5), std::nullopt);
    std::multiset<std::string> used;
    for (const Cell& c : cells)
        for (std::string_view v : splitAll(c.connectivity, ',')) used.insert(std::string(v));
    EXPECT_EQ(used.count("1") > 0, used.count("2") == 0);
    const int kept = used.count("1") > 0 ? 1 : 2;
    EXPECT_EQ(connectivities(cells), connectivities(triangulateStations(withTwin, {0, kept, 3, 4}, std::nullopt)));
    EXPECT_FALSE(cells.empty());

    // A repeat that the sort does not put next to its twin (equal x, another y between) is skipped
    // too, so no triangle has coincident vertices.
    const std::vector<Pair> pts = {{0, 0}, {0, 1}, {0, 0}, {1, 0.5}, {2, 0.2}};
    for (auto triangulate : {triangulatePoints, triangulatePointsByFullScan}) {
        std::vector<Triangle> tris;
        triangulate(pts, tris);
        EXPECT_EQ(tris.size(), 3u);
        for (const Triangle& t : tris) EXPECT_TRUE(t.p1 != 2 && t.p2 != 2 && t.p3 != 2);
    }
}

// Point sets that exercise the sweep: uniform, clustered, thin, and degenerate ones with many
// duplicates, collinear and cocircular points and level triangles.
std::vector<Pair> pointSet(int kind, int n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> g(0, 1);
    std::uniform_int_distribution<int> cell(0, 15);
    std::vector<Pair> p;
    for (int i = 0; i < n; ++i) {
        switch (kind) {
            case 0:
                p.push_back({u(rng), u(rng)});
                break;
            case 1:
                p.push_back({4e6 + 1e5 * g(rng) * g(rng), 5e5 + 3e5 * g(rng)});
                break;  // clusters, UTM-like
            case 2:
                p.push_back({1000 * u(rng), u(rng)});
                break;  // thin strip
            case 3:
                p.push_back({static_cast<double>(cell(rng)), static_cast<double>(cell(rng))});
                break;
            case 4:
                p.push_back({u(rng), std::floor(u(rng) * 5) + 1e-8 * u(rng)});
                break;  // near-level rows
            case 5: {
                const double a = 2 * TheOperator::pai * cell(rng) / 16;
                p.push_back({std::cos(a) * (1 + cell(rng) % 3), std::sin(a) * (1 + cell(rng) % 3)});
                break;
            }
            case 6: {  // a regular grid with rounding noise: every square nearly cocircular
                const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
                p.push_back({500000 + 10.0 * (i / side) + 1e-9 * g(rng), 4e6 + 10.0 * (i % side) + 1e-9 * g(rng)});
                break;
            }
        }
    }
    std::sort(p.begin(), p.end(), [](const Pair& a, const Pair& b) { return a.first < b.first; });
    return p;
}

double doubleArea(const Pair& a, const Pair& b, const Pair& c) {
    return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
}

// Twice the area of the convex hull (monotone chain).
double hullDoubleArea(std::vector<Pair> pts) {
    if (pts.size() < 3) return 0;
    std::sort(pts.begin(), pts.end(), [](const Pair& a, const Pair& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    std::vector<Pair> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t base = hull.size();
        for (std::size_t k = 0; k < pts.size(); ++k) {
            const Pair& p = pass == 0 ? pts[k] : pts[pts.size() - 1 - k];
            while (hull.size() >= base + 2 && doubleArea(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
            hull.push_back(p);
        }
        hull.pop_back();
    }
    double area = 0;
    for (std::size_t k = 1; k + 1 < hull.size(); ++k) area += doubleArea(hull[0], hull[k], hull[k + 1]);
    return area;
}

TEST(DelaunaySweep, IndexedEqualsFullScanTriangleForTriangle) {
    const int sizes[] = {1, 2, 3, 5, 17, 100, 700, 2500};
    for (int kind = 0; kind <= 6; ++kind) {
        for (int n : sizes) {
            for (unsigned seed = 1; seed <= 3; ++seed) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " n " << n << " seed " << seed);
                const std::vector<Pair> pts = pointSet(kind, n, seed * 1000 + n);
                std::vector<Triangle> fast, slow;
                EXPECT_EQ(triangulatePoints(pts, fast), triangulatePointsByFullScan(pts, slow));
                ASSERT_EQ(fast, slow);
                for (const Triangle& t : fast) ASSERT_TRUE(t.p1 < n && t.p2 < n && t.p3 < n);
                // The triangles, restored ones included, never overlap, also where points are
                // cocircular or nearly so: their areas add up to at most the hull's.
                auto area = [&] {
                    double sum = 0;
                    for (const Triangle& t : fast) sum += std::fabs(doubleArea(pts[t.p1], pts[t.p2], pts[t.p3]));
                    return sum;
                };
                const double hull = hullDoubleArea(pts) * (1 + 1e-6);
                EXPECT_LE(area(), hull);
                std::vector<Triangle> wider = fast;
                restoreLostTriangles(pts, fast);
                EXPECT_LE(area(), hull);
                // Skipping the wider sweep where only hull slivers are lost changes nothing.
                restoreLostTrianglesByWiderSweep(pts, wider);
                ASSERT_EQ(fast, wider);
            }
        }
    }
}

// Clustered UTM-like stations spread over hundreds of kilometres: the wider second sweep's circles
// are coarse there, and the triangles it proposed used to cross those present (21 of 21 here).
// Every restored triangle must overlap no other triangle: for each pair, the line of one side of
// one of them leaves the other wholly on its outside (exact signs).
TEST(DelaunaySweep, RestoredTrianglesOverlapNoOther) {
    std::mt19937_64 rng(15);
    std::normal_distribution<double> g(0, 1);
    std::vector<Pair> pts;
    for (int i = 0; i < 22550; ++i) pts.push_back({4e6 + 1e5 * g(rng) * g(rng), 5e5 + 3e5 * g(rng)});
    std::sort(pts.begin(), pts.end(), [](const Pair& a, const Pair& b) { return a.first < b.first; });
    std::vector<Triangle> all;
    triangulatePoints(pts, all);
    const std::size_t swept = all.size();
    restoreLostTriangles(pts, all);
    auto ccw = [&](Triangle t) {
        if (orientationSign(pts[t.p1], pts[t.p2], pts[t.p3]) < 0) std::swap(t.p2, t.p3);
        return t;
    };
    auto separates = [&](const Triangle& a, const Triangle& b) {
        const int v[3] = {a.p1, a.p2, a.p3};
        for (int k = 0; k < 3; ++k) {
            const Pair& s = pts[v[k]];
            const Pair& e = pts[v[(k + 1) % 3]];
            if (orientationSign(s, e, pts[b.p1]) <= 0 && orientationSign(s, e, pts[b.p2]) <= 0 &&
                orientationSign(s, e, pts[b.p3]) <= 0)
                return true;
        }
        return false;
    };
    for (std::size_t r = swept; r < all.size(); ++r) {
        const Triangle t = ccw(all[r]);
        EXPECT_GT(orientationSign(pts[t.p1], pts[t.p2], pts[t.p3]), 0);
        for (std::size_t k = 0; k < all.size(); ++k) {
            if (k == r) continue;
            const Triangle o = ccw(all[k]);
            EXPECT_TRUE(separates(t, o) || separates(o, t)) << "restored " << r - swept << " and " << k;
        }
    }
}

// scipy's triangles and hull edges for the points, by the script beside this file.
struct Oracle {
    std::set<std::array<int, 3>> triangles;
    std::set<std::pair<int, int>> hull;
};

Oracle scipyDelaunay(const std::vector<Pair>& pts, const std::string& tag) {
    const std::string base = testing::TempDir() + "delaunay_" + tag + "_" + std::to_string(getpid());
    const std::string in = base + ".pts", out = base + ".tri";
    {
        std::ofstream f(in);
        for (const Pair& p : pts) f << cformat("%.17g %.17g\n", p.first, p.second);
    }
    const std::string cmd =
        "/usr/bin/python3 '" OSTREL_TEST_SOURCE_DIR "/scipy_delaunay.py' '" + in + "' '" + out + "'";
    Oracle o;
    if (std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << "scipy oracle failed: " << cmd;
        return o;
    }
    std::ifstream f(out);
    f.imbue(std::locale::classic());
    std::string kind;
    while (f >> kind) {
        if (kind == "T") {
            std::array<int, 3> t;
            f >> t[0] >> t[1] >> t[2];
            o.triangles.insert(t);
        } else {
            std::pair<int, int> e;
            f >> e.first >> e.second;
            o.hull.insert(e);
        }
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    return o;
}

// Whether q lies inside the circumcircle of (a, b, c), by the in-circle determinant in long double
// (Guibas and Stolfi, ACM Trans. Graph. 4 (1985) 74-123).
bool insideCircle(Pair a, Pair b, Pair c, Pair q) {
    using L = long double;
    const L adx = L(a.first) - q.first, ady = L(a.second) - q.second;
    const L bdx = L(b.first) - q.first, bdy = L(b.second) - q.second;
    const L cdx = L(c.first) - q.first, cdy = L(c.second) - q.second;
    const L det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) -
                  (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) + (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    const L orient =
        (L(b.first) - a.first) * (L(c.second) - a.second) - (L(b.second) - a.second) * (L(c.first) - a.first);
    return orient > 0 ? det > 0 : det < 0;
}

struct Comparison {
    std::size_t ours = 0, oracle = 0, lost = 0, lostOnHull = 0;
};

// Compares our triangles with scipy's: ours must all be scipy's, and the scipy triangles we lack must
// be exactly those whose circumcircle holds a vertex of the enclosing super-triangle. Such a
// triangle is not Delaunay among the points plus the super-triangle, so the sweep cannot make it;
// thin triangles along the hull have such huge circles, and so do the triangles just inside them
// when the hull is flat over a long stretch.
Comparison compareWithScipy(const std::vector<Pair>& pts, const std::vector<Triangle>& ours, std::size_t swept,
                            const Oracle& o) {
    const bool restored = ours.size() > swept;
    double xmin = pts[0].first, xmax = xmin, ymin = pts[0].second, ymax = ymin;
    for (const Pair& p : pts) {
        xmin = std::min(xmin, p.first);
        xmax = std::max(xmax, p.first);
        ymin = std::min(ymin, p.second);
        ymax = std::max(ymax, p.second);
    }
    const double d = std::max(xmax - xmin, ymax - ymin), xm = (xmin + xmax) / 2, ym = (ymin + ymax) / 2;
    const Pair super[3] = {{xm - 20 * d, ym - d}, {xm, ym + 20 * d}, {xm + 20 * d, ym - d}};
    auto reachesSuper = [&](const std::array<int, 3>& t) {
        bool inside = false;
        for (const Pair& s : super) inside |= insideCircle(pts[t[0]], pts[t[1]], pts[t[2]], s);
        return inside;
    };
    std::set<std::array<int, 3>> mine;
    for (const Triangle& t : ours) {
        std::array<int, 3> v = {t.p1, t.p2, t.p3};
        std::sort(v.begin(), v.end());
        EXPECT_TRUE(mine.insert(v).second) << "triangle twice";
        EXPECT_TRUE(o.triangles.count(v)) << "not a Delaunay triangle: " << v[0] << "," << v[1] << "," << v[2];
        if (mine.size() <= swept) {
            EXPECT_FALSE(reachesSuper(v)) << "kept triangle reaching the super-triangle";
        }
    }
    Comparison c{mine.size(), o.triangles.size(), 0, 0};
    for (const auto& t : o.triangles) {
        if (mine.count(t)) continue;
        ++c.lost;
        const bool onHull = o.hull.count({t[0], t[1]}) || o.hull.count({t[1], t[2]}) || o.hull.count({t[0], t[2]});
        c.lostOnHull += onHull;
        if (!restored) {
            EXPECT_TRUE(reachesSuper(t)) << "lost triangle " << t[0] << "," << t[1] << "," << t[2]
                                         << " whose circle holds no super-triangle vertex";
        }
    }
    return c;
}

// The sweep's triangles are all scipy's, and those it lacks are those reaching the super-triangle;
// after the restoration only slivers on the hull are missing, and the sweep's triangles come first
// in their order.
void checkAgainstScipy(const std::vector<Pair>& pts, const std::string& what) {
    SCOPED_TRACE(what);
    const Oracle o = scipyDelaunay(pts, "oracle");
    std::vector<Triangle> swept;
    triangulatePoints(pts, swept);
    const Comparison before = compareWithScipy(pts, swept, swept.size(), o);
    std::vector<Triangle> all = swept;
    const std::size_t restored = restoreLostTriangles(pts, all);
    EXPECT_EQ(all.size(), swept.size() + restored);
    EXPECT_TRUE(std::equal(swept.begin(), swept.end(), all.begin()));
    const Comparison after = compareWithScipy(pts, all, swept.size(), o);
    std::printf(
        "%s: %zu points, scipy %zu triangles; the sweep lost %zu (%zu with a hull edge), "
        "%zu restored, %zu slivers on the hull remain lost\n",
        what.c_str(), pts.size(), o.triangles.size(), before.lost, before.lostOnHull, restored, after.lost);
    EXPECT_EQ(after.lost, after.lostOnHull) << "an interior triangle is missing";
    EXPECT_EQ(restored, before.lost - after.lost);
}

TEST(DelaunayOracle, RandomSetsMatchScipy) {
    for (int kind : {0, 1, 2}) {
        for (unsigned seed : {11u, 12u}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " seed " << seed);
            checkAgainstScipy(pointSet(kind, 3000, seed), cformat("random kind %d seed %u", kind, seed));
        }
    }
}

// Stations of an example file projected to UTM in the zone of their box centre, in the engine's
// frame (x1 northing, x2 easting), sorted by x1.
std::vector<Pair> exampleStations(const std::string& name) {
    std::ifstream f(std::string(OSTREL_EXAMPLES_DIR) + "/" + name);
    f.imbue(std::locale::classic());
    std::string line;
    std::getline(f, line);  // header
    std::vector<Pair> ll;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        s.imbue(std::locale::classic());
        std::string station;
        double lon, lat;
        if (s >> station >> lon >> lat) ll.push_back({lon, lat});
    }
    EXPECT_GT(ll.size(), 100u) << name;
    double lonMin = 1e9, lonMax = -1e9, latMin = 1e9, latMax = -1e9;
    for (const Pair& p : ll) {
        lonMin = std::min(lonMin, p.first);
        lonMax = std::max(lonMax, p.first);
        latMin = std::min(latMin, p.second);
        latMax = std::max(latMax, p.second);
    }
    const ZoneTriple z = TheOperator::zoneForLongitude((lonMin + lonMax) / 2, (latMin + latMax) / 2);
    std::vector<Pair> pts;
    for (const Pair& p : ll) {
        const Pair en = TheOperator::utmForLongitude(p.first, p.second, z.zoneLong, z.zoneLat, z.lambda0);
        pts.push_back({en.second, en.first});
    }
    std::sort(pts.begin(), pts.end(), [](const Pair& a, const Pair& b) { return a.first < b.first; });
    return pts;
}

TEST(DelaunayOracle, RealStationSetsMatchScipy) {
    for (const char* name :
         {"norcal_gnss_velocities_m.txt", "aegean_anatolia_gnss_velocities_m.txt", "alps_gnss_velocities_m.txt"}) {
        SCOPED_TRACE(name);
        checkAgainstScipy(exampleStations(name), name);
    }
}

// The triangulation of the example networks, of the clustered stations of the overlap test and of
// random sets of 30 to 3000 stations (in a square, whose straight sides lose rows of triangles,
// and in a disc, which loses only slivers) is the same, triangle for triangle and in order,
// whether or not the wider sweep runs after the first.
TEST(DelaunaySweep, OneSweepWhereOnlySliversAreLostEqualsTheWiderSweep) {
    std::vector<std::vector<Pair>> sets;
    for (const char* name :
         {"norcal_gnss_velocities_m.txt", "aegean_anatolia_gnss_velocities_m.txt", "alps_gnss_velocities_m.txt"})
        sets.push_back(exampleStations(name));
    std::mt19937_64 rng(29);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int n : {30, 300, 3000})
        for (int shape = 0; shape < 2; ++shape)
            for (int copy = 0; copy < 4; ++copy) {
                std::vector<Pair> p;
                while (static_cast<int>(p.size()) < n) {
                    const Pair q{1000 * u(rng), 1000 * u(rng)};
                    if (shape == 0 || q.first * q.first + q.second * q.second < 1e6) p.push_back(q);
                }
                std::sort(p.begin(), p.end(), [](const Pair& a, const Pair& b) { return a.first < b.first; });
                sets.push_back(p);
            }
    int restoredSome = 0, restoredNone = 0;
    for (std::size_t k = 0; k < sets.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "set " << k);
        std::vector<Triangle> once, twice;
        triangulatePoints(sets[k], once);
        twice = once;
        const std::size_t restored = restoreLostTrianglesByWiderSweep(sets[k], twice);
        EXPECT_EQ(restoreLostTriangles(sets[k], once), restored);
        EXPECT_EQ(once, twice);
        ++(restored > 0 ? restoredSome : restoredNone);
    }
    EXPECT_GT(restoredSome, 0);
    EXPECT_GT(restoredNone, 0);
}

}  // namespace
}  // namespace ostrel
