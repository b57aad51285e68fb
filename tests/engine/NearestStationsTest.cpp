// Neighbour searches: the k-d tree against the scan of the whole list on seeded random data full of
// ties and duplicates, and the scan's own rules on small fixtures.

#include "engine/NearestStations.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

Station at(double x1, double x2, std::optional<double> x3 = std::nullopt) {
    Station s;
    s.setX1fp(x1);
    s.setX2fp(x2);
    s.setX3fp(x3);
    return s;
}

std::vector<std::size_t> indexesOf(const std::vector<Neighbour>& v) {
    std::vector<std::size_t> out;
    for (const Neighbour& n : v) out.push_back(n.index);
    return out;
}

TEST(NearestByScan, CountRules) {
    // Distances from the origin: 3, 1, 2, 1 (squared 9, 1, 4, 1), and one out of range.
    const std::vector<Station> st = {at(3, 0), at(0, 1), at(0, -2), at(-1, 0), at(10, 0)};
    const SearchPoint origin{0, 0, std::nullopt};
    // Exactly the count in range: list order, unsorted.
    EXPECT_EQ(indexesOf(nearestByScan(st, 4, 5, origin)), (std::vector<std::size_t>{0, 1, 2, 3}));
    // More than the count: nearest first, equal distances in list order.
    EXPECT_EQ(indexesOf(nearestByScan(st, 3, 5, origin)), (std::vector<std::size_t>{1, 3, 2}));
    EXPECT_EQ(nearestByScan(st, 2, 5, origin), (std::vector<Neighbour>{{1, 1.0}, {3, 1.0}}));
    // Fewer: nothing.
    EXPECT_TRUE(nearestByScan(st, 5, 5, origin).empty());
    // The boundary belongs to the range.
    EXPECT_EQ(indexesOf(nearestByScan(st, 3, 2, origin)), (std::vector<std::size_t>{1, 2, 3}));
    // In three dimensions the height counts; a station without height is never kept.
    const std::vector<Station> st3 = {at(0, 0, 5), at(1, 0, 0), at(0, 1), at(0, 0, 1.5)};
    EXPECT_EQ(nearestByScan(st3, 2, 2, {0, 0, 0.0}), (std::vector<Neighbour>{{1, 1.0}, {3, 2.25}}));
    EXPECT_EQ(indexesOf(nearestByScan(st3, 3, 2, {0, 0, std::nullopt})), (std::vector<std::size_t>{0, 3, 1}));
}

// Stations on a coarse integer grid, with repeats, some without a height or a position.
std::vector<Station> gridStations(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> c(-20, 20);
    std::vector<Station> st;
    for (std::size_t i = 0; i < n; ++i) {
        st.push_back(at(c(rng), c(rng), c(rng) * 0.5));
        if (i % 97 == 5) st.back().setX3fp(std::nullopt);
        if (i % 131 == 7) st.back().setX1fp(std::nullopt);
    }
    return st;
}

TEST(NearestStations, TreeEqualsScanWithTiesAndDuplicates) {
    const double inf = std::numeric_limits<double>::infinity();
    for (bool withHeight : {false, true}) {
        for (std::size_t n : {0u, 1u, 7u, 300u, 3000u}) {
            const std::vector<Station> st = gridStations(n, 100 + n);
            const NearestStations tree(st, withHeight);
            std::mt19937 rng(n);
            std::uniform_int_distribution<int> half(-50, 50);
            for (int query = 0; query < 200; ++query) {
                // Half-integer points lie at equal distances from many grid stations.
                const SearchPoint p{half(rng) * 0.5, half(rng) * 0.5,
                                    withHeight ? std::optional<double>(half(rng) * 0.25) : std::nullopt};
                for (std::size_t count : {0u, 1u, 3u, 6u, 20u}) {
                    for (double d : {0.0, 0.5, 1.0, 2.5, 7.0, 100.0, inf}) {
                        SCOPED_TRACE(testing::Message() << "height " << withHeight << " n " << n << " query " << query
                                                        << " count " << count << " d " << d);
                        ASSERT_EQ(tree.nearest(count, d, p), nearestByScan(st, count, d, p));
                    }
                }
            }
        }
    }
}

TEST(NearestStations, RadiusQueryDropsOnlyZeroWeights) {
    // Beyond kZeroWeightRadius alpha the Gaussian weight is exactly zero, and not much before.
    for (double alpha : {1e-3, 0.7, 1.0, 3.0, 2e5, 1e12}) {
        const double far = kZeroWeightRadius * alpha;
        EXPECT_EQ(std::exp(-(far * far) / (2 * alpha * alpha)), 0.0) << alpha;
        const double near = 38.5 * alpha;
        EXPECT_GT(std::exp(-(near * near) / (2 * alpha * alpha)), 0.0) << alpha;
    }

    const std::vector<Station> st = gridStations(2000, 5);
    const NearestStations tree(st, false);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-25, 25);
    for (int q = 0; q < 100; ++q) {
        const SearchPoint p{u(rng), u(rng), std::nullopt};
        const double alpha = 0.05 + q * 0.01;
        const std::vector<std::size_t> kept = tree.withinRadius(kZeroWeightRadius * alpha, p);
        ASSERT_TRUE(std::is_sorted(kept.begin(), kept.end()));
        std::size_t k = 0;
        for (std::size_t i = 0; i < st.size(); ++i) {
            if (!st[i].x1fp()) continue;
            const double dx = p.p1 - *st[i].x1fp(), dy = p.p2 - *st[i].x2fp();
            const double w = std::exp(-(dx * dx + dy * dy) / (2 * alpha * alpha));
            const bool in = k < kept.size() && kept[k] == i;
            if (in) ++k;
            ASSERT_TRUE(in || w == 0.0) << "station " << i << " left out with weight " << w;
        }
        ASSERT_EQ(k, kept.size());
    }
}

}  // namespace
}  // namespace ostrel
