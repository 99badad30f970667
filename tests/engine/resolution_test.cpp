// Resolution widths, the fine grid and the windows of the data points.
#include "engine/model/resolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace sepdrin;

namespace {

Spectrum spectrumAt(std::vector<double> k)
{
    Spectrum s;
    s.k = std::move(k);
    s.lambda.assign(s.k.size(), 0.0);
    s.r.assign(s.k.size(), 0.1);
    s.sigma.assign(s.k.size(), 0.01);
    return s;
}

Resolution relativeWidth(double fullSpread)
{
    FitSettings s;
    s.fixedAngle = 1;
    s.constantDl = 1;
    s.theta = 1.0;
    s.wavelength = 5.0;
    s.angularSpread = fullSpread;
    return makeResolution(s, spectrumAt({0.01}));
}

std::string gridStop(const Resolution& r, const std::vector<double>& k, int capacity = kMaxFinePoints)
{
    FineGrid grid;
    std::string line;
    try {
        buildFineGrid(r, spectrumAt(k), grid, line, capacity);
    } catch (const EngineStop& stop) {
        return stop.line;
    }
    return "";
}

}  // namespace

TEST(Resolution, WidthsOfTheModes)
{
    // Fixed wavelength: θ becomes the angle of the middle of spectrum 1.
    FitSettings s;
    s.fixedAngle = 0;
    s.wavelength = 5.0;
    s.angularSpread = 0.02;
    s.wavelengthSpread = 0.1;
    Spectrum sp = spectrumAt({0.01, 0.03});
    Resolution r = makeResolution(s, sp);
    const double twoPi = 6.283185307179586, degree = 0.017453292519943295;
    EXPECT_DOUBLE_EQ(r.theta, std::asin(0.02 * 5.0 / twoPi) / degree);
    double deltaK = 0.01 * degree * twoPi / 5.0;
    EXPECT_DOUBLE_EQ(r.deltaK, deltaK);
    EXPECT_DOUBLE_EQ(halfWidth(r, 0.02, 0.0), std::hypot(0.05 * 0.02, twoPi * deltaK / 5.0));

    // Fixed angle, constant dl/l: half the angular spread times k.
    Resolution rel = relativeWidth(0.04);
    for (double k : {0.01, 0.05, 0.2}) EXPECT_DOUBLE_EQ(halfWidth(rel, k, 0.0), 0.02 * k);

    // Fixed angle, dl/l from the spreads and the wavelength of the point.
    s.fixedAngle = 1;
    s.constantDl = 0;
    s.theta = 2.0;
    Resolution tof = makeResolution(s, sp);
    EXPECT_DOUBLE_EQ(tof.theta, 2.0);
    EXPECT_DOUBLE_EQ(tof.fourPiSinTheta, 12.566370614359172 * std::sin(2.0 * degree));
    EXPECT_DOUBLE_EQ(halfWidth(tof, 0.02, 4.0), 0.02 * std::hypot(0.05 / 4.0, 0.01 / 2.0));
}

TEST(FineGrid, WithoutResolutionTheGridIsTheDataPoints)
{
    FitSettings s;
    s.wavelength = 5.0;
    Spectrum sp = spectrumAt({0.01, 0.02, 0.04});
    FineGrid grid;
    std::string line = "old";
    buildFineGrid(makeResolution(s, sp), sp, grid, line);
    EXPECT_FALSE(grid.withResolution);
    EXPECT_EQ(grid.k, sp.k);
    EXPECT_TRUE(line.empty());
    EXPECT_DOUBLE_EQ(grid.centreK(2), 0.04);
}

TEST(FineGrid, WindowsSpanTenIntervalsEachSide)
{
    std::vector<double> k;
    for (int i = 0; i < 40; ++i) k.push_back(0.01 + 0.0025 * i);
    Spectrum sp = spectrumAt(k);
    FineGrid grid;
    std::string line;
    buildFineGrid(relativeWidth(0.04), sp, grid, line);
    ASSERT_TRUE(grid.withResolution);
    EXPECT_EQ(line, " " + std::to_string(grid.size()) + " 40");
    for (int i = 0; i < 40; ++i) {
        const auto& w = grid.windows[i];
        EXPECT_DOUBLE_EQ(grid.k[w.index[10]], k[i]);
        for (int m = 1; m < 21; ++m) EXPECT_LT(w.index[m - 1], w.index[m]) << i;
        double s = grid.width[i] / 6.0;
        EXPECT_GE(k[i] - grid.k[w.index[0]], 9.899999618530273 * s * (1 - 1e-12));
        EXPECT_GE(grid.k[w.index[20]] - k[i], 9.899999618530273 * s * (1 - 1e-12));
        // Steps next to the point are at most its own width over 6.
        EXPECT_LE(grid.k[w.index[10] + 1] - k[i], s * (1 + 1e-12));
        EXPECT_GT(w.total, 0.0);
    }
    // The grid reaches at least 11 fine steps below the first point and beyond the last.
    EXPECT_GE(grid.windows[0].index[10], 11);
    EXPECT_GE(grid.size() - 1 - grid.windows[39].index[10], 11);
}

TEST(FineGrid, EqualPointsAndAFirstPointNearZero)
{
    Resolution r = relativeWidth(0.04);
    FineGrid grid;
    std::string line;
    Spectrum same = spectrumAt({0.02, 0.02, 0.021});
    buildFineGrid(r, same, grid, line);
    EXPECT_EQ(grid.windows[1].index[10], grid.windows[0].index[10] + 1);
    EXPECT_EQ(grid.k[grid.windows[1].index[10]], 0.02);

    // A huge spread: k1 − c·step would fall below 0, so the step becomes k1/(c + 1).
    Resolution wide = relativeWidth(2.0);
    Spectrum nearZero = spectrumAt({0.001, 0.0011});
    buildFineGrid(wide, nearZero, grid, line);
    EXPECT_GT(grid.k[0], 0.0);
    const int c = grid.windows[0].index[10];
    EXPECT_NEAR(grid.k[0], 0.001 / (c + 1), 1e-15);
}

TEST(FineGrid, StopsWithTheirListingLines)
{
    Resolution r = relativeWidth(0.04);
    EXPECT_EQ(gridStop(r, {0.01, 0.02, 0.015, 0.03}), "   erreur de sens :  -100 3");
    // A point of zero width next to the first: the first point's fine step would be 0.
    EXPECT_EQ(gridStop(r, {0.01, 0.0}), " Resolution width not positive or not finite at point : 1");
    // A neighbour 10^5 times wider would need more than 10^6 fine points.
    EXPECT_EQ(gridStop(relativeWidth(2.0), {1e-6, 0.1}), " Too many fine points (max=1000000) at point : 1");
    EXPECT_EQ(gridStop(r, {0.01, 0.02, 0.03}, 50), " Too many fine points (max=50) at point : 2");
    EXPECT_EQ(gridStop(r, {0.01, 0.02, 0.03}), "");
}

TEST(FineGrid, NotEnoughRoomAboveANarrowPointComesAfterTheGridLine)
{
    // Widths k/λ of the point: a narrow point between two wide ones. The gap above it takes the
    // step of its wider lower neighbour, too coarse for its own window.
    FitSettings s;
    s.fixedAngle = 1;
    s.constantDl = 0;
    s.theta = 1.0;
    s.wavelengthSpread = 2.0;  // Δλ = 1
    Spectrum sp = spectrumAt({0.010, 0.0105, 0.03});
    sp.lambda = {5.0, 21.0, 5.0};
    Resolution r = makeResolution(s, sp);
    FineGrid grid;
    std::string line;
    std::string stop;
    try {
        buildFineGrid(r, sp, grid, line);
    } catch (const EngineStop& e) {
        stop = e.line;
    }
    // The grid is complete: its line is there for the listing, before the stop line.
    EXPECT_EQ(line, " " + std::to_string(grid.size()) + " 3");
    const int q = static_cast<int>(std::find(grid.k.begin(), grid.k.end(), 0.0105) - grid.k.begin()) + 1;
    EXPECT_EQ(stop, "  pas assez d \x82"
                    "cart sur ll+  " + std::to_string(q + 3) + " " + std::to_string(q));
}
