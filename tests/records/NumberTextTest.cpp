#include <clocale>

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
        {"12.5", 12.5},    {"12.5abc", 12.5}, {"-3", -3.0},   {"+4e2", 400.0}, {".5", 0.5},
        {"5.", 5.0},       {"1e", 1.0},       {"1e+", 1.0},   {"2E-3x", 0.002}, {"abc", std::nullopt},
        {"", std::nullopt}, {"-", std::nullopt}, {".", std::nullopt}, {" 1", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"-inf", std::nullopt}, {"1e999", std::nullopt},
        {"1e-999", 0.0},   {"0x10", 0.0},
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

}  // namespace
}  // namespace ostrel
