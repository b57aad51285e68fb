#include <clocale>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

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

// The printf-free writers give printf's text byte for byte: values near every rounding boundary of
// the precisions the results files use, ties, zeros, the ends of the range and non-numbers, also
// under a locale with a decimal comma.
TEST(NumberText, FixedAndScientificWritersMatchPrintf) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    std::vector<double> values = {0.0,     -0.0,   0.125, -0.125, 0.005,    2.5e-5,    1.00005,  9.99995e-3,
                                  359.995, 89.995, 1e300, -1e300, 1.7e308,  4.9e-324,  2.2e-308, 123456789.0,
                                  0.5,     1.5,    2.5,   -2.5,   HUGE_VAL, -HUGE_VAL, NAN,      -NAN};
    std::mt19937_64 rng(29);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-12, 6);
    for (int k = 0; k < 20000; ++k) {
        double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        // Every third one on a decimal boundary of the printed precision, and its neighbours.
        if (k % 3 == 0) v = std::round(v * 1e4) / 1e4 + 5e-5;
        values.push_back(v);
        values.push_back(std::nextafter(v, HUGE_VAL));
    }
    for (double v : values)
        for (int precision : {0, 2, 4, 6, 10}) {
            std::string fixed = "x", scientific = "x";
            appendFixed(fixed, v, precision);
            appendScientific(scientific, v, precision);
            ASSERT_EQ(fixed, "x" + cformat("%.*f", precision, v)) << v;
            ASSERT_EQ(scientific, "x" + cformat("%.*e", precision, v)) << v;
        }
    if (german) std::setlocale(LC_ALL, saved.c_str());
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
