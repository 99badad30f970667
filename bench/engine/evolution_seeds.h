// The evolution from seeds 1 to 10 on one case, beside its floor, the least squares from the
// truth: the seeds that reach the global minimum (the least squares' reduced cost, within 10⁻⁴ of
// it), the worst reduced cost reached and the time of one evolution.
#pragma once

#include "engine/methods/fit_methods.h"
#include "model_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace enginebench {

// `state.range(0)` 1: the floor. `search` is the case's sepdrin35.in (the truth as its start),
// `settings` the lines of sepdrin35.cfg before the seed.
inline void evolutionSeedsOfCase(benchmark::State& state, const std::string& data, const std::string& search,
                                 const std::string& settings)
{
    const bool floor = state.range(0) == 1;
    BenchFolder folder;
    const std::filesystem::path at(folder.path());
    write(at / "data1.dat", data);
    write(at / "sepdrin35.in", search);
    auto reducedCost = [&] { return std::stod(read(at / "sepdrin35.ou2").substr(20, 12)); };
    write(at / "sepdrin35.ou1", "0\r\n");
    folder.settings(settings);
    if (!sepdrin::runLeastSquares(folder.path())) state.SkipWithError("the least squares stopped");
    const double global = reducedCost();
    int hits = 0, runs = 0;
    double worst = 0.0;
    unsigned long long seed = 0;
    for (auto _ : state) {
        seed = seed % 10 + 1;
        write(at / "sepdrin35.in", search);
        write(at / "sepdrin35.ou1", "0\r\n");
        folder.settings(settings + "seed = " + std::to_string(seed) + "\r\n");
        if (!(floor ? sepdrin::runLeastSquares(folder.path()) : sepdrin::runEvolution(folder.path())))
            state.SkipWithError("the fit stopped");
        const double reached = reducedCost();
        worst = std::max(worst, reached);
        ++runs;
        if (reached <= global * (1.0 + 1e-4)) ++hits;
    }
    state.SetLabel(floor ? "least squares from the truth (floor)" : "evolution from seeds 1, 2, ...");
    state.counters["global_minimum"] = global;
    state.counters["worst_reached"] = worst;
    state.counters["hits"] = hits;
    state.counters["runs"] = runs;
}

}  // namespace enginebench
