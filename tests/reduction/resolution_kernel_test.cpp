// Each reduced point's resolution kernel against a Monte Carlo of the neutrons its geometry lets
// through (chopper discs, time channel, two slits, distances), and the kernel written into the
// ORSO file beside a reduced curve.
#include "reduction/resolution_kernel.h"

#include "common/orso_file.h"
#include "reduction/curve_output.h"
#include "reduction/orso_output.h"
#include "common/files_read.h"
#include "orso_rules.h"
#include "reduction_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

using namespace reduction;

namespace {

// The instrument as the Monte Carlo flies its neutrons.
struct Instrument {
    double channelWidth;  // µs
    double path;          // m, from the (first) chopper disc to the detector
    double discs;         // m between the two discs; 0: one chopper opening at t = 0
    double thetaDegrees;
    double slit1, slit2;  // mm
    double slits12;       // m
};

constexpr double kPi = 3.14159265358979323846;

// Qz/Qz₀ of neutrons counted in the channel whose centre is `centre` (µs) at the point's
// wavelength lambda0 (Å): a flat spectrum of wavelengths and of times at the first disc, kept
// when they pass the first disc before it closes (t = 0) and reach the second after it opens
// (t = 0); a flat illumination of each slit.
std::vector<double> monteCarloRatios(const Instrument& m, double lambda0, double centre, std::size_t wanted)
{
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double theta0 = m.thetaDegrees * kPi / 180, q0 = 4 * kPi * std::sin(theta0) / lambda0;
    std::vector<double> ratios;
    ratios.reserve(wanted);
    while (ratios.size() < wanted) {
        // The time the neutron is counted at, within the channel.
        const double detected = centre + m.channelWidth * (unit(random) - 0.5);
        double lambda = detected / (252.77 * m.path);  // one chopper opening at t = 0
        if (m.discs > 0) {
            // Through the first disc before it closes, through the second after it opens.
            lambda = lambda0 * (0.8 + 0.4 * unit(random));
            const double atFirstDisc = detected - 252.77 * lambda * m.path;
            if (!(atFirstDisc <= 0 && atFirstDisc + 252.77 * lambda * m.discs >= 0))
                continue;
        }
        const double y1 = m.slit1 * (unit(random) - 0.5), y2 = m.slit2 * (unit(random) - 0.5);
        const double theta = theta0 + std::atan((y2 - y1) / (m.slits12 * 1000));
        ratios.push_back(4 * kPi * std::sin(theta) / lambda / q0);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

struct Moments {
    double mean = 0, sigma = 0;
};

Moments moments(const std::vector<double>& x, const std::vector<double>& w)
{
    Moments m;
    for (std::size_t i = 0; i < x.size(); ++i)
        m.mean += w[i] * x[i];
    for (std::size_t i = 0; i < x.size(); ++i)
        m.sigma += w[i] * (x[i] - m.mean) * (x[i] - m.mean);
    m.sigma = std::sqrt(m.sigma);
    return m;
}

// The kernel's table (abscissae in Qz/qz) against the Monte Carlo's ratios: the relative
// difference of the widths (σ), and the largest difference of the cumulative distributions at
// the edges of the table's cells.
struct Comparison {
    double width, shape;
};

Comparison compare(const std::vector<double>& ratioNodes, const std::vector<double>& weights,
                   const std::vector<double>& sortedRatios)
{
    const std::vector<double> equal(sortedRatios.size(), 1.0 / static_cast<double>(sortedRatios.size()));
    const Moments table = moments(ratioNodes, weights), carlo = moments(sortedRatios, equal);
    Comparison c{std::fabs(table.sigma / carlo.sigma - 1), 0};
    double cumulative = 0;
    for (std::size_t j = 0; j + 1 < ratioNodes.size(); ++j) {
        cumulative += weights[j];
        const double edge = (ratioNodes[j] + ratioNodes[j + 1]) / 2;
        const double below = static_cast<double>(std::upper_bound(sortedRatios.begin(), sortedRatios.end(), edge) -
                                                 sortedRatios.begin()) /
                             static_cast<double>(sortedRatios.size());
        c.shape = std::max(c.shape, std::fabs(cumulative - below));
    }
    return c;
}

ReductionControls controlsOf(const Instrument& m)
{
    ReductionControls c;
    c.ChannelWidth = std::to_string(m.channelWidth);
    c.TofLength = std::to_string(m.path);
    c.SampleDetector = "0";
    c.Angle = std::to_string(m.thetaDegrees);
    c.AngleInDegrees = true;
    c.Slit1Aperture = std::to_string(m.slit1);
    c.Slit2Aperture = std::to_string(m.slit2);
    c.Slits12 = std::to_string(m.slits12);
    c.Multidiscs = m.discs > 0;
    c.DiscDistance = std::to_string(m.discs);
    return c;
}

}  // namespace

// Chopper discs much wider than the channel (a box in wavelength), discs as wide as the channel
// (a triangle), a single chopper (the channel alone), slits that differ or match: each kernel
// within 1 % of the Monte Carlo in width and in its cumulative distribution.
TEST(ResolutionKernel, MatchesAMonteCarloOfItsGeometry)
{
    struct Case {
        const char* name;
        Instrument instrument;
        double centre;  // µs: the channel's centre
    };
    const Case cases[] = {
        {"wide discs, unequal slits", {64, 6.25, 0.508, 0.5, 1, 0.5, 2}, 7000},
        {"discs as wide as the channel", {400, 7.0, 0.1, 1.2, 0.8, 0.8, 2.5}, 12000},
        {"one chopper, one slit much wider", {128, 5.0, 0, 0.8, 2, 0.2, 1.8}, 5000},
        {"narrow angle spread, long wavelength", {64, 6.25, 0.508, 3, 0.1, 0.1, 3}, 25000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Instrument& m = c.instrument;
        const std::optional<KernelGeometry> geometry = kernelGeometry(controlsOf(m));
        ASSERT_TRUE(geometry);
        const double lambda0 = c.centre / (252.77 * (m.path - m.discs / 2));
        const double q0 = 4 * kPi * std::sin(m.thetaDegrees * kPi / 180) / lambda0;
        const QzKernel kernel = qzKernel(*geometry, lambda0, q0);
        ASSERT_EQ(kernel.qz.size(), kKernelNodes);
        double sum = 0;
        std::vector<double> ratios;
        for (std::size_t j = 0; j < kernel.qz.size(); ++j) {
            sum += kernel.weight[j];
            EXPECT_GE(kernel.weight[j], 0.0);
            if (j > 0) {
                EXPECT_GT(kernel.qz[j], kernel.qz[j - 1]);
            }
            ratios.push_back(kernel.qz[j] / q0);
        }
        EXPECT_NEAR(sum, 1.0, 1e-12);
        const Comparison difference = compare(ratios, kernel.weight, monteCarloRatios(m, lambda0, c.centre, 400000));
        EXPECT_LT(difference.width, 0.01);
        EXPECT_LT(difference.shape, 0.01);
    }
}

namespace {

class ScriptedDialog : public OutputNameDialog {
public:
    std::optional<std::string> chooseOutputName(const std::string&, const std::string&) override { return answer; }
    std::optional<std::string> answer;
};

// A reduction of made-up runs on a multidisc chopper, saved in Q.
struct ReducedRun {
    ReducedRun()
    {
        std::vector<std::uint16_t> counts;
        for (int i = 0; i < 40; ++i)
            counts.push_back(static_cast<std::uint16_t>(200 + 37 * i % 300));
        testfixture::writeRaw(folder.file("tv01000.dat"), testfixture::RawSpec{.channels = "040", .counts = counts});
        testfixture::writeRaw(folder.file("direct.dat"),
                              testfixture::RawSpec{.channels = "040", .counts = std::vector<std::uint16_t>(40, 5000)});
        auto& c = t.controls;
        c.Reflected = folder.file("tv01000.dat");
        c.DirectLow = folder.file("direct.dat");
        c.TimeNormalisation = true;
        c.Angle = "0.5";
        c.Delay = "1371.25";
        c.ChannelWidth = "64";
        c.TofLength = "6.25";
        c.Slits12 = "2";
        c.Slit1Aperture = "1";
        c.Slit2Aperture = "0.5";
        c.Multidiscs = true;
        c.DiscDistance = "0.508";
    }
    std::string save(const std::string& name, bool kernel = true)
    {
        if (kernel)
            setenv("SUITE_RESOLUTION_KERNEL", "1", 1);
        dialog.answer = folder.file(name);
        saveCurve(t.ctx, dialog, CurveMode::Q, true);
        unsetenv("SUITE_RESOLUTION_KERNEL");
        return folder.file(name) + ".ort";
    }
    testsupport::TempFolder folder;
    testfixture::Context t;
    ScriptedDialog dialog;
};

}  // namespace

// The kernel tovrel writes beside a reduced curve, read back from its file, is each point's
// Monte Carlo within 1 % in width and shape; readers that do not ask for the columns read the
// four leading ones as before.
TEST(ResolutionKernel, WrittenBesideAReducedCurveAsTheMonteCarloOfTheRun)
{
    ReducedRun run;
    const std::string orso = run.save("q.00");
    ASSERT_TRUE(run.t.view.boxes.empty()) << run.t.view.boxes[0].text;
    common::OrsoReadOptions options;
    options.extraColumns = true;
    common::OrsoCurve read;
    ASSERT_TRUE(common::readOrsoFile(orso, read, options).ok());
    ASSERT_EQ(read.extraNames.size(), 2 * kKernelNodes);
    EXPECT_EQ(read.extraNames.front(), "kernel_Qz_1");
    EXPECT_EQ(read.extraNames[kKernelNodes], "kernel_w_1");
    EXPECT_EQ(read.extraNames.back(), "kernel_w_21");
    common::OrsoCurve plain;
    ASSERT_TRUE(common::readOrsoFile(orso, plain).ok());
    EXPECT_EQ(plain.k, read.k);
    EXPECT_TRUE(plain.extra.empty());

    const Instrument m{64, 6.25, 0.508, 0.5, 1, 0.5, 2};
    const double theta = 0.5 * 3.1415926 / 180;
    for (std::size_t point : {std::size_t{0}, read.size() / 2, read.size() - 1}) {
        SCOPED_TRACE(point);
        const double qz = 2 * read.k[point];
        const double lambda0 = 4 * kPi * std::sin(theta) / qz;
        const double centre = 252.77 * lambda0 * (m.path - m.discs / 2);
        std::vector<double> ratios, weights;
        for (std::size_t j = 0; j < kKernelNodes; ++j) {
            ratios.push_back(read.extra[j][point] / qz);
            weights.push_back(read.extra[kKernelNodes + j][point]);
        }
        Instrument exact = m;
        exact.thetaDegrees = theta * 180 / kPi;
        const Comparison difference = compare(ratios, weights, monteCarloRatios(exact, lambda0, centre, 400000));
        EXPECT_LT(difference.width, 0.01);
        EXPECT_LT(difference.shape, 0.01);
    }
}

// Not asked, or without the geometry (no slit distance), the file keeps its four columns; asked,
// its rows are the same four numbers followed by the kernel's.
TEST(ResolutionKernel, OnlyWhenAskedAndTheGeometryGivesIt)
{
    ReducedRun run;
    const std::string with = run.save("with.00");
    const std::string without = run.save("without.00", false);
    run.t.controls.Slits12 = "0";
    const std::string noGeometry = run.save("nogeometry.00");
    for (const std::string& orso : {without, noGeometry}) {
        common::OrsoReadOptions options;
        options.extraColumns = true;
        common::OrsoCurve read;
        ASSERT_TRUE(common::readOrsoFile(orso, read, options).ok());
        EXPECT_TRUE(read.extraNames.empty());
        EXPECT_EQ(testsupport::readFile(orso).find("kernel"), std::string::npos);
    }
    const std::vector<std::string> rowsWith = common::splitLines(testsupport::readFile(with));
    const std::vector<std::string> rowsWithout = common::splitLines(testsupport::readFile(without));
    std::size_t rows = 0;
    for (std::size_t i = 0, j = 0; i < rowsWith.size() && j < rowsWithout.size(); ++i, ++j) {
        while (i < rowsWith.size() && rowsWith[i].starts_with("#")) ++i;
        while (j < rowsWithout.size() && rowsWithout[j].starts_with("#")) ++j;
        if (i == rowsWith.size() || j == rowsWithout.size() || rowsWithout[j].empty())
            break;
        EXPECT_EQ(rowsWith[i].substr(0, rowsWithout[j].size() + 1), rowsWithout[j] + " ");
        ++rows;
    }
    EXPECT_EQ(rows, 40u);
    EXPECT_EQ(testsupport::orsoRuleFaults(testsupport::readFile(with)), std::vector<std::string>{});
}
