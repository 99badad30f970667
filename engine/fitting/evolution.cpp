// Differential evolution within the bounds of a problem's fitted values: the search on islands
// (island_evolution.h) on the method's residuals, its evaluations and improvements handed to the
// method's host as it goes, the best of each island polished at its end by the least squares.
#include "engine/fitting/evolution.h"

#include "engine/files/chain_file.h"
#include "engine/files/method_progress.h"
#include "engine/fitting/island_evolution.h"
#include "engine/fitting/method_stop.h"
#include "engine/model/worker_pool.h"

#include <algorithm>
#include <cmath>

namespace sepdrin {

namespace {

// The problem as the search sees it: the cost of the method's residuals at the free values, each
// island in residuals of its own; after each epoch (and between the generations of a long one)
// the progress, the evaluations made since, island by island, and the improvement handed to the
// host, and the stop.
class ProblemIslands : public IslandSearchHooks {
public:
    ProblemIslands(const FitProblem& problem, MethodHost& host, const FreeValues& free, const ResidualOptions& options,
                   bool report, MethodStop* stop)
        : host_(host), free_(free), curves_(problem, options), report_(report), stop_(stop), costs_(kIslands)
    {
        for (int i = 0; i < kIslands; ++i) islands_.emplace_back(problem, options);
    }

    double cost(const double* x, int island) override
    {
        std::vector<double>& made = costs_[static_cast<std::size_t>(island)];
        if (stopRequested(stop_)) {
            made.push_back(NAN);
            return kNoCost;
        }
        Residuals& residuals = islands_[static_cast<std::size_t>(island)];
        std::vector<double> t, costs;
        double sum = NAN;
        if (residuals.at(free_.at(x), false, t, costs)) {
            sum = 0.0;
            for (double c : costs) sum += c;
        }
        made.push_back(sum);
        return searchCost(sum);
    }

    void forEachIsland(int count, const std::function<void(int)>& work) override
    {
        forEachIslandOnThreads(count, work);
    }

    bool epochDone(const IslandEpoch& epoch) override
    {
        ProgressReport::setSteps(epoch.generations, epoch.generationsAllowed);
        countEvaluations();
        if (report_ && epoch.improved) {
            const Values v = free_.at(epoch.best);
            std::vector<double> t, costs;
            if (curves_.at(v, false, t, costs)) host_.improved(v, epoch.generations, epoch.bestCost, curves_);
        }
        return !stopRequested(stop_);
    }

    // The evaluations made since the last count handed to the host, island by island in the
    // order each made them, so that the host sees the same at any thread count.
    void countEvaluations()
    {
        for (std::vector<double>& made : costs_) {
            for (double c : made) host_.countEvaluation(c);
            made.clear();
        }
    }

private:
    MethodHost& host_;
    const FreeValues& free_;
    Residuals curves_;
    bool report_;
    MethodStop* stop_;
    std::vector<Residuals> islands_;
    std::vector<std::vector<double>> costs_;  // of each island, made since the last count
};

}  // namespace

double searchCost(double sum)
{
    const double cost = std::isfinite(sum) ? sum : kNoCost;
    ProgressReport::addEvaluations(1);
    if (cost < kNoCost) ProgressReport::offerCost(cost);
    return cost;
}

void forEachIslandOnThreads(int count, const std::function<void(int)>& work)
{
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
    end.stopReason = end.stopped ? std::string("stop file ") + kStopFileName : found.stopReason;
    return end;
}

long long evolutionPopulation(const MethodSettings& settings, std::size_t fittedValues)
{
    if (settings.population > 0) return settings.population;
    return std::max<long long>(20, 5 * static_cast<long long>(fittedValues));
}

EvolutionResult evolutionMinimum(const FitProblem& problem, MethodHost& host, const MethodSettings& settings,
                                 const Values& start, bool report)
{
    const ResidualOptions options = fitResidualOptions(settings);
    FittedVector vector(problem, start);
    setBounds(problem, vector, true);
    const FreeValues free(vector, vector.start());
    EvolutionResult result;
    result.values = vector.valuesAt(free.full.data());
    if (free.size() == 0) return result;

    std::vector<double> low, high;
    for (std::size_t j : free.index) {
        low.push_back(vector.low[j]);
        high.push_back(vector.high[j]);
    }
    MethodStop* stop = MethodStop::ofThisThread();
    ProblemIslands islands(problem, host, free, options, report, stop);
    const IslandSearchResult found = searchIslands(low, high, evolutionPopulation(settings, vector.size()), settings, islands);
    islands.countEvaluations();
    result.values = free.at(found.best.data());
    for (const std::vector<double>& x : found.islandBests) result.islandBests.push_back(free.at(x.data()));
    static_cast<EvolutionEnd&>(result) = evolutionEnd(found, stop);
    return result;
}

EvolutionResult evolutionFrom(const FitProblem& problem, MethodHost& host, const MethodSettings& settings,
                              const Values& start)
{
    EvolutionResult found = evolutionMinimum(problem, host, settings, start, true);
    // No polish once stopped: the best met so far is the result.
    if (found.stopped) return found;
    Values from = found.values;
    if (found.islandBests.size() > 1) {
        const long long share = std::max<long long>(
            1, polishEvaluations(found, settings) / static_cast<long long>(found.islandBests.size() + 1));
        double lowest = HUGE_VAL;
        for (const Values& island : found.islandBests) {
            const LeastSquaresResult end = leastSquaresFrom(problem, host, settings, island, share, false);
            found.islandPolishEvaluations += end.evaluations;
            if (end.ok && end.cost < lowest) {
                lowest = end.cost;
                from = island;
            }
        }
    }
    EvolutionEnd spent = found;
    spent.evaluations += found.islandPolishEvaluations;
    const LeastSquaresResult polished =
        leastSquaresFrom(problem, host, settings, from, polishEvaluations(spent, settings), true, found.generations);
    found.values = polished.values;
    found.polish = static_cast<const LeastSquaresEnd&>(polished);
    return found;
}

long long polishEvaluations(const EvolutionEnd& found, const MethodSettings& settings)
{
    return std::max<long long>(1, settings.maxEvaluations - found.evaluations);
}

}  // namespace sepdrin
