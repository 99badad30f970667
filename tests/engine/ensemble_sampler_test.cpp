// The ensemble sampler's chain: the same at any thread count, the same when continued from a
// saved state, moves that keep the walkers inside a bounded posterior, and the statistics of
// a chain (percentiles, correlation, the convergence line).
#include "engine/fitting/chain_statistics.h"
#include "engine/fitting/ensemble_sampler.h"
#include "engine/model/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>

namespace {

using sepdrin::EnsembleSampler;

// A correlated 2-D Gaussian, unit variances, correlation 0.8, bounded to x > −1.
double boundedGaussian(const double* x, int)
{
    const double a = x[0], b = x[1];
    if (a <= -1.0) return -std::numeric_limits<double>::infinity();
    const double r = 0.8;
    return -0.5 * (a * a - 2 * r * a * b + b * b) / (1 - r * r);
}

// The walkers of a half on the pool's threads, as the engine moves them.
void onThreads(int count, const std::function<void(int, int)>& work)
{
    reflectivity::runBlocks(count, reflectivity::evaluationThreads(), work);
}

EnsembleSampler sampler(int walkers, std::uint64_t seed)
{
    return EnsembleSampler(walkers, 2, seed, boundedGaussian, onThreads);
}

std::vector<double> ball(int walkers, int dims)
{
    std::vector<double> start;
    for (int w = 0; w < walkers; ++w)
        for (int d = 0; d < dims; ++d) start.push_back(0.01 * std::sin(1.0 + w * 3 + d));
    return start;
}

// positions of every step, one after the other.
std::vector<double> run(EnsembleSampler& sampler, int steps)
{
    std::vector<double> chain;
    for (int s = 0; s < steps; ++s) {
        sampler.step();
        chain.insert(chain.end(), sampler.positions().begin(), sampler.positions().end());
    }
    return chain;
}

TEST(EnsembleSampler, TheSameSeedGivesTheSameChainAtAnyThreadCount)
{
    std::vector<std::vector<double>> chains;
    for (int threads : {1, 3, 8}) {
        reflectivity::setEvaluationThreads(threads);
        EnsembleSampler sampler = ::sampler(16, 42);
        sampler.start(ball(16, 2));
        chains.push_back(run(sampler, 200));
    }
    reflectivity::setEvaluationThreads(0);
    EXPECT_EQ(chains[0], chains[1]);
    EXPECT_EQ(chains[0], chains[2]);
    EnsembleSampler other = ::sampler(16, 43);
    other.start(ball(16, 2));
    EXPECT_NE(run(other, 200), chains[0]);
}

TEST(EnsembleSampler, AChainContinuedFromItsStateEqualsTheChainRunInOneGo)
{
    EnsembleSampler whole = ::sampler(10, 7);
    whole.start(ball(10, 2));
    std::vector<double> chain = run(whole, 300);

    EnsembleSampler first = ::sampler(10, 7);
    first.start(ball(10, 2));
    std::vector<double> part = run(first, 120);
    EnsembleSampler second(10, 2, 7, boundedGaussian);  // one thread
    second.resume(first.positions(), first.logProbabilities(), first.stepsDone());
    std::vector<double> rest = run(second, 180);
    part.insert(part.end(), rest.begin(), rest.end());
    EXPECT_EQ(part, chain);
    EXPECT_EQ(first.accepted() + second.accepted(), whole.accepted());
}

// The stretch move as written down: one half after the other, walker after walker, on one
// thread, from the same random streams. The sampler, which moves several steps at once on
// its threads, must equal it bit for bit.
struct ReferenceChain {
    int walkers, dims;
    std::uint64_t seed;
    std::vector<double> x, logp;
    long long step = 0, accepted = 0;

    void advance()
    {
        ++step;
        const int half = walkers / 2;
        for (int first : {0, half}) {
            const int other = first == 0 ? half : 0;
            for (int w = first; w < first + half; ++w) {
                sepdrin::StreamRandom random(seed, step, w);
                int p = static_cast<int>(random.uniform() * half);
                if (p >= half) p = half - 1;
                p += other;
                const double root = random.uniform() + 1.0;  // stretch a = 2
                const double z = root * root / 2.0;
                const double acceptU = random.uniform();
                std::vector<double> y(static_cast<std::size_t>(dims));
                for (int d = 0; d < dims; ++d)
                    y[d] = x[p * dims + d] + z * (x[w * dims + d] - x[p * dims + d]);
                const double lp = boundedGaussian(y.data(), 0);
                if (!(lp > -std::numeric_limits<double>::infinity())) continue;
                const double logAccept = (dims - 1) * std::log(z) + lp - logp[w];
                if (logAccept >= 0.0 || std::log(acceptU) < logAccept) {
                    std::copy(y.begin(), y.end(), x.begin() + w * dims);
                    logp[w] = lp;
                    ++accepted;
                }
            }
        }
    }
};

TEST(EnsembleSampler, StepsMovedTogetherOnThreadsEqualTheHalfByHalfMove)
{
    // Runs of several steps, of uneven lengths, on 1, 3 and 8 threads: positions, log
    // probabilities, accepted moves, the kept steps (every third) and the samples handed over
    // as they stand are those of the reference, bit for bit.
    for (int walkers : {4, 16, 64}) {
        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE(std::to_string(walkers) + " walkers, " + std::to_string(threads) + " threads");
            reflectivity::setEvaluationThreads(threads);
            EnsembleSampler sampler = ::sampler(walkers, 11);
            sampler.start(ball(walkers, 2));
            ReferenceChain reference{walkers, 2, 11, ball(walkers, 2), sampler.logProbabilities()};
            std::vector<double> kept, keptLogp, expected, expectedLogp;
            std::mutex mutex;
            std::map<std::pair<long long, int>, std::vector<double>> handed;
            auto keep = [](long long s) { return s % 3 == 0; };
            for (long long run : {1, 5, 17, 2, 40, 1}) {
                sampler.steps(run, keep, kept, keptLogp, [&](long long s, int w, const double* x, double logp) {
                    std::lock_guard<std::mutex> lock(mutex);
                    EXPECT_TRUE(handed.emplace(std::make_pair(s, w), std::vector<double>{x[0], x[1], logp}).second);
                });
                for (long long k = 0; k < run; ++k) {
                    reference.advance();
                    if (!keep(reference.step)) continue;
                    expected.insert(expected.end(), reference.x.begin(), reference.x.end());
                    expectedLogp.insert(expectedLogp.end(), reference.logp.begin(), reference.logp.end());
                    for (int w = 0; w < walkers; ++w) {
                        const std::vector<double> sample{reference.x[2 * w], reference.x[2 * w + 1], reference.logp[w]};
                        EXPECT_EQ(handed[std::make_pair(reference.step, w)], sample) << reference.step << " " << w;
                    }
                }
                ASSERT_EQ(sampler.positions(), reference.x) << "after step " << reference.step;
                ASSERT_EQ(sampler.logProbabilities(), reference.logp);
            }
            reflectivity::setEvaluationThreads(0);
            EXPECT_EQ(sampler.stepsDone(), 66);
            EXPECT_EQ(sampler.accepted(), reference.accepted);
            EXPECT_EQ(kept, expected);
            EXPECT_EQ(keptLogp, expectedLogp);
            EXPECT_EQ(handed.size(), static_cast<std::size_t>(22 * walkers));
        }
    }
}

TEST(EnsembleSampler, AnErrorInAnEvaluationComesBackAndNoThreadIsLeftWaiting)
{
    // The 500th evaluation throws while the other threads wait for moves that depend on it.
    for (int threads : {1, 8}) {
        reflectivity::setEvaluationThreads(threads);
        std::atomic<int> calls{0};
        EnsembleSampler sampler(
            32, 2, 5,
            [&](const double* x, int slot) {
                if (++calls == 500) throw std::runtime_error("evaluation");
                return boundedGaussian(x, slot);
            },
            onThreads);
        sampler.start(ball(32, 2));
        std::vector<double> kept, keptLogp;
        EXPECT_THROW(sampler.steps(100, {}, kept, keptLogp), std::runtime_error) << threads;
        reflectivity::setEvaluationThreads(0);
    }
}

TEST(EnsembleSampler, WalkersStayInsideAndSampleTheGaussian)
{
    const int walkers = 32, steps = 3000, burn = 300;
    EnsembleSampler sampler = ::sampler(walkers, 1);
    sampler.start(ball(walkers, 2));
    std::vector<double> chain = run(sampler, steps);
    for (std::size_t i = 0; i < chain.size(); i += 2) ASSERT_GT(chain[i], -1.0);
    std::vector<double> kept(chain.begin() + static_cast<long>(burn) * walkers * 2, chain.end());
    sepdrin::ChainSummary s = sepdrin::summariseChain(kept, steps - burn, walkers, 2, 1);
    // The second value's marginal is unbounded and unit-normal but for the cut on the first:
    // its mean and spread move a little; the correlation too.
    EXPECT_NEAR(s.values[1].mean, 0.0 + 0.8 * 0.2876, 0.1);  // E[a | a > −1] = φ(1)/Φ(1)
    const double fraction = static_cast<double>(sampler.accepted()) / (static_cast<double>(walkers) * steps);
    EXPECT_GT(fraction, 0.3);
    EXPECT_LT(fraction, 0.9);
    EXPECT_NEAR(s.values[0].mean, 0.2876, 0.08);
    EXPECT_GT(s.r(0, 1), 0.6);
    EXPECT_EQ(s.r(1, 0), s.r(0, 1));
    EXPECT_EQ(s.r(0, 0), 1.0);
    EXPECT_LE(s.values[0].lower, s.values[0].median);
    EXPECT_LE(s.values[0].median, s.values[0].upper);
    EXPECT_GT(s.values[0].lower, -1.0);
}

TEST(EnsembleSampler, SlipsOfTheEnsembleAreRefused)
{
    auto f = boundedGaussian;
    EXPECT_THROW(EnsembleSampler(3, 1, 0, f), std::invalid_argument);   // odd
    EXPECT_THROW(EnsembleSampler(2, 2, 0, f), std::invalid_argument);   // fewer than 2 × values
    EXPECT_NO_THROW(EnsembleSampler(4, 2, 0, f));
}

TEST(ChainStatistics, PercentilesBetweenTheOrderStatistics)
{
    std::vector<double> v{5, 1, 4, 2, 3};
    EXPECT_DOUBLE_EQ(sepdrin::percentile(v, 50), 3.0);
    EXPECT_DOUBLE_EQ(sepdrin::percentile(v, 0), 1.0);
    EXPECT_DOUBLE_EQ(sepdrin::percentile(v, 100), 5.0);
    EXPECT_DOUBLE_EQ(sepdrin::percentile(v, 15.87), 1.0 + 4 * 0.1587);
}

TEST(ChainStatistics, TheConvergenceLineCountsTheStepsStillMissing)
{
    // Two walkers of white noise (τ = 1) and of a constant: 40 steps are not 50 τ.
    std::mt19937_64 random(3);
    std::normal_distribution<double> normal;
    std::vector<double> samples;
    for (int s = 0; s < 40; ++s)
        for (int w = 0; w < 4; ++w) {
            samples.push_back(normal(random));
            samples.push_back(2.5);
        }
    sepdrin::ChainSummary s = sepdrin::summariseChain(samples, 40, 4, 2, 1);
    // A value that never moves counts its whole chain as one correlated stretch.
    EXPECT_EQ(s.values[1].tau, 40.0);
    EXPECT_EQ(s.values[1].standardDeviation, 0.0);
    EXPECT_FALSE(s.converged);
    EXPECT_EQ(s.moreSteps, 50 * 40 + 1 - 40);
    EXPECT_EQ(sepdrin::convergenceLine(s),
              "Not converged: 1961 more steps make the chain longer than 50 tau for every value");
    // White noise alone: τ near 1, and 200 steps are more than 50 τ.
    std::vector<double> white;
    for (int i = 0; i < 200 * 4; ++i) white.push_back(normal(random));
    sepdrin::ChainSummary w = sepdrin::summariseChain(white, 200, 4, 1, 1);
    EXPECT_NEAR(w.values[0].tau, 1.0, 0.3);
    EXPECT_TRUE(w.converged);
    EXPECT_EQ(sepdrin::convergenceLine(w), "Converged: the chain is longer than 50 tau for every value");
}

}  // namespace
