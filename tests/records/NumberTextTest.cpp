#include <clocale>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "records/NumberText.h"

namespace ostrel {
namespace {

TEST(NumberText, LeadingNumberFollowsTheStationScanRule) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"12.5", 12.5},
        {"12.5abc", 12.5},
        {"-3", -3.0},
        {"+4e2", 400.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"2E-3x", 0.002},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {" 1", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"1e999", std::nullopt},
        {"1e-999", 0.0},
        {"0x10", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(leadingNumber(c.text), c.value);
    }
}

TEST(NumberText, FormattingIgnoresTheProcessLocale) {
    // Qt sets the process locale from the environment; a decimal comma must never reach a file.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    EXPECT_EQ(cformat("%e", 123.4568), "1.234568e+02");
    EXPECT_EQ(cformat("%.4f", -0.5), "-0.5000");
    EXPECT_EQ(leadingNumber("1.5"), 1.5);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(NumberText, LeadingIntReadsLikeAtoi) {
    EXPECT_EQ(leadingInt("  -19x"), -19);
    EXPECT_EQ(leadingInt("abc"), 0);
    EXPECT_EQ(leadingInt("99999999999999999999"), 2147483647);
    EXPECT_EQ(leadingInt("-99999999999999999999"), -2147483647 - 1);
}

// A unit change by a power of ten gives the double that the decimal text in the new unit reads
// as: 1.42 mm is the double of "0.00142", which 1.42 / 1000 is not.
TEST(NumberText, PowersOfTenMoveTheDecimalPoint) {
    ASSERT_NE(-1.42 / 1000, -0.00142);  // the fault this guards against
    struct Case {
        const char* given;
        int power;
        const char* expected;
    };
    const Case cases[] = {
        {"-1.42", -3, "-0.00142"}, {"0.18", -3, "0.00018"},
        {"0.13", -3, "0.00013"},   {"17.02", -3, "0.01702"},
        {"1e-320", -3, "1e-323"},  {"1.7e308", 3, "inf"},
        {"0.00142", 3, "1.42"},    {"123456789.123", -3, "123456.789123"},
        {"5e-324", -1, "0"},       {"0", -3, "0"},
        {"-0", -3, "-0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const double got = timesPowerOfTen(*leadingNumber(c.given), c.power);
        const double want = std::string(c.expected) == "inf" ? HUGE_VAL : std::strtod(c.expected, nullptr);
        EXPECT_EQ(got, want);
        EXPECT_EQ(std::signbit(got), std::signbit(want));
    }
    // Every two-decimal millimetre value up to 100 mm gives the double of its text in metres.
    for (int hundredths = -10000; hundredths <= 10000; ++hundredths) {
        const std::string mm = cformat("%.2f", hundredths / 100.0);
        const std::string m = cformat("%.5f", hundredths / 100000.0);
        ASSERT_EQ(metresFromUnits(*leadingNumber(mm), 1000), *leadingNumber(m)) << mm;
    }
    EXPECT_EQ(metresFromUnits(2.5, 1), 2.5);
}

}  // namespace
}  // namespace ostrel
