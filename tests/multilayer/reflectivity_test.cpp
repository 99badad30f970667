// Reflectivity of the run's stack: Fresnel curve of bare silicon, films against an independent
// computation, the two spin states, absorption, and this library's resolution window.
#include "multilayer/calculation_run.h"
#include "multilayer/output_points.h"
#include "multilayer/stack_reflectivity.h"
#include "quillan_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "temp_folder.h"

using namespace vostane;
using multilayertest::Layer;
using multilayertest::QuillanPar;
using cd = std::complex<double>;

namespace {

const double kFourPiE6 = 4 * M_PI * 1e-6;  // kz² = k² − 4π·10⁻⁶·Nb for Nb in 10⁻⁶ Å⁻²

Calculation calculated(const QuillanPar& par)
{
    testsupport::TempFolder folder;
    testsupport::writeFile(folder.file("quillan.par"), par.bytes());
    Calculation run;
    std::optional<Problem> problem = calculate(folder.path(), run);
    EXPECT_FALSE(problem) << problemLine(*problem);
    return run;
}

// Independent: one film (or none) on a substrate, Airy sum with Névot–Croce factors.
double filmReflectivity(double k, cd film, double thickness, double topRoughness, cd substrate,
                        double substrateRoughness)
{
    auto kz = [&](cd nb) { return std::sqrt(cd(k * k) - kFourPiE6 * nb); };
    auto fresnel = [](cd a, cd b, double s) { return (a - b) / (a + b) * std::exp(-2.0 * a * b * s * s); };
    cd k0(k), k1 = kz(film), k2 = kz(substrate);
    cd r01 = fresnel(k0, k1, topRoughness), r12 = fresnel(k1, k2, substrateRoughness);
    cd phase = std::exp(cd(0, 2) * k1 * thickness);
    return std::norm((r01 + r12 * phase) / (1.0 + r01 * r12 * phase));
}

FineGrid pointsOnly(const std::vector<double>& k)
{
    FineGrid grid;
    grid.k = k;
    grid.width.assign(k.size(), 0.0);
    return grid;
}

LayerRow row(double nb, double absorption, double thickness, double roughness, double deltaNb = 0)
{
    return LayerRow{nb * 0.01, absorption * 0.01, thickness, roughness, deltaNb * 0.01};
}

}  // namespace

TEST(StackReflectivity, BareSiliconWithoutResolutionIsTheFresnelCurve)
{
    QuillanPar par;  // θ 0.5°, 2.5 Å to 20 Å, 50 points, no resolution, Si substrate
    Calculation run = calculated(par);
    ASSERT_EQ(run.reflectivity.size(), 50u);
    const double critical = std::sqrt(kFourPiE6 * 2.07);
    int below = 0, above = 0;
    for (std::size_t i = 0; i < 50; ++i) {
        const double k = waveVector(0.5, run.lambda[i]);
        const double r = run.reflectivity[i];
        if (k < critical) {
            ++below;
            EXPECT_NEAR(r, 1.0, 1e-12) << k;
        } else {
            ++above;
            const double kz = std::sqrt(k * k - kFourPiE6 * 2.07);
            EXPECT_NEAR(r, std::pow((k - kz) / (k + kz), 2), 1e-6 * r) << k;
            EXPECT_LT(r, 1.0);
        }
    }
    EXPECT_GT(below, 3);
    EXPECT_GT(above, 3);
}

TEST(StackReflectivity, ResolutionAveragesBareSiliconOverItsConvexTail)
{
    QuillanPar par;  // the window's defaults: 0.5°, δθ 0.05°, δλ 0.1 Å, 250 points
    par.deltaTheta = "0.05";
    par.deltaLambda = "0.1";
    par.points = "250";
    Calculation run = calculated(par);
    const double critical = std::sqrt(kFourPiE6 * 2.07);
    for (std::size_t i = 0; i < run.reflectivity.size(); ++i) {
        const double k = waveVector(0.5, run.lambda[i]);
        const double r = run.reflectivity[i];
        if (k < 0.8 * critical) {
            EXPECT_NEAR(r, 1.0, 1e-12) << k;  // every sample lies below the edge
        } else if (k > 1.5 * critical) {
            const double kz = std::sqrt(k * k - kFourPiE6 * 2.07);
            const double fresnel = std::pow((k - kz) / (k + kz), 2);
            EXPECT_GT(r, fresnel) << k;  // the tail is convex: its average lies above it
            EXPECT_LT(r, 1.1 * fresnel) << k;
        }
    }
}

TEST(StackReflectivity, FilmWithAndWithoutRoughnessMatchesAnIndependentComputation)
{
    std::vector<double> k;
    for (int i = 1; i <= 80; ++i) k.push_back(0.002 * i);
    struct Case {
        double filmRoughness, substrateRoughness, absorption;
    };
    for (Case c : {Case{0, 0, 0}, Case{5, 0, 0}, Case{0, 8, 0}, Case{4, 6, 0.5}}) {
        std::vector<LayerRow> rows{row(6.36, c.absorption, 250, c.filmRoughness), row(2.07, 0, 0, c.substrateRoughness)};
        std::vector<double> r = stackReflectivity(rows, Spin::None, pointsOnly(k), {});
        ASSERT_EQ(r.size(), k.size());
        for (std::size_t i = 0; i < k.size(); ++i) {
            const double expected = filmReflectivity(k[i], cd(6.36, -c.absorption / 3.6), 250, c.filmRoughness,
                                                     cd(2.07, 0), c.substrateRoughness);
            EXPECT_NEAR(r[i], expected, 1e-6 * expected + 1e-15) << "k " << k[i] << " roughness "
                                                                    << c.filmRoughness << "/" << c.substrateRoughness;
        }
    }
    // Roughness lowers R more and more at high k; a bare layer of thickness 0 changes nothing.
    std::vector<double> bareSharp = stackReflectivity({row(2.07, 0, 0, 0)}, Spin::None, pointsOnly(k), {});
    std::vector<double> bareRough = stackReflectivity({row(2.07, 0, 0, 10)}, Spin::None, pointsOnly(k), {});
    for (std::size_t i = 5; i < k.size(); ++i)
        EXPECT_LT(bareRough[i] / bareSharp[i], bareRough[i - 1] / bareSharp[i - 1]) << k[i];
    std::vector<double> sharp = stackReflectivity({row(6.36, 0, 250, 0), row(2.07, 0, 0, 0)}, Spin::None, pointsOnly(k), {});
    std::vector<double> extra =
        stackReflectivity({row(3, 0, 0, 0), row(6.36, 0, 250, 0), row(2.07, 0, 0, 0)}, Spin::None, pointsOnly(k), {});
    for (std::size_t i = 0; i < k.size(); ++i) EXPECT_NEAR(extra[i], sharp[i], 1e-12);
}

TEST(StackReflectivity, MagneticStackIsTheMeanOfBothSpinStates)
{
    QuillanPar magnetic;
    magnetic.deltaTheta = "0.02";
    magnetic.deltaLambda = "0.5";
    magnetic.layers = {Layer{8.0, 0, 120, 3, 2.0}, Layer{2.07, 0, 0, 2, 0}};
    QuillanPar up = magnetic, down = magnetic;
    up.layers[0] = Layer{10.0, 0, 120, 3, 0};
    down.layers[0] = Layer{6.0, 0, 120, 3, 0};
    Calculation both = calculated(magnetic), plus = calculated(up), minus = calculated(down);
    ASSERT_TRUE(both.parameters.magnetic);
    ASSERT_EQ(both.reflectivity.size(), 50u);
    bool differ = false;
    for (std::size_t i = 0; i < 50; ++i) {
        const double mean = (plus.reflectivity[i] + minus.reflectivity[i]) / 2;
        EXPECT_NEAR(both.reflectivity[i], mean, 1e-7 * mean) << i;
        differ = differ || std::fabs(plus.reflectivity[i] - minus.reflectivity[i]) > 0.01 * mean;
    }
    EXPECT_TRUE(differ);
}

TEST(StackReflectivity, AbsorbingLayersKeepEveryReflectivityAtMostOne)
{
    QuillanPar par;
    par.theta = "0.3";
    par.points = "200";
    par.deltaTheta = "0.01";
    par.deltaLambda = "0.3";
    par.layers = {Layer{4.0, 30, 80, 0, 0}, Layer{1.0, 5, 200, 3, 0}, Layer{6.0, 100, 0, 2, 0}};
    Calculation run = calculated(par);
    for (double r : run.reflectivity) {
        EXPECT_LE(r, 1.0);
        EXPECT_GT(r, 0.0);
    }
}

TEST(StackReflectivity, ResolutionWindowUsesTheLastSamplesOwnStep)
{
    // A window over uneven fine points: cells end at mid-points, the last one half its own step
    // beyond the last sample, each weighted by 2^(−(Δk/w)²) with ln 2 as 0.6931472.
    FineGrid grid;
    for (int j = 0; j < 21; ++j) grid.k.push_back(0.05 + 0.0001 * j + 0.00001 * j * j);
    grid.width = {0.0007};
    std::array<int, kSamples> samples;
    for (int s = 0; s < kSamples; ++s) samples[static_cast<std::size_t>(s)] = s;
    grid.samples = {samples};
    std::vector<reflectivity::ResolutionWindow> windows = resolutionWindows(grid);
    ASSERT_EQ(windows.size(), 1u);
    const std::vector<double>& x = grid.k;
    double left = x[0] - (x[1] - x[0]) / 2, total = 0;
    for (int s = 0; s < 21; ++s) {
        const double right = s < 20 ? (x[s] + x[s + 1]) / 2 : x[20] + (x[20] - x[19]) / 2;
        const double d = (x[s] - x[10]) / 0.0007;
        const double weight = (right - left) * std::exp(-d * d * 0.6931472);
        EXPECT_NEAR(windows[0].weight[s], weight, 1e-7 * weight) << s;
        total += weight;
        left = right;
    }
    EXPECT_NEAR(windows[0].total, total, 1e-7 * total);
}
