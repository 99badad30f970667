// A fit problem built from arrays: the measured curve, the layer table and the model additions of
// a folder give the residuals and the bounds of the folder's call, bit for bit, for every cost and
// smearing.
#include "engine/problem/fit_problem.h"
#include "oxide_film_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace enginetest;

// The problem of a call's folder made again from its arrays alone.
sepdrin::FitProblem fromArrays(const sepdrin::FitCall& call)
{
    sepdrin::Spectrum measured;
    measured.k = call.spectrum(1).k;
    measured.r = call.spectrum(1).r;
    measured.sigma = call.spectrum(1).sigma;
    measured.lambda = call.spectrum(1).lambda;
    return sepdrin::FitProblem(call.parameters(), measured, {}, call.additions());
}

TEST(FitProblem, FromArraysGivesTheResidualsAndBoundsOfTheFolderRead)
{
    const OxideFilmFit fit(oxideFilmData());
    const std::unique_ptr<sepdrin::FitCall> call = fit.call();
    const sepdrin::FitProblem problem = fromArrays(*call);
    EXPECT_EQ(problem.grid(1).k, call->grid(1).k);
    EXPECT_EQ(problem.grid(1).width, call->grid(1).width);

    sepdrin::Values moved = sepdrin::currentValues(*call);
    moved.lines[0].thickness += 3.0;
    moved.fullAngularSpread *= 1.5;
    moved.coef *= 0.9;
    struct Case {
        sepdrin::CostKind cost;
        sepdrin::Smearing smearing;
        bool fitTerms;
    };
    const Case cases[] = {{sepdrin::CostKind::Log, sepdrin::Smearing::Part, false},
                          {sepdrin::CostKind::Chi2, sepdrin::Smearing::Part, true},
                          {sepdrin::CostKind::Chi2, sepdrin::Smearing::Gaussian, false},
                          {sepdrin::CostKind::Log, sepdrin::Smearing::Gaussian, true}};
    for (const Case& c : cases) {
        sepdrin::ResidualOptions options;
        options.cost = c.cost;
        options.smearing = c.smearing;
        options.fitTerms = c.fitTerms;
        sepdrin::Residuals ofFolder(*call, options), ofArrays(problem, options);
        for (const sepdrin::Values& v : {sepdrin::currentValues(*call), moved}) {
            std::vector<double> t1, t2, costs1, costs2;
            ASSERT_TRUE(ofFolder.at(v, false, t1, costs1));
            ASSERT_TRUE(ofArrays.at(v, false, t2, costs2));
            EXPECT_EQ(t1, t2) << sepdrin::costName(c.cost) << " " << sepdrin::smearingName(c.smearing);
            EXPECT_EQ(costs1, costs2);
        }
    }

    const sepdrin::FittedVector vector1(*call, sepdrin::currentValues(*call));
    const sepdrin::FittedVector vector2(problem, sepdrin::currentValues(problem));
    EXPECT_EQ(vector1.size(), 6u);
    EXPECT_EQ(vector1.low, vector2.low);
    EXPECT_EQ(vector1.high, vector2.high);
    EXPECT_EQ(vector1.start(), vector2.start());
}

}  // namespace
