// The brute-force fit (sepdrin37): every combination of the marked layer values on their grids
// is evaluated once, in odometer order, and the best is kept. The whole sweep is iteration 1.
#include "engine/best_model.h"
#include "engine/fit_call.h"
#include "engine/fit_methods.h"
#include "engine/sweep_list.h"
#include "engine/worker_pool.h"

#include <exception>
#include <utility>
#include <vector>

namespace sepdrin {

namespace {

constexpr long long kIteration = 1;

void sweep(FitCall& call, std::vector<SweepDigit>& digits)
{
    call.beginIteration();
    for (SweepDigit& digit : digits) {
        digit.setToMinimum();
        if (digit.changesDensities()) call.refreshDensities(digit.line());
    }

    double bestCost = call.totalCost();
    call.writeProgress(kIteration, bestCost);
    BestModel best = BestModel::capture(call);

    std::size_t k = 0;
    const int threads = reflectivity::evaluationThreads();
    if (threads > 1) {
        // Several combinations at once: the odometer runs ahead and keeps what each evaluation
        // reads; their costs are computed on the worker threads, then taken in odometer order
        // exactly as one by one (the same evaluations, progress writes and best model).
        const std::size_t batch = static_cast<std::size_t>(threads) * 2;
        std::vector<FitCall::EvaluationState> states;
        std::vector<double> costs;
        while (k < digits.size()) {
            states.clear();
            while (states.size() < batch && k < digits.size()) {
                SweepDigit& digit = digits[k];
                if (digit.advance()) {
                    if (digit.changesDensities()) call.refreshDensities(digit.line());
                    states.push_back(call.currentState());
                    k = 0;
                } else {
                    digit.setToMinimum();
                    if (digit.changesDensities()) call.refreshDensities(digit.line());
                    ++k;
                }
            }
            FitCall::EvaluationState resume = call.currentState();
            costs.assign(states.size(), 0.0);
            std::vector<std::exception_ptr> failed(states.size());
            reflectivity::runBlocks(static_cast<int>(states.size()), [&](int i) {
                try {
                    costs[static_cast<std::size_t>(i)] = call.costOf(states[static_cast<std::size_t>(i)]);
                } catch (...) {
                    failed[static_cast<std::size_t>(i)] = std::current_exception();
                }
            });
            for (std::size_t i = 0; i < states.size(); ++i) {
                if (failed[i]) std::rethrow_exception(failed[i]);
                call.adopt(std::move(states[i]), costs[i]);
                if (costs[i] < bestCost) {
                    call.writeProgress(kIteration, costs[i]);
                    bestCost = costs[i];
                    best = BestModel::capture(call);
                }
            }
            call.restore(std::move(resume));
        }
    }
    while (k < digits.size()) {
        SweepDigit& digit = digits[k];
        const bool within = digit.advance();
        if (within) {
            if (digit.changesDensities()) call.refreshDensities(digit.line());
            double cost = call.totalCost();
            if (cost < bestCost) {
                call.writeProgress(kIteration, cost);
                bestCost = cost;
                best = BestModel::capture(call);
            }
            k = 0;
        } else {
            digit.setToMinimum();
            if (digit.changesDensities()) call.refreshDensities(digit.line());
            ++k;
        }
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
    call.prepareData(" SEPDRIN37 : INPUT LAYER PARAMETERS", " Brute force iterations    : ");
    if (call.settings().maxIterations > 0) {
        std::vector<SweepDigit> digits;
        for (const SweepEntry& e : entries) digits.emplace_back(e, call.settings(), call.lines());
        sweep(call, digits);
    }
    call.endCall();
}

bool runBruteForce(const std::string& folder)
{
    FitCall call(folder);
    return call.guarded(bruteForceCall);
}

}  // namespace sepdrin
