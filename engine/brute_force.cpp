// The brute-force fit (sepdrin37): every combination of the marked layer values on their grids
// is evaluated once, in odometer order, and the best is kept. The whole sweep is iteration 1.
#include "engine/best_model.h"
#include "engine/fit_call.h"
#include "engine/fit_methods.h"
#include "engine/sweep_list.h"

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

bool runBruteForce(const std::string& folder)
{
    FitCall call(folder);
    return call.guarded([](FitCall& c) {
        c.readParameters();
        const std::vector<SweepEntry> entries = buildSweepList(c.settings(), c.lines());
        // Nothing marked: nothing is read further and nothing is written.
        if (entries.empty()) return;
        if (entries.size() > kMaxSweepEntries)
            throw EngineStop{stopLine(" Too many fitted values for brute force (max=300) :",
                                      {freeItem(static_cast<long long>(entries.size()))})};
        c.parameters().fittedParameters = static_cast<int>(entries.size());
        c.prepareData(" SEPDRIN37 : INPUT LAYER PARAMETERS", " Brute force iterations    : ");
        if (c.settings().maxIterations > 0) {
            std::vector<SweepDigit> digits;
            for (const SweepEntry& e : entries) digits.emplace_back(e, c.settings(), c.lines());
            sweep(c, digits);
        }
        c.endCall();
    });
}

}  // namespace sepdrin
