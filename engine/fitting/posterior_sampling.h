// Posterior sampling of a problem: its fitted values sampled by the ensemble sampler under a
// uniform prior within each value's bounds and the likelihood exp(−cost/2) of the plain cost,
// from a small ball around given values (a minimum) or on from an earlier chain; the chain, its
// log likelihoods, its summary and its best sample handed back, nothing written. The call that
// writes the chain, the summary and the result files is calls/sampling_call.h.
#pragma once

#include "engine/files/chain_summary.h"
#include "engine/files/method_settings.h"
#include "engine/fitting/ensemble_sampler.h"
#include "engine/fitting/large_array.h"
#include "engine/fitting/residuals.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace sepdrin {

class FitProblem;
struct ChainContents;

// The walkers when the settings give none: four per fitted value, at least 32.
long long defaultWalkers(std::size_t values);
// The walkers of the settings for `values` fitted values; refused (EngineStop) where there is no
// value to sample or the walkers are fewer than twice the values.
long long samplingWalkers(const MethodSettings& settings, std::size_t values);

// The pieces a sampling of a single fit and of a joint folder share.
// The evaluations and the best log likelihood of each thread's slot over a run of moves.
class SlotTally {
public:
    explicit SlotTally(int slots);
    int slots() const { return static_cast<int>(counts_.size()); }
    // One evaluation on `slot` of log likelihood `logp`.
    void note(int slot, double logp);
    // Runs work(k, slot) for k = 0 .. count − 1 on every thread, then reports the run's
    // evaluations and best cost to the progress query.
    void run(int count, const std::function<void(int, int)>& work);
    // The evaluations of every run so far.
    long long evaluations() const { return evaluations_; }

private:
    // On cache lines of their own: the threads write their counts at once.
    struct alignas(64) Count {
        long long evaluations = 0;
        double best = -HUGE_VAL;
    };
    std::vector<Count> counts_;
    long long evaluations_ = 0;
};

// The kept samples of the whole chain and their steps: places made beforehand for the kept
// steps of the chain (the earlier ones first when it goes on), up to some 64 MB at first and
// made larger as the chain grows beyond; the steps as they come.
struct KeptSamples {
    std::vector<long long> steps;
    LargeArray<double> values;   // [row · walkers + walker] · values + value
    LargeArray<double> loglike;  // [row · walkers + walker]

    // Places for the kept steps of a chain of `rows` in all, the earlier chain's moved in.
    void begin(std::vector<long long> earlierSteps, const std::vector<double>& earlierValues,
               const std::vector<double>& earlierLoglike, std::size_t rows, std::size_t walkers, std::size_t values);
    // Places for at least `rows` kept steps, the kept ones moved over where they grow.
    void makeRoom(std::size_t rows);

private:
    std::size_t room_ = 0;  // kept steps the places hold
    std::size_t walkers_ = 0, values_ = 0;
};

// What a sampling hands out as it runs, to whoever runs it. Each may be empty.
struct SamplingHooks {
    // Asked at a kept step, at most five times a second: true ends the chain there. Called on the
    // thread that runs the sampling.
    std::function<bool()> stop;
    // After each run of moves: the steps of this sampling done and those asked.
    std::function<void(long long done, long long steps)> progress;
    // The kept steps as they come: before a run of moves, the kept steps it makes (none at
    // times); each kept walker's position as soon as it stands, on the thread of its move; after
    // the run, where it made kept steps, those steps (then in the kept samples). What `endRun`
    // throws ends the sampling.
    std::function<void(const std::vector<long long>& keptAt)> beginRun;
    EnsembleSampler::KeptSample sample;
    std::function<void(const std::vector<long long>& keptAt)> endRun;
};

// Moves the walkers from the sampler's last step to `last`, into `kept`, the steps of `settings`
// kept (thin) and reported (of its steps): true when the stop ended it.
bool sampleRuns(EnsembleSampler& sampler, const MethodSettings& settings, long long last, KeptSamples& kept,
                const SamplingHooks& hooks);

// The acceptance fraction of a chain: over the whole chain where the earlier call's moves
// accepted are known (`acceptedBefore` ≥ 0), as the summary of a chain sampled in one go gives
// it; over this call's steps (from `firstStep` on) where the earlier summary is gone.
double chainAcceptance(long long acceptedBefore, long long acceptedNow, long long walkers, long long stepsDone,
                       long long firstStep);
// A start the chain did not leave: the best sample's reduced χ² above 3 with more than 20
// points, far above what the data's errors allow.
bool isPoorStart(CostKind cost, int points, double bestReducedCost);

// Where a sampling begins: a small ball around `minimum`'s fitted values, or, with `earlier`,
// on from the last step of that chain (of the same walkers and values; its steps, values and
// log likelihoods are moved into the result's kept samples).
struct SamplingStart {
    Values minimum;
    ChainContents* earlier = nullptr;
};

// A sampling's outcome.
struct PosteriorSample {
    std::vector<FittedParameter> parameters;  // the sampled values, as fittedValueList gives them
    int walkers = 0;
    KeptSamples kept;              // the kept steps of the whole chain, an earlier chain's first
    long long firstStep = 0;       // the chain's steps before this sampling
    long long stepsDone = 0;       // of the whole chain
    long long burn = 0;            // the burn-in the summary leaves out: 0 when the chain is no longer
    long long accepted = 0;        // moves accepted in this sampling
    long long evaluations = 0;     // of the log likelihood in this sampling
    bool stopped = false;          // by the stop hook
    ChainSummary summary;          // of the kept steps after the burn-in
    std::size_t keptSamples() const { return kept.steps.size() * static_cast<std::size_t>(walkers); }
    // The kept sample of the highest log likelihood (the first of equals), its values with their
    // ties holding (the start's where nothing was kept), and its reduced cost over the points
    // (not a number where nothing was kept).
    std::size_t best = 0;
    Values bestValues;
    double bestReducedCost = NAN;
    int points = 0;
};

// The posterior of `problem`'s fitted values sampled with the walkers, steps, burn, thin, seed and
// cost of `settings` (its smearing and resolution; the plain cost, with the priors' terms), on
// the engine's threads: the same chain whatever their number. Refused (EngineStop with the
// listing's line) where there is no value to sample, too few walkers or a burn-in past the
// chain. Writes nothing.
PosteriorSample samplePosterior(const FitProblem& problem, const MethodSettings& settings, SamplingStart start,
                                const SamplingHooks& hooks = {});

}  // namespace sepdrin
