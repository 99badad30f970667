// The fine wave-vector grid: its points near, between and beyond the output points, the
// samples of each point's resolution window, and the grids that cannot be built.
#include "multilayer/fine_grid.h"
#include "multilayer/output_points.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vostane;

namespace {

// Wavelengths that give every point the same resolution half width w = k·dλ/λ = width.
std::vector<double> lambdaForWidth(const std::vector<double>& k, double halfDeltaLambda, double width)
{
    std::vector<double> lambda;
    for (double value : k) lambda.push_back(value * halfDeltaLambda / width);
    return lambda;
}

}  // namespace

TEST(FineGrid, WithoutResolutionTheGridIsTheOutputPoints)
{
    std::vector<double> k{0.01, 0.02, 0.03};
    FineGridBuild build = buildFineGrid(k, {6, 3, 2}, 0.0, 0.0);
    ASSERT_FALSE(build.problem);
    EXPECT_FALSE(build.grid.hasResolution());
    EXPECT_EQ(build.grid.k, k);
    EXPECT_TRUE(build.grid.samples.empty());
}

TEST(FineGrid, SinglePointHasElevenStepsOnEachSide)
{
    const double k = 0.02, lambda = 5.0, halfDeltaLambda = 0.1, relative = 0.02;
    const double w = resolutionWidth(k, lambda, halfDeltaLambda, relative);
    EXPECT_DOUBLE_EQ(w, k * std::sqrt(0.02 * 0.02 + 0.02 * 0.02));
    FineGridBuild build = buildFineGrid({k}, {lambda}, halfDeltaLambda, relative);
    ASSERT_FALSE(build.problem);
    const FineGrid& g = build.grid;
    ASSERT_EQ(g.k.size(), 23u);
    for (int j = 0; j < 23; ++j) EXPECT_NEAR(g.k[j], k + (j - 11) * w / 6, 1e-15) << j;
    EXPECT_EQ(g.k[11], k);
    ASSERT_EQ(g.samples.size(), 1u);
    for (int s = 0; s < kSamples; ++s) EXPECT_EQ(g.samples[0][s], s + 1);
}

TEST(FineGrid, LongGapsGetElevenStepsAtEachEndAndShortGapsEvenSpacing)
{
    const double w = 0.0006, sigma = w / 6, halfDeltaLambda = 0.05;
    // 0.01 -> 0.02 is 100 steps (long); 0.02 -> 0.02155 is 15.5 steps (short); then an equal k.
    std::vector<double> k{0.01, 0.02, 0.02155, 0.02155};
    FineGridBuild build = buildFineGrid(k, lambdaForWidth(k, halfDeltaLambda, w), halfDeltaLambda, 0.0);
    ASSERT_FALSE(build.problem);
    const FineGrid& g = build.grid;
    ASSERT_EQ(g.k.size(), 12u + 23u + 16u + 1u + 11u);
    EXPECT_EQ(g.samples[0][kCentreSample], 11);
    EXPECT_EQ(g.samples[1][kCentreSample], 11 + 23);
    EXPECT_EQ(g.samples[2][kCentreSample], 11 + 23 + 16);
    EXPECT_EQ(g.samples[3][kCentreSample], 11 + 23 + 16 + 1);
    for (int j = 1; j <= 11; ++j) {
        EXPECT_NEAR(g.k[11 + j], 0.01 + j * sigma, 1e-15);
        EXPECT_NEAR(g.k[11 + 23 - j], 0.02 - j * sigma, 1e-15);
    }
    EXPECT_EQ(g.k[11 + 23], 0.02);
    for (int j = 1; j <= 16; ++j) EXPECT_NEAR(g.k[34 + j], 0.02 + j * 0.00155 / 16, 1e-15);
    EXPECT_EQ(g.k[50], 0.02155);
    EXPECT_EQ(g.k[51], 0.02155);
    EXPECT_NEAR(g.k.back(), 0.02155 + 11 * sigma, 1e-15);
}

TEST(FineGrid, FirstPointNearZeroShrinksTheStepBelowIt)
{
    const double w = 0.0006, halfDeltaLambda = 0.05;
    std::vector<double> k{0.0005, 0.001};
    FineGridBuild build = buildFineGrid(k, lambdaForWidth(k, halfDeltaLambda, w), halfDeltaLambda, 0.0);
    ASSERT_FALSE(build.problem);
    const int m = build.grid.samples[0][kCentreSample];  // the point's fine index is m (0-based)
    EXPECT_GE(m, 11);
    EXPECT_GT(build.grid.k[0], 0.0);
    EXPECT_NEAR(build.grid.k[0], 0.0005 / (m + 1), 1e-18);
}

TEST(FineGrid, SamplesIncreaseAndReachNineNineStepsInARealisticRun)
{
    // 300 points of a 2.5 Å - 20 Å grid at 0.8°, with 3 % wavelength and 0.02° angle resolution.
    std::vector<double> lambda, k;
    for (int i = 1; i <= 300; ++i) {
        lambda.push_back((300 - i) * (17.5 / 299) + 2.5);
        k.push_back(waveVector(0.8, lambda.back()));
    }
    FineGridBuild build = buildFineGrid(k, lambda, 0.3, 0.01 / 0.8);
    ASSERT_FALSE(build.problem) << problemLine(*build.problem);
    const FineGrid& g = build.grid;
    for (std::size_t j = 1; j < g.k.size(); ++j) ASSERT_LT(g.k[j - 1], g.k[j]) << j;
    for (std::size_t i = 0; i < k.size(); ++i) {
        const auto& t = g.samples[i];
        EXPECT_EQ(g.k[static_cast<std::size_t>(t[kCentreSample])], k[i]);
        for (int s = 1; s < kSamples; ++s) ASSERT_LT(t[s - 1], t[s]) << i;
        const double reach = double(9.9f) * g.width[i] / 6;
        EXPECT_GE(k[i] - g.k[static_cast<std::size_t>(t[0])], reach);
        EXPECT_GE(g.k[static_cast<std::size_t>(t[kSamples - 1])] - k[i], reach);
    }
}

TEST(FineGrid, GridsThatCannotBeBuiltAreLogged)
{
    const double w = 0.0006, halfDeltaLambda = 0.05;
    std::vector<double> decreasing{0.02, 0.01};
    FineGridBuild build =
        buildFineGrid(decreasing, lambdaForWidth(decreasing, halfDeltaLambda, w), halfDeltaLambda, 0.0);
    ASSERT_TRUE(build.problem);
    const long long nn = static_cast<long long>((0.01 - 0.02) / (build.grid.width[1] / 6));
    EXPECT_EQ(problemLine(*build.problem), "  Pb nn n\x82gatif : " + std::to_string(nn) + "\r\n");
    EXPECT_LT(nn, -90);

    // Widths 3, 1, 6: the step between the last two points is set by the last neighbour the
    // window search meets (width 3), too coarse for the narrow middle point above it.
    std::vector<double> uneven{10, 11, 40};
    build = buildFineGrid(uneven, {10.0 / 3, 11.0, 40.0 / 6}, 1.0, 0.0);
    ASSERT_TRUE(build.problem);
    ASSERT_EQ(build.problem->text, problem::kFewAbove);
    ASSERT_EQ(build.problem->values.size(), 2u);
    const int r = std::stoi(build.problem->values[0]), c = std::stoi(build.problem->values[1]);
    EXPECT_EQ(r - c, 4);
    EXPECT_EQ(build.grid.k[static_cast<std::size_t>(c - 1)], 11.0);  // the log counts fine points from 1

    std::vector<double> k{0.01, 0.02};
    build = buildFineGrid(k, lambdaForWidth(k, halfDeltaLambda, w), halfDeltaLambda, 0.0, 40);
    ASSERT_TRUE(build.problem);
    EXPECT_EQ(problemLine(*build.problem), "  Pb fine grid above limit : 40\r\n");
    EXPECT_LE(build.grid.k.size(), 40u);

    // A neighbour a million times wider asks for more steps than any grid may hold.
    std::vector<double> wide{0.01, 0.010001};
    std::vector<double> lambda{0.01 * halfDeltaLambda / 1e-9, 0.010001 * halfDeltaLambda / 1e-3};
    build = buildFineGrid(wide, lambda, halfDeltaLambda, 0.0);
    ASSERT_TRUE(build.problem);
    EXPECT_EQ(problemLine(*build.problem), "  Pb fine grid above limit : 1000000\r\n");
}
