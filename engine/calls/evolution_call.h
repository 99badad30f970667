// The call of the differential evolution (sepdrin40): the evolution with its polish
// (fitting/evolution.h) on the call's problem, its improvements written as the step search
// writes them, and the listing's lines and the files of its end.
#pragma once

#include "engine/fitting/evolution.h"
#include "engine/fitting/fit_uncertainty.h"

#include <string>
#include <vector>

namespace sepdrin {

class FitCall;

// The listing's lines of an evolution's end: its generations, its population an island and seed,
// the islands drawn afresh, its cost and why it ended.
std::vector<std::string> evolutionLines(const EvolutionEnd& found, long long population, const MethodSettings& settings);
// The closing lines after the evolution: after its polish `polished`, or without one (nullptr)
// when the stop file ended it.
std::vector<std::string> evolutionClosingLines(const EvolutionEnd& found, const LeastSquaresEnd* polished);

void evolutionCall(FitCall& call, const MethodSettings& settings);
// The same, with what it ended on: the evolution (with its polish), and the cost and
// uncertainties its files hold.
struct EvolutionCallEnd {
    EvolutionResult fit;
    FitUncertainty uncertainty;
};
EvolutionCallEnd evolutionCallEnd(FitCall& call, const MethodSettings& settings);

}  // namespace sepdrin
