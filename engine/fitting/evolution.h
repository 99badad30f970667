// Differential evolution: a global search within the bounds of a problem's fitted values on
// islands of self-adaptive DE (in the evolution's own library, loaded on first use), the same
// seed giving the same result at any thread count; the best of each island polished at its end by
// the least squares. Its call (sepdrin40) is calls/evolution_call.h.
#pragma once

#include "engine/fitting/island_evolution.h"
#include "engine/fitting/least_squares.h"

#include <optional>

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

// The evaluations the least squares that polishes the evolution's end may use: those left, at least 1.
long long polishEvaluations(const EvolutionEnd& found, const MethodSettings& settings);

struct EvolutionResult : EvolutionEnd {
    Values values;
    std::vector<Values> islandBests;  // the best of each island, `values` first
    // After evolutionFrom: the evaluations of the least squares from each island's best, and the
    // polish from the one that ends lowest, whose end `values` are; none when the stop ended the
    // search, whose best met so far `values` then are.
    long long islandPolishEvaluations = 0;
    std::optional<LeastSquaresEnd> polish;
};

// The best model the evolution finds on `problem` within the bounds from `start` (the values held
// at their bound stay there): every evaluation counted in `host` and, with `report`, each better
// one handed to it as an improvement, numbered by its generations. The stop of the calling thread
// (MethodStop: a call's stop file) ends it with the best met. The problem's own values are left
// as they are, and nothing is written. Throws EngineStop when the evolution's library cannot be
// loaded.
EvolutionResult evolutionMinimum(const FitProblem& problem, MethodHost& host, const MethodSettings& settings,
                                 const Values& start, bool report);

// The evolution with its polish: the search as evolutionMinimum, reporting; then the islands end
// in the basins they found: each island's best is polished by the least squares with an equal
// share of the evaluations left, and the least squares from the one that ends lowest, with the
// evaluations left after those, is the result (its improvements handed to `host` numbered after
// the search's generations). No polish once the stop has ended the search.
EvolutionResult evolutionFrom(const FitProblem& problem, MethodHost& host, const MethodSettings& settings,
                              const Values& start);

}  // namespace sepdrin
