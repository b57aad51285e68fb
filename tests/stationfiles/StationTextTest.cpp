#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "stationfiles/StationText.h"

namespace ostrel {
namespace {

// The separator rules written the plain way, as regular-expression replacements in order.
std::string plainReplacements(std::string text) {
    static const std::pair<std::regex, const char*> steps[] = {
        {std::regex("\r\n|\r"), "\n"},                             // line ends
        {std::regex("(^|\n) +"), "$1"},                            // spaces before the first field
        {std::regex(", (?! )"), "\t"},                             // a comma and one lone space
        {std::regex(","), "\t"},        {std::regex(" +"), "\t"},  // a run of spaces aligning columns
    };
    for (const auto& [from, to] : steps) text = std::regex_replace(text, from, to);
    return text;
}

TEST(NormaliseSeparators, MatchesThePlainReplacementsInOrder) {
    const char* cases[] = {
        "A 10.5 20.25 1 2",       // single spaces
        "A      10.5",            // six spaces: one separator, no empty field
        "  A        1   2",       // right-aligned columns
        ",  x, y,z , \t w",       // commas with runs of spaces and a tab next to a space
        "a\r\nb\rc\r\r\nd\n\re",  // every line end
        "          ",             // ten spaces: nothing
        ",\r\n, ,",
    };
    for (const char* c : cases) EXPECT_EQ(normaliseSeparators(c), plainReplacements(c)) << c;
    EXPECT_EQ(normaliseSeparators("  A        1   2"), "A\t1\t2");

    // Random texts over the characters that take part, with a fixed seed.
    std::mt19937 random(12345);
    const char alphabet[] = {' ', ' ', ' ', ',', '\r', '\n', '\t', 'a', '1'};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int trial = 0; trial < 20000; ++trial) {
        std::string text;
        for (int k = length(random); k > 0; --k) text += alphabet[pick(random)];
        ASSERT_EQ(normaliseSeparators(text), plainReplacements(text)) << '[' << text << ']';
    }
}

TEST(CheckText, FindsTheLineOfTheFirstFault) {
    struct Case {
        std::string bytes;
        int line;  // 0: acceptable text
    };
    const Case cases[] = {
        {"X 2\nA 1 2\n", 0},
        {"Xe 2\n\xC3\xA9t\xC3\xA9 1 2 \xF0\x9F\x98\x80\n", 0},  // é, an emoji
        {"X 2\r\nA\r\n\xFF\n", 3},                              // CR LF counted once
        {"X 2\rA\r\xC3\n", 3},                                  // CR-only lines, truncated sequence
        {"X 2\nA\xC0\x80", 2},                                  // overlong NUL
        {"X 2\n\xED\xA0\x80", 2},                               // surrogate
        {std::string("X 2\n\nA\0", 8), 3},                      // NUL byte
    };
    for (const Case& c : cases) {
        const auto fault = checkText(c.bytes);
        if (c.line == 0) {
            EXPECT_FALSE(fault) << c.bytes;
        } else {
            ASSERT_TRUE(fault) << c.bytes;
            EXPECT_EQ(fault->line, c.line) << c.bytes;
        }
    }
}

TEST(QuoteForMessage, KeepsMessagesShortAndPrintable) {
    EXPECT_EQ(quoteForMessage("v"), "\"v\"");
    EXPECT_EQ(quoteForMessage("a\x01"
                              "b"),
              "\"a?b\"");
    // Cut before the two-byte "é" rather than through it.
    EXPECT_EQ(quoteForMessage("abc\xC3\xA9", 4), "\"abc...\"");
}

}  // namespace
}  // namespace ostrel
