// The differential evolution's search: one generation of eight islands at populations of 1,000
// and 10,000 on a cost of a few operations, so that the search's own work shows (its time per
// trial is the figure: the same at both populations when a generation's cost grows linearly),
// beside its floor, the same number of costs called on the same threads. Then the evolution of
// nickel on titanium with the scale fitted, seed after seed on every core: the seeds that reach
// the global minimum and the time of one evolution.
#include "engine/fitting/evolution.h"
#include "engine/fitting/island_evolution.h"
#include "engine/model/worker_pool.h"
#include "method_fixture.h"
#include "evolution_seeds.h"
#include "model_folder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>

namespace {

using enginebench::read;
using enginebench::write;

// Seven values in [−1, 1]; the cost a sum of squares, the generations done when asked.
class SquaresHooks : public sepdrin::IslandSearchHooks {
public:
    double cost(const double* x, int) override
    {
        double sum = 0.0;
        for (int j = 0; j < 7; ++j) sum += x[j] * x[j];
        return sum;
    }
    void forEachIsland(int count, const std::function<void(int)>& work) override
    {
        sepdrin::forEachIslandOnThreads(count, work);
    }
    bool epochDone(const sepdrin::IslandEpoch&) override { return true; }
};

// One generation of eight islands of state.range(0) individuals after their draw (range(1) 1),
// or the floor (0): the costs of the draw and of one generation called on the same threads.
void evolutionGeneration(benchmark::State& state)
{
    const long long population = state.range(0);
    const bool floor = state.range(1) == 0;
    std::string why;
    const sepdrin::IslandSearchFunction search = sepdrin::islandSearch(why);
    if (!search) {
        state.SkipWithError(why.c_str());
        return;
    }
    sepdrin::IslandSearchSettings s;
    s.low.assign(7, -1.0);
    s.high.assign(7, 1.0);
    s.islands = sepdrin::kIslands;
    s.population = population;
    s.maxEvaluations = 2 * population * s.islands;  // the draw and one generation
    SquaresHooks hooks;
    long long trials = 0;
    for (auto _ : state) {
        if (floor) {
            std::atomic<long long> calls{0};
            sepdrin::forEachIslandOnThreads(s.islands, [&](int i) {
                double x[7] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
                double sum = 0.0;
                for (long long k = 0; k < s.maxEvaluations / s.islands; ++k) {
                    x[k % 7] = -x[k % 7];
                    sum += hooks.cost(x, i);
                }
                benchmark::DoNotOptimize(sum);
                calls += s.maxEvaluations / s.islands;
            });
            trials = calls;
        } else {
            sepdrin::IslandSearchResult found;
            search(s, hooks, found);
            if (found.generations != 1) state.SkipWithError("not one generation");
            trials = found.evaluations;
        }
    }
    state.SetLabel(floor ? "the same costs in a loop (floor)" : "draw and one generation");
    state.counters["trials"] = static_cast<double>(trials);
    state.counters["per_trial"] =
        benchmark::Counter(static_cast<double>(trials), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(evolutionGeneration)
    ->ArgsProduct({{1000, 10000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

// The evolution on nickel on titanium on silicon with the scale fitted and the cost χ²
// (enginetest::scaledBilayerSearch) from seeds 1 to 10 on every core: the seeds that reach the
// global minimum (the least squares' reduced cost from the truth, within 10⁻⁴ of it) and the
// time of one evolution. The floor beside it: the least squares from the truth.
void scaledBilayerSeeds(benchmark::State& state)
{
    enginebench::evolutionSeedsOfCase(state, enginetest::scaledBilayerData(), enginetest::scaledBilayerSearch().text(),
                                      "cost = chi2\r\n");
}
BENCHMARK(scaledBilayerSeeds)->Arg(1)->Arg(0)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
