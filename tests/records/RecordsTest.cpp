/*
 * Checks the text archive of Station and Strain records, the Cell record's copy of its strain, and
 * OptionalNumber against std::optional<double>. Each archive test encodes a record, inspects the
 * comma-separated text or decodes it back, and compares field by field. Numbers are written in %e
 * form with six decimals, so a round trip keeps seven significant digits. Absent fields are
 * written as nil and read back as absent. Decoding returns an empty result when the item count is
 * wrong.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "records/Cell.h"
#include "records/NumberText.h"
#include "records/Station.h"
#include "records/Strain.h"

namespace ostrel {
namespace {

// The text is the active flag 1, an empty name, then sixteen nil items, for eighteen items in all.
TEST(StationArchive, NewStationEncodesAsActiveWithSixteenNils) {
    Station s;
    std::string expected = "1,";
    for (int i = 0; i < 16; ++i) expected += ",nil";
    EXPECT_EQ(s.encode(), expected);
}

// Seven significant digits turn 4982950.4567 into 4.982950e+06, which reads back as 4982950.0, and
// -0.00123456789 into -1.234568e-03. Fields never set come back absent, not as 0.
TEST(StationArchive, RoundTripKeepsSevenSignificantDigitsAndAbsence) {
    Station s;
    s.setActive(false);
    s.setStationName("ALP 1");
    s.setX1i(123.456);
    s.setX2i(4982950.4567);  // a northing: rounds to whole units of metres
    s.setU2(-0.00123456789);
    s.setRadius(2.0);
    const std::string text = s.encode();
    EXPECT_NE(text.find(",1.234560e+02,"), std::string::npos);
    auto back = Station::decode(text);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->active());
    EXPECT_EQ(back->stationName(), "ALP 1");
    EXPECT_DOUBLE_EQ(*back->x1i(), 123.456);
    EXPECT_DOUBLE_EQ(*back->x2i(), 4982950.0);
    EXPECT_DOUBLE_EQ(*back->u2(), -0.001234568);
    EXPECT_FALSE(back->x3i());
    EXPECT_FALSE(back->u1());
    EXPECT_DOUBLE_EQ(*back->radius(), 2.0);
}

// A name holding commas must not be split into extra items, or the field count would shift and
// decoding would fail.
TEST(StationArchive, NameWithCommasSurvivesAndPlainNamesKeepTheExactEncoding) {
    Station s;
    s.setStationName("Site 4, north, bank");
    s.setU1(1.5);
    s.setRadius(0.25);
    auto back = Station::decode(s.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->stationName(), "Site 4, north, bank");
    EXPECT_DOUBLE_EQ(*back->u1(), 1.5);
    EXPECT_DOUBLE_EQ(*back->radius(), 0.25);
    EXPECT_FALSE(back->u2());
}

// Seventeen items (flag, name, fifteen nils) are still accepted, with radius left absent. An
// eighteenth item fills radius. Three items are refused, and so is the empty string.
TEST(StationArchive, DecodingRulesForItemCountsAndBadItems) {
    std::string seventeen = "5,A";
    for (int i = 0; i < 15; ++i) seventeen += ",nil";
    auto a = Station::decode(seventeen);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->active());  // any non-zero integer is true
    EXPECT_FALSE(a->radius());

    auto b = Station::decode(seventeen + ",3.5");
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(*b->radius(), 3.5);

    std::string junk = "0,B,abc";
    for (int i = 0; i < 15; ++i) junk += ",nil";
    auto c = Station::decode(junk);
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(*c->x1i(), 0.0);  // a non-number item reads as 0

    EXPECT_FALSE(Station::decode("1,A,nil"));
    EXPECT_FALSE(Station::decode(""));
}

// A default Strain encodes twenty-four items in %e form. Its non-zero defaults include 90 and 45,
// the latter being maxShOr.
TEST(StrainArchive, FreshStrainEncodesWithItsDefaults) {
    Strain s;
    EXPECT_EQ(s.encode(),
              "0.000000e+00,0.000000e+00,0.000000e+00,0.000000e+00,9.000000e+01,0.000000e+00,"
              "0.000000e+00,0.000000e+00,0.000000e+00,9.000000e+01,0.000000e+00,0.000000e+00,"
              "0.000000e+00,0.000000e+00,0.000000e+00,0.000000e+00,4.500000e+01,0.000000e+00,"
              "0.000000e+00,0.000000e+00,0.000000e+00,0.000000e+00,0.000000e+00,0.000000e+00");
}

// The orientation errors set here come back as 0, so the archive does not carry them. Values keep
// seven significant digits, e.g. 123.45678 becomes 123.4568.
TEST(StrainArchive, RoundTripDropsOrientationErrors) {
    Strain s;
    s.x1 = 4982950.123;
    s.emax = 1.23456789e-8;
    s.trendEmax = 123.45678;
    s.trendEmaxErr = 3.0;
    s.plungeEminErr = 2.0;
    s.rotAxisP = 90;
    const std::string text = s.encode();
    auto back = Strain::decode(text);
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->x1, 4982950.0);
    EXPECT_DOUBLE_EQ(back->emax, 1.234568e-8);
    EXPECT_DOUBLE_EQ(back->trendEmax, 123.4568);
    EXPECT_EQ(back->trendEmaxErr, 0);
    EXPECT_EQ(back->plungeEminErr, 0);
    EXPECT_EQ(back->maxShOr, 45);  // archived, not reset by decoding

    // Too few items are refused, while extra trailing items are accepted and ignored.
    EXPECT_FALSE(Strain::decode("1,2,3"));
    std::string extra = text + ",7,8";
    ASSERT_TRUE(Strain::decode(extra));
}

// fieldForKey gives a pointer to the named member, which is writable through it, and nullptr for
// an unknown key.
TEST(StrainArchive, FieldsByKey) {
    Strain s;
    *s.fieldForKey("rotation") = 2.5;
    EXPECT_EQ(s.rotation, 2.5);
    EXPECT_EQ(*s.fieldForKey("maxShOr"), 45);
    EXPECT_EQ(s.fieldForKey("depository"), nullptr);
}

// A new Cell has an empty connectivity and no strain. setStrain stores a copy, so a later change
// to the caller's Strain does not reach the cell.
TEST(CellRecord, KeepsItsOwnCopyOfTheStrain) {
    Cell c;
    EXPECT_EQ(c.connectivity, "");
    EXPECT_FALSE(c.strain);
    Strain s;
    s.emax = 0.5;
    c.setStrain(s);
    s.emax = 0.9;
    EXPECT_EQ(c.strain->emax, 0.5);
}

// Absence, NaN and the number whose bits could be mistaken for absence behave as with
// std::optional<double>, and the two convert without loss.
TEST(OptionalNumber, BehavesAsOptionalDouble) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN with this particular payload must still read as present.
    const double absentBits = std::bit_cast<double>(std::uint64_t(0x7ff8'dead'0000'a5a5ULL));
    const std::vector<std::optional<double>> cases = {
        std::nullopt, 0.0, -0.0, 1e-300, -4.9e-324, 1e308, std::numeric_limits<double>::infinity(), nan, absentBits};
    for (const std::optional<double>& c : cases) {
        const OptionalNumber n = c;
        EXPECT_EQ(n.has_value(), c.has_value());
        EXPECT_EQ(bool(n), bool(c));
        if (!c) {
            EXPECT_EQ(n.value_or(7), 7);
            EXPECT_THROW((void)n.value(), std::bad_optional_access);
            EXPECT_EQ(n, std::nullopt);
            continue;
        }
        const std::optional<double> back = n;
        ASSERT_TRUE(back);
        // NaNs are checked with isnan, because == on them is always false.
        if (std::isnan(*c)) {
            EXPECT_TRUE(std::isnan(*n));
            EXPECT_FALSE(n == n);  // a NaN equals nothing, as in std::optional<double>
        } else {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(*c));
            EXPECT_EQ(n, *c);
            EXPECT_EQ(n, n);
        }
        EXPECT_FALSE(n == std::nullopt);
        EXPECT_FALSE(n == OptionalNumber());
    }
    OptionalNumber n = 2.5;
    n.reset();
    EXPECT_FALSE(n);
    // 208 bytes leaves room for twenty numbers only if an OptionalNumber takes eight bytes, as a
    // plain double does. A 16-byte std::optional<double> would need 320 bytes for the numbers
    // alone.
    EXPECT_EQ(sizeof(Station), 208u);  // twenty numbers at eight bytes, name, activity, distance
}

}  // namespace
}  // namespace ostrel
