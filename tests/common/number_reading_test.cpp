// Reading number texts: numeric value, whole-text, typed and single-precision numbers, ranges.
#include "common/number_display.h"
#include "common/number_reading.h"

#include <gtest/gtest.h>

#include <charconv>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace common;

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

TEST(NumericValue, IgnoresTheUsersLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_DOUBLE_EQ(numericValue("1.5"), 1.5);
        EXPECT_EQ(generalText(1.5), " 1.5");
        EXPECT_EQ(formatPattern(1.5, "0.00"), "1.50");
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumericValue, ParseNumberWantsTheWholeText)
{
    EXPECT_EQ(parseNumber(" 1.5 "), 1.5);
    EXPECT_EQ(parseNumber("1.5\r"), 1.5);
    EXPECT_FALSE(parseNumber("1.5x"));
    EXPECT_FALSE(parseNumber(""));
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
        if (c.overflow) {
            EXPECT_EQ(lead->value, 0.0) << c.text;
        }
        EXPECT_EQ(common::singleValue(c.text), c.single) << c.text;
        EXPECT_EQ(common::parseSingle(c.text), c.whole) << c.text;
    }
    EXPECT_TRUE(common::fitsSingle(top));
    EXPECT_TRUE(common::fitsSingle(-top));
    // Up to the midpoint between the largest single and 2^128, a double rounds to the largest.
    const double midpoint = 340282356779733661637539395458142568448.0;
    EXPECT_TRUE(common::fitsSingle(std::nextafter(static_cast<double>(top), 1e300)));
    EXPECT_TRUE(common::fitsSingle(-std::nextafter(midpoint, 0.0)));
    EXPECT_FALSE(common::fitsSingle(midpoint));
    EXPECT_EQ(common::toSingle(std::nextafter(midpoint, 0.0)), top);
    EXPECT_EQ(common::toSingle(-3.4028235e38), -top);
    EXPECT_EQ(common::toSingle(1.5), 1.5f);
    EXPECT_FALSE(common::fitsSingle(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(common::fitsSingle(-std::numeric_limits<double>::infinity()));
}

// A text that rounds to the largest single is it, though its value as a double lies above it:
// FLT_MAX's shortest text, the 15 digits generalText writes for it, everything up to the
// midpoint. Each of the three readers of single-precision texts follows the rule.
TEST(NumericValue, TextsAtTheEdgesOfSinglePrecision)
{
    const float top = std::numeric_limits<float>::max();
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(typedSingle(c.text), c.single);
        EXPECT_EQ(common::parseSingle(c.text), c.single);
        EXPECT_EQ(common::singleValue(c.text), c.single);
    }
    // The texts the suite writes for the edges read back as what they say.
    for (float v : {top, -top, std::nextafter(top, 0.0f), std::numeric_limits<float>::min(),
                    std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min()}) {
        for (const std::string& text : {common::generalText(v), common::generalText(static_cast<double>(v))}) {
            float written = 0;
            std::string clean = text.substr(text.find_first_not_of(' '));
            std::from_chars(clean.data(), clean.data() + clean.size(), written);
            EXPECT_EQ(typedSingle(text), written) << text;
        }
    }
}
