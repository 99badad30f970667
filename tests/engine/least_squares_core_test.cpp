// The least squares on a problem read with no call, its evaluations and improvements handed to a
// host of its own: the call's minimum bit for bit, at any thread count, and not a file written.
#include "engine/fitting/least_squares.h"

#include "engine/calls/fit_call.h"
#include "engine/fitting/ties.h"
#include "engine/model/worker_pool.h"
#include "engine/problem/problem_folder.h"
#include "oxide_film_fixture.h"

#include <gtest/gtest.h>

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

std::map<std::string, std::string> folderBytes(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[e.path().filename().string()] = bytes.str();
    }
    return files;
}

// A host that keeps what the method hands out.
struct KeptHost : sepdrin::MethodHost {
    std::vector<double> costs;
    struct Improvement {
        long long counter;
        double cost;
        std::size_t points;
    };
    std::vector<Improvement> improvements;

    void countEvaluation(double cost) override { costs.push_back(cost); }
    void improved(const sepdrin::Values&, long long counter, double cost, const sepdrin::Residuals& curves) override
    {
        improvements.push_back({counter, cost, curves.curve(1).size()});
    }
};

// The fitted values of `v`, in the order of the problem's fitted vector.
std::vector<double> fittedValues(const sepdrin::FitProblem& problem, const sepdrin::Values& v)
{
    std::vector<double> values;
    for (const sepdrin::FittedParameter& p : sepdrin::FittedVector(problem, v).parameters)
        values.push_back(sepdrin::valueOf(v, p));
    return values;
}

TEST(LeastSquaresCore, ReachesTheCallsMinimumOnAProblemWithNoCallAtOneThreeAndEightThreads)
{
    std::vector<double> first;
    for (int threads : {1, 3, 8, 1}) {
        SCOPED_TRACE(threads);
        reflectivity::setEvaluationThreads(threads);
        const OxideFilmFit fit(oxideFilmData());
        const auto before = folderBytes(fit.folder);

        sepdrin::CollectedLines lines;
        sepdrin::FolderReading reading;
        reading.keepWeakPoints = true;
        reading.checkStart = sepdrin::refuseInvalidStartTies;
        const sepdrin::FitProblem problem = sepdrin::readFolderProblem(fit.path(), lines, reading);
        KeptHost host;
        const sepdrin::LeastSquaresResult core = sepdrin::leastSquaresFrom(
            problem, host, fit.settings, sepdrin::currentValues(problem), fit.settings.maxEvaluations, true, 4);
        EXPECT_EQ(folderBytes(fit.folder), before);

        ASSERT_TRUE(core.ok);
        EXPECT_EQ(static_cast<long long>(host.costs.size()), core.evaluations);
        // Each improvement numbered after the counter given, better than the one before, with
        // the curve of every point.
        ASSERT_FALSE(host.improvements.empty());
        for (std::size_t i = 0; i < host.improvements.size(); ++i) {
            EXPECT_GT(host.improvements[i].counter, i == 0 ? 4 : host.improvements[i - 1].counter);
            if (i > 0) {
                EXPECT_LT(host.improvements[i].cost, host.improvements[i - 1].cost);
            }
            EXPECT_EQ(host.improvements[i].points, static_cast<std::size_t>(problem.spectrum(1).size()));
        }
        EXPECT_LE(host.improvements.back().cost, host.costs.front());

        const std::unique_ptr<sepdrin::FitCall> call = fit.call();
        const sepdrin::LeastSquaresResult viaCall = sepdrin::leastSquaresFrom(
            *call, *call, fit.settings, sepdrin::currentValues(*call), fit.settings.maxEvaluations, false);
        call->listing().close();
        EXPECT_EQ(core.cost, viaCall.cost);
        EXPECT_EQ(core.evaluations, viaCall.evaluations);
        EXPECT_EQ(core.iterations, viaCall.iterations);
        EXPECT_EQ(core.stopReason, viaCall.stopReason);
        EXPECT_EQ(call->evaluations(), viaCall.evaluations);
        const std::vector<double> values = fittedValues(problem, core.values);
        EXPECT_EQ(values, fittedValues(problem, viaCall.values));
        if (first.empty()) first = values;
        EXPECT_EQ(values, first);
    }
    reflectivity::setEvaluationThreads(0);
}

}  // namespace
