#include "document/CellColoring.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel {
namespace {

void expectColor(const Rgba& c, double r, double g, double b) {
    EXPECT_NEAR(c.red, r, 1e-12);
    EXPECT_NEAR(c.green, g, 1e-12);
    EXPECT_NEAR(c.blue, b, 1e-12);
    EXPECT_EQ(c.alpha, 1.0);
}

Cell cellWith(Strain s) {
    Cell c;
    c.strain = s;
    return c;
}

Strain extension(double emax, double emaxErr = 0) {
    Strain s;
    s.emax = emax;
    s.emaxErr = emaxErr;
    return s;
}

TEST(CellColoring, RampValuesAtTheirAnchorsAndBreaks) {
    struct Case {
        int ramp;
        double mn, mx, v, r, g, b;
    } cases[] = {
        // Ramp 0 is white at zero, red at the maximum and blue at the minimum.
        {0, -2, 4, 0, 1, 1, 1},
        {0, -2, 4, 4, 1, 0, 0},
        {0, -2, 4, 1, 1, 0.75, 0.75},
        {0, -2, 4, -2, 0, 0, 1},
        {0, -2, 4, -1, 0.5, 0.5, 1},
        // Ramp 1 jumps from cyan to yellow at zero.
        {1, -2, 4, 0, 1, 1, 0},
        {1, -2, 4, -1e-13, 0, 1, 1},
        {1, -2, 4, 4, 1, 0, 0},
        {1, -2, 4, -2, 0, 0, 1},
        // Ramp 2: blue, cyan, green, yellow, red at the quarters.
        {2, 0, 8, 0, 0, 0, 1},
        {2, 0, 8, 2, 0, 1, 1},
        {2, 0, 8, 4, 0, 1, 0},
        {2, 0, 8, 6, 1, 1, 0},
        {2, 0, 8, 8, 1, 0, 0},
        {2, 0, 8, 1, 0, 0.5, 1},
        // Ramp 3: blue, yellow at the middle, red.
        {3, -1, 1, -1, 0, 0, 1},
        {3, -1, 1, 0, 1, 1, 0},
        {3, -1, 1, 1, 1, 0, 0},
        {3, -1, 1, -0.5, 0.5, 0.5, 0.5},
        // Unknown ramps are white.
        {7, -1, 1, 0.5, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ramp " << c.ramp << " value " << c.v);
        expectColor(colorForValue(c.v, c.ramp, {c.mx, c.mn, c.mx - c.mn}), c.r, c.g, c.b);
    }
}

TEST(CellColoring, DegenerateLimitsGiveDefinedColours) {
    // All values zero: the limits are zero and every ramp formula would divide by zero.
    for (int ramp = 0; ramp < 4; ++ramp) {
        SCOPED_TRACE(ramp);
        Rgba c = colorForValue(0, ramp, {});
        EXPECT_FALSE(std::isnan(c.red) || std::isnan(c.green) || std::isnan(c.blue));
    }
    expectColor(colorForValue(0, 0, {}), 1, 1, 1);
    expectColor(colorForValue(3, 2, {3, 3, 0}), 1, 1, 1);
    expectColor(colorForValue(NAN, 0, {1, -1, 2}), 1, 1, 1);
}

TEST(CellColoring, CellColourClampsToTheLimitsAndFollowsTheQuantity) {
    ScaleBarLimits limits{0.004, 0.001, 0.003};
    expectColor(colorOfCellWithStrain(extension(0.001), 1, 0, limits), 1, 0.75, 0.75);
    expectColor(colorOfCellWithStrain(extension(0.004), 1, 0, limits), 1, 0, 0);
    expectColor(colorOfCellWithStrain(extension(0.5), 1, 0, limits), 1, 0, 0);
    // Below the minimum the value takes the minimum's colour.
    expectColor(colorOfCellWithStrain(extension(-5), 1, 0, limits), 1, 0.75, 0.75);
    expectColor(colorOfCellWithStrain(std::optional<Strain>{}, 1, 0, limits), 1, 1, 1);

    Strain rot;
    rot.rotation = 1e-7;
    rot.emax = 99;
    ScaleBarLimits sym{2e-7, -2e-7, 4e-7};
    expectColor(colorOfCellWithStrain(rot, 9, 0, sym), 1, 0.5, 0.5);
    rot.rotation = -2e-7;
    expectColor(colorOfCellWithStrain(rot, 9, 0, sym), 0, 0, 1);
    EXPECT_EQ(colorOfCellWithStrain(rot, 0, 0, sym), kWhite);
}

TEST(CellColoring, QuantityCodesAndTitles) {
    Strain s;
    double* fields[] = {&s.emax,     &s.emaxErr,  &s.emin,        &s.eminErr,  &s.maxSh,
                        &s.maxShErr, &s.dilation, &s.dilationErr, &s.rotation, &s.rotationErr};
    for (int code = 1; code <= 10; ++code) *fields[code - 1] = code * 1.5;
    for (int code = 1; code <= 10; ++code) EXPECT_EQ(quantityOfStrain(s, code), code * 1.5);
    EXPECT_FALSE(quantityOfStrain(s, 0));
    // The second invariant, appended after the saved codes: sqrt(emax² + eint² + emin²).
    s.eint = 2;
    EXPECT_DOUBLE_EQ(*quantityOfStrain(s, 11), std::sqrt(1.5 * 1.5 + 2 * 2 + 4.5 * 4.5));
    EXPECT_FALSE(quantityOfStrain(s, 12));
    EXPECT_EQ(quantityTitle(1), "Extension");
    EXPECT_EQ(quantityTitle(6), "Max. Shear Strain Err.");
    EXPECT_EQ(quantityTitle(7), "Dilatation");
    EXPECT_EQ(quantityTitle(10), "Rotation Err.");
    EXPECT_EQ(quantityTitle(0), "");
    EXPECT_EQ(quantityTitle(11), "Second Invariant");
    EXPECT_EQ(quantityTitle(12), "");
}

TEST(CellColoring, InsignificanceFollowsTheColouringQuantity) {
    Strain s;
    s.emax = 0.5;  // large, significant extension
    s.emaxErr = 0.1;
    s.dilation = 1e-8;
    s.dilationErr = 2e-8;
    s.rotation = 3e-7;
    s.rotationErr = 3e-7;  // equality counts as significant
    s.emin = -0.01;
    s.eminErr = 0.02;
    struct Case {
        int code;
        bool insignificant;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, true},   {4, true},   {5, false},
                 {7, true},  {8, true},  {9, false}, {10, false}, {11, false}, {-1, false}};
    for (const Case& c : cases) EXPECT_EQ(isInsignificant(&s, c.code), c.insignificant) << c.code;
    EXPECT_TRUE(isInsignificant(nullptr, 1));
    EXPECT_TRUE(isInsignificant(std::optional<Strain>{}, 11));
}

TEST(CellColoring, LimitsOverCells) {
    std::vector<Cell> cells = {cellWith(extension(0.002)), cellWith(extension(0.004)), Cell{},
                               cellWith(extension(0.001)), cellWith(extension(-0.005, 0.01))};
    // The extension's sign matters: its limits are symmetric about zero.
    EXPECT_EQ(setLimitsScaleBar(cells, 1, 0, 0, {}), (ScaleBarLimits{0.005, -0.005, 0.01}));
    // The insignificant shortening is left out when not drawn and when greyed out (mode 3).
    EXPECT_EQ(setLimitsScaleBar(cells, 1, 2, 0, {}), (ScaleBarLimits{0.004, -0.004, 0.008}));
    EXPECT_EQ(setLimitsScaleBar(cells, 1, 3, 0, {}), (ScaleBarLimits{0.004, -0.004, 0.008}));
    EXPECT_EQ(setLimitsScaleBar(cells, 1, 1, 1, {}), (ScaleBarLimits{0.005, -0.005, 0.01}));
    // A quantity that is never negative keeps its minimum and maximum, except in mode 1.
    std::vector<Cell> shear;
    for (double v : {0.002, 0.004, 0.001}) {
        Strain s;
        s.maxSh = v;
        shear.push_back(cellWith(s));
    }
    EXPECT_EQ(setLimitsScaleBar(shear, kColorMaxShear, 0, 0, {}), (ScaleBarLimits{0.004, 0.001, 0.003}));
    EXPECT_EQ(setLimitsScaleBar(shear, kColorMaxShear, 0, 1, {}), (ScaleBarLimits{0.004, -0.004, 0.008}));
    // User-defined limits are kept; no colouring gives zeros.
    ScaleBarLimits user{5, -1, 6};
    EXPECT_EQ(setLimitsScaleBar(cells, 1, 0, 2, user), user);
    EXPECT_EQ(setLimitsScaleBar(cells, 0, 0, 0, user), ScaleBarLimits{});
    // Every result insignificant and left out: zero limits.
    std::vector<Cell> weak = {cellWith(extension(0.001, 0.01)), cellWith(extension(0.002, 0.01))};
    EXPECT_EQ(setLimitsScaleBar(weak, 1, 2, 0, user), ScaleBarLimits{});

    Strain r1, r2;
    r1.rotation = -2e-7;
    r2.rotation = 1e-7;
    ScaleBarLimits sym = setLimitsScaleBar({cellWith(r1), cellWith(r2)}, 9, 0, 1, {});
    EXPECT_EQ(sym, (ScaleBarLimits{2e-7, -2e-7, 4e-7}));
    // A not-a-number result does not poison the limits.
    EXPECT_EQ(setLimitsScaleBar({cellWith(extension(NAN)), cellWith(extension(0.5))}, 1, 0, 0, {}),
              (ScaleBarLimits{0.5, -0.5, 1}));
}

// Every quantity from -15 to +165 nanostrain over five cells: the automatic and robust limits of
// the quantities whose sign matters (principal extensions, dilatation, rotation) are symmetric about
// zero, so that on the blue-white-red ramp -15 is a pale blue beside a saturated +165 red; the
// errors and the maximum shear keep their own span; user limits are left alone.
TEST(CellColoring, AutomaticLimitsAreSymmetricForSignedQuantitiesOnly) {
    std::vector<Cell> cells;
    for (double v : {-15e-9, 10e-9, 40e-9, 90e-9, 165e-9}) {
        Strain s;
        for (double* f : {&s.emax, &s.emaxErr, &s.emin, &s.eminErr, &s.maxSh, &s.maxShErr, &s.dilation, &s.dilationErr,
                          &s.rotation, &s.rotationErr})
            *f = v;
        cells.push_back(cellWith(s));
    }
    // The 2nd and 98th percentiles of the five values (ranks 0.08 and 3.92): -13 and 159.
    struct Case {
        int code;
        bool signMatters;
    } cases[] = {{kColorExtension, true},      {kColorExtensionErr, false},  {kColorShortening, true},
                 {kColorShorteningErr, false}, {kColorMaxShear, false},      {kColorMaxShearErr, false},
                 {kColorDilatation, true},     {kColorDilatationErr, false}, {kColorRotation, true},
                 {kColorRotationErr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(signMatters(c.code), c.signMatters);
        const ScaleBarLimits automatic = setLimitsScaleBar(cells, c.code, 0, kLimitsAutomatic, {});
        const ScaleBarLimits robust = setLimitsScaleBar(cells, c.code, 0, kLimitsRobust, {});
        EXPECT_NEAR(automatic.maxScaleBar, 165e-9, 1e-20);
        EXPECT_NEAR(automatic.minScaleBar, c.signMatters ? -165e-9 : -15e-9, 1e-20);
        EXPECT_NEAR(automatic.rangeScaleBar, c.signMatters ? 330e-9 : 180e-9, 1e-20);
        EXPECT_NEAR(robust.maxScaleBar, 159e-9, 1e-20);
        EXPECT_NEAR(robust.minScaleBar, c.signMatters ? -159e-9 : -13e-9, 1e-20);
        const ScaleBarLimits user{1e-7, -2e-8, 1.2e-7};
        EXPECT_EQ(setLimitsScaleBar(cells, c.code, 0, kLimitsUserDefined, user), user);
    }
    const ScaleBarLimits limits = setLimitsScaleBar(cells, kColorDilatation, 0, kLimitsAutomatic, {});
    expectColor(colorForValue(-15e-9, 0, limits), 1 - 15.0 / 165, 1 - 15.0 / 165, 1);
    expectColor(colorForValue(165e-9, 0, limits), 1, 0, 0);
    EXPECT_FALSE(signMatters(kColorSecondInvariant));
    EXPECT_FALSE(signMatters(kColorNone));
}

TEST(CellColoring, RobustLimitsIgnoreAFewExtremeCells) {
    // 0 .. 100 in steps of 1 and one extreme cell at 1e6: the 2nd and 98th percentiles by linear
    // interpolation of the 102 values are at ranks 2.02 and 98.98. (The maximum shear, whose limits
    // are not made symmetric.)
    std::vector<Cell> cells;
    auto shear = [](double v) {
        Strain s;
        s.maxSh = v;
        return cellWith(s);
    };
    for (int i = 0; i <= 100; ++i) cells.push_back(shear(i));
    cells.push_back(shear(1e6));
    const ScaleBarLimits robust = setLimitsScaleBar(cells, kColorMaxShear, 0, kLimitsRobust, {});
    EXPECT_NEAR(robust.minScaleBar, 2.02, 1e-9);
    EXPECT_NEAR(robust.maxScaleBar, 98.98, 1e-9);
    EXPECT_NEAR(robust.rangeScaleBar, 96.96, 1e-9);
    // Equal values leave no span between the percentiles: the plain extremes.
    std::vector<Cell> flat = {shear(3), shear(3), shear(3)};
    EXPECT_EQ(setLimitsScaleBar(flat, kColorMaxShear, 0, kLimitsRobust, {}), (ScaleBarLimits{3, 3, 0}));
    std::vector<double> none;
    EXPECT_TRUE(std::isnan(percentile(none, 50)));
    std::vector<double> two = {4, 2};
    EXPECT_EQ(percentile(two, 50), 3);
    EXPECT_EQ(percentile(two, 100), 4);
}

// Four stations: a well-shaped triangle (0,1,2) and beside it a sliver (0,1,3) whose smallest angle
// is atan(0.3 / 5) = 3.4 degrees. A sliver's strain is ill-determined and can exceed the rest many
// times over; it is drawn but leaves the automatic and robust limits alone.
TEST(CellColoring, DistortedTrianglesStayOutOfTheLimits) {
    std::vector<AdequateStation> stations(4);
    const double xy[4][2] = {{0, 0}, {10, 0}, {5, 8}, {5, -0.3}};
    for (std::size_t i = 0; i < 4; ++i) {
        stations[i].setX1fp(xy[i][0]);
        stations[i].setX2fp(xy[i][1]);
    }
    auto triangle = [](const char* connectivity, double maxSh) {
        Cell c;
        c.connectivity = connectivity;
        Strain s;
        s.maxSh = maxSh;
        s.dilation = -maxSh;
        c.strain = s;
        return c;
    };
    const std::vector<Cell> cells = {triangle("0,1,2", 2e-7), triangle("0,1,3", 5e-5), triangle("1,2,0", 1e-7),
                                     triangle("0,0,1", 1),    triangle("0,1,9", 3e-7), Cell{}};
    // Coincident corners have no angles and count as distorted; an unknown station or a grid square
    // is not a triangle to judge.
    const std::vector<bool> slivers = distortedTriangles(cells, stations, 10);
    EXPECT_EQ(slivers, (std::vector<bool>{false, true, false, true, false, false}));
    EXPECT_EQ(distortedTriangles(cells, stations, 3), (std::vector<bool>{false, false, false, true, false, false}));

    EXPECT_EQ(setLimitsScaleBar(cells, kColorMaxShear, 0, kLimitsAutomatic, {}, slivers),
              (ScaleBarLimits{3e-7, 1e-7, 3e-7 - 1e-7}));
    EXPECT_EQ(setLimitsScaleBar(cells, kColorMaxShear, 0, kLimitsAutomatic, {}).maxScaleBar, 1.0);
    EXPECT_NEAR(setLimitsScaleBar(cells, kColorMaxShear, 0, kLimitsRobust, {}, slivers).maxScaleBar, 3e-7, 1e-8);
    EXPECT_EQ(setLimitsScaleBar(cells, kColorDilatation, 0, kLimitsAutomatic, {}, slivers),
              (ScaleBarLimits{3e-7, -3e-7, 6e-7}));
    // User limits stay; when every triangle is distorted they all count, rather than none.
    const ScaleBarLimits user{1, -1, 2};
    EXPECT_EQ(setLimitsScaleBar(cells, kColorMaxShear, 0, kLimitsUserDefined, user, slivers), user);
    const std::vector<Cell> onlySlivers = {cells[1]};
    EXPECT_EQ(setLimitsScaleBar(onlySlivers, kColorMaxShear, 0, kLimitsAutomatic, {}, {true}),
              (ScaleBarLimits{5e-5, 5e-5, 0}));
}

TEST(CellColoring, GridDescriptions) {
    std::vector<double> del = {0, 22.5}, nn = {12.5, 6, 40.25}, dw = {10, 33.333};
    using Lines = std::array<std::string, 3>;
    EXPECT_EQ(altGridString(KindOfCells::Delaunay, "LL", del, nn, dw, 9),
              (Lines{"Delaunay", "Minimum angle = 22.50", ""}));
    EXPECT_EQ(altGridString(KindOfCells::GridNearestNeighbor, "UTM", del, nn, dw, 9),
              (Lines{"NN: Grid spacing (km) = 12.50", "# of neighbors = 6", "Max. distance (km) = 40.25"}));
    EXPECT_EQ(gridString(KindOfCells::GridNearestNeighbor, "", del, nn, dw, 9),
              (Lines{"Nearest neighbor: Grid spacing = 12.50", "# of neighbors = 6", "Max. distance = 40.25"}));
    EXPECT_EQ(altGridString(KindOfCells::GridDistanceWeighted, "", del, nn, dw, 9),
              (Lines{"DW: Grid spacing = 10.00", "# of neighbors = 9", "Alpha = 33.33"}));
    EXPECT_EQ(gridString(KindOfCells::GridDistanceWeighted, "LL", del, nn, dw, 120),
              (Lines{"Distance weighted: Grid spacing (km) = 10.00", "# of neighbors = 120", "Alpha (km) = 33.33"}));
    EXPECT_EQ(gridString(KindOfCells::None, "LL", del, nn, dw, 9), (Lines{"", "", ""}));
    // Short parameter lists read as zero instead of reading past the end.
    EXPECT_EQ(altGridString(KindOfCells::GridNearestNeighbor, "", {}, {}, {}, 0)[2], "Max. distance = 0.00");
}

}  // namespace
}  // namespace ostrel
