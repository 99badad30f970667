// The total cost of a problem read with no call: the cost, the curves and the count of a call's
// own evaluation, bit for bit, for a single and a double fit.
#include "engine/problem/problem_evaluation.h"

#include "engine/calls/fit_call.h"
#include "engine/problem/problem_folder.h"
#include "oxide_film_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

using namespace enginetest;

TEST(ProblemEvaluation, GivesTheCostsCurvesAndCountOfTheCall)
{
    struct Case {
        const char* what;
        bool doubleFit;
    };
    for (const Case c : {Case{"single fit", false}, Case{"double fit", true}}) {
        SCOPED_TRACE(c.what);
        Parameters start = oxideFilm(10.0, 3.0);
        if (c.doubleFit) {
            start.doubleFit = 1;
            start.names[3] = "data1.dat";
            start.names[5] = "calc2.dat";
            start.layers[0].nb2 = 0.05;
        }
        const OxideFilmFit fit(oxideFilmData(), start);
        sepdrin::CollectedLines lines;
        sepdrin::FolderReading reading;
        reading.keepWeakPoints = true;
        sepdrin::FitProblem problem = sepdrin::readFolderProblem(fit.path(), lines, reading);
        const std::unique_ptr<sepdrin::FitCall> call = fit.call();

        sepdrin::ProblemEvaluation evaluation(problem);
        std::vector<double> watched;
        evaluation.watch([&](double cost) { watched.push_back(cost); });
        evaluation.refreshAllDensities();
        call->refreshAllDensities();
        std::vector<double> costs{evaluation.totalCost()};
        EXPECT_EQ(costs.back(), call->totalCost());
        EXPECT_EQ(evaluation.model(1).modelReflectivity(), call->model(1).modelReflectivity());
        EXPECT_EQ(evaluation.model(2).modelReflectivity(), call->model(2).modelReflectivity());

        // A value moved, its line's densities refreshed.
        problem.lines()[0].thickness += 3.0;
        problem.lines()[0].nb1 += 0.001;
        call->lines()[0].thickness += 3.0;
        call->lines()[0].nb1 += 0.001;
        evaluation.refreshDensities(0);
        call->refreshDensities(0);
        costs.push_back(evaluation.totalCost());
        EXPECT_EQ(costs.back(), call->totalCost());
        EXPECT_NE(costs[0], costs[1]);

        // A state computed aside gives the same cost and leaves the evaluation as it was.
        sepdrin::ProblemEvaluation::State state = evaluation.currentState();
        EXPECT_EQ(evaluation.costOf(state), costs.back());
        evaluation.countEvaluation(costs.back());
        costs.push_back(costs.back());
        EXPECT_EQ(watched, costs);
        EXPECT_EQ(evaluation.evaluations(), 3);
        EXPECT_EQ(call->evaluations(), 2);
    }
}

}  // namespace
