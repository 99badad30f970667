// The library's field forms and free-form items, with the examples of its files.
#include <gtest/gtest.h>

#include <string>

#include "common/fixed_fields.h"

using namespace common;

TEST(KrestanfFieldForms, WrittenForms)
{
    struct Case {
        std::string written, expected;
    };
    const Case cases[] = {
        {fortranF(0.5, 6, 2), "  0.50"},
        {fortranF(1000.0, 6, 2), "******"},
        {fortranF(-99.994, 6, 2), "-99.99"},
        {fortranF(-99.995, 6, 2), "******"},
        {fortranE(1.5, 10, 5), ".15000E+01"},
        {fortranE(0.0, 10, 5), ".00000E+00"},
        {fortranG(1.5, 12, 5), "  1.5000    "},
        {fortranG(12.345678, 12, 5), "  12.346    "},
        {fortranG(-1.5, 12, 5), " -1.5000    "},
        {fortranG(0.0, 12, 5), "  0.0000    "},
        {fortranG(0.05, 12, 5), " 0.50000E-01"},
        {fortranG(12.5, 10, 3), "  12.5    "},
        {fortranG(0.5, 10, 3), " 0.500    "},
        {fortranG(1234.5, 10, 3), " 0.123E+04"},
        {fortranI(3, 2), " 3"},
        {fortranI(12, 1), "*"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(KrestanfFieldForms, ReadFieldsWithImpliedDecimals)
{
    struct Case {
        const char* field;
        float value;
    };
    const Case cases[] = {
        {"     12345", 0.12345f}, {"       100", 0.001f}, {" .1000E+01", 1.0f}, {"          ", 0.0f},
        {"  -1.5D+02", -150.0f},  {"    1.5-02", 0.015f}, {"  1 2 . 5 ", 12.5f},
    };
    for (const Case& c : cases) {
        std::optional<float> value = readFortranSingle(c.field, 5);
        ASSERT_TRUE(value) << c.field;
        EXPECT_EQ(*value, c.value) << c.field;
    }
    EXPECT_FALSE(readFortranSingle("   1.5x   ", 5));
    EXPECT_FALSE(readFortranSingle("   1E+99  ", 5));   // beyond single precision
}
