// The model of a spectrum: cost, high-q weight, smoothness penalty, incoherent term and the
// resolution average at the data points.
#include "engine/model/model.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sepdrin;

namespace {

LayerLine line(double nb, double thickness = 0, double roughness = 0)
{
    LayerLine l;
    l.nb1 = l.nb2 = nb;
    l.thickness = thickness;
    l.roughness = roughness;
    return l;
}

Spectrum spectrumAt(std::vector<double> k, std::vector<double> r)
{
    Spectrum s;
    s.k = std::move(k);
    s.r = std::move(r);
    s.sigma.resize(s.r.size());
    for (std::size_t i = 0; i < s.r.size(); ++i) s.sigma[i] = s.r[i] / 10;
    s.lambda.assign(s.k.size(), 0.0);
    s.rescale(1.0);
    return s;
}

FineGrid pointsOnly(const Spectrum& s)
{
    FineGrid g;
    g.k = s.k;
    g.width.assign(s.k.size(), 0.0);
    return g;
}

}  // namespace

TEST(SpectrumModel, CostOfLogResidualsWithTheHighQWeight)
{
    std::vector<LayerLine> lines{line(0.04, 120, 3), line(0.0207)};
    Spectrum probe = spectrumAt({0.01, 0.02, 0.035}, {1, 1, 1});
    FineGrid grid = pointsOnly(probe);
    SpectrumModel model;
    model.setAllDensities(lines, 1);
    CostSettings settings;
    model.evaluate(lines, grid, probe, settings);
    std::vector<double> rc = model.modelReflectivity();

    // Data equal to the model: cost 0.
    Spectrum exact = spectrumAt(probe.k, rc);
    EXPECT_NEAR(model.evaluate(lines, grid, exact, settings), 0.0, 1e-20);

    // Data off by a factor e at the first point only: t = 10 there.
    std::vector<double> off = rc;
    off[0] *= std::exp(1.0);
    Spectrum first = spectrumAt(probe.k, off);
    EXPECT_NEAR(model.evaluate(lines, grid, first, settings), 100.0, 1e-9);
    settings.highQWeight = 1;  // the first point never counts
    EXPECT_NEAR(model.evaluate(lines, grid, first, settings), 0.0, 1e-20);
    off = rc;
    off[2] *= std::exp(1.0);
    EXPECT_NEAR(model.evaluate(lines, grid, spectrumAt(probe.k, off), settings), 100.0 * 0.015, 1e-9);
    settings.highQWeight = 2;  // only 1 weights
    EXPECT_NEAR(model.evaluate(lines, grid, spectrumAt(probe.k, off), settings), 100.0, 1e-9);

    // A model reflectivity of 0 (or a zero σ) gives an undefined cost, never a low one.
    Spectrum zeroSigma = exact;
    zeroSigma.scaledSigma[1] = 0.0;
    zeroSigma.scaledR[1] = rc[1] * 2;
    EXPECT_FALSE(model.evaluate(lines, grid, zeroSigma, CostSettings{}) < 1e300);
}

TEST(SpectrumModel, SmoothnessPenalty)
{
    std::vector<LayerLine> lines{line(0.01, 50), line(0.04, 80), line(0.0207)};
    lines[0].absorption = 0.036;  // Im ρ(1) = −0.036/3.6
    Spectrum s = spectrumAt({0.02}, {1e-3});
    FineGrid grid = pointsOnly(s);
    SpectrumModel model;
    model.setAllDensities(lines, 1);
    CostSettings settings;
    double plain = model.evaluate(lines, grid, s, settings);
    settings.constraint = 5.0;
    EXPECT_DOUBLE_EQ(model.evaluate(lines, grid, s, settings), plain);  // no flags: no penalty
    lines[1].smoothness = 2;
    double im = 0.036 / 3.5999999046325684;
    EXPECT_NEAR(model.evaluate(lines, grid, s, settings) - plain, 5.0 * 2 * (0.01 - 0.04) * (0.01 - 0.04), 1e-15);
    lines[1].smoothness = 0;
    lines[0].smoothness = 1;
    EXPECT_NEAR(model.evaluate(lines, grid, s, settings) - plain, 5.0 * (0.01 * 0.01 - im * im), 1e-15);
}

TEST(SpectrumModel, IncoherentTermGrowsWithKInTheFixedAngleMode)
{
    std::vector<LayerLine> lines{line(0.04, 100, 2), line(0.0207)};
    lines[0].incoherent = 0.5;
    Spectrum s = spectrumAt({0.01, 0.05}, {1e-3, 1e-5});
    FineGrid grid = pointsOnly(s);
    SpectrumModel model;
    model.setAllDensities(lines, 1);
    CostSettings settings;
    settings.fixedAngle = 1;
    settings.fourPiSinTheta = 0.2;
    settings.wavelength = 5.0;
    model.evaluate(lines, grid, s, settings);
    std::vector<double> rc = model.modelReflectivity();
    for (int i = 0; i < 2; ++i) {
        // The same stack with the imaginary part set by hand at that k.
        std::vector<LayerLine> fixedLines = lines;
        fixedLines[0].incoherent = 0;
        fixedLines[0].absorption = 3.5999999046325684 * (0.5 * s.k[i] / 0.2);
        SpectrumModel plain;
        plain.setAllDensities(fixedLines, 1);
        Spectrum one = spectrumAt({s.k[i]}, {1e-3});
        plain.evaluate(fixedLines, pointsOnly(one), one, CostSettings{});
        EXPECT_NEAR(rc[i], plain.modelReflectivity()[0], 1e-12 * rc[i]) << i;
    }
    // Fixed wavelength: the incoherent term is a constant loss of incoherent/(2λ).
    settings.fixedAngle = 0;
    model.evaluate(lines, grid, s, settings);
    std::vector<LayerLine> constant = lines;
    constant[0].incoherent = 0;
    constant[0].absorption = 3.5999999046325684 * (0.5 / 10.0);
    SpectrumModel plain;
    plain.setAllDensities(constant, 1);
    plain.evaluate(constant, grid, s, CostSettings{});
    EXPECT_NEAR(model.modelReflectivity()[1], plain.modelReflectivity()[1], 1e-12 * plain.modelReflectivity()[1]);
}

TEST(SpectrumModel, ResolutionAverageAtTheDataPoints)
{
    FitSettings fs;
    fs.fixedAngle = 1;
    fs.constantDl = 1;
    fs.theta = 1;
    fs.wavelength = 5;
    fs.angularSpread = 0.06;
    Spectrum s = spectrumAt({0.01, 0.012, 0.015, 0.02}, {0.5, 0.1, 0.01, 1e-3});
    Resolution r = makeResolution(fs, s);
    FineGrid grid;
    std::string gridLine;
    buildFineGrid(r, s, grid, gridLine);
    std::vector<LayerLine> lines{line(0.06, 150, 4), line(0.0207, 0, 3)};
    SpectrumModel model;
    model.setAllDensities(lines, 1);
    model.evaluate(lines, grid, s, CostSettings{});
    const std::vector<double>& rf = model.fineReflectivity();
    ASSERT_EQ(rf.size(), grid.k.size());
    for (int i = 0; i < 4; ++i) {
        const auto& w = grid.windows[i];
        double num = 0, den = 0;
        for (int m = 0; m < 21; ++m) {
            num += w.weight[m] * rf[w.index[m]];
            den += w.weight[m];
        }
        EXPECT_DOUBLE_EQ(model.modelReflectivity()[i], num / den);
        EXPECT_NE(model.modelReflectivity()[i], rf[w.index[10]]);  // averaged, not the centre value
    }
    // A grid whose windows were made without their table is averaged one window after the
    // other, to the same bits.
    const std::vector<double> withTable = model.modelReflectivity();
    grid.table = {};
    model.evaluate(lines, grid, s, CostSettings{});
    EXPECT_EQ(model.modelReflectivity(), withTable);
}
