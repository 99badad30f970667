// The evolution's search on islands (libsepdrin35evolution.so): each island a population of
// pagmo2 evolved by self-adaptive DE on its own, the islands side by side, so that they search
// apart and end in the basins they found. An island that has drawn together or stalled, but the
// one holding the best, is drawn afresh within the bounds; the search ends once the islands drawn
// since the best last fell have ended no lower. The best of every island is its result, for the
// engine to polish each.
#include "engine/fitting/island_evolution.h"

#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

namespace sepdrin {

namespace {

// Generations of an epoch: after each, the islands' progress is weighed and those that ended
// are drawn afresh.
constexpr long long kEpochGenerations = 10;
// Trials of an island between two looks at the progress and the stop within an epoch: a large
// population is looked at after each generation.
constexpr long long kLookTrials = 10000;
// An island whose costs lie within kCostTolerance of each other (or whose values within
// kValueTolerance) has drawn together.
constexpr double kCostTolerance = 1e-4, kValueTolerance = 1e-10;
// A fall of the cost smaller than this (a tenth of the χ² one standard uncertainty adds) is no
// progress.
constexpr double kStallCost = 0.1;
// An island whose best has made no progress for kStallEpochs epochs has ended.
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

// jDE on rand/1/bin: every individual keeps its own F and CR, drawn afresh (F in [0.1, 1), CR in
// [0, 1)) with a chance of 1 in 10 before its trial and kept when the trial takes its place. A
// trial is the individual with at least one value from a + F·(b − c), a, b and c three others of
// the generation before; a value it puts outside the bounds is drawn afresh within them. A trial
// no worse than its individual replaces it. One trial costs the same at any population.
class SelfAdaptiveDe {
public:
    explicit SelfAdaptiveDe(unsigned seed) : random_(seed) {}

    // Evolves `population` for `generations`; true when it has drawn together within the
    // tolerances (its work is then done).
    bool evolve(pagmo::population& population, long long generations)
    {
        const std::size_t size = population.size();
        const pagmo::problem& problem = population.get_problem();
        const auto bounds = problem.get_bounds();
        const std::size_t dimension = bounds.first.size();
        if (f_.size() != size) {
            f_.resize(size);
            cr_.resize(size);
            for (std::size_t i = 0; i < size; ++i) {
                cr_[i] = uniform();
                f_[i] = uniform() * 0.9 + 0.1;
            }
        }
        std::uniform_int_distribution<std::size_t> anyValue(0, dimension - 1);
        std::uniform_int_distribution<std::size_t> anyOther(0, size - 2);
        // An individual other than `i` and those already drawn, by rejection.
        auto other = [&](std::size_t i, std::size_t a, std::size_t b) {
            for (;;) {
                std::size_t k = anyOther(random_);
                if (k >= i) ++k;
                if (k != a && k != b) return k;
            }
        };
        pagmo::vector_double trial(dimension);
        for (long long generation = 0; generation < generations; ++generation) {
            const std::vector<pagmo::vector_double> before = population.get_x();
            for (std::size_t i = 0; i < size; ++i) {
                const std::size_t a = other(i, i, i), b = other(i, a, a), c = other(i, a, b);
                const double f = uniform() < 0.9 ? f_[i] : uniform() * 0.9 + 0.1;
                const double cr = uniform() < 0.9 ? cr_[i] : uniform();
                trial = before[i];
                std::size_t n = anyValue(random_);
                for (std::size_t l = 0; l < dimension; ++l) {
                    if (uniform() < cr || l + 1 == dimension) trial[n] = before[a][n] + f * (before[b][n] - before[c][n]);
                    n = (n + 1) % dimension;
                }
                for (std::size_t j = 0; j < dimension; ++j)
                    if (!(trial[j] >= bounds.first[j] && trial[j] <= bounds.second[j]))
                        trial[j] = bounds.first[j] + uniform() * (bounds.second[j] - bounds.first[j]);
                const pagmo::vector_double cost = problem.fitness(trial);
                if (cost[0] <= population.get_f()[i][0]) {
                    population.set_xf(i, trial, cost);
                    f_[i] = f;
                    cr_[i] = cr;
                }
            }
            std::size_t best = 0, worst = 0;
            for (std::size_t i = 1; i < size; ++i) {
                if (population.get_f()[i][0] < population.get_f()[best][0]) best = i;
                if (population.get_f()[i][0] > population.get_f()[worst][0]) worst = i;
            }
            double spread = 0.0;
            for (std::size_t j = 0; j < dimension; ++j)
                spread += std::abs(population.get_x()[worst][j] - population.get_x()[best][j]);
            if (spread < kValueTolerance ||
                std::abs(population.get_f()[worst][0] - population.get_f()[best][0]) < kCostTolerance)
                return true;
        }
        return false;
    }

private:
    double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }

    std::mt19937 random_;
    std::vector<double> f_, cr_;
};

struct Island {
    std::optional<pagmo::population> population;
    std::optional<SelfAdaptiveDe> algorithm;
    unsigned long long draws = 0;
    unsigned long long spentBefore = 0;  // evaluations of its earlier populations
    double best = HUGE_VAL;              // at the last progress
    int idleEpochs = 0;
    long long drawnAt = 0;  // the generation of its draw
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
    const long long searchEvaluations = islandSearchEvaluations(s);
    const long long generations = islandGenerations(s);
    // Generations between two looks within an epoch (only an epoch's end changes the islands, so
    // the looks change nothing of the search).
    const long long lookGenerations = std::clamp<long long>(kLookTrials / s.population, 1, kEpochGenerations);
    std::vector<Island> islands(static_cast<std::size_t>(count));
    long long done = 0;  // generations

    // A fresh population of island i within the bounds, and its algorithm.
    auto draw = [&](int i) {
        Island& island = islands[static_cast<std::size_t>(i)];
        if (island.population) island.spentBefore += island.population->get_problem().get_fevals();
        const unsigned seed = islandSeed(s.seed, i, island.draws++);
        island.population.emplace(pagmo::problem(IslandProblem{&hooks, &s, i}), size, seed);
        island.algorithm.emplace(seed ^ 0x5bd1e995U);
        island.best = island.bestCost();
        island.idleEpochs = 0;
        island.drawnAt = done;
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
    // The progress after `done` generations and the search's best so far (improved where it fell
    // since the last look); false when the engine ends the search there.
    auto look = [&](long long generation) {
        const std::size_t at = bestIsland();
        const double now = islands[at].bestCost();
        result.evaluations = evaluations();
        result.generations = generation;
        IslandEpoch report;
        report.generations = generation;
        report.generationsAllowed = generations;
        report.evaluations = result.evaluations;
        report.bestCost = now;
        const pagmo::population& top = *islands[at].population;
        report.best = top.get_x()[top.best_idx()].data();
        report.improved = now < best;
        best = now;
        return hooks.epochDone(report);
    };
    bool go = true;
    double progressAt = best;         // the best of all at its last progress
    long long progressGeneration = 0;  // and the generation then
    int confirmed = 0;
    while (go && done < generations) {
        const long long epochEnd = done + std::min<long long>(kEpochGenerations, generations - done);
        for (;;) {
            const long long steps = std::min(lookGenerations, epochEnd - done);
            hooks.forEachIsland(count, [&](int i) {
                Island& island = islands[static_cast<std::size_t>(i)];
                if (!island.settled) island.settled = island.algorithm->evolve(*island.population, steps);
            });
            done += steps;
            if (done == epochEnd) break;
            if (!look(done)) {
                go = false;
                break;
            }
        }
        if (!go) break;
        const std::size_t at = bestIsland();
        if (progressAt - islands[at].bestCost() >= kStallCost) {
            progressAt = islands[at].bestCost();
            progressGeneration = done;
            confirmed = 0;
        }
        // Each island's progress; those drawn together or stalled, but the best's, start again
        // from a fresh population: an island drawn after the best's last progress that ends so
        // confirms the best.
        std::vector<int> again;
        for (std::size_t i = 0; i < islands.size(); ++i) {
            Island& island = islands[i];
            if (island.best - island.bestCost() >= kStallCost) {
                island.best = island.bestCost();
                island.idleEpochs = 0;
            } else {
                ++island.idleEpochs;
            }
            if ((island.settled || island.idleEpochs >= kStallEpochs) && i != at) {
                again.push_back(static_cast<int>(i));
                if (island.drawnAt >= progressGeneration) ++confirmed;
            }
        }
        if (!again.empty()) {
            result.restarts += static_cast<long long>(again.size());
            hooks.forEachIsland(static_cast<int>(again.size()), [&](int k) { draw(again[static_cast<std::size_t>(k)]); });
        }
        if (!look(done)) {
            go = false;
            break;
        }
        if (confirmed >= count - 1) {
            result.stopReason = std::to_string(confirmed) + " islands drawn afresh since the best cost last fell by 0.1 ended no lower";
            break;
        }
        if (result.evaluations >= searchEvaluations) {
            result.stopReason = "max_evaluations reached (" + std::to_string(s.maxEvaluations) + ", a tenth left to the polish)";
            break;
        }
        if (std::all_of(islands.begin(), islands.end(), [](const Island& island) { return island.settled; })) {
            result.stopReason = "every island drew together within the tolerances";
            break;
        }
    }
    if (!go) result.stopReason = "stopped";
    if (result.stopReason.empty()) result.stopReason = "generations done";
    result.evaluations = evaluations();
    result.generations = done;
    std::vector<std::size_t> order(islands.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return islands[a].bestCost() < islands[b].bestCost(); });
    for (std::size_t i : order) {
        const pagmo::population& pop = *islands[i].population;
        const pagmo::vector_double& x = pop.get_x()[pop.best_idx()];
        if (std::find(result.islandBests.begin(), result.islandBests.end(), x) == result.islandBests.end())
            result.islandBests.push_back(x);
    }
    result.best = result.islandBests.front();
    result.cost = islands[order.front()].bestCost();
}
