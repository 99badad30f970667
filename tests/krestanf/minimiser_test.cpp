// The minimiser DMINHE, its start matrices and the packed product DMVSYM.
#include "krestanf/constants.h"
#include "krestanf/minimiser.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using krestanf::DMINHE;
using krestanf::DMVSYM;
using krestanf::kMatrixCapacity;
using krestanf::kMaxParameters;
using krestanf::MHINIT;
using krestanf::MinimiserEnd;

namespace {

struct Work {
    std::array<double, kMatrixCapacity> H{};
    std::array<double, kMaxParameters> G{}, W{};
};

// Records every point the minimiser evaluates.
struct Recorder {
    std::vector<std::vector<double>> points;
    krestanf::Objective wrap(krestanf::Objective f)
    {
        return [this, f](int N, const double* X, double& F, double* G) {
            points.emplace_back(X, X + N);
            f(N, X, F, G);
        };
    }
};

// Sum of (X(i) - t(i))^2 weighted by i.
krestanf::Objective bowl(std::vector<double> target)
{
    return [target](int N, const double* X, double& F, double* G) {
        F = 0;
        for (int i = 0; i < N; ++i) {
            const double d = X[i] - target[static_cast<std::size_t>(i)];
            F += (i + 1) * d * d;
            G[i] = 2 * (i + 1) * d;
        }
    };
}

}  // namespace

TEST(Dmvsym, ReadsThePackedUpperTriangle)
{
    // Symmetric 3 x 3 [[1 2 3] [2 4 5] [3 5 6]] packed as its upper triangle row by row.
    const double H[6] = {1, 2, 3, 4, 5, 6};
    const double V[3] = {1, 10, 100};
    double R[3];
    DMVSYM(3, H, V, R);
    EXPECT_EQ(R[0], 1 + 20 + 300);
    EXPECT_EQ(R[1], 2 + 40 + 500);
    EXPECT_EQ(R[2], 3 + 50 + 600);
}

TEST(Mhinit, DiagonalOfTwoHundredthsWithFixedParametersAtZero)
{
    std::array<double, kMatrixCapacity> H;
    H.fill(7.0);
    const double X[3] = {2.0, 0.0, 5.0};
    MHINIT("LLF", 3, X, H.data());
    EXPECT_EQ(H[0], 0.019999999552965164 * 4.0);
    EXPECT_EQ(H[3], 0.019999999552965164);   // X = 0
    EXPECT_EQ(H[5], 0.0);                      // fixed
    for (int p : {1, 2, 4}) EXPECT_EQ(H[p], 0.0);
    for (int p = 6; p < 12; ++p) EXPECT_EQ(H[p], 0.0);   // the kept X and G
}

TEST(Dminhe, BuildsItsOwnStartMatrixWithoutFixedParameters)
{
    // One parameter at 2, cost (X - 2)^2 + 1: zero gradient, zero direction, one evaluation.
    Work w;
    double X[2] = {2.0, 0.0};
    double F = 0;
    Recorder record;
    MinimiserEnd end = DMINHE(2, record.wrap(bowl({2.0, 0.0})), X, F, krestanf::kTolerance, 200, w.H.data(),
                              w.G.data(), w.W.data(), 0);
    EXPECT_EQ(end, MinimiserEnd::ZeroDirection);
    EXPECT_EQ(record.points.size(), 1u);
    EXPECT_EQ(w.H[0], 0.15000000596046448 * 4.0);
    EXPECT_EQ(w.H[2], 0.001500000013038516);   // 0.15 X^2 is 0
    EXPECT_EQ(w.H[1], 0.0);
}

TEST(Dminhe, FindsTheMinimumOfABowl)
{
    Work w;
    double X[4] = {1.0, -2.0, 3.0, 0.5};
    double F = 0;
    MinimiserEnd end = DMINHE(4, bowl({1.5, 2.0, -1.0, 0.25}), X, F, krestanf::kTolerance, 200, w.H.data(),
                              w.G.data(), w.W.data(), 0);
    EXPECT_NE(end, MinimiserEnd::LineSearchFailed);
    EXPECT_NEAR(X[0], 1.5, 1e-6);
    EXPECT_NEAR(X[1], 2.0, 1e-6);
    EXPECT_NEAR(X[2], -1.0, 1e-6);
    EXPECT_NEAR(X[3], 0.25, 1e-6);
}

TEST(Dminhe, AFixedParameterComesOutBitForBit)
{
    Work w;
    double X[3] = {1.1, 2.0000000000000004, 3.3};
    const double fixed = X[1];
    MHINIT("LFL", 3, X, w.H.data());
    double F = 0;
    DMINHE(3, bowl({5.0, -7.0, 1.0}), X, F, krestanf::kTolerance, 200, w.H.data(), w.G.data(), w.W.data(), 1);
    EXPECT_EQ(std::memcmp(&X[1], &fixed, sizeof fixed), 0);
    EXPECT_NEAR(X[0], 5.0, 1e-6);
    EXPECT_NEAR(X[2], 1.0, 1e-6);
}

TEST(Dminhe, TheFirstStepIsAtMostTwoAlongTheDirection)
{
    // Cost 1e6 + (X - 10)^2 / 2 from X = 1: 2 (F* - F) / gs is huge; the step is 2, the
    // direction 0.15 * 9 = 1.35, so the second evaluation is at 1 + 2.7.
    Work w;
    double X[1] = {1.0};
    double F = 0;
    Recorder record;
    auto cost = [](int, const double* x, double& f, double* g) {
        f = 1e6 + 0.5 * (x[0] - 10) * (x[0] - 10);
        g[0] = x[0] - 10;
    };
    DMINHE(1, record.wrap(cost), X, F, krestanf::kTolerance, 200, w.H.data(), w.G.data(), w.W.data(), 0);
    ASSERT_GE(record.points.size(), 2u);
    EXPECT_EQ(record.points[1][0], 1.0 + 2.0 * (0.15000000596046448 * 9.0));
}

TEST(Dminhe, OneIterationStepByStep)
{
    // (X - 3)^2 from X = 1 with s = 0.15 * 4 = 0.6: the first step is capped at 2 (X = 2.2), the
    // cost still falls, the step is accepted and X moves 2 more (3.4), the slope turns, and the
    // cubic through the two ends puts the next point at the minimum, X = 3 (rho = 1/3). After
    // the update the gradient is 0: converged.
    Work w;
    double X[1] = {1.0};
    double F = 0;
    Recorder record;
    auto cost = [](int, const double* x, double& f, double* g) {
        f = (x[0] - 3) * (x[0] - 3);
        g[0] = 2 * (x[0] - 3);
    };
    MinimiserEnd end =
        DMINHE(1, record.wrap(cost), X, F, krestanf::kTolerance, 200, w.H.data(), w.G.data(), w.W.data(), 0);
    ASSERT_GE(record.points.size(), 4u);
    EXPECT_NEAR(record.points[1][0], 2.2, 1e-7);
    EXPECT_NEAR(record.points[2][0], 3.4, 1e-7);
    EXPECT_NEAR(record.points[3][0], 3.0, 1e-12);
    EXPECT_EQ(record.points.size(), 4u);
    EXPECT_EQ(end, MinimiserEnd::Converged);
    EXPECT_NEAR(X[0], 3.0, 1e-12);
}

TEST(Dminhe, AFallingCostDoublesTheStepUpTo1e10)
{
    // Cost -X: it falls forever along s = 0.15. The first step is 1 (2 (F* - F) / gs < 0), then
    // the steps double until the step reaches 1e10; X is set back to the last point evaluated.
    Work w;
    double X[1] = {1.0};
    double F = 0;
    Recorder record;
    auto cost = [](int, const double* x, double& f, double* g) {
        f = -x[0];
        g[0] = -1.0;
    };
    MinimiserEnd end = DMINHE(1, record.wrap(cost), X, F, krestanf::kTolerance, 200, w.H.data(), w.G.data(),
                              w.W.data(), 0);
    EXPECT_EQ(end, MinimiserEnd::LineSearchFailed);
    const auto& p = record.points;
    ASSERT_GE(p.size(), 4u);
    const double s = 0.15000000596046448;
    EXPECT_EQ(p[1][0], 1.0 + s);
    EXPECT_EQ(p[2][0], p[1][0] + s);
    EXPECT_EQ(p[3][0], p[2][0] + 2 * s);
    // Steps 1, 1, 2, 4, ... 2^34 (the first at least 1e10) along s.
    EXPECT_EQ(p.size(), 36u);
    EXPECT_EQ(X[0], p.back()[0]);
    EXPECT_EQ(F, -X[0]);
}

TEST(Dminhe, ACostThatIsNotFiniteFailsTheLineSearch)
{
    // Beyond X = 3 the cost is not a number: the search goes back to the best point it saw and,
    // having just started, ends there.
    Work w;
    double X[1] = {1.0};
    double F = 0;
    auto cost = [](int, const double* x, double& f, double* g) {
        f = x[0] > 1.2 ? NAN : -x[0];
        g[0] = -1.0;
    };
    MinimiserEnd end = DMINHE(1, cost, X, F, krestanf::kTolerance, 200, w.H.data(), w.G.data(), w.W.data(), 0);
    EXPECT_EQ(end, MinimiserEnd::LineSearchFailed);
    EXPECT_EQ(X[0], 1.0 + 0.15000000596046448);
    EXPECT_EQ(F, -X[0]);
}

TEST(Dminhe, EveryParameterFixedIsAZeroDirection)
{
    Work w;
    double X[2] = {1.0, 2.0};
    MHINIT("FF", 2, X, w.H.data());
    double F = 0;
    Recorder record;
    EXPECT_EQ(DMINHE(2, record.wrap(bowl({0, 0})), X, F, krestanf::kTolerance, 200, w.H.data(), w.G.data(),
                     w.W.data(), 2),
              MinimiserEnd::ZeroDirection);
    EXPECT_EQ(record.points.size(), 1u);
    EXPECT_EQ(X[0], 1.0);
    EXPECT_EQ(X[1], 2.0);
}
