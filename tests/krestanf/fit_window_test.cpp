// The fit window's rule and the objective function FONC.
#include "krestanf/constants.h"
#include "krestanf/fit_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using krestanf::FitWindow;
using krestanf::FONC;

TEST(FitWindowRule, LimitsAgainstThePoints)
{
    const std::vector<float> x = {1, 2, 3, 4, 5};
    struct Case {
        float lower, upper;
        int first, last;
    };
    const Case cases[] = {
        {0.0f, 9.0f, 1, 5},   // both limits outside: the whole spectrum
        {3.0f, 3.0f, 3, 3},   // equal limits on a point: that point
        {2.5f, 2.5f, 2, 3},   // equal limits between two points: both
        {2.0f, 4.0f, 2, 4},   // exact hits are included
        {2.1f, 3.9f, 2, 4},   // otherwise the nearest point outside each limit
        {0.5f, 0.7f, 1, 1},   // both below the first x
        {6.0f, 7.0f, 5, 5},   // both above the last x
    };
    for (const Case& c : cases) {
        krestanf::WindowRange range = krestanf::findWindow(x, c.lower, c.upper);
        EXPECT_EQ(range.first, c.first) << c.lower << " " << c.upper;
        EXPECT_EQ(range.last, c.last) << c.lower << " " << c.upper;
    }
}

TEST(FitWindowRule, ComparesInSinglePrecision)
{
    // 0.1 as a single is 0.100000001490116...: a point read as 0.1 is hit by a limit of 0.1.
    const std::vector<float> x = {0.0f, 0.1f, 0.2f, 0.3f};
    krestanf::WindowRange range = krestanf::findWindow(x, 0.1f, 0.2f);
    EXPECT_EQ(range.first, 2);
    EXPECT_EQ(range.last, 3);
}

TEST(FitWindowRule, DecreasingAbscissaeGiveAReversedWindow)
{
    const std::vector<float> x = {5, 4, 3, 2, 1};
    EXPECT_LE(krestanf::findWindow(x, 2.0f, 4.0f).count(), 0);
}

namespace {

FitWindow windowOf(const std::vector<double>& x, const std::vector<double>& y)
{
    FitWindow w;
    w.count = static_cast<int>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        w.x[i] = x[i];
        w.y[i] = y[i];
    }
    return w;
}

}  // namespace

TEST(Fonc, GradientAgreesWithCentralDifferences)
{
    std::vector<double> x, y;
    for (int i = 0; i < 60; ++i) {
        x.push_back(0.1 * i);
        y.push_back(3.0 + std::sin(0.7 * i) + (i % 7));
    }
    FitWindow w = windowOf(x, y);
    // a, b, then (c, h, p) for three Gaussians; one of them with a negative c.
    const int N = 11;
    std::array<double, 11> X = {1.5, 0.3, 2.0, 5.0, 2.5, 0.8, -3.0, 4.0, -0.05, 1.0, 3.5};
    std::array<double, 11> G{};
    double F = 0;
    FONC(w, N, X.data(), F, G.data());
    for (int m = 0; m < N; ++m) {
        const double h = 1e-6 * std::max(1.0, std::fabs(X[m]));
        std::array<double, 11> up = X, down = X, ignored{};
        up[m] += h;
        down[m] -= h;
        double Fup = 0, Fdown = 0;
        FONC(w, N, up.data(), Fup, ignored.data());
        FONC(w, N, down.data(), Fdown, ignored.data());
        const double numeric = (Fup - Fdown) / (2 * h);
        EXPECT_NEAR(G[m], numeric, 1e-5 * std::max(1.0, std::fabs(numeric))) << "parameter " << m + 1;
    }
}

TEST(Fonc, CostIsTheSumOfSquaresOverTheDegreesOfFreedomAndTheScale)
{
    FitWindow w = windowOf({0, 1, 2, 3, 4}, {1, 2, 2, 5, 4});
    std::array<double, 2> X = {1.0, 1.0};
    std::array<double, 2> G{};
    double F = 0;
    FONC(w, 2, X.data(), F, G.data());
    // Residuals 0, 0, 1, -1, 1: S = 3 over (5 - 2) 1e-9 in single precision.
    EXPECT_EQ(F, 3.0 / (3 * 9.999999717180685e-10));
    EXPECT_EQ(G[0], 2.0 * 1.0 / (3 * 9.999999717180685e-10));
    EXPECT_EQ(G[1], 2.0 * (2 - 3 + 4) / (3 * 9.999999717180685e-10));
    for (int j = 0; j < 5; ++j) EXPECT_EQ(w.model[j], 1.0 + j);
}

TEST(Fonc, TheExponentGuard)
{
    // Gaussian at 0 with c = 1: at x = 4.4 the exponent is -19.36 (counted), at x = 4.5 it is
    // -20.25 (nothing, neither in the model nor in the gradient).
    FitWindow w = windowOf({4.4, 4.5, 6.0}, {0, 0, 0});
    std::array<double, 5> X = {0.0, 0.0, 1.0, 10.0, 0.0};
    std::array<double, 5> G{};
    double F = 0;
    FONC(w, 5, X.data(), F, G.data());
    EXPECT_EQ(w.model[0], 10.0 * std::exp(-4.4 * 4.4));
    EXPECT_EQ(w.model[1], 0.0);
    EXPECT_EQ(w.model[2], 0.0);

    FitWindow far = windowOf({4.5, 6.0, 7.0}, {1, 2, 3});
    FONC(far, 5, X.data(), F, G.data());
    EXPECT_EQ(G[2], 0.0);
    EXPECT_EQ(G[3], 0.0);
    EXPECT_EQ(G[4], 0.0);
}

TEST(Fonc, ANegativeCoefficientGrowsUntilTheGuard)
{
    // c = -1: exp(d^2) while d^2 < 20, then 0.
    FitWindow w = windowOf({1.0, 4.0, 4.5}, {0, 0, 0});
    std::array<double, 5> X = {0.0, 0.0, -1.0, 1.0, 0.0};
    std::array<double, 5> G{};
    double F = 0;
    FONC(w, 5, X.data(), F, G.data());
    EXPECT_EQ(w.model[0], std::exp(1.0));
    EXPECT_EQ(w.model[1], std::exp(16.0));
    EXPECT_EQ(w.model[2], 0.0);
}
