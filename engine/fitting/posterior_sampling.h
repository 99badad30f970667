// Posterior sampling of a fit (sepdrin41): the fitted values sampled by the ensemble sampler
// under a uniform prior within each value's bounds and the likelihood exp(−cost/2), from a small
// ball around the least-squares minimum; the chain to "sepdrin35.chn" as it goes, the summary to
// "sepdrin35.ou4", and the best sample to the result files as a fit's minimum.
#pragma once

#include "engine/files/method_settings.h"
#include "engine/fitting/large_array.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace sepdrin {

class EnsembleSampler;
class FitCall;
class FitListing;
struct ChainContents;
struct ChainHeader;
struct ChainSummary;

// The whole call with its settings on the files of `folder`; FitCall::guarded runs it.
void posteriorSamplingCall(FitCall& call, const MethodSettings& settings, const std::string& folder);

// The walkers when the settings give none: four per fitted value, at least 32.
long long defaultWalkers(std::size_t values);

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
// Moves the walkers from the sampler's last step to `last`, into `kept`, writing the kept steps
// to `chain` as they come. At a kept step, at most five times a second, `stopAsked` may end it:
// true when it did.
bool sampleSteps(EnsembleSampler& sampler, const ChainHeader& header, const MethodSettings& m, long long last,
                 const std::function<bool()>& stopAsked, std::FILE* chain, KeptSamples& kept);

// The chain file at `path` read to be continued; refused where it is missing or cannot be read.
ChainContents readChainToResume(const std::string& path);
// The chain file at `path` opened to go on after its last whole step (cut there first where a
// write was cut short; nullptr where it cannot be opened), the sampler set at that step of its
// `walkers` walkers of `values` values, and the listing told.
std::FILE* resumeChain(EnsembleSampler& sampler, const ChainContents& chain, const std::string& path, int walkers,
                       std::size_t values, FitListing& listing);
// A new chain file at `path` begun with its header; nullptr where it cannot be opened.
std::FILE* beginChain(const std::string& path, const ChainHeader& header);
// Refuses the call where the chain file could not be opened or its beginning not written.
void refuseUnwrittenChain(std::FILE* chain);
// The summary's line of the best sample: its reduced cost over the points and values.
std::string bestSampleLine(double reducedCost, int points, int values);
// The acceptance fraction of a chain: over the whole chain where the earlier call's moves
// accepted are known (`acceptedBefore` ≥ 0), as the summary of a chain sampled in one go gives
// it; over this call's steps (from `firstStep` on) where the earlier summary is gone.
double chainAcceptance(long long acceptedBefore, long long acceptedNow, long long walkers, long long stepsDone,
                       long long firstStep);

// A start the chain did not leave: the best sample's reduced χ² above 3 with more than 20
// points, far above what the data's errors allow; the summary's line and the listing's line
// that say so.
bool isPoorStart(CostKind cost, int points, double bestReducedCost);
std::string poorStartSummaryLine();
std::string poorStartListingLine();
// The listing's lines of the end of a sampling: the steps of this call of those asked and of the
// whole chain, the evaluations, the acceptance, why it stopped, the convergence and the best
// sample's reduced cost.
std::vector<std::string> samplingLines(long long thisCall, long long steps, long long stepsDone, long long evaluations,
                                       double acceptance, bool stopped, const ChainSummary& summary,
                                       double bestReducedCost);

}  // namespace sepdrin
