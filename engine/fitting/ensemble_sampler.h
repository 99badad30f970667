// The affine-invariant ensemble sampler (the stretch move of Goodman and Weare) in its parallel
// form: the walkers are split into two halves, and every walker of one half moves along the
// line through a walker of the other half (its partner), as the other half stands after its
// last move, so that the walkers of a half are moved each on its own: proposal, evaluation and
// acceptance.
//
// Every random number of a move comes from the stream of (seed, step, walker) alone, so a
// walker's partner at every step is known in advance. Several steps are therefore moved as one
// run over the threads, without the threads meeting after each half: a move waits only for the
// moves it depends on, its own walker's previous move and its partner's move, and a walker's
// new position waits until every move that reads its previous one has read it. Each move sees
// exactly the positions the half-by-half order gives it, so the same seed gives the same chain
// whatever the number of threads, and a chain continued from its state after k steps (resume)
// equals, sample for sample, the chain run in one go.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sepdrin {

// A stream of uniform numbers in [0, 1) for one walker in one step of one chain.
class StreamRandom {
public:
    StreamRandom(std::uint64_t seed, long long step, int walker);
    std::uint64_t nextBits();
    // A multiple of 2⁻⁵³ in [0, 1).
    double uniform();

private:
    std::uint64_t state_;
};

class EnsembleSampler {
public:
    // The log probability of one position (dims values); −∞ (or NaN) for a position the posterior
    // excludes. `slot` tells which thread computes it (0 .. slots − 1 of the ForEach in use): no two
    // positions of one slot are computed at once.
    using LogProbability = std::function<double(const double* position, int slot)>;
    // Runs work(k, slot) for k = 0 .. count − 1, each once, in any order and on any threads.
    using ForEach = std::function<void(int count, const std::function<void(int k, int slot)>& work)>;

    // `walkers` even and at least 2 × dims (the halves must span the space). Without `forEach`
    // the walkers are moved one after the other on the calling thread.
    EnsembleSampler(int walkers, int dims, std::uint64_t seed, LogProbability logProbability, ForEach forEach = {},
                    double stretch = 2.0);

    // The walkers at `positions` (walkers × dims, walker after walker), evaluated; no step made.
    void start(std::vector<double> positions);
    // The state of a chain after `stepsDone` steps: positions and their log probabilities.
    void resume(std::vector<double> positions, std::vector<double> logp, long long stepsDone);

    // One step: the first half moved against the second, then the second against the first.
    void step();
    // A kept position as soon as it stands, on the thread of its move: its step, walker,
    // position (dims values) and log probability.
    using KeptSample = std::function<void(long long step, int walker, const double* position, double logp)>;
    // `count` steps as one run. For each step s after which keep(s) holds, in their order, the
    // positions then (walkers × dims) are added to `kept` and their log probabilities to
    // `keptLogp`, and each is given to `sample` when there is one.
    void steps(long long count, const std::function<bool(long long)>& keep, std::vector<double>& kept,
               std::vector<double>& keptLogp, const KeptSample& sample = {});
    // The same into places the caller has made for them: room for the kept steps' positions at
    // `kept` and their log probabilities at `keptLogp`. The places need not be cleared: each is
    // written by the thread that moves its walker, so a large chain's pages are first touched
    // there, on every thread, and not all by the caller before the run.
    void steps(long long count, const std::function<bool(long long)>& keep, double* kept, double* keptLogp,
               const KeptSample& sample = {});

    int walkers() const { return walkers_; }
    int dims() const { return dims_; }
    long long stepsDone() const { return steps_; }
    // Moves accepted since start() or resume().
    long long accepted() const { return accepted_; }
    const std::vector<double>& positions() const { return positions_; }
    const std::vector<double>& logProbabilities() const { return logp_; }

private:
    struct Run;
    // A move of a run taken by a thread: move `task` (step by step, first half then second,
    // walker by walker), evaluated or not yet, and its outcome.
    struct Move {
        long long task = 0;
        double* proposal = nullptr;  // dims values
        bool evaluated = false, taken = false;
        double logp = 0.0;
    };
    // The walker of the other half that `walker` moves against at `step`.
    int partner(long long step, int walker) const;
    // Carries `move` on once the moves it depends on are done.
    bool advance(Run& run, Move& move, int slot, bool& done);

    int walkers_, dims_;
    std::uint64_t seed_;
    LogProbability logProbability_;
    ForEach forEach_;
    double stretch_;
    long long steps_ = 0;
    long long accepted_ = 0;
    std::vector<double> positions_, logp_;
    std::vector<int> partners_, readers_;  // a run's tables, kept for the next runs
};

}  // namespace sepdrin
