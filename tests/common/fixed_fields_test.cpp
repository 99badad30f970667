// Fixed-width fields of the calculation libraries: output, plain decimal routine, input.
#include "common/fixed_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace common;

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
    EXPECT_EQ(readFortranInt("-9223372036854775807"), -9223372036854775807LL);
    EXPECT_EQ(readFortranInt("9223372036854775807"), 9223372036854775807LL);
}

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
    for (const auto& e : extremes) EXPECT_FALSE(readFortranReal(e.field, e.d)) << e.field << " " << e.d;
    EXPECT_EQ(readFortranReal("1E-99998", 2), 0.0);  // underflow reads as 0
}

TEST(FortranInput, FixedFieldsOfALine)
{
    EXPECT_EQ(fixedField("        10         1         0 comment", 1, 10), "        10");
    EXPECT_EQ(fixedField("        10         1         0 comment", 21, 10), "         0");
    EXPECT_EQ(fixedField("12", 1, 10), "12        ");
    EXPECT_EQ(fixedField("12", 11, 10), "          ");
}
