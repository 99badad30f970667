// Curve rows of the calculation libraries: Fortran E10.4 and E10.5 fields.
#include "common/curve_file.h"
#include "common/fixed_fields.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FixedColumnCurveRow, FortranFieldsAndAsterisks)
{
    EXPECT_EQ(common::fixedColumnCurveRow(0.0123, 0.98765, 0.0), "0.1230E-01 0.9877E+00 0.0000E+00\r\n");
    EXPECT_EQ(common::fixedColumnCurveRow(-1.98, 138.75, 0.0), "-.1980E+01 0.1388E+03 0.0000E+00\r\n");
    EXPECT_EQ(common::fixedColumnCurveRow(0.01, NAN, INFINITY), "0.1000E-01 ********** **********\r\n");
}

TEST(FixedColumnCurveRow, FiveDecimalsAndTheNegativeFallback)
{
    EXPECT_EQ(common::fixedColumnCurveRow(1.5, 0.0123, 0.0, 5), ".15000E+01 .12300E-01 .00000E+00\r\n");
    // A negative value keeps its ten characters with one decimal fewer.
    EXPECT_EQ(common::fixedColumnCurveRow(-1.5, -0.0123, 0.0, 5), "-.1500E+01 -.1230E-01 .00000E+00\r\n");
}

// At the largest single the rounded field would lie beyond it and read back as no single: it
// keeps the field below. Beyond the single range the value is written as it is.
TEST(FixedColumnCurveRow, TheLargestSingleReadsBack)
{
    const double top = 3.4028234663852886e38;
    EXPECT_EQ(common::fixedColumnCurveRow(top, -top, 3.4025e38), "0.3402E+39 -.3402E+39 0.3402E+39\r\n");
    EXPECT_EQ(common::fixedColumnCurveRow(3.402826e38, 3.4028235e38, 1e39, 5), ".34028E+39 .34028E+39 .10000E+40\r\n");
    EXPECT_EQ(common::fixedColumnCurveRow(3.4e38, 3.40249e38, 3.4024e38), "0.3400E+39 0.3402E+39 0.3402E+39\r\n");
    for (const char* field : {"0.3402E+39", "-.3402E+39", ".34028E+39"})
        EXPECT_TRUE(common::readFortranSingle(field, 0)) << field;
}
