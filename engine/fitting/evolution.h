// Differential evolution (sepdrin40): a global search within the bounds of the fit parameter
// file on islands of self-adaptive DE (in the evolution's own library, loaded on first use), the
// same seed giving the same result at any thread count; the best of each island polished at its
// end by the least squares.
#pragma once

#include "engine/fitting/island_evolution.h"
#include "engine/fitting/least_squares.h"

namespace sepdrin {

class FitCall;

// Islands of the search: they evolve side by side, whatever the threads.
inline constexpr int kIslands = 8;

// Individuals of each island: the setting, or 5 a fitted value and at least 20.
long long evolutionPopulation(const MethodSettings& settings, std::size_t fittedValues);

// A cost no model reaches: values without residuals, or any values once the stop file is seen.
inline constexpr double kNoCost = 1e300;

// One evaluation of the search counted in the progress query: its cost `sum` (kNoCost where
// that is not finite), offered to the query when a model reaches it.
double searchCost(double sum);

// Runs work(i) for every island i < count on the engine's threads, side by side.
void forEachIslandOnThreads(int count, const std::function<void(int)>& work);

// The island search within [low, high], `population` individuals an island, with the settings'
// evaluations and seed; the progress query told the generations the evaluations allow. Throws
// EngineStop when the evolution's library cannot be loaded.
IslandSearchResult searchIslands(const std::vector<double>& low, const std::vector<double>& high, long long population,
                                 const MethodSettings& settings, IslandSearchHooks& hooks);

// How an evolution ended, whatever values it moved.
struct EvolutionEnd {
    double cost = 0.0;
    long long evaluations = 0;
    long long generations = 0;
    long long restarts = 0;
    std::string stopReason;
    bool stopped = false;  // by the stop file: the values are the best met so far
};

class MethodStop;
// The end of the island search `found`, stopped where the stop file `stop` watches for is seen.
EvolutionEnd evolutionEnd(const IslandSearchResult& found, MethodStop* stop);

// The listing's lines of an evolution's end: its generations, its population an island and seed,
// the islands drawn afresh, its cost and why it ended.
std::vector<std::string> evolutionLines(const EvolutionEnd& found, long long population, const MethodSettings& settings);
// The evaluations the least squares that polishes the evolution's end may use: those left, at least 1.
long long polishEvaluations(const EvolutionEnd& found, const MethodSettings& settings);
// The closing lines after the evolution: after its polish `polished`, or without one (nullptr)
// when the stop file ended it.
std::vector<std::string> evolutionClosingLines(const EvolutionEnd& found, const LeastSquaresEnd* polished);

struct EvolutionResult : EvolutionEnd {
    Values values;
    std::vector<Values> islandBests;  // the best of each island, `values` first
};

// The best model the evolution finds within the bounds (with `report`, each better one is
// written as the step search writes an improvement). Values held at their bound stay there. The
// stop file of the calling thread's call ends it with the best met. The call's own values are
// left as they are. Throws EngineStop when the evolution's library cannot be loaded.
EvolutionResult evolutionMinimum(FitCall& call, const MethodSettings& settings, bool report);

void evolutionCall(FitCall& call, const MethodSettings& settings);

}  // namespace sepdrin
