// Glyph sizes chosen from the data, the legend's reference lengths, the colour scale's ticks and the
// thinning of labels, against values worked out by hand.
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "PlotFixtures.h"
#include "plot/MapLegend.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MapLegend, TypicalStationSpacingIsTheMedianNearestNeighbour) {
    // A 4 x 3 grid 10 apart, one station 2 from a corner (it and the corner are each other's
    // nearest), a duplicate and one without coordinates: nearest distances 2, 2 and ten of 10.
    std::vector<QPointF> points;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) points.emplace_back(10.0 * i, 10.0 * j);
    points.emplace_back(-2, 0);
    points.emplace_back(30, 20);
    points.emplace_back(kNaN, 5);
    EXPECT_DOUBLE_EQ(medianNearestSpacing(points), 10);
    EXPECT_EQ(medianNearestSpacing(std::vector<QPointF>{{1, 1}, {1, 1}}), 0);
    EXPECT_EQ(medianNearestSpacing(std::vector<QPointF>{{1, 1}}), 0);

    // Against every pair measured: spread, clustered, collinear and duplicated points.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1000);
    std::normal_distribution<double> tight(0, 0.01);
    auto brute = [](const std::vector<QPointF>& p) {
        std::vector<double> nearest;
        for (const QPointF& a : p) {
            double best = std::numeric_limits<double>::infinity();
            for (const QPointF& b : p) {
                const double d = std::hypot(a.x() - b.x(), a.y() - b.y());
                if (d > 0) best = std::min(best, d);
            }
            if (std::isfinite(best)) nearest.push_back(best);
        }
        std::nth_element(nearest.begin(), nearest.begin() + nearest.size() / 2, nearest.end());
        return nearest[nearest.size() / 2];
    };
    for (int kind = 0; kind < 4; ++kind) {
        std::vector<QPointF> p;
        for (int i = 0; i < 1500; ++i) {
            if (kind == 0) p.emplace_back(u(rng), u(rng));
            if (kind == 1) p.emplace_back(i % 2 ? tight(rng) : 900 + tight(rng), tight(rng));  // two clusters
            if (kind == 2) p.emplace_back(u(rng), 5.0);                                        // on a line
            if (kind == 3) p.emplace_back(std::floor(u(rng) / 50), std::floor(u(rng) / 50));   // many repeats
        }
        EXPECT_DOUBLE_EQ(medianNearestSpacing(p), brute(p)) << kind;
    }
}

TEST(MapLegend, GlyphsFillACellOrTheStationSpacing) {
    GlyphScaleInput in;
    in.bounds = QSizeF(800, 600);
    in.largestStrain = 3.7e-7;
    in.cellSize = 40;
    in.stationSpacing = 20;
    GlyphScale g = automaticGlyphScale(in);
    EXPECT_TRUE(g.automatic);
    EXPECT_DOUBLE_EQ(g.length, 36);  // nine tenths of a cell
    EXPECT_DOUBLE_EQ(g.strainLength(-3.7e-7), 36);
    EXPECT_DOUBLE_EQ(g.referenceStrain, 2e-7);
    EXPECT_NEAR(g.strainLength(g.referenceStrain), 36 * 2 / 3.7, 1e-9);
    EXPECT_EQ(g.strainLength(kNaN), 0);
    EXPECT_DOUBLE_EQ(g.strainLength(1e-5), 72);  // an extreme result: at most twice the length
    // Without grid cells, the station spacing; a lone best fit gets a quarter of the view.
    in.cellSize = 0;
    EXPECT_DOUBLE_EQ(automaticGlyphScale(in).length, 20);
    in.singleResults = true;
    EXPECT_DOUBLE_EQ(automaticGlyphScale(in).length, 150);
    // Never longer than 0.3 of the view, never shorter than 12 units.
    in.singleResults = false;
    in.stationSpacing = 1000;
    EXPECT_DOUBLE_EQ(automaticGlyphScale(in).length, 180);
    in.stationSpacing = 1;
    EXPECT_DOUBLE_EQ(automaticGlyphScale(in).length, 12);
    // Vectors: the largest three station spacings long, within 5 % and 15 % of the view.
    in.stationSpacing = 15;
    in.largestDispl = 0.037;
    g = automaticGlyphScale(in);
    EXPECT_NEAR(g.largestDispl * g.displScale, 45, 1e-9);
    EXPECT_DOUBLE_EQ(g.referenceDispl, 0.02);
    in.stationSpacing = 2;
    g = automaticGlyphScale(in);
    EXPECT_NEAR(g.largestDispl * g.displScale, 30, 1e-9);
}

TEST(MapLegend, ReferenceValuesAndUnitsReadNaturally) {
    EXPECT_DOUBLE_EQ(roundReference(3.7e-7), 2e-7);
    EXPECT_DOUBLE_EQ(roundReference(0.0099), 5e-3);
    EXPECT_EQ(roundReference(1), 1);
    EXPECT_EQ(roundReference(0), 0);
    EXPECT_EQ(strainText(2e-7), "200 nanostrain");
    EXPECT_EQ(strainText(5e-6), "5 microstrain");
    EXPECT_EQ(strainText(0.05), "0.05");
    EXPECT_EQ(displacementText(0.01, "LL"), "10 mm");
    EXPECT_EQ(displacementText(2, "UTM"), "2 m");
    EXPECT_EQ(displacementText(0.5, ""), "0.5");
    struct Case {
        int code;
        double largest, factor;
        const char* unit;
    };
    for (const Case& c :
         {Case{kColorExtension, 4e-7, 1e9, "nanostrain"}, Case{kColorDilatation, -3e-4, 1e6, "microstrain"},
          Case{kColorMaxShear, 0.2, 1, ""}, Case{kColorRotation, 2e-5, 1e6, "microdegrees"},
          Case{kColorRotationErr, 0.01, 1e3, "millidegrees"}}) {
        SCOPED_TRACE(c.code);
        const QuantityUnit u = quantityUnit(c.code, c.largest);
        EXPECT_EQ(u.factor, c.factor);
        EXPECT_EQ(u.unit, c.unit);
    }
}

// Glyphs scaled to 50-unit cells, the largest strain 3.7e-7 and the largest displacement 0.037.
GlyphScale sampleGlyphScale() {
    GlyphScaleInput g;
    g.bounds = QSizeF(800, 600);
    g.cellSize = 50;
    g.largestStrain = 3.7e-7;
    g.largestDispl = 0.037;
    g.stationSpacing = 15;
    return automaticGlyphScale(g);
}

// A window magnifies the glyphs but keeps its legend's size: samples grow with the zoom until they
// would be longer than the legend allows, and then stand for a smaller round value. Best fits and
// picked points drawn apart from the field have their own entry and scale.
TEST(MapLegend, ReferencesFollowTheMagnificationWithinTheLegend) {
    const GlyphScale base = sampleGlyphScale();
    struct Case {
        double zoom, referenceStrain, referenceDispl;
    };
    for (const Case& c : {Case{1, 2e-7, 0.02}, Case{0.5, 2e-7, 0.02}, Case{4, 5e-8, 0.005}, Case{50, 5e-9, 5e-4}}) {
        const GlyphScale m = magnifiedGlyphScale(base, c.zoom, 45);
        EXPECT_DOUBLE_EQ(m.length, base.length * c.zoom) << c.zoom;
        EXPECT_DOUBLE_EQ(m.referenceStrain, c.referenceStrain) << c.zoom;
        EXPECT_DOUBLE_EQ(m.referenceDispl, c.referenceDispl) << c.zoom;
        EXPECT_LE(m.strainLength(m.referenceStrain), 45 + 1e-9) << c.zoom;
        EXPECT_LE(m.referenceDispl * m.displScale, 45 + 1e-9) << c.zoom;
    }
    EXPECT_FALSE(magnifiedGlyphScale(GlyphScale{}, 4, 45).automatic);

    PlotSettings st;
    LegendInput in;
    in.settings = &st;
    in.hasStrainGlyphs = in.hasStations = true;
    in.scale = base;
    in.singleResults = QStringLiteral("Best fit");
    in.singleScale = base;
    in.singleScale.largestStrain = 2.4e-8;
    in.singleScale.referenceStrain = 2e-8;
    const std::vector<LegendEntry> e = legendEntries(in);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[2].sample, LegendEntry::Sample::Cross);
    EXPECT_EQ(e[2].text, "Best fit, 20 nanostrain");
    EXPECT_NEAR(e[2].length, in.singleScale.strainLength(2e-8), 1e-9);
    EXPECT_EQ(e[2].color, st.extensionAxesColor);
    EXPECT_EQ(e[2].secondColor, st.shorteningAxesColor);
}

TEST(MapLegend, EntriesNameTheShownGlyphsWithReferenceLengths) {
    PlotSettings st;
    st.showDisplVectors = true;
    st.showMaxShearStrain = true;
    LegendInput in;
    in.settings = &st;
    in.hasStrainGlyphs = in.hasStations = in.hasVectors = true;
    in.coordinatesFormat = "LL";
    in.scale = sampleGlyphScale();
    std::vector<LegendEntry> e = legendEntries(in);
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].text, "Extension, 200 nanostrain");
    EXPECT_EQ(e[0].color, st.extensionAxesColor);
    EXPECT_NEAR(e[0].length, 45 * 2 / 3.7, 1e-9);
    EXPECT_EQ(e[1].text, "Shortening, 200 nanostrain");
    EXPECT_EQ(e[2].text, "Right-lateral shear plane, 200 nanostrain");
    EXPECT_EQ(e[4].text, "Station");
    EXPECT_EQ(e[5].sample, LegendEntry::Sample::Arrow);
    EXPECT_EQ(e[5].text, "Displacement, 20 mm");
    EXPECT_NEAR(e[5].length, 45 * 0.02 / 0.037, 1e-9);
    // Fixed scales: names only, no reference lengths; hidden layers have no entry.
    in.scale = {};
    st.showMaxShearStrain = st.showDisplVectors = st.showStations = false;
    in.hasVectors = false;
    e = legendEntries(in);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].text, "Maximum extension axis");
    EXPECT_EQ(e[1].text, "Minimum extension axis");
    // Marked and greyed-out insignificant results each have their sample; left out, none.
    const std::vector<std::pair<int, std::optional<LegendEntry::Sample>>> modes = {
        {1, LegendEntry::Sample::Mark}, {2, std::nullopt}, {3, LegendEntry::Sample::Greyed}};
    for (const auto& [mode, sample] : modes) {
        st.insignificantResults = mode;
        e = legendEntries(in);
        ASSERT_EQ(e.size(), sample ? 3u : 2u) << mode;
        if (sample) {
            EXPECT_EQ(e[2].sample, *sample) << mode;
            EXPECT_EQ(e[2].text, "Insignificant result") << mode;
        }
    }
}

TEST(MapLegend, ColourScaleTicksAreRoundAndWhereTheirValuesAre) {
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(10);
    const QFontMetricsF fm(font);
    const ScaleBarLimits limits{4.5e-7, -3.2e-7, 7.7e-7};
    const ColorScaleLayout c = colorScaleLayout(limits, kColorExtension, true, QRectF(0, 0, 800, 600), 1, fm);
    ASSERT_TRUE(c.valid);
    EXPECT_EQ(c.title, "Extension (nanostrain)");
    EXPECT_TRUE(c.openEnds);
    ASSERT_EQ(c.ticks.size(), 8u);  // -300 to 400 in steps of 100
    EXPECT_EQ(c.ticks.front().label, "-300");
    EXPECT_EQ(c.ticks[3].label, "0");
    EXPECT_EQ(c.ticks.back().label, "400");
    for (const auto& t : c.ticks)
        EXPECT_NEAR(t.y, c.bar.bottom() - (t.value + 320) / 770 * c.bar.height(), 1e-9) << t.value;
    EXPECT_LE(c.bar.right(), 800);
    EXPECT_NEAR(c.bar.height(), 0.35 * 600, 1e-9);
    // Steps below one keep their decimals; no span or no quantity gives no scale.
    const ColorScaleLayout small =
        colorScaleLayout({0.3, 0.1, 0.2}, kColorMaxShear, false, QRectF(0, 0, 800, 600), 1, fm);
    ASSERT_FALSE(small.ticks.empty());
    EXPECT_EQ(small.ticks.front().label, "0.10");
    EXPECT_FALSE(colorScaleLayout({1, 1, 0}, kColorExtension, false, QRectF(0, 0, 800, 600), 1, fm).valid);
    EXPECT_FALSE(colorScaleLayout(limits, kColorNone, false, QRectF(0, 0, 800, 600), 1, fm).valid);
}

// The standalone scale (the scale-bar panel and --scale-bar) is the map's scale laid out to fill its
// box: the same round ticks in the quantity's unit, the panel that drawColorScale frames exactly the
// box, the bar as tall as the title, the end triangles and the lowest label leave room for.
TEST(MapLegend, StandaloneScaleFillsItsBoxWithRoundTicksInTheUnit) {
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(12);
    const QFontMetricsF fm(font);
    const QRectF box(8, 8, 224, 420);
    const double pad = 5, gap = 3, barWidth = 30;
    struct Case {
        ScaleBarLimits limits;
        int code;
        bool openEnds, perYear;
        const char* title;
        std::vector<const char*> labels;
    } cases[] = {
        // The panel's old labels were 7.87e-07 ... -1.86e-09 with a stray "0" beside the last.
        {{7.87e-7, -1.86e-9, 7.8886e-7},
         kColorMaxShear,
         false,
         false,
         "Max. Shear Strain (nanostrain)",
         {"0", "100", "200", "300", "400", "500", "600", "700"}},
        {{4.9e-7, -4.9e-7, 9.8e-7},
         kColorDilatation,
         true,
         true,
         "Dilatation (nanostrain/yr)",
         {"-400", "-300", "-200", "-100", "0", "100", "200", "300", "400"}},
        {{3e-5, 1e-5, 2e-5},
         kColorRotation,
         false,
         false,
         "Rotation (microdegrees)",
         {"10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "30"}},
        {{0.35, 0.1, 0.25},
         kColorExtensionErr,
         false,
         false,
         "Extension Err.",
         {"0.10", "0.15", "0.20", "0.25", "0.30", "0.35"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const ColorScaleLayout l =
            colorScaleLayoutFilling(c.limits, c.code, c.openEnds, box, barWidth, 1, fm, c.perYear);
        ASSERT_TRUE(l.valid);
        EXPECT_EQ(l.title, c.title);
        EXPECT_EQ(l.openEnds, c.openEnds);
        ASSERT_EQ(l.ticks.size(), c.labels.size());
        const double factor =
            quantityUnit(c.code, std::max(std::fabs(c.limits.minScaleBar), c.limits.maxScaleBar)).factor;
        for (std::size_t k = 0; k < l.ticks.size(); ++k) {
            EXPECT_EQ(l.ticks[k].label, c.labels[k]);
            const double share = (l.ticks[k].value / factor - c.limits.minScaleBar) / c.limits.rangeScaleBar;
            EXPECT_NEAR(l.ticks[k].y, l.bar.bottom() - share * l.bar.height(), 1e-6);
        }
        // The framed panel is the box: the title above the bar, the triangles and half a line below.
        const double cap = c.openEnds ? barWidth : 0;
        EXPECT_EQ(l.bar.left(), box.left() + pad);
        EXPECT_EQ(l.bar.width(), barWidth);
        EXPECT_NEAR(l.bar.top() - cap - gap - fm.height() - pad, box.top(), 1e-9);
        EXPECT_NEAR(l.bar.bottom() + cap + pad + 0.5 * fm.height(), box.bottom(), 1e-9);
        EXPECT_GT(l.bar.height(), 0.75 * box.height());
    }
    // No room, no quantity or no span: no scale.
    EXPECT_FALSE(
        colorScaleLayoutFilling({1e-7, -1e-7, 2e-7}, kColorDilatation, true, QRectF(0, 0, 200, 60), 30, 1, fm).valid);
    EXPECT_FALSE(colorScaleLayoutFilling({1e-7, -1e-7, 2e-7}, kColorNone, false, box, 30, 1, fm).valid);
    EXPECT_FALSE(colorScaleLayoutFilling({1e-7, 1e-7, 0}, kColorDilatation, false, box, 30, 1, fm).valid);
}

// Velocities per year make every reference length and colour-scale unit a rate; without the time
// unit the texts stay as they were.
TEST(MapLegend, ReferenceLengthsAndScaleUnitsAreRatesWhenTheDataAreVelocities) {
    struct Case {
        bool perYear;
        const char *strain, *plainStrain, *displ, *plainDispl, *extensionLegend, *displLegend, *dilatation, *rotation,
            *shear;
    };
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(10);
    const QFontMetricsF fm(font);
    const QRectF box(0, 0, 800, 600);
    for (const Case& c :
         {Case{false, "5 microstrain", "0.05", "10 mm", "0.5", "Extension, 200 nanostrain", "Displacement, 20 mm",
               "Dilatation (microstrain)", "Rotation (microdegrees)", "Max. Shear Strain"},
          Case{true, "5 microstrain/yr", "0.05 per yr", "10 mm/yr", "0.5 per yr", "Extension, 200 nanostrain/yr",
               "Displacement, 20 mm/yr", "Dilatation (microstrain/yr)", "Rotation (microdegrees/yr)",
               "Max. Shear Strain (per yr)"}}) {
        SCOPED_TRACE(c.perYear);
        EXPECT_EQ(strainText(5e-6, c.perYear), c.strain);
        EXPECT_EQ(strainText(0.05, c.perYear), c.plainStrain);
        EXPECT_EQ(displacementText(0.01, "LL", c.perYear), c.displ);
        EXPECT_EQ(displacementText(0.5, "", c.perYear), c.plainDispl);

        PlotSettings st;
        st.showDisplVectors = true;
        LegendInput in;
        in.settings = &st;
        in.hasStrainGlyphs = in.hasStations = in.hasVectors = true;
        in.coordinatesFormat = "UTM";
        in.perYear = c.perYear;
        GlyphScaleInput g;
        g.bounds = QSizeF(800, 600);
        g.cellSize = 50;
        g.largestStrain = 3.7e-7;
        g.largestDispl = 0.037;
        in.scale = automaticGlyphScale(g);
        const std::vector<LegendEntry> e = legendEntries(in);
        ASSERT_EQ(e.size(), 4u);
        EXPECT_EQ(e[0].text, c.extensionLegend);
        EXPECT_EQ(e[2].text, "Station");
        EXPECT_EQ(e[3].text, c.displLegend);

        EXPECT_EQ(colorScaleLayout({2e-4, -3e-4, 5e-4}, kColorDilatation, false, box, 1, fm, 0, c.perYear).title,
                  c.dilatation);
        EXPECT_EQ(colorScaleLayout({2e-5, 0, 2e-5}, kColorRotation, false, box, 1, fm, 0, c.perYear).title, c.rotation);
        EXPECT_EQ(colorScaleLayout({0.3, 0.1, 0.2}, kColorMaxShear, false, box, 1, fm, 0, c.perYear).title, c.shear);
    }
}

TEST(MapLegend, PanelsArePlacedInTheVisiblePartOfALargerCanvas) {
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(10);
    const QFontMetricsF fm(font);
    PlotSettings st;
    LegendInput in;
    in.settings = &st;
    in.hasStrainGlyphs = in.hasStations = true;
    const std::vector<LegendEntry> entries = legendEntries(in);
    ASSERT_FALSE(entries.empty());
    const ScaleBarLimits limits{1e-7, -1e-7, 2e-7};
    const QSizeF canvas(2000, 1500);
    // Visible rectangles in drawing coordinates (y up) and the same part of the canvas with y down.
    struct Case {
        const char* name;
        QRectF visible, inCanvas;
    };
    const Case cases[] = {
        {"upper left corner", QRectF(0, 1100, 500, 400), QRectF(0, 0, 500, 400)},
        {"lower right corner", QRectF(1500, 0, 500, 400), QRectF(1500, 1100, 500, 400)},
        {"middle, zoomed in", QRectF(800, 600, 250, 200), QRectF(800, 700, 250, 200)},
        {"partly beyond the canvas", QRectF(1800, -100, 500, 400), QRectF(1800, 1200, 200, 300)},
    };
    for (const Case& c : cases) {
        const QRectF box = panelsBox(canvas, c.visible);
        EXPECT_EQ(box, c.inCanvas) << c.name;
        EXPECT_TRUE(c.inCanvas.contains(legendBox(entries, box, fm, 0.7))) << c.name;
        const ColorScaleLayout scale = colorScaleLayout(limits, kColorExtension, true, box, 0.7, fm, 20);
        ASSERT_TRUE(scale.valid) << c.name;
        EXPECT_TRUE(c.inCanvas.contains(scale.bar)) << c.name;
        EXPECT_GT(scale.bar.top(), c.inCanvas.top() + 20) << c.name;  // below the title's band
    }
    // Without a view (exports), the whole canvas; a view that misses the canvas has no room.
    EXPECT_EQ(panelsBox(canvas), QRectF(QPointF(0, 0), canvas));
    EXPECT_TRUE(panelsBox(canvas, QRectF(3000, 0, 100, 100)).isEmpty());
    // In the whole canvas the legend sits at the lower right, as in every export.
    const QRectF whole = legendBox(entries, panelsBox(canvas), fm, 1);
    EXPECT_GT(whole.left(), canvas.width() / 2);
    EXPECT_GT(whole.top(), canvas.height() / 2);
}

TEST(MapLegend, LabelsThatWouldOverlapAreLeftOut) {
    const std::vector<QRectF> boxes = {
        {0, 0, 40, 10},       // kept
        {30, 5, 40, 10},      // overlaps the first
        {40, 0, 40, 10},      // touches the first only along an edge: kept
        {kNaN, 0, 40, 10},    // no position
        {200, 200, 40, 10},   // far away: kept
        {210, 195, 10, 10},   // overlaps the previous
        {-1e300, 0, 10, 10},  // far outside any view
    };
    const std::vector<bool> kept = thinnedBoxes(boxes);
    EXPECT_EQ(kept, (std::vector<bool>{true, false, true, false, true, false, false}));
    // A dense row of 1000 equal labels, each one unit right of the previous: every 40th is kept.
    std::vector<QRectF> row;
    for (int i = 0; i < 1000; ++i) row.emplace_back(i, 0, 40, 10);
    const std::vector<bool> rowKept = thinnedBoxes(row);
    EXPECT_EQ(std::count(rowKept.begin(), rowKept.end(), true), 25);
}

}  // namespace
}  // namespace ostrel
