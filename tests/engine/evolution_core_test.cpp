// The evolution and its polish on a problem read with no call, its evaluations and improvements
// handed to a host of its own: the call's result bit for bit, at any thread count, and not a file
// written; the thread's stop ends the search with the best met and no polish.
#include "engine/fitting/evolution.h"

#include "engine/calls/fit_call.h"
#include "engine/fitting/method_stop.h"
#include "engine/fitting/ties.h"
#include "engine/model/worker_pool.h"
#include "engine/problem/problem_folder.h"
#include "oxide_film_fixture.h"
#include "method_core_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace enginetest;
namespace fs = std::filesystem;

// The problem of the fit's folder, read as the entry point reads it.
sepdrin::FitProblem readProblem(const OxideFilmFit& fit)
{
    sepdrin::CollectedLines lines;
    sepdrin::FolderReading reading;
    reading.keepWeakPoints = true;
    reading.checkStart = sepdrin::refuseInvalidStartTies;
    return sepdrin::readFolderProblem(fit.path(), lines, reading);
}

// The fitted values of `v`, in the order of the problem's fitted vector.
std::vector<double> fittedValues(const sepdrin::FitProblem& problem, const sepdrin::Values& v)
{
    std::vector<double> values;
    for (const sepdrin::FittedParameter& p : sepdrin::FittedVector(problem, v).parameters)
        values.push_back(sepdrin::valueOf(v, p));
    return values;
}

// The settings of a short evolution of the oxide film.
sepdrin::MethodSettings shortEvolution(const OxideFilmFit& fit)
{
    sepdrin::MethodSettings settings = fit.settings;
    settings.maxEvaluations = 3000;
    settings.seed = 7;
    return settings;
}

TEST(EvolutionCore, ReachesTheCallsResultOnAProblemWithNoCallAtOneThreeAndEightThreads)
{
    std::vector<double> first;
    for (int threads : {1, 3, 8, 1}) {
        SCOPED_TRACE(threads);
        reflectivity::setEvaluationThreads(threads);
        const OxideFilmFit fit(oxideFilmData());
        const sepdrin::MethodSettings settings = shortEvolution(fit);
        const auto before = folderBytes(fit.folder);

        const sepdrin::FitProblem problem = readProblem(fit);
        KeptHost host;
        const sepdrin::EvolutionResult core =
            sepdrin::evolutionFrom(problem, host, settings, sepdrin::currentValues(problem));
        EXPECT_EQ(folderBytes(fit.folder), before);

        ASSERT_FALSE(core.stopped);
        ASSERT_TRUE(core.polish.has_value());
        ASSERT_GT(core.islandBests.size(), 1u);
        // Every evaluation of the search and of the polishes counted once.
        EXPECT_EQ(static_cast<long long>(host.costs.size()),
                  core.evaluations + core.islandPolishEvaluations + core.polish->evaluations);
        // The search's improvements numbered by its generations, the polish's after them, each
        // better than the one before of its method, with the curve of every point.
        ASSERT_FALSE(host.improvements.empty());
        EXPECT_LE(host.improvements.front().counter, core.generations);
        EXPECT_GT(host.improvements.back().counter, core.generations);
        for (std::size_t i = 0; i < host.improvements.size(); ++i) {
            if (i > 0) {
                EXPECT_GT(host.improvements[i].counter, host.improvements[i - 1].counter);
                const bool polish = host.improvements[i].counter > core.generations;
                if (polish == (host.improvements[i - 1].counter > core.generations)) {
                    EXPECT_LT(host.improvements[i].cost, host.improvements[i - 1].cost);
                }
            }
            EXPECT_EQ(host.improvements[i].points, static_cast<std::size_t>(problem.spectrum(1).size()));
        }
        EXPECT_LE(core.polish->cost, core.cost);

        const std::unique_ptr<sepdrin::FitCall> call = fit.call();
        const sepdrin::EvolutionResult viaCall =
            sepdrin::evolutionFrom(*call, *call, settings, sepdrin::currentValues(*call));
        call->listing().close();
        EXPECT_EQ(core.cost, viaCall.cost);
        EXPECT_EQ(core.evaluations, viaCall.evaluations);
        EXPECT_EQ(core.generations, viaCall.generations);
        EXPECT_EQ(core.restarts, viaCall.restarts);
        EXPECT_EQ(core.stopReason, viaCall.stopReason);
        EXPECT_EQ(core.islandPolishEvaluations, viaCall.islandPolishEvaluations);
        ASSERT_TRUE(viaCall.polish.has_value());
        EXPECT_EQ(core.polish->cost, viaCall.polish->cost);
        EXPECT_EQ(core.polish->evaluations, viaCall.polish->evaluations);
        EXPECT_EQ(core.polish->iterations, viaCall.polish->iterations);
        EXPECT_EQ(core.polish->stopReason, viaCall.polish->stopReason);
        EXPECT_EQ(call->evaluations(), static_cast<long long>(host.costs.size()));
        ASSERT_EQ(core.islandBests.size(), viaCall.islandBests.size());
        for (std::size_t i = 0; i < core.islandBests.size(); ++i)
            EXPECT_EQ(fittedValues(problem, core.islandBests[i]), fittedValues(problem, viaCall.islandBests[i]));
        const std::vector<double> values = fittedValues(problem, core.values);
        EXPECT_EQ(values, fittedValues(problem, viaCall.values));
        if (first.empty()) first = values;
        EXPECT_EQ(values, first);
    }
    reflectivity::setEvaluationThreads(0);
}

// A stop asked once the first improvement is handed out: the search ends at that look, on the
// best met, without a polish, every evaluation it made counted.
TEST(EvolutionCore, TheThreadsStopEndsTheSearchOnTheBestMetWithoutAPolish)
{
    std::vector<double> first;
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        reflectivity::setEvaluationThreads(threads);
        const OxideFilmFit fit(oxideFilmData());
        const auto before = folderBytes(fit.folder);
        const sepdrin::FitProblem problem = readProblem(fit);
        KeptHost host;
        sepdrin::StopCallback stop([&] { return host.improvedOnce.load(); });
        const sepdrin::EvolutionResult found =
            sepdrin::evolutionFrom(problem, host, shortEvolution(fit), sepdrin::currentValues(problem));
        EXPECT_EQ(folderBytes(fit.folder), before);
        EXPECT_TRUE(found.stopped);
        EXPECT_FALSE(found.polish.has_value());
        EXPECT_EQ(found.islandPolishEvaluations, 0);
        ASSERT_EQ(host.improvements.size(), 1u);
        EXPECT_EQ(host.improvements[0].cost, found.cost);
        EXPECT_EQ(host.improvements[0].counter, found.generations);
        EXPECT_EQ(static_cast<long long>(host.costs.size()), found.evaluations);
        const std::vector<double> values = fittedValues(problem, found.values);
        if (first.empty()) first = values;
        EXPECT_EQ(values, first);
    }
    reflectivity::setEvaluationThreads(0);
}

}  // namespace
