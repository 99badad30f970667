// Differential evolution (sepdrin40): a global search within the bounds of the fit parameter
// file on islands of pagmo2's DE, the same seed giving the same result at any thread count,
// polished at its end by the least squares.
#pragma once

#include "engine/fitting/least_squares.h"

namespace sepdrin {

// Islands evolve side by side, whatever the threads, and every kEpochGenerations generations
// each one's best replaces the worst of the next island in a ring.
inline constexpr int kIslands = 8;
inline constexpr unsigned kEpochGenerations = 10;
// pagmo's DE: weight F, crossover CR, variant rand/1/bin, and its tolerances on the spread of
// the costs and of the values of a population. An island whose costs lie within 1E-4 of each
// other has found its basin: the least squares that follows reaches the bottom.
inline constexpr double kWeight = 0.8, kCrossover = 0.9;
inline constexpr unsigned kVariant = 7;
inline constexpr double kCostTolerance = 1e-4, kValueTolerance = 1e-10;

// The search ends when its best cost has fallen by less than kStallCost (a tenth of the χ² that
// one standard uncertainty adds) over kStallEpochs epochs: it has found its basin, whose bottom
// the least squares reaches.
inline constexpr std::size_t kStallEpochs = 5;
inline constexpr double kStallCost = 0.1;

// Individuals of each island: the setting, or 5 a fitted value and at least 20.
long long evolutionPopulation(const MethodSettings& settings, std::size_t fittedValues);

struct EvolutionResult {
    Values values;
    double cost = 0.0;
    long long evaluations = 0;
    long long generations = 0;
    std::string stopReason;
};

// The best model the evolution finds within the bounds (with `report`, each better one is
// written as the step search writes an improvement). The call's own values are left as they are.
EvolutionResult evolutionMinimum(FitCall& call, const MethodSettings& settings, bool report);

void evolutionCall(FitCall& call, const MethodSettings& settings);

}  // namespace sepdrin
