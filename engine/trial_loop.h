// The trial loop of the Monte Carlo and random-sampling fits: the starting model evaluated as
// the best, exactly max iterations trials, each drawing new values around or regardless of the
// best model, a strictly lower total cost accepted (listing block, then the progress files),
// and the best model put back at the end.
#pragma once

#include "engine/best_model.h"
#include "engine/fit_call.h"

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
    while (trials < maxIterations) {
        ++trials;
        call.beginIteration();
        draw(static_cast<const BestModel&>(best));
        double cost = call.totalCost();
        if (cost < bestCost) {
            bestCost = cost;
            best = BestModel::capture(call);
            call.writeIterationBlock(trials, cost);
            call.writeProgress(trials, cost);
        }
    }
    restore(static_cast<const BestModel&>(best));
    return trials;
}

}  // namespace sepdrin
