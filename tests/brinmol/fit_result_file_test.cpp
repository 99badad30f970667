#include "brinmol/files/fit_result_file.h"

#include "fit_fixtures.h"

#include <gtest/gtest.h>

using namespace brinmol;
using brinmol::test::exampleSetup;

TEST(FitResultFile, FinalValuesFillTheBoxesAndTheValueCells)
{
    FitSetup s = exampleSetup();
    const std::string file =
        "  0.003000  1.050000 0.12345E+02         3\r\n"
        "  0.000000  0.000000 0.000E+00 0.000E+00     0.000     0.000\r\n"
        "  0.020700  0.030000 0.000E+00 0.000E+00   123.457    10.500\r\n"
        "  0.045000  0.045000-0.500E-01-0.120E-03    50.000     5.000\r\n"
        "  0.020700  0.020700 0.000E+00 0.000E+00     0.000     3.000\r\n";
    ASSERT_EQ(readFitResultText(file, s), "");
    EXPECT_EQ(s.angularSpread, " .003");
    EXPECT_EQ(s.coef, " 1.05");
    EXPECT_EQ(s.cost, " 12.345");
    EXPECT_EQ(s.iteration, " 3");
    EXPECT_EQ(s.layers[1][Nb1Column], "2.07");
    EXPECT_EQ(s.layers[1][Nb2Column], "3");
    EXPECT_EQ(s.layers[1][ThicknessColumn], "123.45");
    EXPECT_EQ(s.layers[1][RoughnessColumn], "10.5");
    EXPECT_EQ(s.layers[2][AbsorptionColumn], "-.50E+1");  // -0.05 x 100, touching the field before
    EXPECT_EQ(s.layers[2][IncoherentColumn], "-.12E-1");
    EXPECT_EQ(s.layers[2][Nb1Column], "4.5");
    // marks and labels stay
    EXPECT_EQ(s.layers[1][ThicknessMarkColumn], "X");
    EXPECT_EQ(s.layers[3][LabelColumn], "Substrat");
}

TEST(FitResultFile, RowsAndLinesThatDoNotMatch)
{
    const std::string head = "  0.006000  1.000000 0.10000E+01         0\r\n";
    const std::string line = "  0.010000  0.010000 0.000E+00 0.000E+00     7.000     1.000\r\n";
    {
        FitSetup s = exampleSetup();
        ASSERT_EQ(readFitResultText(head + line + line + line + line + line + line, s), "");
        EXPECT_EQ(s.layers.size(), 4u);
        EXPECT_EQ(s.layers[3][ThicknessColumn], "7");
    }
    {
        FitSetup s = exampleSetup();
        ASSERT_EQ(readFitResultText(head + line, s), "");
        EXPECT_EQ(s.layers[0][ThicknessColumn], "7");
        EXPECT_EQ(s.layers[1][ThicknessColumn], "100");
    }
}

TEST(FitResultFile, BigCoefficientsAndStars)
{
    FitSetup s = exampleSetup();
    ASSERT_EQ(readFitResultText(" 12.345678 45.123456 0.10000E+01        12\r\n", s), "");
    EXPECT_EQ(s.coef, " 45.123");   // beyond 32.767: no overflow
    EXPECT_EQ(s.angularSpread, " 12.345");
    FitSetup t = exampleSetup();
    const std::string why = readFitResultText("  0.006000**********0.10000E+01         0\r\n", t);
    EXPECT_NE(why, "");
    EXPECT_EQ(t.coef, "1");
    EXPECT_NE(readFitResultText("", t), "");
}
