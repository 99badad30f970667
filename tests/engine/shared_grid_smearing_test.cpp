// Every point's Gaussian from one shared fine grid: against a direct convolution of the exact
// reflectivity at every point (a nickel film, a titanium/nickel multilayer, a film whose points
// each have their own σ, a thick film), the weights, the same bits on any thread count and path, a changed σ
// on the same grid and the grid's refusals.
#include "engine/model/shared_grid_smearing.h"
#include "engine/model/kernel.h"
#include "engine/model/worker_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using reflectivity::GaussianSmearing;
using reflectivity::StackKernel;

namespace {

const double kFwhmPerSigma = 2.0 * std::sqrt(2.0 * std::log(2.0));

// A stack from the top line down to the substrate: Nb (10⁻⁴ Å⁻²), thickness (Å), roughness (Å).
struct Stack {
    std::vector<std::complex<double>> density;
    std::vector<double> thickness, roughness;

    void add(double nb, double d, double sigma)
    {
        density.emplace_back(nb, 0.0);
        thickness.push_back(d);
        roughness.push_back(sigma);
    }
    reflectivity::LayerStack layers() const
    {
        reflectivity::LayerStack s;
        s.layers = static_cast<int>(density.size()) - 1;
        s.density = density.data();
        s.thickness = thickness.data();
        s.roughness = roughness.data();
        return s;
    }
};

const double kNickel = 0.0941, kTitanium = -0.0195, kSilicon = 0.0207;

Stack nickelFilm()
{
    Stack s;
    s.add(kNickel, 500.0, 4.0);
    s.add(kSilicon, 0.0, 2.0);
    return s;
}

// Ten bilayers of 50 Å nickel on 50 Å titanium, 1000 Å in all, on silicon.
Stack titaniumNickel()
{
    Stack s;
    for (int i = 0; i < 10; ++i) {
        s.add(kNickel, 50.0, 3.0);
        s.add(kTitanium, 50.0, 3.0);
    }
    s.add(kSilicon, 0.0, 3.0);
    return s;
}

Stack thickFilm()
{
    Stack s;
    s.add(kNickel, 3000.0, 1.0);
    s.add(kTitanium, 800.0, 1.0);
    s.add(kSilicon, 0.0, 1.0);
    return s;
}

std::vector<double> evenly(double from, double to, int n)
{
    std::vector<double> k;
    for (int i = 0; i < n; ++i) k.push_back(from + (to - from) * i / (n - 1));
    return k;
}

// ∫R(|k'|)·exp(−(k'−k)²/2σ²)dk' over ±6 σ by Simpson's rule on 12,000 intervals, divided by the
// same sum of the Gaussian alone.
double convolved(const StackKernel& kernel, double k, double sigma)
{
    constexpr int intervals = 12000;
    const double h = 12.0 * sigma / intervals;
    std::vector<double> x(intervals + 1), r(x.size());
    for (int i = 0; i <= intervals; ++i) x[i] = std::abs(k - 6.0 * sigma + i * h);
    kernel.reflectivity(x.data(), x.size(), r.data());
    double sum = 0.0, weights = 0.0;
    for (int i = 0; i <= intervals; ++i) {
        const double d = -6.0 * sigma + i * h;
        const double w = (i == 0 || i == intervals ? 1.0 : i % 2 ? 4.0 : 2.0) * std::exp(-d * d / (2 * sigma * sigma));
        sum += w * r[i];
        weights += w;
    }
    return sum / weights;
}

struct Case {
    const char* name;
    std::function<Stack()> stack;
    std::vector<double> k, sigma;
};

std::vector<Case> cases()
{
    std::vector<Case> c;
    // 135 points at 5 % dQ/Q (full width at half maximum), the critical edges of silicon and
    // nickel inside.
    Case film{"nickel film at 5 % dQ/Q", nickelFilm, evenly(0.005, 0.1, 135), {}};
    for (double k : film.k) film.sigma.push_back(0.05 * k / kFwhmPerSigma);
    c.push_back(film);
    Case multilayer{"Ti/Ni multilayer at 2.1 % dQ/Q (σ)", titaniumNickel, evenly(0.005, 0.125, 200), {}};
    for (double k : multilayer.k) multilayer.sigma.push_back(0.021 * k);
    c.push_back(multilayer);
    // σ growing five times along the curve from a point whose Gaussian reaches below k = 0.
    Case own{"nickel film with each point's own σ", nickelFilm, evenly(0.001, 0.1, 150), {}};
    for (std::size_t i = 0; i < own.k.size(); ++i) own.sigma.push_back(2e-4 * (1.0 + 4.0 * i / (own.k.size() - 1.0)));
    c.push_back(own);
    // A thick film at 1 % dQ/Q (full width), whose fringes crowd in near nickel's critical edge.
    Case thick{"3000 Å nickel on 800 Å titanium at 1 % dQ/Q", thickFilm, evenly(0.003, 0.08, 400), {}};
    for (double k : thick.k) thick.sigma.push_back(0.01 * k / kFwhmPerSigma);
    c.push_back(thick);
    return c;
}

TEST(GaussianSmearing, AgreesWithADirectConvolutionAtEveryPoint)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Stack stack = c.stack();
        const StackKernel kernel(stack.layers());
        GaussianSmearing smearing;
        smearing.build(c.k.data(), c.sigma.data(), c.k.size(), reflectivity::smearingDesignOf(stack.layers()));
        std::vector<double> fine, curve(c.k.size());
        smearing.curve(kernel, fine, curve.data());
        double largest = 0.0;
        for (std::size_t i = 0; i < c.k.size(); ++i) {
            const double direct = convolved(kernel, c.k[i], c.sigma[i]);
            EXPECT_NEAR(curve[i] / direct, 1.0, 1e-4) << "point " << i + 1 << " at k " << c.k[i];
            largest = std::max(largest, std::abs(curve[i] / direct - 1.0));
        }
        std::printf("%s: %zu points, %zu nodes, largest relative difference %.2g\n", c.name, c.k.size(),
                    smearing.nodes().size(), largest);
    }
}

TEST(GaussianSmearing, EachPointsWeightsSumToOneOverIncreasingNodes)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Stack stack = c.stack();
        GaussianSmearing smearing;
        smearing.build(c.k.data(), c.sigma.data(), c.k.size(), reflectivity::smearingDesignOf(stack.layers()));
        const std::vector<double>& nodes = smearing.nodes();
        ASSERT_FALSE(nodes.empty());
        EXPECT_GE(nodes.front(), 0.0);
        for (std::size_t j = 1; j < nodes.size(); ++j) ASSERT_LT(nodes[j - 1], nodes[j]) << "node " << j;
        for (std::size_t i = 0; i < smearing.points(); ++i) {
            double sum = 0.0;
            for (std::size_t j = smearing.firstNode(i); j < smearing.firstNode(i) + smearing.nodeCount(i); ++j) {
                EXPECT_GE(smearing.weight(i, j), 0.0);
                sum += smearing.weight(i, j);
            }
            EXPECT_NEAR(sum, 1.0, 1e-13) << "point " << i + 1;
        }
    }
}

TEST(GaussianSmearing, TheSameBitsOnOneThreeAndEightThreadsTwiceAndOnEveryPath)
{
    // The multilayer at 0.3 % dQ/Q (σ): many more nodes than one thread computes alone, which the
    // kernel splits.
    Case c = cases()[1];
    for (std::size_t i = 0; i < c.k.size(); ++i) c.sigma[i] = 0.003 * c.k[i];
    const Stack stack = c.stack();
    const StackKernel kernel(stack.layers());
    GaussianSmearing smearing;
    smearing.build(c.k.data(), c.sigma.data(), c.k.size(), reflectivity::smearingDesignOf(stack.layers()));
    ASSERT_GE(smearing.nodes().size() * stack.density.size(), reflectivity::kSplitWork);
    auto curveOn = [&](int threads) {
        reflectivity::setEvaluationThreads(threads);
        std::vector<double> fine, curve(c.k.size());
        smearing.curve(kernel, fine, curve.data());
        reflectivity::setEvaluationThreads(0);
        return curve;
    };
    const std::vector<double> one = curveOn(1);
    const long long splits = reflectivity::splitRuns();
    for (int threads : {1, 3, 8}) {
        EXPECT_EQ(curveOn(threads), one) << threads << " threads";
        EXPECT_EQ(curveOn(threads), one) << threads << " threads, again";
    }
    EXPECT_GT(reflectivity::splitRuns(), splits);
    // The average alone on each path the processor has, from the same fine reflectivities.
    std::vector<double> fine(smearing.nodes().size()), scalar(c.k.size()), vector(c.k.size());
    kernel.reflectivity(smearing.nodes().data(), fine.size(), fine.data());
    ASSERT_TRUE(reflectivity::useKernelPath(reflectivity::KernelPath::Scalar));
    smearing.average(fine.data(), scalar.data());
    reflectivity::useBestKernelPath();
    smearing.average(fine.data(), vector.data());
    EXPECT_EQ(scalar, vector);
}

TEST(GaussianSmearing, AChangedSigmaMovesTheWeightsWhileTheGridReachesAndIsRefusedPastIt)
{
    const Case c = cases()[0];
    const Stack stack = c.stack();
    const StackKernel kernel(stack.layers());
    const reflectivity::SmearingDesign design = reflectivity::smearingDesignOf(stack.layers());
    GaussianSmearing smearing;
    smearing.build(c.k.data(), c.sigma.data(), c.k.size(), design);
    const std::vector<double> nodes = smearing.nodes();
    std::vector<double> fine, before(c.k.size());
    smearing.curve(kernel, fine, before.data());

    auto scaled = [&](double factor) {
        std::vector<double> s = c.sigma;
        for (double& x : s) x *= factor;
        return s;
    };
    // Within the grid's reach, the weights of the new σ on the same nodes: the curve a grid built
    // for the new σ gives.
    for (double factor : {1.06, 0.95}) {
        SCOPED_TRACE(factor);
        const std::vector<double> sigma = scaled(factor);
        ASSERT_TRUE(smearing.reweigh(sigma.data()));
        EXPECT_EQ(smearing.nodes(), nodes);
        GaussianSmearing fresh;
        fresh.build(c.k.data(), sigma.data(), c.k.size(), design);
        std::vector<double> moved(c.k.size()), rebuilt(c.k.size());
        smearing.curve(kernel, fine, moved.data());
        fresh.curve(kernel, fine, rebuilt.data());
        for (std::size_t i = 0; i < c.k.size(); ++i) EXPECT_NEAR(moved[i] / rebuilt[i], 1.0, 2e-5) << "point " << i + 1;
    }
    ASSERT_TRUE(smearing.reweigh(c.sigma.data()));
    std::vector<double> back(c.k.size());
    smearing.curve(kernel, fine, back.data());
    EXPECT_EQ(back, before);

    // Past it (too wide a Gaussian for the range, too narrow for the density, one point's σ not
    // positive): refused, and nothing changes.
    std::vector<double> zero = c.sigma;
    zero[7] = 0.0;
    for (const std::vector<double>& sigma : {scaled(1.5), scaled(0.5), zero}) {
        EXPECT_FALSE(smearing.reweigh(sigma.data()));
        EXPECT_EQ(smearing.nodes(), nodes);
        std::vector<double> same(c.k.size());
        smearing.curve(kernel, fine, same.data());
        EXPECT_EQ(same, before);
    }
}

TEST(GaussianSmearing, APointWithoutAFiniteKOrAUsableSigmaIsRefusedByNumber)
{
    const Stack stack = nickelFilm();
    const reflectivity::SmearingDesign design = reflectivity::smearingDesignOf(stack.layers());
    const std::vector<double> k{0.01, 0.02, 0.03};
    struct Bad {
        std::vector<double> k, sigma;
        std::string message;
    };
    const std::vector<Bad> bad{
        {k, {1e-4, 1e-4, 0.0}, "The resolution σ is not finite and positive at point 3"},
        {k, {1e-4, -1e-4, 1e-4}, "The resolution σ is not finite and positive at point 2"},
        {k, {NAN, 1e-4, 1e-4}, "The resolution σ is not finite and positive at point 1"},
        {k, {1e-4, 1e-13, 1e-4}, "The resolution σ is below 1e-9 of k at point 2"},
        {{0.01, INFINITY, 0.03}, {1e-4, 1e-4, 1e-4}, "k is not a finite number at point 2"},
    };
    for (const Bad& b : bad) {
        GaussianSmearing smearing;
        try {
            smearing.build(b.k.data(), b.sigma.data(), b.k.size(), design);
            ADD_FAILURE() << "accepted: " << b.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
}

// A skewed kernel of each point, as the reduction writes one: a box of wavelengths (8 % of k)
// under a trapezoid of angles, here a trapezoid of base k·[0.93, 1.05] and top k·[0.97, 1.01],
// tabulated at 21 abscissae with each cell's probability (Simpson's rule within the cell).
reflectivity::TabulatedKernel skewedKernel(double k)
{
    const double a = 0.93 * k, b = 0.97 * k, c = 1.01 * k, d = 1.05 * k;
    auto density = [&](double x) {
        if (x <= a || x >= d) return 0.0;
        if (x < b) return (x - a) / (b - a);
        if (x <= c) return 1.0;
        return (d - x) / (d - c);
    };
    reflectivity::TabulatedKernel kernel;
    const int nodes = 21;
    const double step = (d - a) / (nodes - 1);
    double total = 0.0;
    for (int j = 0; j < nodes; ++j) {
        const double at = a + step * j;
        const double from = std::max(a, at - step / 2), to = std::min(d, at + step / 2);
        double mass = 0.0;
        constexpr int n = 200;
        for (int i = 0; i <= n; ++i) {
            const double x = from + (to - from) * i / n;
            mass += (i == 0 || i == n ? 1.0 : i % 2 ? 4.0 : 2.0) * density(x) * (to - from) / (3.0 * n);
        }
        kernel.k.push_back(at);
        kernel.weight.push_back(mass);
        total += mass;
    }
    for (double& w : kernel.weight) w /= total;
    return kernel;
}

// The table's own density (each weight over its cell's width, straight between abscissae)
// convolved with R by Simpson's rule on 20,000 intervals.
double convolvedWithTable(const StackKernel& kernel, const reflectivity::TabulatedKernel& table)
{
    const std::vector<double>& x = table.k;
    auto density = [&](double at) {
        for (std::size_t j = 1; j < x.size(); ++j) {
            if (at > x[j]) continue;
            auto cell = [&](std::size_t i) {
                return ((i + 1 < x.size() ? x[i + 1] : x[i]) - (i > 0 ? x[i - 1] : x[i])) / 2.0;
            };
            const double t = (at - x[j - 1]) / (x[j] - x[j - 1]);
            return table.weight[j - 1] / cell(j - 1) * (1.0 - t) + table.weight[j] / cell(j) * t;
        }
        return 0.0;
    };
    constexpr int intervals = 20000;
    const double h = (x.back() - x.front()) / intervals;
    std::vector<double> at(intervals + 1), r(at.size());
    for (int i = 0; i <= intervals; ++i) at[i] = x.front() + i * h;
    kernel.reflectivity(at.data(), at.size(), r.data());
    double sum = 0.0, weights = 0.0;
    for (int i = 0; i <= intervals; ++i) {
        const double w = (i == 0 || i == intervals ? 1.0 : i % 2 ? 4.0 : 2.0) * density(at[i]);
        sum += w * r[i];
        weights += w;
    }
    return sum / weights;
}

// Each point averaged over its own tabulated kernel from the shared grid: the direct convolution
// with the table's density at every point, on the nickel film and the multilayer; the same bits
// on one, three and eight threads and when computed twice.
TEST(KernelSmearing, AgreesWithADirectConvolutionWithEachPointsTable)
{
    for (const Case& c : cases()) {
        if (c.name != cases()[0].name && c.name != cases()[1].name) continue;
        SCOPED_TRACE(c.name);
        const Stack stack = c.stack();
        const StackKernel kernel(stack.layers());
        std::vector<reflectivity::TabulatedKernel> tables;
        for (double k : c.k) tables.push_back(skewedKernel(k));
        GaussianSmearing smearing;
        smearing.build(tables.data(), tables.size(), reflectivity::smearingDesignOf(stack.layers()));
        EXPECT_EQ(smearing.points(), c.k.size());
        EXPECT_FALSE(smearing.reweigh(c.sigma.data()));
        auto curveOn = [&](int threads) {
            reflectivity::setEvaluationThreads(threads);
            std::vector<double> fine, curve(c.k.size());
            smearing.curve(kernel, fine, curve.data());
            reflectivity::setEvaluationThreads(0);
            return curve;
        };
        const std::vector<double> curve = curveOn(1);
        for (int threads : {1, 3, 8}) {
            EXPECT_EQ(curveOn(threads), curve) << threads << " threads";
            EXPECT_EQ(curveOn(threads), curve) << threads << " threads, again";
        }
        double largest = 0.0;
        for (std::size_t i = 0; i < c.k.size(); ++i) {
            const double direct = convolvedWithTable(kernel, tables[i]);
            EXPECT_NEAR(curve[i] / direct, 1.0, 1e-4) << "point " << i + 1 << " at k " << c.k[i];
            largest = std::max(largest, std::abs(curve[i] / direct - 1.0));
            double sum = 0.0;
            for (std::size_t j = smearing.firstNode(i); j < smearing.firstNode(i) + smearing.nodeCount(i); ++j)
                sum += smearing.weight(i, j);
            EXPECT_NEAR(sum, 1.0, 1e-13) << "point " << i + 1;
        }
        std::printf("%s, skewed kernels: %zu points, %zu nodes, largest relative difference %.2g\n", c.name,
                    c.k.size(), smearing.nodes().size(), largest);
    }
}

TEST(KernelSmearing, ADamagedKernelIsRefusedNamingThePoint)
{
    const Stack stack = nickelFilm();
    const reflectivity::SmearingDesign design = reflectivity::smearingDesignOf(stack.layers());
    const reflectivity::TabulatedKernel good = skewedKernel(0.02);
    auto damaged = [&](const std::function<void(reflectivity::TabulatedKernel&)>& change) {
        reflectivity::TabulatedKernel k = good;
        change(k);
        return k;
    };
    const struct {
        reflectivity::TabulatedKernel kernel;
        std::string message;
    } bad[] = {
        {damaged([](auto& k) { k.weight[3] += 2e-6; }), "The resolution kernel's weights do not sum to 1 at point 2"},
        {damaged([](auto& k) { std::swap(k.k[4], k.k[5]); }), "The resolution kernel's abscissae are out of order at point 2"},
        {damaged([](auto& k) { k.k[6] = k.k[5]; }), "The resolution kernel's abscissae are out of order at point 2"},
        {damaged([](auto& k) { k.k.clear(), k.weight.clear(); }),
         "The resolution kernel has fewer than two abscissae or not one weight each at point 2"},
        {damaged([](auto& k) { k.weight[2] = NAN; }), "The resolution kernel holds a value that is not a finite number at point 2"},
        {damaged([](auto& k) { k.weight[2] -= 0.01, k.weight[3] += 0.02, k.weight[4] -= 0.01; }), ""},
        {damaged([](auto& k) { k.weight[2] = -k.weight[2], k.weight[3] += 2 * -k.weight[2]; }),
         "The resolution kernel has a weight below 0 at point 2"},
    };
    for (const auto& b : bad) {
        const reflectivity::TabulatedKernel kernels[] = {skewedKernel(0.01), b.kernel, skewedKernel(0.03)};
        GaussianSmearing smearing;
        try {
            smearing.build(kernels, 3, design);
            EXPECT_EQ(b.message, "") << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
}

}  // namespace
