// The integrated autocorrelation time against series whose τ is known: AR(1) series
// x_t = φ·x_{t−1} + ε_t have τ = (1 + φ)/(1 − φ).
#include "engine/fitting/chain_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(AutocorrelationTime, AR1SeriesOfKnownTau)
{
    std::mt19937_64 random(11);
    std::normal_distribution<double> normal;
    for (double phi : {0.0, 0.5, 0.9, 0.95}) {
        const double tau = (1 + phi) / (1 - phi);
        // 32 series (walkers) of 200 τ each, started in the stationary state.
        const int series = 32;
        const int length = static_cast<int>(200 * tau) + 200;
        std::vector<double> x;
        for (int s = 0; s < series; ++s) {
            double v = normal(random) / std::sqrt(1 - phi * phi);
            for (int t = 0; t < length; ++t) {
                x.push_back(v);
                v = phi * v + normal(random);
            }
        }
        const double estimate = sepdrin::integratedAutocorrelationTime(x, length);
        EXPECT_NEAR(estimate, tau, 0.1 * tau) << "phi " << phi;
    }
}

TEST(AutocorrelationTime, ThinningDividesTauAndTheSummaryScalesItBack)
{
    std::mt19937_64 random(5);
    std::normal_distribution<double> normal;
    const double phi = 0.9;
    const int walkers = 16, steps = 8000, thin = 4;
    std::vector<double> chain(static_cast<std::size_t>(steps / thin) * walkers);
    for (int w = 0; w < walkers; ++w) {
        double v = normal(random) / std::sqrt(1 - phi * phi);
        for (int t = 0; t < steps; ++t) {
            if (t % thin == 0) chain[static_cast<std::size_t>(t / thin) * walkers + w] = v;
            v = phi * v + normal(random);
        }
    }
    sepdrin::ChainSummary s = sepdrin::summariseChain(chain, steps / thin, walkers, 1, thin);
    // Thinned by 4, the series is AR(1) with φ⁴: τ = (1 + φ⁴)/(1 − φ⁴) written samples.
    const double thinned = (1 + std::pow(phi, 4)) / (1 - std::pow(phi, 4));
    EXPECT_NEAR(s.values[0].tau, thinned * thin, 0.1 * thinned * thin);
    EXPECT_NEAR(s.values[0].effectiveSamples, walkers * (steps / thin) / thinned, 0.12 * walkers * (steps / thin) / thinned);
}

}  // namespace
