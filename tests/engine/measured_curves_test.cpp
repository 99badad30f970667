// Measured curves: reading, abscissa conversion, reversal, error flag, fit range, weak points.
#include "engine/files/measured_curves.h"

#include "engine/files/fit_parameters.h"
#include "engine_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sepdrin;

namespace {

Spectrum spectrumOf(std::vector<double> x, std::vector<double> r, std::vector<double> sigma = {})
{
    Spectrum s;
    s.k = std::move(x);
    s.r = std::move(r);
    s.sigma = sigma.empty() ? std::vector<double>(s.k.size(), 0.001) : std::move(sigma);
    return s;
}

std::string cleanStop(Spectrum s, const FitSettings& settings)
{
    try {
        convertAndClean(s, settings, 1);
    } catch (const EngineStop& stop) {
        return stop.line;
    }
    return "";
}

}  // namespace

TEST(MeasuredCurves, PointFieldsWithAPointOrAnExponentAreTakenAsWritten)
{
    CurveText text = parseCurveText("Title\r\n"
                                    "      1E-2      5E-03       5D-4\r\n"
                                    "     0.015      12345          5\r\n"
                                    "    2.5E-2     1+1\r\n",
                                    "a.dat");
    EXPECT_EQ(text.x, (std::vector<double>{0.01, 0.015, 0.025}));
    EXPECT_EQ(text.r, (std::vector<double>{0.005, 0.12345, 10.0}));
    EXPECT_EQ(text.sigma, (std::vector<double>{0.0005, 0.00005, 0.0}));
    EXPECT_TRUE(text.zeroSigma);
}

TEST(MeasuredCurves, FitRangeKeepsThePointsJustOutsideKminAndKmax)
{
    FitSettings s;
    s.abscissaType = 2;
    s.coef = 2.0;
    s.kMin = 0.01;
    s.kMax = 0.05;
    std::vector<double> k, r;
    for (int i = 0; i <= 14; ++i) {
        k.push_back(0.004 + 0.004 * i);
        r.push_back(0.1);
    }
    Spectrum sp = spectrumOf(k, r);
    convertAndClean(sp, s, 1);
    ASSERT_EQ(sp.size(), 12);
    EXPECT_DOUBLE_EQ(sp.k.front(), 0.008);
    EXPECT_NEAR(sp.k.back(), 0.052, 1e-15);
    EXPECT_DOUBLE_EQ(sp.scaledR[0], 0.2);
    EXPECT_DOUBLE_EQ(sp.scaledSigma[0], 0.002);

    s.kMin = 0.05;
    s.kMax = 0.01;  // no range at all
    EXPECT_EQ(cleanStop(spectrumOf(k, r), s), " No point left in the fit range of spectrum 1");
}

TEST(MeasuredCurves, AbscissaTypesReversalAndErrorFlag)
{
    const double twoPi = 6.2831854820251465, degree = 0.017453299835324287;
    struct Case {
        long long type;
        long long fixedAngle;
        double x;
        double k;
        double lambda;
    };
    const double sinTheta = std::sin(1.0 * degree);
    const Case cases[] = {
        {1, 0, 5.0, twoPi * sinTheta / 5.0, 5.0},
        {2, 1, 0.02, 0.02, twoPi * sinTheta / 0.02},
        {3, 0, 0.04, 0.02, 0.0},
        {3, 1, 0.04, 0.02, twoPi * sinTheta / 0.02},
        {4, 0, 1.0, twoPi * std::sin(1.0 * degree) / 4.0, 0.0},
        {7, 0, 0.03, 0.03, 0.0},
    };
    for (const Case& c : cases) {
        FitSettings s;
        s.abscissaType = c.type;
        s.fixedAngle = c.fixedAngle;
        s.theta = 1.0;
        s.wavelength = 4.0;
        s.coef = 1.0;
        s.kMax = 10;
        Spectrum sp = spectrumOf({c.x}, {0.5});
        convertAndClean(sp, s, 1);
        EXPECT_DOUBLE_EQ(sp.k[0], c.k) << c.type;
        EXPECT_DOUBLE_EQ(sp.lambda[0], c.lambda) << c.type;
    }

    // Wavelengths from short to long give decreasing k: the curve is reversed.
    FitSettings s;
    s.abscissaType = 1;
    s.theta = 1.0;
    s.coef = 1.0;
    s.kMax = 10;
    s.errorFlag = 3;
    Spectrum sp = spectrumOf({6.0, 8.0, 10.0}, {0.1, 0.2, 0.3}, {0.05, 0.001, 0.1});
    convertAndClean(sp, s, 1);
    EXPECT_LT(sp.k[0], sp.k[1]);
    EXPECT_DOUBLE_EQ(sp.r[0], 0.3);
    EXPECT_DOUBLE_EQ(sp.lambda[0], 10.0);
    // Error flag 3: σ raised to R/10 where smaller.
    EXPECT_DOUBLE_EQ(sp.sigma[0], 0.1);
    EXPECT_DOUBLE_EQ(sp.sigma[1], 0.02);
    EXPECT_DOUBLE_EQ(sp.sigma[2], 0.05);
    s.errorFlag = 1;
    sp = spectrumOf({6.0, 8.0, 10.0}, {0.1, 0.2, 0.3}, {0.05, 0.001, 0.1});
    convertAndClean(sp, s, 1);
    EXPECT_DOUBLE_EQ(sp.sigma[2], 0.01);
}

TEST(MeasuredCurves, WeakPointsAreDropped)
{
    FitSettings s;
    s.abscissaType = 2;
    s.coef = 1.0;
    s.kMax = 10;
    Spectrum sp = spectrumOf({0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, {1e-3, 0.0, 1e-7, 1.1e-7, 1e-8, 1e-4});
    convertAndClean(sp, s, 1);
    EXPECT_EQ(sp.k, (std::vector<double>{0.01, 0.04, 0.06}));
    EXPECT_EQ(cleanStop(spectrumOf({0.01, 0.02}, {0.0, 1e-7}), s), " No point left in the fit range of spectrum 1");
}

TEST(MeasuredCurves, ReadingWritesTheListingLinesAndSetsTheErrorFlag)
{
    testsupport::TempFolder folder;
    std::vector<enginetest::Point> points{{0.01, 0.5, 0.07}, {0.02, 0.1, 0.0}, {0.03, 0.01, 0.001}};
    testsupport::writeFile(folder.file("a.dat"), enginetest::curveFile("TV1234.00 sample", points));
    testsupport::writeFile(folder.file("b.dat"), enginetest::curveFile("TV1234.01 second", points, false));
    enginetest::Parameters p;
    p.names[0] = "a.dat";
    p.names[3] = "b.dat";
    p.doubleFit = 1;
    FitParameterFile f = parseFitParameters(p.text());
    FitListing listing(folder.file("sepdrin35.out"));
    Spectrum s1, s2;
    EXPECT_TRUE(readMeasuredCurves(folder.path(), f, f.settings, listing, s1, s2));
    listing.close();
    EXPECT_EQ(testsupport::readFile(folder.file("sepdrin35.out")),
              "   No sigma in data file, I guess 1% error\r\n"
              " Number of points read :     3\r\n"
              " Number of points read :     3\r\n");
    EXPECT_EQ(f.settings.errorFlag, 1);
    EXPECT_EQ(s1.title.size(), 132u);
    EXPECT_EQ(s1.title.substr(0, 17), "TV1234.00 sample ");
    EXPECT_DOUBLE_EQ(s1.sigma[0], 0.05);  // flag 1 applies to every point
    EXPECT_DOUBLE_EQ(s2.sigma[1], 0.01);

    // Only data file 2 lacks σ: its own message.
    testsupport::writeFile(folder.file("a.dat"), enginetest::curveFile("T", {{0.01, 0.5, 0.07}, {0.02, 0.1, 0.01}}));
    f = parseFitParameters(p.text());
    EXPECT_TRUE(readMeasuredCurves(folder.path(), f, f.settings, listing, s1, s2));
    listing.close();
    EXPECT_EQ(testsupport::readFile(folder.file("sepdrin35.out")),
              " Number of points read :     2\r\n"
              "   No sigma in data file2, I guess 1% error\r\n"
              " Number of points read :     3\r\n");
    EXPECT_DOUBLE_EQ(s1.sigma[0], 0.07);  // spectrum 1 kept its own σ
}
