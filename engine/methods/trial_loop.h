// The trial loop of the Monte Carlo and random-sampling fits: the starting model evaluated as
// the best, exactly max iterations trials, each drawing new values around or regardless of the
// best model, a strictly lower total cost accepted (listing block, then the progress files),
// and the best model put back at the end.
//
// With several threads an accepted trial's listing block and progress files are made on a
// worker while the next trials are drawn and evaluated, one improvement's after the other's;
// the listing lines of the trials drawn meanwhile (the fine grids' lines when the resolution is
// fitted) are held and placed after the block of the improvement they followed, once the writes
// have succeeded. Each trial first looks whether the writes have ended or one has failed: a
// write that fails stops the call before the next trial is drawn, where it would have stopped
// at the write: the listing ends with that improvement's block and the stop line, and the
// generator is put back to where it stood at the write, for the next call of the process.
#pragma once

#include "engine/methods/best_model.h"
#include "engine/calls/fit_call.h"
#include "engine/model/random.h"

#include <vector>

namespace sepdrin {

// `draw(best)` sets the trial's values from the best model; `restore(best)` puts the best model
// back with what depends on it. Returns the trial counter.
template <class Draw, class Restore>
long long runTrials(FitCall& call, Draw&& draw, Restore&& restore)
{
    long long trials = 0;
    const long long maxIterations = call.settings().maxIterations;
    if (maxIterations < 1) return trials;
    double bestCost = call.totalCost();
    BestModel best = BestModel::capture(call);
    // The generator at each write handed over and not yet settled.
    std::vector<UniformRandom> atWrite;
    auto settle = [&] {
        try {
            call.settleProgress();
        } catch (...) {
            if (call.failedProgressWrite() < atWrite.size()) engineRandom() = atWrite[call.failedProgressWrite()];
            atWrite.clear();
            throw;
        }
        atWrite.clear();
    };
    try {
        while (trials < maxIterations) {
            if (call.progressToSettle()) settle();
            ++trials;
            call.beginTrial();
            draw(static_cast<const BestModel&>(best));
            double cost = call.totalCost();
            if (cost < bestCost) {
                bestCost = cost;
                best = BestModel::capture(call);
                atWrite.push_back(engineRandom());
                call.postProgress(call.progressModel(trials, cost), true);
            }
        }
        settle();
    } catch (...) {
        settle();
        throw;
    }
    restore(static_cast<const BestModel&>(best));
    return trials;
}

}  // namespace sepdrin
