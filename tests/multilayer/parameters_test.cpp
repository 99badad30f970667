// Reading the simulation parameter file and the abscissa file, and the output points.
#include "multilayer/output_points.h"
#include "multilayer/simulation_parameters.h"
#include "quillan_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "temp_folder.h"

using namespace vostane;
using multilayertest::Layer;
using multilayertest::QuillanPar;

namespace {

SimulationParameters read(const std::string& bytes)
{
    ParameterReading reading = readSimulationParameters(bytes);
    EXPECT_FALSE(reading.problem) << (reading.problem ? problemLine(*reading.problem) : "");
    return reading.parameters.value_or(SimulationParameters{});
}

}  // namespace

TEST(SimulationParameters, ReadsTheFileAsTheWindowWritesIt)
{
    QuillanPar par;
    par.outputName = "C:\\SOME\\LONG\\FOLDER\\NAME\\BEYOND\\THIRTY\\CHARS\\TV1234.05   ";
    par.title = "FILM ON SI";
    par.theta = "0.8, ignored";
    par.deltaTheta = "1.5e-2";
    par.lambdaMax = "20.";
    par.points = "250";
    par.layers = {Layer{6.36, 0.2, 150, 3, 0}, Layer{-0.5, 0, 0, 4.5, 0}};
    SimulationParameters p = read(par.bytes());
    EXPECT_EQ(p.outputName, "C:\\SOME\\LONG\\FOLDER\\NAME\\BEYOND\\THIRTY\\CHARS\\TV1234.05");
    EXPECT_EQ(p.title.size(), 132u);
    EXPECT_EQ(p.title.substr(0, 11), "FILM ON SI ");
    EXPECT_EQ(p.theta, 0.8);
    EXPECT_EQ(p.deltaTheta, 0.015);
    EXPECT_EQ(p.lambdaMax, 20.0);
    EXPECT_EQ(p.pointCount, 250);
    EXPECT_EQ(p.abscissaFileName, "");
    ASSERT_EQ(p.layerCount, 1);
    ASSERT_EQ(p.rows.size(), 2u);
    const double scale = 0.01f;
    EXPECT_EQ(p.rows[0].nb, 6.36 * scale);
    EXPECT_EQ(p.rows[0].absorption, 0.2 * scale);
    EXPECT_EQ(p.rows[0].thickness, 150.0);
    EXPECT_EQ(p.rows[0].roughness, 3.0);
    EXPECT_EQ(p.rows[1].nb, -0.5 * scale);
    EXPECT_EQ(p.rows[1].roughness, 4.5);
    EXPECT_FALSE(p.magnetic);
    EXPECT_EQ(p.wavelengthStep, (20.0 - 2.5) / 249);
}

TEST(SimulationParameters, FreeFormValuesSkipBlankLinesAndFixedFieldsImplyDecimals)
{
    std::string bytes =
        "OUT.DAT\r\nTITLE\r\n\r\n   1.25  \r\n0.02\r\n2.5E0\r\n20\r\n0.5d-1\r\n+40,\r\n \r\nABS.DAT   \r\n"
        "1\n"
        "        20700  2.1          100\n"  // no point: ten-thousandths; short line: 0
        "\n";                                // blank row: all zero
    SimulationParameters p = read(bytes);
    EXPECT_EQ(p.theta, 1.25);  // the blank line 3 is skipped
    EXPECT_EQ(p.deltaTheta, 0.02);
    EXPECT_EQ(p.lambdaMin, 2.5);
    EXPECT_EQ(p.lambdaMax, 20.0);
    EXPECT_EQ(p.deltaLambda, 0.05);
    EXPECT_EQ(p.pointCount, 40);
    EXPECT_EQ(p.abscissaFileName, "ABS.DAT");
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].nb, 2.07 * double(0.01f));
    EXPECT_EQ(p.rows[0].absorption, 2.1 * double(0.01f));
    EXPECT_EQ(p.rows[0].thickness, 0.01);
    EXPECT_EQ(p.rows[0].roughness, 0.0);
    EXPECT_EQ(p.rows[1].nb, 0.0);
}

TEST(SimulationParameters, MagneticContrastFromThe32BitThreshold)
{
    struct Case {
        std::string deltaNbField;  // 13 characters
        int row;
        bool magnetic;
    };
    for (const Case& c : std::vector<Case>{{"  000000.0001", 0, true},
                                           {"  000000.0001", 1, true},
                                           {" -000000.0001", 1, true},
                                           {"0.00009999999", 0, false},
                                           {"0.00010000001", 1, true},
                                           {"  000000.0000", 0, false}}) {
        QuillanPar par;
        par.layers = {Layer{6.36, 0, 100, 0, 0}, Layer{2.07, 0, 0, 0, 0}};
        std::string bytes = par.bytes();
        std::size_t row = bytes.find("\r\n  0000", 0);
        for (int r = 0; r < c.row; ++r) row = bytes.find("\r\n", row + 2);
        bytes.replace(row + 2 + 52, 13, c.deltaNbField);
        EXPECT_EQ(read(bytes).magnetic, c.magnetic) << c.deltaNbField << " in row " << c.row;
    }
}

TEST(SimulationParameters, UnreadableLinesAndLayerCountsAreRefused)
{
    struct Case {
        std::string bytes;
        std::string line;
    };
    QuillanPar good;
    QuillanPar badTheta = good;
    badTheta.theta = "abc";
    QuillanPar fractionalPoints = good;
    fractionalPoints.points = "250.5";
    QuillanPar tooManyLayers = good;
    tooManyLayers.layerCount = "300";
    QuillanPar negativeLayers = good;
    negativeLayers.layerCount = "-1";
    QuillanPar missingRow = good;
    missingRow.layerCount = "1";
    std::string badField = good.bytes();
    badField.replace(badField.size() - 4, 1, "x");
    for (const Case& c : std::vector<Case>{
             {"", "  Pb cannot read line : quillan.par 1\r\n"},
             {badTheta.bytes(), "  Pb cannot read line : quillan.par 3\r\n"},
             {fractionalPoints.bytes(), "  Pb cannot read line : quillan.par 8\r\n"},
             {"A\r\nB\r\n1\r\n0\r\n2\r\n", "  Pb cannot read line : quillan.par 6\r\n"},
             {tooManyLayers.bytes(), "  Pb layers not in 0..299 : 300\r\n"},
             {negativeLayers.bytes(), "  Pb layers not in 0..299 : -1\r\n"},
             {missingRow.bytes(), "  Pb cannot read line : quillan.par 13\r\n"},
             {badField, "  Pb cannot read line : quillan.par 12\r\n"},
         }) {
        ParameterReading reading = readSimulationParameters(c.bytes);
        ASSERT_TRUE(reading.problem) << c.line;
        EXPECT_EQ(problemLine(*reading.problem), c.line);
    }
}

TEST(OutputPoints, WavelengthGridRunsFromLambdaMaxDownToLambdaMin)
{
    QuillanPar par;
    par.points = "250";
    SimulationParameters p = read(par.bytes());
    PointsReading points = outputPoints(p, ".");
    ASSERT_FALSE(points.problem);
    ASSERT_EQ(points.points.lambda.size(), 250u);
    EXPECT_EQ(points.points.lambda.front(), 20.0);
    EXPECT_EQ(points.points.lambda.back(), 2.5);
    const double s = std::sin(0.5 * double(0.0174533f)) * double(6.2831855f);
    EXPECT_NEAR(points.points.k.front(), s / 20.0, 1e-17);
    EXPECT_NEAR(points.points.k.back(), s / 2.5, 1e-17);
    for (std::size_t i = 1; i < 250; ++i) EXPECT_LT(points.points.k[i - 1], points.points.k[i]);
}

TEST(OutputPoints, AbscissaFileGivesWaveVectorsOrWavelengthsInDecreasingWavelength)
{
    testsupport::TempFolder folder;
    QuillanPar par;
    par.abscissaFile = "ABS.DAT";
    SimulationParameters p = read(par.bytes());
    const double s = std::sin(0.5 * double(0.0174533f)) * double(6.2831855f);
    struct Case {
        std::string file;
        std::vector<double> lambda;
    };
    for (const Case& c : std::vector<Case>{
             // wave vectors (all at most 3.0), decreasing k: reversed to decreasing wavelength
             {"header\r\n0.02\r\n0.01\r\n", {s / 0.01, s / 0.02}},
             // increasing k: kept; 3.0 itself is a wave vector
             {"header\r\n      0.01 1.0 0.0\r\n3.0\r\n", {s / 0.01, s / 3.0}},
             // one value above 3.0 makes all wavelengths; increasing: reversed
             {"header\n2.0\n3.5\n10.\n", {10.0, 3.5, 2.0}},
             // implied decimals, the list ends at a line that is not a number; trailing blanks
             {"header\r\n  25000\r\n 5.0E0\r\nend of data\r\n7.0\r\n", {5.0, 2.5}},
             {"header\r\n5.0\r\n4.0\r\n\r\n  \r\n", {5.0, 4.0}},
         }) {
        testsupport::writeFile(folder.file("ABS.DAT"), c.file);
        PointsReading points = outputPoints(p, folder.path());
        ASSERT_FALSE(points.problem) << c.file << problemLine(*points.problem);
        ASSERT_EQ(points.points.lambda.size(), c.lambda.size()) << c.file;
        for (std::size_t i = 0; i < c.lambda.size(); ++i) {
            EXPECT_NEAR(points.points.lambda[i], c.lambda[i], 1e-12 * c.lambda[i]) << c.file << " point " << i;
            EXPECT_NEAR(points.points.k[i], waveVector(0.5, points.points.lambda[i]), 1e-18);
        }
    }
}

TEST(OutputPoints, PointLimitsAndBadAbscissaeAreRefused)
{
    testsupport::TempFolder folder;
    auto linesOf = [](int count, double value) {
        std::string text = "header\r\n";
        for (int i = 0; i < count; ++i) text += std::to_string(value + i * 0.0001) + "\r\n";
        return text;
    };
    struct Case {
        std::string abscissa;     // blank: the wavelength grid
        std::string fileContent;  // of ABS.DAT
        std::string points;
        std::string theta;
        std::string lambdaMin;
        std::string log;          // empty: runs
    };
    for (const Case& c : std::vector<Case>{
             {" ", "", "300", "0.5", "2.5", ""},
             {" ", "", "301", "0.5", "2.5", "  Pb points.gt.300 : 301\r\n"},
             {"ABS.DAT", linesOf(3, 0.01), "301", "0.5", "2.5", "  Pb points.gt.300 : 301\r\n"},
             {"ABS.DAT", linesOf(300, 0.01), "50", "0.5", "2.5", ""},
             {"ABS.DAT", linesOf(301, 0.01), "50", "0.5", "2.5", "  Pb points.gt.300 : 301\r\n"},
             {"ABS.DAT", linesOf(1, 0.01), "50", "0.5", "2.5", ""},
             {"ABS.DAT", "header\r\n", "50", "0.5", "2.5", "  Pb too few points : 0\r\n"},
             {"ABS.DAT", "", "50", "0.5", "2.5", "  Pb cannot read line : ABS.DAT 1\r\n"},
             {"ABS.DAT", "header\r\n0.01\r\n\r\n0.02\r\n", "50", "0.5", "2.5",
              "  Pb bad abscissa value : ABS.DAT 3\r\n"},
             {"ABS.DAT", "header\r\n0.01\r\n-0.02\r\n", "50", "0.5", "2.5",
              "  Pb bad abscissa value : ABS.DAT 3\r\n"},
             {"ABS.DAT", "header\r\n0.01\r\n1E-320\r\n", "50", "0.5", "2.5",
              "  Pb bad abscissa value : ABS.DAT 3\r\n"},
             {"ABS.DAT", "header\r\n5.0\r\n1E-320\r\n", "50", "0.5", "2.5",
              "  Pb bad abscissa value : ABS.DAT 3\r\n"},
             {"NONE.DAT", "", "50", "0.5", "2.5",
              "  Pb cannot open : NONE.DAT (" + folder.path() + "/NONE.DAT: file not found)\r\n"},
             {" ", "", "1", "0.5", "2.5", "  Pb too few points : 1\r\n"},
             {" ", "", "-4", "0.5", "2.5", "  Pb too few points : -4\r\n"},
             {" ", "", "50", "0", "2.5", "  Pb theta not in ]0,180[ : 0\r\n"},
             {" ", "", "50", "-1.5", "2.5", "  Pb theta not in ]0,180[ : -1.5\r\n"},
             {" ", "", "50", "180", "2.5", "  Pb theta not in ]0,180[ : 180\r\n"},
             {" ", "", "50", "0.5", "0", "  Pb lambda.le.0 : 0\r\n"},
         }) {
        QuillanPar par;
        par.abscissaFile = c.abscissa;
        par.points = c.points;
        par.theta = c.theta;
        par.lambdaMin = c.lambdaMin;
        if (c.abscissa == "ABS.DAT") testsupport::writeFile(folder.file("ABS.DAT"), c.fileContent);
        PointsReading points = outputPoints(read(par.bytes()), folder.path());
        EXPECT_EQ(points.problem ? problemLine(*points.problem) : "", c.log)
            << c.abscissa << " " << c.points << " " << c.theta;
    }
}
