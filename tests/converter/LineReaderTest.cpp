/*
 * Checks that LineReader splits a stream at LF, CRLF and lone CR, keeps NUL bytes, and numbers
 * lines from 1. readAll reads a whole text and checks lineNumber after each line. A last line
 * without a line end still counts, and a trailing line end adds no empty line.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "converter/LineReader.h"

namespace placken {
namespace {

std::vector<std::string> readAll(const std::string& text, std::size_t max = LineReader::kMaxLineLength,
                                 std::vector<bool>* truncated = nullptr) {
    std::istringstream in(text);
    LineReader reader(in, max);
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line)) {
        lines.push_back(line);
        if (truncated) truncated->push_back(reader.truncated());
        EXPECT_EQ(reader.lineNumber(), lines.size());
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, SplitsAtEveryKindOfLineEnd) {
    EXPECT_EQ(readAll("a\nb\r\nc\rd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(readAll("a\n\n\r\n\rb\n"), (Lines{"a", "", "", "", "b"}));
    EXPECT_EQ(readAll("\r\n"), (Lines{""}));
    EXPECT_EQ(readAll(""), Lines{});
    EXPECT_EQ(readAll(std::string("x\0y\n", 4)), (Lines{std::string("x\0y", 3)}));
}

TEST(LineReader, KeepsCrLfTogetherAcrossBufferRefills) {
    // The reader fills 64 KiB at a time; put the CR last in the first fill and its LF first in the next.
    std::string first(64 * 1024 - 1, 'a');
    Lines lines = readAll(first + "\r\nb\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1], "b");
}

TEST(LineReader, CutsOverLongLinesAndCarriesOn) {
    std::vector<bool> truncated;
    // With a limit of 8, "123456789abc" is cut to its first 8 characters and flagged as truncated.
    // The remaining "9abc" is dropped rather than read as a line of its own.
    EXPECT_EQ(readAll("12345678\n123456789abc\nshort", 8, &truncated), (Lines{"12345678", "12345678", "short"}));
    EXPECT_EQ(truncated, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace placken
