// The differential evolution's search on islands, as the library beside the engine holds it
// (libsepdrin35evolution.so, with pagmo2): the engine loads it on the evolution's first call, so
// that no other call pays pagmo's start-up. The search knows only a box and a cost; the engine
// gives the cost, the threads and what happens after each epoch.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace sepdrin {

// The search's settings: islands of `population` individuals within [low, high].
struct IslandSearchSettings {
    std::vector<double> low, high;
    int islands = 8;
    long long population = 20;
    long long maxEvaluations = 0;
    unsigned long long seed = 1;
};

// The evaluations the search may use: those of the settings but a tenth, which it leaves to the
// polish of its ends; and the generations they allow after the islands' first draw.
inline long long islandSearchEvaluations(const IslandSearchSettings& s) { return s.maxEvaluations - s.maxEvaluations / 10; }
inline long long islandGenerations(const IslandSearchSettings& s)
{
    const long long perGeneration = s.population * s.islands;
    return perGeneration > 0 ? std::max<long long>(1, (islandSearchEvaluations(s) - perGeneration) / perGeneration) : 1;
}

// After each epoch, and between the generations of an epoch of a large population: the
// generations done of those the evaluations allow, the evaluations so far, the best cost and
// where it lies.
struct IslandEpoch {
    long long generations = 0, generationsAllowed = 0;
    long long evaluations = 0;
    double bestCost = 0.0;
    const double* best = nullptr;
    bool improved = false;  // the best cost is lower than after the epoch before
};

// What the engine gives the search.
class IslandSearchHooks {
public:
    virtual ~IslandSearchHooks() = default;
    // The cost at x (a huge number where the values give none). Called at once from several
    // threads, never twice at once for the same island.
    virtual double cost(const double* x, int island) = 0;
    // Runs work(i) for every island i < count, side by side or in turn.
    virtual void forEachIsland(int count, const std::function<void(int)>& work) = 0;
    // After each epoch (and between the generations of a long one); false ends the search there.
    virtual bool epochDone(const IslandEpoch& epoch) = 0;
};

struct IslandSearchResult {
    std::vector<double> best;
    double cost = 0.0;
    long long evaluations = 0;
    long long generations = 0;
    long long restarts = 0;  // islands drawn afresh once they had drawn together or stalled
    std::string stopReason;
    // The best of each island at the end, lowest cost first (`best` the first), each place once.
    std::vector<std::vector<double>> islandBests;
};

// The entry point of the evolution's library.
using IslandSearchFunction = void (*)(const IslandSearchSettings&, IslandSearchHooks&, IslandSearchResult&);
inline constexpr const char* kIslandSearchSymbol = "sepdrin35_island_search";
inline constexpr const char* kEvolutionLibraryName = "sepdrin35evolution";

// The search, loaded on first use from beside the engine library (or the program); nullptr with
// `why` set when the library cannot be loaded.
IslandSearchFunction islandSearch(std::string& why);

}  // namespace sepdrin
