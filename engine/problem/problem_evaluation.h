// The total cost of a fit problem at its current values: the models of its two spectra, their
// densities refreshed as the values change, and the count of the evaluations made. The methods of
// the fitting program, a call of an entry point and a program evaluate a problem through it.
#pragma once

#include "engine/model/model.h"
#include "engine/problem/fit_problem.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace sepdrin {

class ProblemEvaluation {
public:
    // Evaluates `problem`, which outlives it; the densities are set by refreshAllDensities().
    explicit ProblemEvaluation(FitProblem& problem) : problem_(problem) {}
    ProblemEvaluation(const ProblemEvaluation&) = delete;
    ProblemEvaluation& operator=(const ProblemEvaluation&) = delete;

    // The total cost at the current values: spectrum 1, plus spectrum 2 in a double fit.
    double totalCost();

    // What one evaluation of the total cost reads and leaves: the layer table and the two
    // spectra's models (their densities as refreshed, and after the evaluation its curves).
    struct State {
        std::vector<LayerLine> lines;
        SpectrumModel model1, model2;
    };
    State currentState() const { return {problem_.lines(), model1_, model2_}; }
    // The total cost of a state, computed in the state's own models: the evaluation itself is
    // not changed, so several states may be computed at once on different threads.
    double costOf(State& state) const;
    // Counts an evaluation made elsewhere (costOf) as if made here: the watcher sees the cost.
    void countEvaluation(double cost);
    // Counts evaluations made on other threads by a search that keeps its own best, unwatched.
    void countEvaluations(long long count) { evaluations_ += count; }
    // Refreshes the complex densities of one line (0-based) for both spectra.
    void refreshDensities(std::size_t line);
    // Refreshes the complex densities of every line.
    void refreshAllDensities();
    // Evaluations of the total cost made.
    long long evaluations() const { return evaluations_; }
    // Calls `watcher` after every evaluation of the total cost with the cost.
    void watch(std::function<void(double)> watcher) { watcher_ = std::move(watcher); }
    bool watched() const { return static_cast<bool>(watcher_); }

    // The model of spectrum `number` (1 or 2): its curves are those of the last evaluation.
    const SpectrumModel& model(int number) const { return number == 1 ? model1_ : model2_; }

private:
    // Both fine grids below the size at which one evaluation is split over the threads.
    bool smallGrids() const;

    FitProblem& problem_;
    SpectrumModel model1_, model2_;
    long long evaluations_ = 0;
    std::function<void(double)> watcher_;
};

}  // namespace sepdrin
