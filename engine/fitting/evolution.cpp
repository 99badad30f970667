// Differential evolution (sepdrin40) with pagmo2 within the bounds of the fit parameter file,
// on islands that evolve side by side and pass their best on in a ring, polished at its end by
// the least squares.
#include "engine/fitting/evolution.h"

#include "common/fixed_fields.h"
#include "engine/methods/fit_call.h"
#include "engine/methods/fit_methods.h"
#include "engine/files/listing.h"
#include "engine/files/method_progress.h"
#include "engine/files/result_files.h"
#include "engine/model/worker_pool.h"

#include <pagmo/algorithms/de.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

namespace sepdrin {

namespace {

// A cost no model reaches: values without residuals.
constexpr double kNoCost = 1e300;

// One island's view of the fit for pagmo: the cost of the method's residuals at x.
struct IslandProblem {
    const FittedVector* vector = nullptr;
    std::shared_ptr<Residuals> residuals;

    pagmo::vector_double fitness(const pagmo::vector_double& x) const
    {
        std::vector<double> t, costs;
        double cost = kNoCost;
        if (residuals->at(vector->valuesAt(x.data()), false, t, costs)) {
            double sum = 0.0;
            for (double c : costs) sum += c;
            if (std::isfinite(sum)) cost = sum;
        }
        ProgressReport::addEvaluations(1);
        if (cost < kNoCost) ProgressReport::offerCost(cost);
        return {cost};
    }
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const { return {vector->low, vector->high}; }
};

// The seed of island `island`: the settings' seed and the island mixed (splitmix64), so that
// islands draw apart and the same seed gives the same islands.
unsigned islandSeed(unsigned long long seed, int island)
{
    unsigned long long z = seed * 0x9E3779B97F4A7C15ULL + static_cast<unsigned long long>(island + 1) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<unsigned>((z ^ (z >> 31)) & 0xFFFFFFFFULL);
}

struct Island {
    pagmo::population population;
    bool settled = false;  // the population has drawn together within the tolerances
};

}  // namespace

long long evolutionPopulation(const MethodSettings& settings, std::size_t fittedValues)
{
    if (settings.population > 0) return settings.population;
    return std::max<long long>(20, 5 * static_cast<long long>(fittedValues));
}

EvolutionResult evolutionMinimum(FitCall& call, const MethodSettings& settings, bool report)
{
    const ResidualOptions options = fitResidualOptions(settings);
    FittedVector vector(call, currentValues(call));
    setBounds(call, vector, true);
    EvolutionResult result;
    result.values = vector.valuesAt(vector.start().data());
    if (vector.size() == 0) return result;

    const long long size = evolutionPopulation(settings, vector.size());
    const long long perGeneration = size * kIslands;
    // Generations that the evaluations allow after the first population.
    const long long generations = std::max<long long>(1, (settings.maxEvaluations - perGeneration) / perGeneration);
    std::vector<Island> islands;
    islands.reserve(kIslands);
    for (int i = 0; i < kIslands; ++i) {
        IslandProblem problem{&vector, std::make_shared<Residuals>(call, options)};
            const unsigned seed = islandSeed(settings.seed, i);
        islands.push_back({pagmo::population(pagmo::problem(problem), 0u, seed), false});
    }
    const int threads = std::max(1, std::min(reflectivity::evaluationThreads(), kIslands));
    auto inParallel = [&](const std::function<void(Island&, int)>& work) {
        if (threads <= 1) {
            for (int i = 0; i < kIslands; ++i) work(islands[static_cast<std::size_t>(i)], i);
            return;
        }
        reflectivity::runBlocks(kIslands, threads, [&](int i, int) { work(islands[static_cast<std::size_t>(i)], i); });
    };
    // The first populations, drawn within the bounds.
    inParallel([&](Island& island, int i) {
        IslandProblem problem{&vector, std::make_shared<Residuals>(call, options)};
        island.population = pagmo::population(pagmo::problem(problem), static_cast<pagmo::population::size_type>(size),
                                              islandSeed(settings.seed, i));
    });
    result.evaluations = perGeneration;

    auto bestOf = [&](std::size_t& island) {
        double best = HUGE_VAL;
        for (std::size_t i = 0; i < islands.size(); ++i) {
            const pagmo::population& pop = islands[i].population;
            const double f = pop.get_f()[pop.best_idx()][0];
            if (f < best) {
                best = f;
                island = i;
            }
        }
        return best;
    };
    std::size_t bestIsland = 0;
    double best = bestOf(bestIsland);
    Residuals curves(call, options);
    long long done = 0;
    std::vector<double> history;  // the best cost after each epoch
    for (unsigned long long epochs = 1; done < generations; ++epochs) {
        const unsigned epoch = static_cast<unsigned>(std::min<long long>(kEpochGenerations, generations - done));
        inParallel([&](Island& island, int i) {
            if (island.settled) return;
            const unsigned long long before = island.population.get_problem().get_fevals();
            // Each epoch draws afresh from the seed, the island and the epoch.
            const pagmo::de algorithm(epoch, kWeight, kCrossover, kVariant, kCostTolerance, kValueTolerance,
                                      islandSeed(settings.seed + (epochs << 32), i));
            island.population = algorithm.evolve(island.population);
            const unsigned long long used = island.population.get_problem().get_fevals() - before;
            island.settled = used < static_cast<unsigned long long>(epoch) * static_cast<unsigned long long>(size);
        });
        long long used = 0;
        for (const Island& island : islands) used += static_cast<long long>(island.population.get_problem().get_fevals());
        result.evaluations = used;
        done += epoch;
        result.generations = done;
        // The ring: each island's best takes the place of its neighbour's worst.
        std::vector<std::pair<pagmo::vector_double, pagmo::vector_double>> migrants;
        for (const Island& island : islands) {
            const pagmo::population& pop = island.population;
            migrants.emplace_back(pop.get_x()[pop.best_idx()], pop.get_f()[pop.best_idx()]);
        }
        for (std::size_t i = 0; i < islands.size(); ++i) {
            Island& next = islands[(i + 1) % islands.size()];
            if (migrants[i].second[0] < next.population.get_f()[next.population.best_idx()][0]) {
                next.population.set_xf(next.population.worst_idx(), migrants[i].first, migrants[i].second);
                next.settled = false;
            }
        }
        ProgressReport::setSteps(done, generations);
        const double now = bestOf(bestIsland);
        if (report && now < best) {
            const pagmo::population& pop = islands[bestIsland].population;
            const Values v = vector.valuesAt(pop.get_x()[pop.best_idx()].data());
            std::vector<double> t, costs;
            if (curves.at(v, false, t, costs)) {
                FitCall::ProgressModel model;
                model.counter = done;
                model.cost = now;
                model.halfAngularSpread = v.fullAngularSpread / 2.0;
                model.coef = v.coef;
                model.lines = v.lines;
                model.curve1 = curves.curve(1);
                if (call.settings().isDoubleFit()) model.curve2 = curves.curve(2);
                call.postProgress(model);
                writeImprovement(call, v, done, now);
            }
        }
        best = now;
        history.push_back(now);
        if (history.size() > kStallEpochs && history[history.size() - 1 - kStallEpochs] - now < kStallCost) {
            result.stopReason = "the best cost fell by less than 0.1 in " +
                                std::to_string(kStallEpochs * kEpochGenerations) + " generations";
            break;
        }
        if (result.evaluations >= settings.maxEvaluations) {
            result.stopReason = "max_evaluations reached (" + std::to_string(settings.maxEvaluations) + ")";
            break;
        }
        if (std::all_of(islands.begin(), islands.end(), [](const Island& island) { return island.settled; })) {
            result.stopReason = "every island drew together within the tolerances";
            break;
        }
    }
    if (result.stopReason.empty()) result.stopReason = "generations done";
    call.countEvaluations(result.evaluations);
    const pagmo::population& pop = islands[bestIsland].population;
    result.values = vector.valuesAt(pop.get_x()[pop.best_idx()].data());
    result.cost = best;
    return result;
}

void evolutionCall(FitCall& call, const MethodSettings& settings)
{
    call.prepare(" Sepdrin40 : INPUT LAYER PARAMETERS");
    call.listing().line(methodLine("Differential evolution (pagmo2 DE, " + std::to_string(kIslands) + " islands)", settings));
    if (settings.resolution == ResolutionSource::File) {
        for (int number = 1; number <= (call.settings().isDoubleFit() ? 2 : 1); ++number) fileSigmas(call, number);
    }
    const EvolutionResult found = evolutionMinimum(call, settings, true);
    const long long left = std::max<long long>(1, settings.maxEvaluations - found.evaluations);
    const LeastSquaresResult polished = leastSquaresFrom(call, settings, found.values, left, true, found.generations);
    FieldWriter fields;
    finishMethod(call, settings, polished.values, found.generations + polished.iterations,
                 {freeLine({"Generations      :", freeItem(found.generations), "population",
                            freeItem(evolutionPopulation(settings, fittedParameterList(call.settings(), call.lines()).size())),
                            "per island, seed", freeItem(static_cast<long long>(settings.seed))}),
                  " Evolution cost   :" + fields.e(found.cost, 15, 6),
                  " Evolution ended  : " + found.stopReason,
                  freeLine({"Evaluations used :", freeItem(found.evaluations + polished.evaluations)}),
                  " Final cost       :" + fields.e(polished.cost, 15, 6),
                  " Stopped          : least squares polish: " + polished.stopReason});
}

bool runEvolution(const std::string& folder)
{
    return runMethod(folder, FitMethod::Evolution, evolutionCall);
}

}  // namespace sepdrin
