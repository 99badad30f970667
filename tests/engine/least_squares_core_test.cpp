// The least squares on a problem read with no call, its evaluations and improvements handed to a
// host of its own: the call's minimum bit for bit, at any thread count, and not a file written.
#include "engine/fitting/least_squares.h"

#include "engine/calls/fit_call.h"
#include "engine/calls/method_calls.h"
#include "engine/calls/method_end.h"
#include "engine/fitting/fit_uncertainty.h"
#include "engine/fitting/ties.h"
#include "engine/model/worker_pool.h"
#include "engine/problem/problem_folder.h"
#include "oxide_film_fixture.h"
#include "method_core_fixture.h"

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

// The end of the least squares from the problem alone: its σ, correlations, s² and cost are those
// the call writes into "sepdrin35.ou3" and its result file, and the covariance is σ_j σ_k r_jk.
TEST(LeastSquaresCore, TheUncertaintiesOfTheEndOnAProblemAreThoseTheCallWrites)
{
    std::string first;
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        reflectivity::setEvaluationThreads(threads);
        const OxideFilmFit fit(oxideFilmData());
        sepdrin::CollectedLines lines;
        sepdrin::FolderReading reading;
        reading.keepWeakPoints = true;
        reading.checkStart = sepdrin::refuseInvalidStartTies;
        const sepdrin::FitProblem problem = sepdrin::readFolderProblem(fit.path(), lines, reading);
        KeptHost host;
        const sepdrin::LeastSquaresResult core = sepdrin::leastSquaresFrom(
            problem, host, fit.settings, sepdrin::currentValues(problem), fit.settings.maxEvaluations, false);
        const auto before = folderBytes(fit.folder);
        const sepdrin::FitUncertainty end = sepdrin::fitUncertainty(problem, fit.settings, core.values);
        EXPECT_EQ(folderBytes(fit.folder), before);

        sepdrin::LeastSquaresCallEnd called;
        ASSERT_TRUE(sepdrin::runMethod(fit.path(), sepdrin::FitMethod::LeastSquares,
                                       [&](sepdrin::FitCall& call, const sepdrin::MethodSettings& settings) {
                                           called = sepdrin::leastSquaresCallEnd(call, settings);
                                       }));
        const std::string written = folderBytes(fit.folder).at("sepdrin35.ou3");
        EXPECT_EQ(sepdrin::uncertaintyFileText(end.uncertainties), written);
        EXPECT_EQ(sepdrin::uncertaintyFileText(called.uncertainty.uncertainties), written);
        EXPECT_EQ(end.cost, called.uncertainty.cost);
        EXPECT_EQ(end.reducedCost, called.uncertainty.reducedCost);
        EXPECT_EQ(end.covariance, called.uncertainty.covariance);
        EXPECT_EQ(end.reducedCost, end.uncertainties.reducedCost);

        const std::vector<sepdrin::ParameterUncertainty>& values = end.uncertainties.parameters;
        const std::size_t p = values.size();
        ASSERT_EQ(p, 6u);
        ASSERT_EQ(end.covariance.size(), p * p);
        for (std::size_t j = 0; j < p; ++j)
            for (std::size_t k = 0; k < p; ++k) {
                if (values[j].determined && values[k].determined) {
                    EXPECT_EQ(end.covariance[j * p + k], values[j].sigma * values[k].sigma * end.uncertainties.r(j, k));
                } else {
                    EXPECT_TRUE(std::isnan(end.covariance[j * p + k]));
                }
            }
        // The scale is fixed by the data.
        EXPECT_TRUE(values[0].determined);
        EXPECT_GT(end.covariance[0], 0.0);
        if (first.empty()) first = written;
        EXPECT_EQ(written, first);
    }
    reflectivity::setEvaluationThreads(0);
}

}  // namespace
