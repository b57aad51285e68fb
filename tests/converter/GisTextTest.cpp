/*
 * Checks the text helpers behind a record's attribute lines. parseAttrib runs on whole raw
 * description lines, one parameterised case per layout, and its full output is compared with the
 * expected Key=value lines. fixedNumber, numberAtStart and decodeXmlEntities are each checked
 * alone against tables of input and expected text. The locale test changes the process-wide C
 * locale, so it sets it back to "C" itself.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "converter/GisText.h"

namespace placken {
namespace {

// Runs parseAttrib on one line and returns what it appended to an empty string. The cases expect
// one line per field, each ended by a newline.
std::string attributes(std::string_view line) {
    std::string out;
    parseAttrib(line, out);
    return out;
}

// what names the case in failure messages, line is one raw description including its tags, and
// expected is the whole output.
struct AttribCase {
    const char* what;
    const char* line;
    const char* expected;
};

class ParseAttrib : public ::testing::TestWithParam<AttribCase> {};

TEST_P(ParseAttrib, WritesTheRecordLines) {
    EXPECT_EQ(attributes(GetParam().line), GetParam().expected) << GetParam().what;
}

// The cases show these rules. Escapes are undone, then the text between the tags is split at ';'.
// In the first piece, the text before ':' is the Method, and later ':' headings become Label,
// Label_2 and so on. Spaces in keys become '_'. Numbers in e-notation, or followed by the closing
// tag, come out as plain decimals; others stay as written. A piece without '=' continues the
// previous key from the previous value's column: the 7 of " k = 7" sits at column 5, so " 1234567"
// gives k_2=567.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, ParseAttrib,
    ::testing::Values(
        AttribCase{"extension axis: %.4e values fixed, the last piece loses its tag",
                   "<description>Best fit for all; Extension magnitude = 2.5000e-02; Extension error = "
                   "1.0000e-03; Orientation = 45.00; Orientation error = 2.00</description>",
                   "Method=Best fit for all\nExtension_magnitude=0.025\nExtension_error=0.001\n"
                   "Orientation=45.00\nOrientation_error=2\n"},
        AttribCase{"station without errors",
                   "<description>Displ. Vector: east (m) = 1.50000; north (m) = -0.25000</description>",
                   "Method=Displ. Vector\neast_(m)=1.50000\nnorth_(m)=-0.25\n"},
        AttribCase{"station with errors",
                   "<description>Displ. Vector: east (m) = 0.01230; error east (m) = 0.00100; north (m) = "
                   "0.02000; error north (m) = 0.00150</description>",
                   "Method=Displ. Vector\neast_(m)=0.01230\nerror_east_(m)=0.00100\nnorth_(m)=0.02000\n"
                   "error_north_(m)=0.0015\n"},
        AttribCase{"cell of a distance-weighted grid: the Colored by piece writes nothing",
                   "<description>Distance weighted: Grid spacing (km) = 5.00; # of neighbors = 12; Alpha (km) = "
                   "20.00; Colored by Rotation: Extension = 1.2340e-07; Extension error = 5.0000e-09; "
                   "Shortening = -2.5000e-02; Shortening error = 1.0000e-03; Maximum shear strain = 3.0000e-02; "
                   "Maximum shear strain error = 2.0000e-03; Dilatation = 0.0000e+00; Dilatation error = "
                   "1.5000e-03; Rotation = -4.0000e-03; Rotation error = 1.0000e-04</description>",
                   "Method=Distance weighted\nGrid_spacing_(km)=5.00\n#_of_neighbors=12\nAlpha_(km)=20.00\n"
                   "Extension=0.0000001234\nExtension_error=0.000000005\nShortening=-0.025\n"
                   "Shortening_error=0.001\nMaximum_shear_strain=0.03\nMaximum_shear_strain_error=0.002\n"
                   "Dilatation=0\nDilatation_error=0.0015\nRotation=-0.004\nRotation_error=0.0001\n"},
        AttribCase{"Delaunay cells: the empty third grid line writes nothing",
                   "<description>Delaunay; Minimum angle = 20.00; ; Colored by Extension: Extension = "
                   "1.0000e-03; Rotation error = 2.0000e-04</description>",
                   "Method=Delaunay\nMinimum_angle=20.00\nExtension=0.001\nRotation_error=0.0002\n"},
        AttribCase{"shear plane: the sense is a label beside the heading, the orientation without binary noise",
                   "<description>Strain at point/station; RL shear plane: Shear magnitude = 1.7500e-02; Shear "
                   "error = 1.0000e-03; Orientation = 162.40</description>",
                   "Method=Strain at point/station\nLabel=RL shear plane\nShear_magnitude=0.0175\n"
                   "Shear_error=0.001\nOrientation=162.4\n"},
        AttribCase{"shear plane of a Delaunay cell: the label does not take the grid line's key",
                   "<description>Delaunay; Minimum angle = 20.00; ; LL shear plane: Shear magnitude = "
                   "1.5000e-06; Shear error = 2.0000e-07; Orientation = 345.00</description>",
                   "Method=Delaunay\nMinimum_angle=20.00\nLabel=LL shear plane\nShear_magnitude=0.0000015\n"
                   "Shear_error=0.0000002\nOrientation=345\n"},
        AttribCase{"more than fifteen pieces are all written, repeated labels numbered",
                   "<description>Grid: a: b: c: d; k1 = 1; k2 = 2; k3 = 3; k4 = 4; k5 = 5; k6 = 6; k7 = 7; "
                   "k8 = 8; k9 = 9; k10 = 10; k11 = 11; k12 = 12.5e0</description>",
                   "Method=Grid\nLabel=a\nLabel_2=b\nLabel_3=c\nLabel_4=d\nk1=1\nk2=2\nk3=3\nk4=4\nk5=5\nk6=6\n"
                   "k7=7\nk8=8\nk9=9\nk10=10\nk11=11\nk12=12.5\n"},
        AttribCase{"a piece without a key continues the previous key, numbered, from the previous value's column",
                   "<description>Head; k = 7; 1234567</description>", "Method=Head\nk=7\nk_2=567\n"},
        AttribCase{"a cell without a result: its description ends in the colouring text, no empty line",
                   "<description>Delaunay; Minimum angle = 20.00; ; Colored by Extension: </description>",
                   "Method=Delaunay\nMinimum_angle=20.00\n"},
        AttribCase{"escaped text is restored before splitting (the ; of &amp; does not split)",
                   "<description>Fit &amp; more; Station &lt;A&gt; = 1.0e0; q = &quot;x&quot;</description>",
                   "Method=Fit & more\nStation_<A>=1\nq=\"x\"\n"},
        AttribCase{"upper-case tags, no space after the equals sign", "<DESCRIPTION>Head; A =1.0E-3</DESCRIPTION>",
                   "Method=Head\nA=0.001\n"},
        AttribCase{"NaN and infinity stay what they are", "<description>Head; x = nan; y = -inf</description>",
                   "Method=Head\nx=nan\ny=-inf\n"},
        AttribCase{"text containing an e is kept with its spaces", "<description>Head; Name = Pete Smith</description>",
                   "Method=Head\nName=Pete Smith\n"},
        AttribCase{"a one-piece description", "<description>Just a note</description>", "Method=Just a note\n"},
        AttribCase{"an empty description", "<description></description>", ""}));

// Each expected text is the shortest digit string that reads back as the same double, written
// without an exponent. So 1e20 gives all 21 digits, 0.1 + 0.2 keeps 17 significant digits, 1.0 /
// 3.0 keeps 16, and both zeros print as "0".
TEST(FixedNumber, FollowsThePattern) {
    const std::pair<double, const char*> cases[] = {{0.025, "0.025"},
                                                    {-0.25, "-0.25"},
                                                    {2.0, "2"},
                                                    {0.0, "0"},
                                                    {-1e-16, "-0.0000000000000001"},
                                                    {162.4, "162.4"},
                                                    {0.1 + 0.2, "0.30000000000000004"},
                                                    {-0.0, "0"},
                                                    {1.0 / 3.0, "0.3333333333333333"},
                                                    {1e20, "100000000000000000000"},
                                                    {-12345678.5, "-12345678.5"},
                                                    {1.2345e-8, "0.000000012345"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(fixedNumber(value), text) << value;
}

TEST(FixedNumber, IgnoresTheProcessLocale) {
    // The window's toolkit sets the process locale from the environment; a German one must not
    // bring decimal commas into the files.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    // A whole description is converted, so the path through parseAttrib is checked, not
    // fixedNumber alone. Under a German locale the C library's own number conversions use a
    // decimal comma.
    std::string out = attributes("<description>Head; x = -2.5000e-02; y = 1.50000</description>");
    // Restored before the check, so the rest of the process runs under the C locale again whatever
    // the check finds.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(out, "Method=Head\nx=-0.025\ny=1.5\n");
}

// Only the decimal number at the start is read and the rest is ignored. An exponent marker without
// digits ends the number ("7e" gives 7). Text with no leading digit, and hex text, give 0. A value
// too large for a double and NaN come back as text.
TEST(NumberAtStart, ReadsOnlyADecimalNumber) {
    const std::pair<const char*, const char*> cases[] = {{"1.50000</description>", "1.5"},
                                                         {"-2.5000e-02", "-0.025"},
                                                         {"+3e2x", "300"},
                                                         {"7e", "7"},
                                                         {".5", "0.5"},
                                                         {"e5", "0"},
                                                         {"0x1p3", "0"},
                                                         {"1e999", "1e999"},
                                                         {"NaN</description>", "nan"}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(numberAtStart(text), expected) << text;
}

// Named, decimal and hex entities are each undone once, so "&amp;amp;" gives "&amp;". Unknown
// names, a bare '&' and numeric references to zero, to a control character, to a surrogate or
// beyond any code point are left as written.
TEST(DecodeXmlEntities, RestoresWhatTheWriterEscaped) {
    const std::pair<const char*, const char*> cases[] = {
        {"A&amp;B", "A&B"},
        {"&lt;x&gt; &quot;q&quot; &apos;s&apos;", "<x> \"q\" 's'"},
        {"&#38;&#x3C;&#xe9;", "&<\xC3\xA9"},
        {"AT&T; &amp;amp;", "AT&T; &amp;"},
        {"&unknown; &#0; &#10; &#xD800; &#99999999999; &", "&unknown; &#0; &#10; &#xD800; &#99999999999; &"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(decodeXmlEntities(text), expected) << text;
}

}  // namespace
}  // namespace placken
