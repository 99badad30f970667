// Differential evolution (sepdrin40) within the bounds of the fit parameter file: the search on
// islands (island_evolution.h) on the method's residuals, its progress and improvements written
// as it goes, the best of each island polished at its end by the least squares.
#include "engine/fitting/evolution.h"

#include "common/fixed_fields.h"
#include "engine/files/chain_file.h"
#include "engine/files/listing.h"
#include "engine/files/method_progress.h"
#include "engine/files/result_files.h"
#include "engine/fitting/island_evolution.h"
#include "engine/fitting/method_stop.h"
#include "engine/calls/fit_call.h"
#include "engine/calls/method_end.h"
#include "engine/model/worker_pool.h"

#include <algorithm>
#include <cmath>

namespace sepdrin {

namespace {

// The fit as the search sees it: the cost of the method's residuals at the free values, each
// island in residuals of its own; after each epoch (and between the generations of a long one)
// the progress, the improvement's files and the stop file.
class FitIslands : public IslandSearchHooks {
public:
    // Each island gets a Residuals of its own, built here, so islands evaluated at once on
    // different threads never share one; curves_ is a further one, used only for the progress
    // reports of epochDone.
    FitIslands(FitCall& call, const FreeValues& free, const ResidualOptions& options, bool report, MethodStop* stop)
        : call_(call), free_(free), curves_(call, options), report_(report), stop_(stop)
    {
        for (int i = 0; i < kIslands; ++i) islands_.emplace_back(call, options);
    }

    // `island` indexes islands_, so it must lie in 0 .. kIslands − 1.
    double cost(const double* x, int island) override
    {
        // Once a stop is requested, no residuals are computed: every remaining point costs
        // kNoCost, and epochDone then ends the search.
        if (stopRequested(stop_)) return kNoCost;
        Residuals& residuals = islands_[static_cast<std::size_t>(island)];
        std::vector<double> t, costs;
        // NaN stays when the residuals cannot be computed at these values, so searchCost turns the
        // point into kNoCost; otherwise the cost is the plain sum of the per-point costs.
        double sum = NAN;
        if (residuals.at(free_.at(x), false, t, costs)) {
            sum = 0.0;
            for (double c : costs) sum += c;
        }
        return searchCost(sum);
    }

    void forEachIsland(int count, const std::function<void(int)>& work) override
    {
        forEachIslandOnThreads(count, work);
    }

    bool epochDone(const IslandEpoch& epoch) override
    {
        // The generation count is reported after every epoch, whether or not it improved.
        ProgressReport::setSteps(epoch.generations, epoch.generationsAllowed);
        if (report_ && epoch.improved) {
            const Values v = free_.at(epoch.best);
            std::vector<double> t, costs;
            // The best values are evaluated again in curves_, not in an island's Residuals;
            // progress and the improvement file are written only when that evaluation succeeds.
            if (curves_.at(v, false, t, costs)) {
                call_.postProgress(progressModelAt(call_, v, epoch.generations, epoch.bestCost, &curves_));
                writeImprovement(call_, v, epoch.generations, epoch.bestCost);
            }
        }
        // False ends the island search after this epoch.
        return !stopRequested(stop_);
    }

private:
    FitCall& call_;
    const FreeValues& free_;
    Residuals curves_;
    bool report_;
    MethodStop* stop_;
    std::vector<Residuals> islands_;
};

}  // namespace

double searchCost(double sum)
{
    // Any non-finite sum (NaN, ±∞) becomes kNoCost. Every call counts one evaluation, but only a
    // cost below kNoCost is offered as the best seen.
    const double cost = std::isfinite(sum) ? sum : kNoCost;
    ProgressReport::addEvaluations(1);
    if (cost < kNoCost) ProgressReport::offerCost(cost);
    return cost;
}

void forEachIslandOnThreads(int count, const std::function<void(int)>& work)
{
    // The thread count is the evaluation threads capped by the island count, and at least 1: 8
    // threads and 4 islands give 4; 1 thread, or a count of 0, runs the islands in turn here.
    const int threads = std::max(1, std::min(reflectivity::evaluationThreads(), count));
    if (threads <= 1) {
        for (int i = 0; i < count; ++i) work(i);
        return;
    }
    reflectivity::runBlocks(count, threads, [&](int i, int) { work(i); });
}

IslandSearchResult searchIslands(const std::vector<double>& low, const std::vector<double>& high, long long population,
                                 const MethodSettings& settings, IslandSearchHooks& hooks)
{
    std::string why;
    // An empty search function means the evolution could not be loaded, and `why` says why; the
    // call stops with that reason.
    const IslandSearchFunction search = islandSearch(why);
    if (!search) throw EngineStop{" The differential evolution cannot be loaded: " + why};
    IslandSearchSettings s;
    s.low = low;
    s.high = high;
    s.islands = kIslands;
    s.population = population;
    s.maxEvaluations = settings.maxEvaluations;
    s.seed = settings.seed;
    IslandSearchResult found;
    // The total number of generations is set before the search, so progress can be shown against
    // it from the first epoch.
    ProgressReport::setSteps(0, islandGenerations(s));
    search(s, hooks, found);
    return found;
}

EvolutionEnd evolutionEnd(const IslandSearchResult& found, MethodStop* stop)
{
    EvolutionEnd end;
    end.cost = found.cost;
    end.evaluations = found.evaluations;
    end.generations = found.generations;
    end.restarts = found.restarts;
    end.stopped = stopRequested(stop);
    // A requested stop outranks the search's own reason, whatever ended the search.
    end.stopReason = end.stopped ? std::string("stop file ") + kStopFileName : found.stopReason;
    return end;
}

long long evolutionPopulation(const MethodSettings& settings, std::size_t fittedValues)
{
    // A population set in the settings wins. Otherwise it is 5 per fitted value with a floor of
    // 20: 3 values give 20, 10 values give 50.
    if (settings.population > 0) return settings.population;
    return std::max<long long>(20, 5 * static_cast<long long>(fittedValues));
}

EvolutionResult evolutionMinimum(FitCall& call, const MethodSettings& settings, bool report)
{
    const ResidualOptions options = fitResidualOptions(settings);
    FittedVector vector(call, currentValues(call));
    setBounds(call, vector, true);
    const FreeValues free(vector, vector.start());
    EvolutionResult result;
    result.values = vector.valuesAt(free.full.data());
    // With no free values there is nothing to search: the start values are the result, with a
    // default end.
    if (free.size() == 0) return result;

    std::vector<double> low, high;
    for (std::size_t j : free.index) {
        low.push_back(vector.low[j]);
        high.push_back(vector.high[j]);
    }
    MethodStop* stop = MethodStop::ofThisThread();
    FitIslands islands(call, free, options, report, stop);
    // The population counts every value of the fitted vector (vector.size()), not only the free
    // ones.
    const IslandSearchResult found = searchIslands(low, high, evolutionPopulation(settings, vector.size()), settings, islands);
    call.countEvaluations(found.evaluations);
    result.values = free.at(found.best.data());
    for (const std::vector<double>& x : found.islandBests) result.islandBests.push_back(free.at(x.data()));
    // Only the EvolutionEnd part of the result is overwritten; the values and island bests set
    // above stay.
    static_cast<EvolutionEnd&>(result) = evolutionEnd(found, stop);
    return result;
}

void evolutionCall(FitCall& call, const MethodSettings& settings)
{
    prepareMethodCall(call, settings, methodHeader(FitMethod::Evolution));
    refuseTooFewPoints(call);
    call.listing().line(methodLine(methodName(FitMethod::Evolution), settings));
    checkFileSigmas(call, settings);
    call.listing().line(smearingLine(call, settings));
    const EvolutionResult found = evolutionMinimum(call, settings, true);
    std::vector<std::string> summary =
        evolutionLines(found, evolutionPopulation(settings, fittedValueList(call, call.lines()).size()), settings);
    // A requested stop skips every polish: the best values found so far are finished as they
    // stand.
    if (found.stopped) {
        // No polish: the best met so far is the result.
        for (const std::string& line : evolutionClosingLines(found, nullptr)) summary.push_back(line);
        finishMethod(call, settings, found.values, found.generations, summary);
        return;
    }
    // The islands end in the basins they found: each island's best is polished, with an equal
    // share of the evaluations left, and the polish from the one that ends lowest is the call's.
    EvolutionEnd spent = found;
    Values start = found.values;
    if (found.islandBests.size() > 1) {
        // The evaluations left are split into one more share than there are islands, keeping room
        // for the final polish. For example, 3000 left and 4 islands give shares of 600.
        const long long share = std::max<long long>(
            1, polishEvaluations(found, settings) / static_cast<long long>(found.islandBests.size() + 1));
        double lowest = HUGE_VAL;
        for (const Values& island : found.islandBests) {
            // These trial polishes are made without reporting. A polish that fails does not count;
            // if none succeeds, the start stays at the search's overall best.
            const LeastSquaresResult end = leastSquaresFrom(call, call, settings, island, share, false);
            spent.evaluations += end.evaluations;
            if (end.ok && end.cost < lowest) {
                lowest = end.cost;
                start = island;
            }
        }
    }
    // Left is recomputed from `spent`, so the final polish gets what the trial polishes left over:
    // 3000 − 4 × 600 = 600 in the example. It starts again from the chosen island's best, not from
    // where that island's trial polish ended.
    const LeastSquaresResult polished =
        leastSquaresFrom(call, call, settings, start, polishEvaluations(spent, settings), true, found.generations);
    for (const std::string& line : evolutionClosingLines(spent, &polished)) summary.push_back(line);
    // The iterations reported are the generations plus the polish's iterations.
    finishMethod(call, settings, polished.values, found.generations + polished.iterations, summary);
}

std::vector<std::string> evolutionLines(const EvolutionEnd& found, long long population, const MethodSettings& settings)
{
    FieldWriter fields;
    return {freeLine({"Generations      :", freeItem(found.generations), "population", freeItem(population),
                      "per island, seed", freeItem(static_cast<long long>(settings.seed)) + ",", "islands drawn afresh",
                      freeItem(found.restarts)}),
            " Evolution cost   :" + fields.e(found.cost, 15, 6), " Evolution ended  : " + found.stopReason};
}

// At least 1 evaluation, even when the search used up or exceeded maxEvaluations.
long long polishEvaluations(const EvolutionEnd& found, const MethodSettings& settings)
{
    return std::max<long long>(1, settings.maxEvaluations - found.evaluations);
}

std::vector<std::string> evolutionClosingLines(const EvolutionEnd& found, const LeastSquaresEnd* polished)
{
    // Without a polish, the end is put down to the stop file.
    if (!polished) return closingLines(found.evaluations, found.cost, std::string("stop file ") + kStopFileName);
    // With a polish, the evaluations are the search's plus the polish's, and the cost is the
    // polish's. The "least squares polish" prefix is left off when the polish itself was stopped.
    return closingLines(found.evaluations + polished->evaluations, polished->cost,
                        std::string(polished->stopped ? "" : "least squares polish: ") + polished->stopReason);
}

}  // namespace sepdrin
