// The call of the differential evolution (sepdrin40) within the bounds of the fit parameter file:
// the evolution and its polish on the call's problem, the call its host (each improvement written
// as it goes), then the listing's lines of the search and its polish, and the end of the call.
#include "engine/calls/evolution_call.h"

#include "common/fixed_fields.h"
#include "engine/calls/fit_call.h"
#include "engine/calls/method_end.h"
#include "engine/files/chain_file.h"
#include "engine/files/listing.h"
#include "engine/fitting/least_squares.h"

namespace sepdrin {

void evolutionCall(FitCall& call, const MethodSettings& settings)
{
    evolutionCallEnd(call, settings);
}

EvolutionCallEnd evolutionCallEnd(FitCall& call, const MethodSettings& settings)
{
    prepareMethodCall(call, settings, methodHeader(FitMethod::Evolution));
    refuseTooFewPoints(call);
    call.listing().line(methodLine(methodName(FitMethod::Evolution), settings));
    checkFileSigmas(call, settings);
    call.listing().line(smearingLine(call, settings));
    EvolutionCallEnd end;
    end.fit = evolutionFrom(call, call, settings, currentValues(call));
    const EvolutionResult& found = end.fit;
    std::vector<std::string> summary =
        evolutionLines(found, evolutionPopulation(settings, fittedValueList(call, call.lines()).size()), settings);
    if (!found.polish) {
        // No polish: the best met so far is the result.
        for (const std::string& line : evolutionClosingLines(found, nullptr)) summary.push_back(line);
        end.uncertainty = finishMethod(call, settings, found.values, found.generations, summary);
        return end;
    }
    EvolutionEnd spent = found;
    spent.evaluations += found.islandPolishEvaluations;
    for (const std::string& line : evolutionClosingLines(spent, &*found.polish)) summary.push_back(line);
    end.uncertainty =
        finishMethod(call, settings, found.values, found.generations + found.polish->iterations, summary);
    return end;
}

std::vector<std::string> evolutionLines(const EvolutionEnd& found, long long population, const MethodSettings& settings)
{
    FieldWriter fields;
    return {freeLine({"Generations      :", freeItem(found.generations), "population", freeItem(population),
                      "per island, seed", freeItem(static_cast<long long>(settings.seed)) + ",", "islands drawn afresh",
                      freeItem(found.restarts)}),
            " Evolution cost   :" + fields.e(found.cost, 15, 6), " Evolution ended  : " + found.stopReason};
}

std::vector<std::string> evolutionClosingLines(const EvolutionEnd& found, const LeastSquaresEnd* polished)
{
    if (!polished) return closingLines(found.evaluations, found.cost, std::string("stop file ") + kStopFileName);
    return closingLines(found.evaluations + polished->evaluations, polished->cost,
                        std::string(polished->stopped ? "" : "least squares polish: ") + polished->stopReason);
}

}  // namespace sepdrin
