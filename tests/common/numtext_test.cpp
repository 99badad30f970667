#include "common/numtext.h"

#include <gtest/gtest.h>

#include <charconv>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

using namespace common;

// numericValue reads the number at the start of a text and gives 0 when there is none. It skips
// leading blanks and tabs, ignores blanks between digits ("- 1 2" gives -12) and takes D as an
// exponent letter. An unfinished exponent ("1e", "1e+") is dropped, and reading stops at a comma
// or a second point. An exponent too large for a double gives 0, not infinity.
TEST(NumericValue, ReadsTheNumberAtTheStartOfAText)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},          {"abc", 0},        {"  12.5", 12.5},   {"12abc", 12},     {"-2.5", -2.5},
        {"+3", 3},        {".5", 0.5},       {"-.5", -0.5},      {".", 0},          {"-", 0},
        {"1e3", 1000},    {"1.5E-2", 0.015}, {"2D2", 200},       {"1e", 1},         {"1e+", 1},
        {"1,5", 1},       {"- 1 2", -12},    {"\t7\n", 7},       {"12.34.5", 12.34}, {"1e999", 0},
        {"0.0000E+00", 0}, {" .1234E+04", 1234}, {"1.2345E+03xyz", 1234.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(numericValue(c.text), c.value) << '"' << c.text << '"';
}

// Switches LC_NUMERIC to a locale that uses a decimal comma to show that reading and writing still
// use a point. If neither locale is installed the checks are skipped. The old locale name is
// copied into a string first because the pointer setlocale returns can be overwritten by the next
// call.
TEST(NumericValue, IgnoresTheUsersLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_DOUBLE_EQ(numericValue("1.5"), 1.5);
        EXPECT_EQ(generalText(1.5), " 1.5");
        EXPECT_EQ(formatPattern(1.5, "0.00"), "1.50");
    }
    // LC_NUMERIC is process-wide, so leaving the comma locale in place would change every later
    // test in the run.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumericValue, ParseNumberWantsTheWholeText)
{
    // parseNumber allows whitespace around the number, a trailing carriage return included, but
    // fails on any other trailing text or on an empty text.
    EXPECT_EQ(parseNumber(" 1.5 "), 1.5);
    EXPECT_EQ(parseNumber("1.5\r"), 1.5);
    EXPECT_FALSE(parseNumber("1.5x"));
    EXPECT_FALSE(parseNumber(""));
    // leadingNumber reports both the value and how many characters it used: "  -4.5e1" is 8
    // characters with its two leading blanks, and reading stops at the comma.
    auto lead = leadingNumber("  -4.5e1,rest");
    ASSERT_TRUE(lead);
    EXPECT_DOUBLE_EQ(lead->value, -45);
    EXPECT_EQ(lead->length, 8u);
}

// A typed box holds one number and nothing else, whatever Val would make of the rest.
TEST(NumericValue, TypedNumberIsTheWholeBox)
{
    struct Case {
        const char* text;
        std::optional<double> number;  // typedNumber
        std::optional<float> single;   // typedSingle
    };
    // typedNumber is stricter than numericValue. Blanks inside the number, letters, commas, a lone
    // sign or point, an unfinished exponent, inf, nan and an exponent past the double range
    // (1e400) all fail, while underflow (1e-400) reads as 0. typedSingle also applies the float
    // range: 1e300 fails, but 3.4028235E+38, just above FLT_MAX as a double, still rounds to
    // FLT_MAX.
    const Case cases[] = {
        {"1.5", 1.5, 1.5f},
        {"  -4.5e1\t", -45.0, -45.0f},
        {"\r\n.5\r\n", 0.5, 0.5f},
        {"+2D3", 2000.0, 2000.0f},
        {"1.", 1.0, 1.0f},
        {"1e-400", 0.0, 0.0f},
        {"1e300", 1e300, std::nullopt},
        {"-3.402823E+38", -3.402823e38, -3.402823e38f},
        {"3.4028235E+38", 3.4028235e38, std::numeric_limits<float>::max()},  // rounds to the largest single
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"5O0", std::nullopt, std::nullopt},
        {"4,49", std::nullopt, std::nullopt},
        {"1 5", std::nullopt, std::nullopt},
        {"- 1", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt},
        {"1.5x", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Both expectations share the case, so the trace quotes the text on either failure.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(typedNumber(c.text), c.number);
        EXPECT_EQ(typedSingle(c.text), c.single);
    }
}

// The range a typed number takes where it is used, and its words in the box that refuses one.
TEST(NumericValue, NumberRangesAndTheirWords)
{
    struct Case {
        NumberRange range;
        std::string words;
        std::vector<double> inside, outside;
    };
    // An end that is not set leaves that side open, and an end is excluded unless its Included
    // flag is set. NaN is out of every range, even the empty one. whole also rejects fractions,
    // and the words write numbers without a zero before the point (-.5).
    const Case cases[] = {
        {{.low = 0}, "above 0", {1e-300, 1e300}, {0, -1, NAN}},
        {{.low = 0, .lowIncluded = true}, "0 or more", {0, 5}, {-1e-300}},
        {{.high = 2}, "below 2", {-1e300, 1.999}, {2, 1e300}},
        {{.high = 90, .highIncluded = true}, "up to 90", {90, -5}, {90.0000001}},
        {{.low = 0, .high = 90, .highIncluded = true}, "above 0 and up to 90", {90, 1e-9}, {0, 91}},
        {{.low = 0, .lowIncluded = true, .high = 2}, "from 0 to below 2", {0, 1.5}, {2, -1}},
        {{.low = 0, .lowIncluded = true, .high = 999999, .highIncluded = true}, "from 0 to 999999", {0, 999999}, {1e6}},
        {{.low = -0.5, .high = 44.5, .highIncluded = true}, "above -.5 and up to 44.5", {44.5}, {-0.5}},
        {{.low = 1, .lowIncluded = true, .high = 32767, .highIncluded = true, .whole = true},
         "a whole number from 1 to 32767", {1, 32767}, {0, 2.5, 32768, 1e39, -1}},
        {{}, "any number", {0, -1e300, 1e300}, {NAN}},
    };
    // Ends taken from other boxes carry those boxes' names.
    EXPECT_EQ(rangeText({.low = 0.09, .high = 100}, "Fit from"), "above .09 (Fit from) and below 100");
    // The last two arguments name the boxes the low and high ends come from. An empty name, as {}
    // here, adds nothing to that end.
    EXPECT_EQ(rangeText({.low = 0, .lowIncluded = true, .high = 1.25, .highIncluded = true}, {}, "Theta"),
              "from 0 to 1.25 (Theta)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(rangeText(c.range), c.words);
        for (double v : c.inside)
            EXPECT_TRUE(inRange(v, c.range)) << v;
        for (double v : c.outside)
            EXPECT_FALSE(inRange(v, c.range)) << v;
    }
}

// leadingNumber flags a text beyond the double range as overflow and gives 0 for it. singleValue
// reads the leading number as numericValue does (0 for "abc", the " x" ignored) but gives nothing
// past the float range, as with 1D300 or 1E39. parseSingle also needs the whole text. Underflow
// past either type's range reads as 0 for both.
TEST(NumericValue, SinglePrecisionRange)
{
    struct Case {
        const char* text;
        bool overflow;           // beyond a double
        std::optional<float> single;  // singleValue
        std::optional<float> whole;   // parseSingle
    };
    const float top = std::numeric_limits<float>::max();
    const Case cases[] = {
        {"12", false, 12.0f, 12.0f},
        {"abc", false, 0.0f, std::nullopt},
        {"3e38 x", false, 3e38f, std::nullopt},
        {"-3e38", false, -3e38f, -3e38f},
        {"3.402823e38", false, 3.402823e38f, 3.402823e38f},
        {"1E39", false, std::nullopt, std::nullopt},
        {"-1e39", false, std::nullopt, std::nullopt},
        {"1D300", false, std::nullopt, std::nullopt},
        {"1e400", true, std::nullopt, std::nullopt},
        {"-1e400", true, std::nullopt, std::nullopt},
        {"0.001e312", true, std::nullopt, std::nullopt},
        {"1000e-320", false, 0.0f, 0.0f},  // below the range of a single: 0
        {"1e-400", false, 0.0f, 0.0f},     // below the range of a double: 0
        {"100000e-405", false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const auto lead = leadingNumber(c.text);
        EXPECT_EQ(lead && lead->overflow, c.overflow) << c.text;
        // lead is expected to be present whenever overflow is expected, and its value must then be
        // 0, not an infinity.
        if (c.overflow) {
            EXPECT_EQ(lead->value, 0.0) << c.text;
        }
        EXPECT_EQ(common::singleValue(c.text), c.single) << c.text;
        EXPECT_EQ(common::parseSingle(c.text), c.whole) << c.text;
    }
    // FLT_MAX and its negative fit exactly.
    EXPECT_TRUE(common::fitsSingle(top));
    EXPECT_TRUE(common::fitsSingle(-top));
    // Up to the midpoint between the largest single and 2^128, a double rounds to the largest.
    const double midpoint = 340282356779733661637539395458142568448.0;
    EXPECT_TRUE(common::fitsSingle(std::nextafter(static_cast<double>(top), 1e300)));
    EXPECT_TRUE(common::fitsSingle(-std::nextafter(midpoint, 0.0)));
    EXPECT_FALSE(common::fitsSingle(midpoint));
    // toSingle takes a double just below the midpoint to FLT_MAX, not to infinity.
    EXPECT_EQ(common::toSingle(std::nextafter(midpoint, 0.0)), top);
    EXPECT_EQ(common::toSingle(-3.4028235e38), -top);
    EXPECT_EQ(common::toSingle(1.5), 1.5f);
    // NaN and the infinities never fit.
    EXPECT_FALSE(common::fitsSingle(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(common::fitsSingle(-std::numeric_limits<double>::infinity()));
}

// A text that rounds to the largest single is it, though its value as a double lies above it:
// FLT_MAX's shortest text, the 15 digits generalText writes for it, everything up to the
// midpoint. Each of the three readers of single-precision texts follows the rule.
TEST(NumericValue, TextsAtTheEdgesOfSinglePrecision)
{
    const float top = std::numeric_limits<float>::max();
    // An empty optional marks a text beyond the float range.
    const std::optional<float> beyond;
    const struct {
        const char* text;
        std::optional<float> single;
    } cases[] = {
        {"3.4028235E+38", top},
        {"-3.4028235E+38", -top},
        {" 3.40282346638529E+38", top},
        {"3.4028234663852886E+38", top},
        {"3.4028235677973366e38", top},  // a double at the midpoint, but the text is below it
        {"3.4028235677973366D38", top},
        {"+3.40282356e38", top},
        {"3.4028235677973367e38", beyond},  // the text above the midpoint
        {"340282356779733661637539395458142568448", beyond},  // the midpoint: to the even, 2^128
        {"-3.40282357e38", beyond},
        {"3.402823E+38", 3.402823e38f},
        {"1.17549435E-38", std::numeric_limits<float>::min()},
        {"1.401298E-45", std::numeric_limits<float>::denorm_min()},
        {"-4.583E-172", -0.0f},
    };
    // The three readers must agree for each text. -4.583E-172 underflows past the smallest
    // subnormal and reads as zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(typedSingle(c.text), c.single);
        EXPECT_EQ(common::parseSingle(c.text), c.single);
        EXPECT_EQ(common::singleValue(c.text), c.single);
    }
    // The texts the suite writes for the edges read back as what they say.
    for (float v : {top, -top, std::nextafter(top, 0.0f), std::numeric_limits<float>::min(),
                    std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min()}) {
        // Both the float and double generalText of each edge value are read back. The leading
        // space is stripped before from_chars, which does not skip whitespace, while typedSingle
        // gets the text as written and must give the same float.
        for (const std::string& text : {common::generalText(v), common::generalText(static_cast<double>(v))}) {
            float written = 0;
            std::string clean = text.substr(text.find_first_not_of(' '));
            std::from_chars(clean.data(), clean.data() + clean.size(), written);
            EXPECT_EQ(typedSingle(text), written) << text;
        }
    }
}

// Same cases as the display tests: at most 15 significant digits, then an E form.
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

// Floats keep 7 significant digits before switching to E form.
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

// Besides the mantissa rules, a second section after ";" serves negative values with no minus
// added, so "-.00E+0" gives -.12E-2. With one section the minus goes before any literal, so -3 in
// "(0)" gives -(3). An exponent written with "#" is not padded (0.05 gives 5.E-2).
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

TEST(FormatPattern, ThreeSectionsAndZero)
{
    // The quoted third section is the whole output for zero.
    EXPECT_EQ(formatPattern(0.0, "0.0;(0.0);\"zero\""), "zero");
    EXPECT_EQ(formatPattern(-1.5, "0.0;(0.0);\"zero\""), "(1.5)");
    EXPECT_EQ(formatPattern(-1.5, "0.0;;\"zero\""), "-1.5");
}

// The float overloads round from the float's own value, as 1.23455f in ".0000E+00" shows.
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

// rightAlign pads on the left and keeps an over-long text whole.
TEST(FormatPattern, CurveFieldIsTenCharactersRightAligned)
{
    EXPECT_EQ(curveField(1234.4f), " .1234E+04");
    EXPECT_EQ(curveField(-0.00123f), "-.1230E-02");
    EXPECT_EQ(curveField(0.0f), " .0000E+00");
    EXPECT_EQ(rightAlign("abc", 5), "  abc");
    EXPECT_EQ(rightAlign("abcdef", 5), "abcdef");
}

// fortranF(v, w, d) right-aligns v with d decimals in w characters. The zero before the point is
// dropped only when the field is otherwise too narrow: -0.5 is "-.5" in F3.1 but "-0.5" in F4.1.
// Rounding comes before the width check, so 999.995 becomes 1000.00 and fills F6.2 with asterisks
// while 999.994 fits. F5.0 keeps the point ("12.").
TEST(FortranOutput, FixedFields)
{
    struct Case {
        double value;
        int w, d;
        const char* text;
    } cases[] = {
        {0.0207, 10, 6, "  0.020700"}, {-0.5, 4, 1, "-0.5"},    {-0.5, 3, 1, "-.5"},  {0.5, 6, 2, "  0.50"},
        {12.345, 10, 3, "    12.345"}, {1000, 6, 2, "******"},  {-100, 6, 2, "******"}, {999.994, 6, 2, "999.99"},
        {999.995, 6, 2, "******"},     {0.125, 5, 2, " 0.13"},  {12.3, 5, 0, "  12."}, {0, 10, 3, "     0.000"},
        {1e300, 10, 2, "**********"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fortranF(c.value, c.w, c.d), c.text) << c.value << " F" << c.w << "." << c.d;
}

TEST(FortranOutput, ExponentFields)
{
    struct Case {
        double value;
        int w, d, e;
        const char* text;
    } cases[] = {
        {0.0207, 10, 3, 0, " 0.207E-01"},  {-0.05, 10, 3, 0, "-0.500E-01"}, {12.345, 12, 5, 0, " 0.12345E+02"},
        {0, 10, 4, 0, "0.0000E+00"},       {1.5, 10, 5, 0, ".15000E+01"},   {0, 10, 5, 0, ".00000E+00"},
        {-1.5, 10, 5, 0, "**********"},    {1234.4, 10, 4, 0, "0.1234E+04"}, {-0.00123, 10, 4, 0, "-.1230E-02"},
        {1e-150, 10, 3, 0, " 0.100-149"},  {20, 10, 5, 1, "0.20000E+2"},    {2.5, 10, 5, 1, "0.25000E+1"},
        {1e10, 10, 5, 1, "**********"},    {0.99996, 10, 4, 0, "0.1000E+01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fortranE(c.value, c.w, c.d, c.e), c.text) << c.value << " E" << c.w << "." << c.d;
}

TEST(FortranOutput, GeneralFields)
{
    struct Case {
        double value;
        int w, d;
        const char* text;
    } cases[] = {
        {1.5, 12, 5, "  1.5000    "},    {12.345678, 12, 5, "  12.346    "}, {-1.5, 12, 5, " -1.5000    "},
        {0, 12, 5, "  0.0000    "},      {0.05, 12, 5, " 0.50000E-01"},  {12.5, 10, 3, "  12.5    "},
        {0.5, 10, 3, " 0.500    "},      {1234.5, 10, 3, " 0.123E+04"},  {999.96, 10, 3, " 0.100E+04"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fortranG(c.value, c.w, c.d), c.text) << c.value << " G" << c.w << "." << c.d;
}

// The third argument of fortranI is the minimum number of digits, padded with zeros. A value too
// wide for w fills it with asterisks, and zero with a minimum of 0 prints only blanks.
TEST(FortranOutput, IntegerFields)
{
    EXPECT_EQ(fortranI(10, 10), "        10");
    EXPECT_EQ(fortranI(-5, 3), " -5");
    EXPECT_EQ(fortranI(1234, 3), "***");
    EXPECT_EQ(fortranI(10, 1), "*");
    EXPECT_EQ(fortranI(7, 4, 4), "0007");
    EXPECT_EQ(fortranI(5, 2, 2), "05");
    EXPECT_EQ(fortranI(12345, 4, 4), "****");
    EXPECT_EQ(fortranI(0, 3, 0), "   ");
}

// readFortranInt ignores blanks anywhere and reads an empty or all-blank field as 0. A point,
// letters or a lone sign make it fail.
TEST(FortranInput, IntegerFields)
{
    EXPECT_EQ(readFortranInt("        10"), 10);
    EXPECT_EQ(readFortranInt("          "), 0);
    EXPECT_EQ(readFortranInt(""), 0);
    EXPECT_EQ(readFortranInt("  - 1 2   "), -12);
    EXPECT_EQ(readFortranInt("       100"), 100);
    EXPECT_FALSE(readFortranInt("      1.0 "));
    EXPECT_FALSE(readFortranInt("  abc     "));
    EXPECT_FALSE(readFortranInt("    -     "));
    // A second sign is no number, whatever follows it; the ends of the 64-bit range are read.
    for (const char* field : {"--5", "+-5", "-+5", "--9223372036854775808", "-9223372036854775809"})
        EXPECT_FALSE(readFortranInt(field)) << field;
    // -9223372036854775807 and 9223372036854775807 are read, while one past the lower end of the
    // range fails.
    EXPECT_EQ(readFortranInt("-9223372036854775807"), -9223372036854775807LL);
    EXPECT_EQ(readFortranInt("9223372036854775807"), 9223372036854775807LL);
}

// readFortranReal(field, d) treats the last d digits as decimals when the field has no point
// ("100" with d 3 is 0.1), and a written point overrides d. For "12E2" with d 1 the mantissa is
// 1.2, times 10^2 gives 120. Blanks inside are ignored, an all-blank field is 0, and the exponent
// letter may be E, D or left out before a signed exponent ("1.0+02").
TEST(FortranInput, RealFieldsWithImpliedDecimals)
{
    struct Case {
        const char* field;
        int d;
        double value;
    } cases[] = {
        {"         5", 6, 0.000005},   {"       100", 3, 0.1},        {"     12345", 5, 0.12345},
        {"    1.5   ", 3, 1.5},        {"          ", 4, 0},          {"  0.207E-01", 3, 0.0207},
        {"  .1234E+04", 4, 1234},      {"-.1230E-02", 4, -0.00123},   {"   1.0D+02", 3, 100},
        {"   1.0+02 ", 3, 100},        {"     12E2 ", 1, 120},        {"  1 2 . 5 ", 2, 12.5},
        {"   -2.5e-1", 0, -0.25},
    };
    for (const Case& c : cases) {
        auto v = readFortranReal(c.field, c.d);
        ASSERT_TRUE(v) << c.field;
        EXPECT_DOUBLE_EQ(*v, c.value) << c.field;
    }
    // Letters, trailing text, a lone point and an exponent with no digits each fail.
    EXPECT_FALSE(readFortranReal("   abc    ", 3));
    EXPECT_FALSE(readFortranReal("   1.5x   ", 3));
    EXPECT_FALSE(readFortranReal("    .     ", 3));
    EXPECT_FALSE(readFortranReal("   1.0E+  ", 3));
    // Exponents at the ends of the 64-bit range, with implied decimals either way.
    const struct {
        const char* field;
        int d;
    } extremes[] = {
        {"1E-9223372036854775807", 5},  {"1E9223372036854775807", -5},  {"1E-9223372036854775807", 2147483647},
        {"1E9223372036854775807", -2147483647 - 1}, {"1E-100001", 0}, {"1E+100001", 0}, {"1", 100001}, {"1", -100001},
        // A second sign before the exponent's digits is no number, whatever follows it.
        {"1E--9223372036854775808", 0}, {"1E--5", 0}, {"1E+-5", 0}, {"1.0-+5", 0}, {"1D-+2", 3},
    };
    // An exponent beyond 64 bits, or one that with d would pass int range, must fail rather than
    // wrap. A power of ten of 100001 either way also fails, while 10^-100000 below is still read.
    for (const auto& e : extremes) EXPECT_FALSE(readFortranReal(e.field, e.d)) << e.field << " " << e.d;
    EXPECT_EQ(readFortranReal("1E-99998", 2), 0.0);  // underflow reads as 0
}

// fixedField(line, start, width) takes width characters from the 1-based column start and pads
// with blanks past the end of the line, so a field wholly beyond the line is all blanks.
TEST(FortranInput, FixedFieldsOfALine)
{
    EXPECT_EQ(fixedField("        10         1         0 comment", 1, 10), "        10");
    EXPECT_EQ(fixedField("        10         1         0 comment", 21, 10), "         0");
    EXPECT_EQ(fixedField("12", 1, 10), "12        ");
    EXPECT_EQ(fixedField("12", 11, 10), "          ");
}
