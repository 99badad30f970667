// The evolution's search on islands with pagmo2 (libsepdrin35evolution.so): each island a
// population evolved by self-adaptive DE, the islands side by side; after each epoch the best of
// each island replaces the worst of the next in a ring, and an island that has stalled away from
// the best is drawn afresh within the bounds.
#include "engine/fitting/island_evolution.h"

#include <pagmo/algorithms/de.hpp>
#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/sade.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace sepdrin {

namespace {

// Generations of an epoch: the islands meet after each.
constexpr unsigned kEpochGenerations = 10;
// jDE (self-adaptive F and CR, kept from epoch to epoch) on rand/1/bin: pagmo's sade, variant 7
// of its numbering, adaptation 1.
constexpr unsigned kVariant = 7, kAdaptation = 1;
// An island whose costs lie within kCostTolerance of each other (or whose values within
// kValueTolerance) has drawn together.
constexpr double kCostTolerance = 1e-4, kValueTolerance = 1e-10;
// A fall of the cost smaller than this (a tenth of the χ² one standard uncertainty adds) is no
// progress.
constexpr double kStallCost = 0.1;
// An island that has made no progress for kIslandStallEpochs epochs, or has drawn together, while
// its best lies above the best of all, is drawn afresh: it sits in a side minimum.
constexpr int kIslandStallEpochs = 3;
// The search ends when the best of all has made no progress for kStallEpochs epochs.
constexpr int kStallEpochs = 10;

// The seed of island `island` at its `draw`-th population: the settings' seed, the island and
// the draw mixed (splitmix64), so that islands draw apart and the same seed gives the same islands.
unsigned islandSeed(unsigned long long seed, int island, unsigned long long draw)
{
    unsigned long long z = seed * 0x9E3779B97F4A7C15ULL + static_cast<unsigned long long>(island + 1) * 0xBF58476D1CE4E5B9ULL +
                           draw * 0x94D049BB133111EBULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<unsigned>((z ^ (z >> 31)) & 0xFFFFFFFFULL);
}

// One island's view of the problem for pagmo.
struct IslandProblem {
    IslandSearchHooks* hooks = nullptr;
    const IslandSearchSettings* settings = nullptr;
    int island = 0;

    pagmo::vector_double fitness(const pagmo::vector_double& x) const { return {hooks->cost(x.data(), island)}; }
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const { return {settings->low, settings->high}; }
};

// The algorithm of an island: jDE, or for fewer than 7 individuals (too few for it) pagmo's DE
// with F 0.8 and CR 0.9.
pagmo::algorithm islandAlgorithm(unsigned generations, long long population, unsigned seed, bool memory)
{
    if (population < 7) return pagmo::algorithm(pagmo::de(generations, 0.8, 0.9, 7u, kCostTolerance, kValueTolerance, seed));
    return pagmo::algorithm(pagmo::sade(generations, kVariant, kAdaptation,
                                        kCostTolerance, kValueTolerance, memory, seed));
}

struct Island {
    std::optional<pagmo::population> population;
    std::optional<pagmo::algorithm> algorithm;
    unsigned long long draws = 0;
    unsigned long long spentBefore = 0;  // evaluations of its earlier populations
    double best = HUGE_VAL;              // at the last progress
    int idleEpochs = 0;
    bool settled = false;

    double bestCost() const { return population->get_f()[population->best_idx()][0]; }
    unsigned long long evaluations() const { return spentBefore + population->get_problem().get_fevals(); }
};

}  // namespace

}  // namespace sepdrin

extern "C" __attribute__((visibility("default"))) void sepdrin35_island_search(const sepdrin::IslandSearchSettings& s,
                                                                               sepdrin::IslandSearchHooks& hooks,
                                                                               sepdrin::IslandSearchResult& result)
{
    using namespace sepdrin;
    const int count = s.islands;
    const auto size = static_cast<pagmo::population::size_type>(s.population);
    const long long perGeneration = s.population * count;
    const long long generations = std::max<long long>(1, (s.maxEvaluations - perGeneration) / perGeneration);
    std::vector<Island> islands(static_cast<std::size_t>(count));

    // A fresh population of island i within the bounds, and its algorithm.
    auto draw = [&](int i) {
        Island& island = islands[static_cast<std::size_t>(i)];
        if (island.population) island.spentBefore += island.population->get_problem().get_fevals();
        const unsigned seed = islandSeed(s.seed, i, island.draws++);
        island.population.emplace(pagmo::problem(IslandProblem{&hooks, &s, i}), size, seed);
        island.algorithm.emplace(islandAlgorithm(kEpochGenerations, s.population, seed ^ 0x5bd1e995U, true));
        island.best = island.bestCost();
        island.idleEpochs = 0;
        island.settled = false;
    };
    hooks.forEachIsland(count, draw);

    auto bestIsland = [&] {
        std::size_t at = 0;
        for (std::size_t i = 1; i < islands.size(); ++i)
            if (islands[i].bestCost() < islands[at].bestCost()) at = i;
        return at;
    };
    auto evaluations = [&] {
        long long used = 0;
        for (const Island& island : islands) used += static_cast<long long>(island.evaluations());
        return used;
    };
    double best = islands[bestIsland()].bestCost();
    double progressAt = best;  // the best of all at its last progress
    int idle = 0;
    long long done = 0;
    for (; done < generations;) {
        const unsigned epoch = static_cast<unsigned>(std::min<long long>(kEpochGenerations, generations - done));
        hooks.forEachIsland(count, [&](int i) {
            Island& island = islands[static_cast<std::size_t>(i)];
            if (island.settled) return;
            const unsigned long long before = island.population->get_problem().get_fevals();
            if (epoch != kEpochGenerations) {
                island.population = islandAlgorithm(epoch, s.population, islandSeed(s.seed, i, island.draws + 1000), false)
                                         .evolve(*island.population);
            } else {
                island.population = island.algorithm->evolve(*island.population);
            }
            const unsigned long long used = island.population->get_problem().get_fevals() - before;
            island.settled = used < static_cast<unsigned long long>(epoch) * static_cast<unsigned long long>(size);
        });
        done += epoch;
        // The ring: each island's best takes the place of its neighbour's worst.
        std::vector<std::pair<pagmo::vector_double, pagmo::vector_double>> migrants;
        for (const Island& island : islands) {
            const pagmo::population& pop = *island.population;
            migrants.emplace_back(pop.get_x()[pop.best_idx()], pop.get_f()[pop.best_idx()]);
        }
        for (std::size_t i = 0; i < islands.size(); ++i) {
            Island& next = islands[(i + 1) % islands.size()];
            if (migrants[i].second[0] < next.bestCost()) {
                next.population->set_xf(next.population->worst_idx(), migrants[i].first, migrants[i].second);
                next.settled = false;
            }
        }
        const std::size_t at = bestIsland();
        const double now = islands[at].bestCost();
        // Islands stalled in a side minimum start again from a fresh population.
        {
            std::vector<int> again;
            for (std::size_t i = 0; i < islands.size(); ++i) {
                Island& island = islands[i];
                if (island.best - island.bestCost() >= kStallCost) {
                    island.best = island.bestCost();
                    island.idleEpochs = 0;
                } else {
                    ++island.idleEpochs;
                }
                if (i != at && island.bestCost() > now + kStallCost &&
                    (island.settled || island.idleEpochs >= kIslandStallEpochs))
                    again.push_back(static_cast<int>(i));
            }
            if (!again.empty()) {
                result.restarts += static_cast<long long>(again.size());
                hooks.forEachIsland(static_cast<int>(again.size()), [&](int k) { draw(again[static_cast<std::size_t>(k)]); });
            }
        }
        result.evaluations = evaluations();
        result.generations = done;
        IslandEpoch report;
        report.generations = done;
        report.generationsAllowed = generations;
        report.evaluations = result.evaluations;
        report.bestCost = now;
        const pagmo::population& top = *islands[at].population;
        report.best = top.get_x()[top.best_idx()].data();
        report.improved = now < best;
        best = now;
        if (!hooks.epochDone(report)) {
            result.stopReason = "stopped";
            break;
        }
        if (progressAt - now >= kStallCost) {
            progressAt = now;
            idle = 0;
        } else if (++idle >= kStallEpochs) {
            result.stopReason = "the best cost fell by less than 0.1 in " +
                                std::to_string(static_cast<long long>(kStallEpochs) * kEpochGenerations) + " generations";
            break;
        }
        if (result.evaluations >= s.maxEvaluations) {
            result.stopReason = "max_evaluations reached (" + std::to_string(s.maxEvaluations) + ")";
            break;
        }
        if (std::all_of(islands.begin(), islands.end(), [](const Island& island) { return island.settled; })) {
            result.stopReason = "every island drew together within the tolerances";
            break;
        }
    }
    if (result.stopReason.empty()) result.stopReason = "generations done";
    result.evaluations = evaluations();
    result.generations = done;
    const pagmo::population& top = *islands[bestIsland()].population;
    result.best = top.get_x()[top.best_idx()];
    result.cost = top.get_f()[top.best_idx()][0];
}
