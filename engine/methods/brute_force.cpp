// The brute-force fit (sepdrin37): every combination of the marked layer values on their grids
// is evaluated once, in odometer order, and the best is kept. The whole sweep is iteration 1.
#include "engine/methods/best_model.h"
#include "engine/calls/fit_call.h"
#include "engine/methods/fit_methods.h"
#include "engine/methods/sweep_list.h"
#include "engine/model/worker_pool.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace sepdrin {

namespace {

constexpr long long kIteration = 1;

// The evaluation work a thread is given in one batch of combinations, in fine points times
// stack lines: a few milliseconds at 2 to 8 ns a point and line, so that the wait for the
// slowest thread at the end of a batch, the handing out of the batch and the batch's progress
// write (on one of the threads) stay small beside it.
constexpr double kBatchWork = 1.2e6;
// At most this many combinations a thread in one batch, and this many digit values in a batch
// (the batch keeps every combination's values).
constexpr std::size_t kMaxBatchPerThread = 4096;
constexpr std::size_t kMaxBatchValues = std::size_t{1} << 20;

// The odometer one step on from the current combination: false when the sweep is over.
bool nextCombination(FitCall& call, std::vector<SweepDigit>& digits)
{
    for (std::size_t k = 0; k < digits.size(); ++k) {
        SweepDigit& digit = digits[k];
        const bool within = digit.advance();
        if (!within) digit.setToMinimum();
        if (digit.changesDensities()) call.refreshDensities(digit.line());
        if (within) return true;
    }
    return false;
}

// One combination after the other on the calling thread.
void sweepInTurn(FitCall& call, std::vector<SweepDigit>& digits, double& bestCost, BestModel& best)
{
    while (nextCombination(call, digits)) {
        double cost = call.totalCost();
        if (cost < bestCost) {
            call.writeProgress(kIteration, cost);
            bestCost = cost;
            best = BestModel::capture(call);
        }
    }
}

// What one thread keeps while a batch runs: the layer table and the models it evaluates its
// combinations in, and its lowest cost below the best before the batch (the first of equal
// ones) with the curves of that model.
struct Slot {
    FitCall::EvaluationState state;
    bool found = false;
    double cost = 0.0;
    std::size_t index = 0;
    std::vector<double> curve1, curve2;
};

// Batches of combinations over the threads. The calling thread runs the odometer and keeps each
// combination's digit values; every thread sets them into its own layer table and models and
// evaluates. The costs are then taken in odometer order, as one by one: the same evaluations
// and best model. Of the improvements within one batch only the last, the batch's best, is
// written, on a worker while the next batch computes.
void sweepInBatches(FitCall& call, std::vector<SweepDigit>& digits, int threads, double& bestCost, BestModel& best)
{
    const std::size_t count = digits.size();
    const bool twoSpectra = call.settings().isDoubleFit();
    const double work = static_cast<double>(call.lines().size() + 2) *
                        static_cast<double>(call.grid(1).size() + (twoSpectra ? call.grid(2).size() : 0) + 1);
    std::size_t perThread = static_cast<std::size_t>(std::ceil(kBatchWork / work));
    perThread = std::clamp<std::size_t>(perThread, 1, kMaxBatchPerThread);
    const std::size_t batch = std::max(std::min(perThread * static_cast<std::size_t>(threads), kMaxBatchValues / count),
                                       static_cast<std::size_t>(threads));

    std::vector<Slot> slots(static_cast<std::size_t>(threads));
    for (Slot& slot : slots) slot.state = call.currentState();
    std::vector<double> values, costs, position(count);
    values.reserve(batch * count);
    costs.reserve(batch);
    bool more = true;
    while (more) {
        // A write that failed during the last batch's counting stops the call before a new batch.
        if (call.progressFailed()) call.settleProgress();
        values.clear();
        std::size_t n = 0;
        while (n < batch) {
            if (!nextCombination(call, digits)) {
                more = false;
                break;
            }
            for (const SweepDigit& digit : digits) values.push_back(digit.current());
            ++n;
        }
        if (n == 0) break;

        const double before = bestCost;
        for (Slot& slot : slots) slot.found = false;
        costs.assign(n, 0.0);
        reflectivity::runBlocks(static_cast<int>(n), threads, [&](int block, int slotIndex) {
            const std::size_t i = static_cast<std::size_t>(block);
            Slot& slot = slots[static_cast<std::size_t>(slotIndex)];
            FitCall::EvaluationState& state = slot.state;
            const double* v = values.data() + i * count;
            for (std::size_t d = 0; d < count; ++d) {
                const SweepDigit& digit = digits[d];
                digit.valueIn(state.lines) = v[d];
                if (digit.changesDensities()) {
                    state.model1.setDensity(digit.line(), state.lines[digit.line()], 1);
                    state.model2.setDensity(digit.line(), state.lines[digit.line()], 2);
                }
            }
            const double cost = call.costOf(state);
            costs[i] = cost;
            if (cost < before && (!slot.found || cost < slot.cost || (cost == slot.cost && i < slot.index))) {
                slot.found = true;
                slot.cost = cost;
                slot.index = i;
                slot.curve1 = state.model1.modelReflectivity();
                if (twoSpectra) slot.curve2 = state.model2.modelReflectivity();
            }
        });
        // Every thread has left the batch: a write that failed meanwhile stops the call here.
        if (call.progressFailed()) call.settleProgress();

        if (call.watched()) {
            // The watcher sees each combination in the layer table; the odometer is put back.
            for (std::size_t d = 0; d < count; ++d) position[d] = digits[d].current();
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t d = 0; d < count; ++d) digits[d].valueIn(call.lines()) = values[i * count + d];
                call.countEvaluation(costs[i]);
            }
            for (std::size_t d = 0; d < count; ++d) digits[d].valueIn(call.lines()) = position[d];
        } else {
            for (std::size_t i = 0; i < n; ++i) call.countEvaluation(costs[i]);
        }

        const Slot* winner = nullptr;
        for (const Slot& slot : slots) {
            if (!slot.found) continue;
            if (!winner || slot.cost < winner->cost || (slot.cost == winner->cost && slot.index < winner->index))
                winner = &slot;
        }
        if (!winner) continue;
        FitCall::ProgressModel model;
        model.counter = kIteration;
        model.cost = winner->cost;
        model.halfAngularSpread = call.resolution().halfAngularSpread;
        model.coef = call.settings().coef;
        model.lines = call.lines();
        for (std::size_t d = 0; d < count; ++d) digits[d].valueIn(model.lines) = values[winner->index * count + d];
        model.curve1 = winner->curve1;
        if (twoSpectra) model.curve2 = winner->curve2;
        bestCost = winner->cost;
        best = BestModel::capture(model.lines, model.halfAngularSpread, model.coef);
        call.postProgress(std::move(model));
    }
    call.settleProgress();
}

void sweep(FitCall& call, std::vector<SweepDigit>& digits)
{
    call.beginIteration();
    for (SweepDigit& digit : digits) {
        digit.setToMinimum();
        if (digit.changesDensities()) call.refreshDensities(digit.line());
    }

    double bestCost = call.totalCost();
    BestModel best = BestModel::capture(call);
    const int threads = reflectivity::evaluationThreads();
    if (threads > 1) {
        call.postProgress(call.progressModel(kIteration, bestCost));
        sweepInBatches(call, digits, threads, bestCost, best);
    } else {
        call.writeProgress(kIteration, bestCost);
        sweepInTurn(call, digits, bestCost, best);
    }

    // The result block shows the best model.
    best.restoreLines(call);
    call.writeIterationBlock(kIteration, bestCost);
}

}  // namespace

void bruteForceCall(FitCall& call)
{
    call.readParameters();
    const std::vector<SweepEntry> entries = buildSweepList(call.settings(), call.lines());
    // Nothing marked: nothing is read further and nothing is written.
    if (entries.empty()) return;
    if (entries.size() > kMaxSweepEntries)
        throw EngineStop{stopLine(" Too many fitted values for brute force (max=300) :",
                                  {freeItem(static_cast<long long>(entries.size()))})};
    call.parameters().fittedParameters = static_cast<int>(entries.size());
    // The brute force writes no density profile.
    call.prepareData(" SEPDRIN37 : INPUT LAYER PARAMETERS", " Brute force iterations    : ", false);
    if (call.settings().maxIterations > 0) {
        std::vector<SweepDigit> digits;
        for (const SweepEntry& e : entries) digits.emplace_back(e, call.settings(), call.lines());
        sweep(call, digits);
        call.writeUncertainties();
    }
    call.endCall();
}

bool runBruteForce(const std::string& folder)
{
    FitCall call(folder);
    return call.guarded(bruteForceCall);
}

}  // namespace sepdrin
