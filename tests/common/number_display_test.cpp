// Writing numbers for display: general text, display patterns, right alignment, curve fields.
#include "common/number_display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace common;

TEST(GeneralText, DoubleUpTo15Digits)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, " 0"},           {0.005, " .005"},          {10, " 10"},          {-2.5, "-2.5"},
        {0.5, " .5"},          {-0.5, "-.5"},             {0.2, " .2"},         {1.0 / 3, " .333333333333333"},
        {0.1 + 0.2, " .3"},    {123456789012345.0, " 123456789012345"},          {1e15, " 1E+15"},
        {0.0001, " .0001"},    {0.00001, " 1E-05"},       {-1.5e-7, "-1.5E-07"}, {1e100, " 1E+100"},
        {0.852121254719662, " .852121254719662"},          {3.47712125471966, " 3.47712125471966"},
        {-0.0, " 0"},          {100, " 100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(generalText(c.value), c.text) << c.value;
}

// For a float the limit is 7 significant digits, so 1.0f / 3 gives seven 3s and 1e7f, which needs
// 8, goes to E form. Integers get the same leading space as reals.
TEST(GeneralText, SingleUpTo7DigitsAndIntegers)
{
    EXPECT_EQ(generalText(1.0f / 3), " .3333333");
    EXPECT_EQ(generalText(0.1f), " .1");
    EXPECT_EQ(generalText(1234567.0f), " 1234567");
    EXPECT_EQ(generalText(1e7f), " 1E+07");
    EXPECT_EQ(generalText(-0.00123f), "-.00123");
    EXPECT_EQ(generalText(2500), " 2500");
    EXPECT_EQ(generalText(-1), "-1");
    EXPECT_EQ(generalText(0), " 0");
}

// formatPattern takes a display pattern, and these cases are grouped by where each pattern is
// used. A leading "." before an E part gives a mantissa below 1, so 1234.4 gives .1234E+04.
// 0.99999 rounds to .1000E+01 with the exponent raised, and 1e100 grows the exponent to three
// digits. A "#" drops a zero digit while a "0" keeps it, so 0 in "##.###" is just ".". Integer
// "0"s set a minimum, not a width (1234567 in "000"), and halves go away from zero (2.5 gives 3,
// 0.125 gives 0.13).
TEST(FormatPattern, PatternsOfTheSuite)
{
    struct Case {
        double value;
        const char* pattern;
        const char* text;
    } cases[] = {
        // curve rows
        {1234.4, ".0000E+00", ".1234E+04"},
        {-0.00123, ".0000E+00", "-.1230E-02"},
        {0, ".0000E+00", ".0000E+00"},
        {1.5, ".0000E+00", ".1500E+01"},
        {0.03, ".0000E+00", ".3000E-01"},
        {0.99999, ".0000E+00", ".1000E+01"},
        {1e-100, ".0000E+00", ".1000E-99"},
        {1e100, ".0000E+00", ".1000E+101"},
        // read-outs and labels
        {0, "0.0000E+00", "0.0000E+00"},
        {1234.5, "0.0000E+00", "1.2345E+03"},
        {-0.5, "0.0000E+00", "-5.0000E-01"},
        {0.025, "0.0000E+00", "2.5000E-02"},
        {0.2, "0.0000E+00", "2.0000E-01"},
        {0.001234, "0.000E+00", "1.234E-03"},
        {125.5, "0.000E+00", "1.255E+02"},
        {1.5, "0.000e+00", "1.500e+00"},
        {12.5, "0.000E+0", "1.250E+1"},
        {0, "0.000E+0", "0.000E+0"},
        {35.1, "0.00E+00", "3.51E+01"},
        {0.0123, "0.00e+00", "1.23e-02"},
        {0.5, "0.000e+0", "5.000e-1"},
        // fitting window's display patterns
        {0, ".000E+0;-.00E+0", ".000E+0"},
        {0.00123, ".000E+0;-.00E+0", ".123E-2"},
        {-0.00123, ".000E+0;-.00E+0", "-.12E-2"},
        {0.00123, " 0.000E+00; -0.00E+00", " 1.230E-03"},
        {-0.00123, " 0.000E+00; -0.00E+00", " -1.23E-03"},
        // fixed patterns
        {23.6, "00.0", "23.6"},
        {4.5, "##0.000", "4.500"},
        {0.5, "##0.000", "0.500"},
        {-12.3456, "##0.000", "-12.346"},
        {10, "###.##", "10."},
        {10.0 / 3, "###.##", "3.33"},
        {2.0 / 3, "##.###", ".667"},
        {0, "##.###", "."},
        {1234.5678, "###.#####", "1234.5678"},
        {0.12345678, "#.########", ".12345678"},
        {12345.6789, "########.###", "12345.679"},
        {640, "00000", "00640"},
        {7, "000", "007"},
        {1234567, "000", "1234567"},
        {99.5, "0", "100"},
        {2.5, "0", "3"},
        {0.125, "0.00", "0.13"},
        {0.285, "0.00", "0.29"},
        {-0.001, "0.00", "-0.00"},
        {5, "00", "05"},
        {100, "00", "100"},
        // attenuation calculator
        {1234.5, "#.####E+##", "1.2345E+3"},
        {0.05, "#.####E+##", "5.E-2"},
        // simulation parameter file
        {2.07, "  000000.0000; -000000.0000", "  000002.0700"},
        {-0.5, "  000000.0000; -000000.0000", " -000000.5000"},
        {0, "  000000.0000; -000000.0000", "  000000.0000"},
        {1234567.0, "  000000.0000; -000000.0000", "  1234567.0000"},
        {1.23456789, "  000000.0000; -000000.0000", "  000001.2346"},
        // literals and escapes
        {5, "\"n=\"0", "n=5"},
        {5, "\\E0", "E5"},
        {-3, "(0)", "-(3)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatPattern(c.value, c.pattern), c.text) << c.value << " in " << c.pattern;
}

// With three sections the third replaces the whole output for zero. An empty second section makes
// a negative value use the first section with a minus in front, so -1.5 gives -1.5.
TEST(FormatPattern, ThreeSectionsAndZero)
{
    EXPECT_EQ(formatPattern(0.0, "0.0;(0.0);\"zero\""), "zero");
    EXPECT_EQ(formatPattern(-1.5, "0.0;(0.0);\"zero\""), "(1.5)");
    EXPECT_EQ(formatPattern(-1.5, "0.0;;\"zero\""), "-1.5");
}

// The float and integer overloads, including std::size_t and std::int16_t, give the same texts as
// for doubles of equal value.
TEST(FormatPattern, SinglePrecisionAndIntegers)
{
    EXPECT_EQ(formatPattern(1234.4f, ".0000E+00"), ".1234E+04");
    EXPECT_EQ(formatPattern(0.1f, "0.000000000"), "0.100000000");
    EXPECT_EQ(formatPattern(1.23455f, ".0000E+00"), ".1235E+01");
    EXPECT_EQ(formatPattern(120, "000"), "120");
    EXPECT_EQ(formatPattern(12345678LL, "00000000"), "12345678");
    EXPECT_EQ(formatPattern(std::int64_t{300}, "000"), "300");
    EXPECT_EQ(formatPattern(std::size_t{7}, "000"), "007");
    EXPECT_EQ(generalText(std::int16_t{-3}), "-3");
    EXPECT_EQ(generalText(std::size_t{2500}), " 2500");
}

// curveField writes a float in ".0000E+00" and pads it on the left to 10 characters, so a positive
// value gains one leading space and a negative one fills the width exactly. rightAlign never cuts
// a text longer than the width.
TEST(FormatPattern, CurveFieldIsTenCharactersRightAligned)
{
    EXPECT_EQ(curveField(1234.4f), " .1234E+04");
    EXPECT_EQ(curveField(-0.00123f), "-.1230E-02");
    EXPECT_EQ(curveField(0.0f), " .0000E+00");
    EXPECT_EQ(rightAlign("abc", 5), "  abc");
    EXPECT_EQ(rightAlign("abcdef", 5), "abcdef");
}
