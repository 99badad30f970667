// The total cost of a fit problem.
#include "engine/problem/problem_evaluation.h"

#include "engine/model/kernel.h"
#include "engine/model/worker_pool.h"

namespace sepdrin {

double ProblemEvaluation::totalCost()
{
    ++evaluations_;
    const std::vector<LayerLine>& lines = problem_.lines();
    const CostSettings& settings = problem_.costSettings();
    double cost = 0.0;
    if (!problem_.settings().isDoubleFit()) {
        cost = model1_.evaluate(lines, problem_.grid(1), problem_.spectrum(1), settings);
    } else if (reflectivity::evaluationThreads() > 1 && smallGrids()) {
        // Two grids too small to split: the two spectra at once, their costs added as always.
        double cost1 = 0.0, cost2 = 0.0;
        reflectivity::runBlocks(2, [&](int spectrum) {
            if (spectrum == 0)
                cost1 = model1_.evaluate(lines, problem_.grid(1), problem_.spectrum(1), settings);
            else
                cost2 = model2_.evaluate(lines, problem_.grid(2), problem_.spectrum(2), settings);
        });
        cost = cost1;
        cost += cost2;
    } else {
        cost = model1_.evaluate(lines, problem_.grid(1), problem_.spectrum(1), settings);
        cost += model2_.evaluate(lines, problem_.grid(2), problem_.spectrum(2), settings);
    }
    if (watcher_) watcher_(cost);
    return cost;
}

double ProblemEvaluation::costOf(State& state) const
{
    double cost = state.model1.evaluate(state.lines, problem_.grid(1), problem_.spectrum(1), problem_.costSettings());
    if (problem_.settings().isDoubleFit())
        cost += state.model2.evaluate(state.lines, problem_.grid(2), problem_.spectrum(2), problem_.costSettings());
    return cost;
}

void ProblemEvaluation::countEvaluation(double cost)
{
    ++evaluations_;
    if (watcher_) watcher_(cost);
}

void ProblemEvaluation::refreshDensities(std::size_t line)
{
    model1_.setDensity(line, problem_.lines()[line], 1);
    model2_.setDensity(line, problem_.lines()[line], 2);
}

void ProblemEvaluation::refreshAllDensities()
{
    model1_.setAllDensities(problem_.lines(), 1);
    model2_.setAllDensities(problem_.lines(), 2);
}

bool ProblemEvaluation::smallGrids() const
{
    const std::size_t lines = problem_.lines().size();
    return static_cast<std::size_t>(problem_.grid(1).size()) * lines < reflectivity::kSplitWork &&
           static_cast<std::size_t>(problem_.grid(2).size()) * lines < reflectivity::kSplitWork;
}

}  // namespace sepdrin
