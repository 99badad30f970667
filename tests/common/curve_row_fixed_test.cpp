// Curve rows of the calculation libraries: Fortran E10.4 fields.
#include "common/curve_file.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FixedColumnCurveRow, FortranFieldsAndAsterisks)
{
    EXPECT_EQ(common::fixedColumnCurveRow(0.0123, 0.98765, 0.0), "0.1230E-01 0.9877E+00 0.0000E+00\r\n");
    EXPECT_EQ(common::fixedColumnCurveRow(-1.98, 138.75, 0.0), "-.1980E+01 0.1388E+03 0.0000E+00\r\n");
    EXPECT_EQ(common::fixedColumnCurveRow(0.01, NAN, INFINITY), "0.1000E-01 ********** **********\r\n");
}
