// Reflectivity kernel: Fresnel reflectivity of a bare substrate, films against an independent
// transfer-matrix computation, roughness, absorption, and the resolution window weights.
#include "engine/model/kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using reflectivity::LayerStack;
using reflectivity::StackKernel;
using cd = std::complex<double>;

namespace {

// Converts a density to a squared wave vector: kz² = k² − kFactor·Nb, so Nb 0.0207 gives kc =
// √(0.0012566·0.0207) ≈ 0.0051 Å⁻¹.
const double kFactor = 4.0 * M_PI * 1e-4;

// One line of the stack, top down; the last line is the substrate, whose thickness neither
// computation uses.
struct Line {
    cd density;
    double thickness;
    double roughness;
};

// Independent computation: product of interface and propagation matrices from the top down,
// with std::complex throughout; r = M21 / M11.
cd transferMatrixAmplitude(const std::vector<Line>& lines, double k)
{
    // The principal complex root: real above a line's edge, nearly imaginary below it, where the
    // wave is evanescent.
    auto kz = [&](const Line& l) { return std::sqrt(cd(k * k, 0.0) - kFactor * l.density); };
    using M = std::array<std::array<cd, 2>, 2>;
    auto times = [](const M& a, const M& b) {
        M c{};
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j];
        return c;
    };
    M total{{{cd(1), cd(0)}, {cd(0), cd(1)}}};
    cd above(k, 0.0);
    // Each pass multiplies in the interface from `above` into line i, then the propagation through
    // line i, and carries line i's kz down as the next `above`.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        cd below = kz(lines[i]);
        double s = lines[i].roughness;
        cd r = (above - below) / (above + below);
        // A Gaussian interface factor exp(−2·kz₁·kz₂·σ²) applies only for σ > 0, so zero or
        // negative roughness stays sharp.
        if (s > 0) r *= std::exp(-2.0 * above * below * s * s);
        total = times(total, M{{{cd(1), r}, {r, cd(1)}}});
        // The substrate is semi-infinite, so there is no phase through the last line.
        if (i + 1 < lines.size()) {
            cd phase = std::exp(cd(0, 1) * below * lines[i].thickness);
            total = times(total, M{{{1.0 / phase, cd(0)}, {cd(0), phase}}});
        }
        above = below;
    }
    return total[1][0] / total[0][0];
}

// Builds a LayerStack over local copies; `layers` counts lines less the substrate, and the arrays
// outlive the kernel, which is built and used inside the return.
double kernelReflectivity(const std::vector<Line>& lines, double k, const double* slope = nullptr)
{
    std::vector<cd> density;
    std::vector<double> thickness, roughness;
    for (const Line& l : lines) {
        density.push_back(l.density);
        thickness.push_back(l.thickness);
        roughness.push_back(l.roughness);
    }
    LayerStack stack;
    stack.layers = static_cast<int>(lines.size()) - 1;
    stack.density = density.data();
    stack.densitySlope = slope;
    stack.thickness = thickness.data();
    stack.roughness = roughness.data();
    return StackKernel(stack).reflectivity(k);
}

}  // namespace

TEST(ReflectivityKernel, BareSubstrateIsTotalBelowTheCriticalEdgeAndFresnelAbove)
{
    const double nb = 0.0207;
    const double kc = std::sqrt(kFactor * nb);
    EXPECT_NEAR(kc, 0.0051, 1e-4);
    std::vector<Line> substrate{{cd(nb, -0.0), 0.0, 0.0}};
    // Points at or above kc are skipped, so only total-reflection points are checked; 0.0050999 is
    // kept only if it stays below the edge.
    for (double k : {0.001, 0.003, 0.005, 0.0050999}) {
        if (k >= kc) continue;
        EXPECT_NEAR(kernelReflectivity(substrate, k), 1.0, 1e-12) << k;
    }
    for (double k : {0.0052, 0.006, 0.01, 0.05, 0.2}) {
        // Above the edge, kz is real: at k = 0.006, kz = √(3.6·10⁻⁵ − 2.60·10⁻⁵) ≈ 0.00316 and R ≈
        // (0.00284/0.00916)² ≈ 0.096.
        double kz = std::sqrt(k * k - kc * kc);
        double fresnel = std::pow((k - kz) / (k + kz), 2);
        EXPECT_NEAR(kernelReflectivity(substrate, k) / fresnel, 1.0, 1e-9) << k;
    }
    // A positive or a plain-zero imaginary part of the density gives the same edge.
    std::vector<Line> plusZero{{cd(nb, 0.0), 0.0, 0.0}};
    EXPECT_NEAR(kernelReflectivity(plusZero, 0.003), 1.0, 1e-12);
}

TEST(ReflectivityKernel, FilmsAgreeWithTransferMatrices)
{
    struct Case {
        const char* name;
        std::vector<Line> lines;
    };
    const std::vector<Case> cases{
        {"film, sharp", {{cd(0.04, 0), 100, 0}, {cd(0.0207, 0), 0, 0}}},
        {"film, rough", {{cd(0.04, 0), 100, 4}, {cd(0.0207, 0), 0, 7}}},
        {"film, absorbing", {{cd(0.04, -0.003), 150, 0}, {cd(0.0207, -0.0005), 0, 0}}},
        {"film, rough and absorbing", {{cd(0.06, -0.002), 80, 3}, {cd(0.0207, -0.0001), 0, 5}}},
        {"incident medium, two layers, substrate",
         {{cd(0, 0), 0, 0}, {cd(0.07, -0.001), 60, 2}, {cd(-0.005, 0), 35, 5}, {cd(0.0207, 0), 1, 3}}},
        {"negative density on top", {{cd(-0.0056, 0), 250, 6}, {cd(0.0347, -0.0002), 0, 2}}},
    };
    for (const Case& c : cases) {
        // Forty points from 0.002 to 0.1463, some below the substrate edge, so the evanescent
        // branch is compared too.
        for (double k = 0.002; k < 0.15; k += 0.0037) {
            cd r = transferMatrixAmplitude(c.lines, k);
            double expected = std::norm(r);
            double got = kernelReflectivity(c.lines, k);
            // An absolute floor of 10⁻¹² keeps the deep minima, where R is tiny, from failing on
            // relative error alone.
            EXPECT_NEAR(got, expected, 1e-12 + 1e-9 * expected) << c.name << " k=" << k;
        }
    }
}

TEST(ReflectivityKernel, RoughnessOfZeroOrBelowIsSharp)
{
    // A negative roughness gives exactly the factor 1, not exp of a positive exponent.
    EXPECT_EQ(reflectivity::roughnessFactor(cd(0.02, 0.001), cd(0.015, 0.002), 0.0), cd(1.0, 0.0));
    EXPECT_EQ(reflectivity::roughnessFactor(cd(0.02, 0.001), cd(0.015, 0.002), -3.0), cd(1.0, 0.0));
    std::vector<Line> sharp{{cd(0.04, 0), 100, 0}, {cd(0.0207, 0), 0, 0}};
    std::vector<Line> negative{{cd(0.04, 0), 100, -2}, {cd(0.0207, 0), 0, -5}};
    std::vector<Line> rough{{cd(0.04, 0), 100, 5}, {cd(0.0207, 0), 0, 5}};
    for (double k : {0.01, 0.05, 0.1}) {
        EXPECT_EQ(kernelReflectivity(sharp, k), kernelReflectivity(negative, k));
        // At these k, roughness only lowers the reflectivity of this film.
        EXPECT_LT(kernelReflectivity(rough, k), kernelReflectivity(sharp, k));
    }
}

TEST(ReflectivityKernel, DensitySlopeLowersTheImaginaryPartInProportionToK)
{
    std::vector<Line> sloped{{cd(0.04, -0.001), 100, 2}, {cd(0.0207, -0.0002), 0, 3}};
    const double slope[] = {0.05, 0.02};
    // At k = 0.02, the film's imaginary part becomes −0.001 − 0.05·0.02 = −0.002 in the fixed
    // copy, and the substrate's becomes −0.0002 − 0.0004 = −0.0006.
    for (double k : {0.004, 0.02, 0.08}) {
        std::vector<Line> fixed = sloped;
        fixed[0].density -= cd(0, slope[0] * k);
        fixed[1].density -= cd(0, slope[1] * k);
        EXPECT_NEAR(kernelReflectivity(sloped, k, slope), kernelReflectivity(fixed, k),
                    1e-13 + 1e-10 * kernelReflectivity(fixed, k));
    }
}

TEST(ReflectivityKernel, GridValuesAgreeWithTheScalarAmplitude)
{
    // The grid path may run four k at a time; it must agree with the scalar recursion, also
    // for a count that is not a multiple of four and with a k-proportional loss.
    std::vector<cd> density{cd(0, 0), cd(0.07, -0.001), cd(-0.005, 0), cd(0.0207, -0.0002)};
    std::vector<double> thickness{10, 60, 35, 0}, roughness{0, 2, 5, 3}, slope{0, 0.01, 0, 0.002};
    LayerStack stack;
    stack.layers = 3;
    stack.density = density.data();
    stack.densitySlope = slope.data();
    stack.thickness = thickness.data();
    stack.roughness = roughness.data();
    StackKernel kernel(stack);
    std::vector<double> k;
    // 103 points = 25·4 + 3, so the grid path leaves a remainder that is not a full group of four.
    for (int j = 0; j < 103; ++j) k.push_back(0.0005 + 0.0021 * j);
    std::vector<double> r(k.size());
    kernel.reflectivity(k.data(), k.size(), r.data());
    for (std::size_t j = 0; j < k.size(); ++j) {
        double scalar = std::norm(kernel.amplitude(k[j]));
        EXPECT_NEAR(r[j], scalar, 1e-13 + 1e-11 * scalar) << k[j];
        // The single-k call must give the grid's exact bits, not merely a near value.
        EXPECT_EQ(kernel.reflectivity(k[j]), r[j]) << k[j];
    }
}

TEST(ReflectivityKernel, UndefinedInputGivesUndefinedReflectivity)
{
    std::vector<Line> lines{{cd(NAN, 0), 100, 0}, {cd(0.0207, 0), 0, 0}};
    // A NaN density propagates into the result rather than being clamped.
    EXPECT_TRUE(std::isnan(kernelReflectivity(lines, 0.03)));
}

TEST(ResolutionWindow, WeightsAreGaussianCellsWithTheChosenLastCell)
{
    // Fine grid with a wider step at the top end so that the two last-cell rules differ.
    std::vector<double> k;
    // Twenty points 0.0001 apart, then a step of 0.0003, so the last cell's width depends on which
    // step the rule takes.
    for (int j = 0; j < 20; ++j) k.push_back(0.01 + 0.0001 * j);
    k.push_back(k.back() + 0.0003);
    reflectivity::ResolutionWindow window{};
    // Fine indices 0 to 20 with the centre at index 10, the point the Gaussian is centred on.
    for (int m = 0; m < 21; ++m) window.index[m] = m;
    const double w = 0.0005;
    reflectivity::setWindowWeights(k.data(), w, reflectivity::kEngineWeightRule, window);
    // With this value, the weight falls to half its centre value at Δk = w.
    const double ln2 = 0.6931471824645996;
    double total = 0;
    for (int m = 0; m < 20; ++m) {
        double d = k[m] - k[10];
        // Cells run between midpoints: index 19 spans half of 0.0001 below plus half of 0.0003
        // above, which is 0.0002.
        double cell = m < 19 ? 0.0001 : 0.0002;  // the 20th cell reaches half way to the wide step
        EXPECT_NEAR(window.weight[m], cell * std::exp(-ln2 * d * d / (w * w)), 1e-15) << m;
        total += window.weight[m];
    }
    // Previous-step rule: the last cell ends half of (K20 − K19) beyond K21.
    double d = k[20] - k[10];
    // The engine rule extends the last cell half the previous step past k20: 0.00015 + 0.00005 =
    // 0.0002 wide.
    double cell = (k[20] + 0.00005) - (k[19] + k[20]) / 2;
    EXPECT_NEAR(window.weight[20], cell * std::exp(-ln2 * d * d / (w * w)), 1e-16);
    EXPECT_NEAR(window.total, total + window.weight[20], 1e-16);
    // At Δk = w the Gaussian is half its centre value.
    EXPECT_NEAR(std::exp(-ln2), 0.5, 1e-7);

    reflectivity::ResolutionWindow own = window;
    reflectivity::setWindowWeights(k.data(), w, {reflectivity::LastCell::OwnStep, ln2}, own);
    // The own-step rule extends it half its own step of 0.0003, so the cell is 0.0003 wide.
    double ownCell = (k[20] + 0.00015) - (k[19] + k[20]) / 2;
    EXPECT_NEAR(own.weight[20], ownCell * std::exp(-ln2 * d * d / (w * w)), 1e-16);
    // Only the last cell depends on the rule; the other twenty weights are equal bit for bit.
    for (int m = 0; m < 20; ++m) EXPECT_EQ(own.weight[m], window.weight[m]);

    // A constant reflectivity averages to itself; a spike at the centre is weighted by g/Σg.
    std::vector<double> flat(21, 0.25);
    // The average is Σ weight·value / total, so a constant returns itself.
    EXPECT_NEAR(reflectivity::averageOverWindow(window, flat.data()), 0.25, 1e-15);
    std::vector<double> spike(21, 0.0);
    spike[10] = 1.0;
    // A unit spike at the centre leaves only the centre weight, divided by the total.
    EXPECT_DOUBLE_EQ(reflectivity::averageOverWindow(window, spike.data()), window.weight[10] / window.total);
}
