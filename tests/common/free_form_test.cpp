// Free-form items of the libraries' parameter files, and single-precision fields.
#include "common/free_form.h"
#include "common/fixed_fields.h"

#include <gtest/gtest.h>

using namespace common;

TEST(FreeForm, FirstItemOfALine)
{
    EXPECT_EQ(firstFreeFormItem("  2.5  rest"), "2.5");
    EXPECT_EQ(firstFreeFormItem("2.5,3"), "2.5");
    EXPECT_EQ(firstFreeFormItem("   "), "");
    EXPECT_EQ(*firstSingle(" 0.1 "), 0.1f);
    EXPECT_EQ(*firstSingle("1E3"), 1000.0f);
    EXPECT_EQ(*firstSingle("5"), 5.0f);
    EXPECT_FALSE(firstSingle("abc"));
    EXPECT_FALSE(firstSingle(""));
    EXPECT_EQ(*firstInteger(" 1 "), 1);
    EXPECT_FALSE(firstInteger("1.0"));
    EXPECT_FALSE(firstInteger("x"));
    EXPECT_TRUE(isBlankLine(" \t\r"));
    EXPECT_FALSE(isBlankLine(" 0"));
}

TEST(FortranFields, SingleFieldsAreRoundedOnce)
{
    // Just above 1 + 2^-24: through a double it lands on that midpoint and rounds to even (1);
    // rounded once it is above the midpoint and gives 1 + 2^-23.
    const char* text = "1.000000059604644776412324402010";
    EXPECT_EQ(*readFortranSingle(text, 0), 1.0f + 0x1p-23f);
    EXPECT_EQ(static_cast<float>(*readFortranReal(text, 0)), 1.0f);
}
