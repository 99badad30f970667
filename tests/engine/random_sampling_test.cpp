// The random-sampling fit: every marked value drawn between its bounds, a roughness cut to half
// its line's thickness, strict acceptance, and the coef and angular spread never varied.
#include "fit_fixture.h"

#include <cmath>

using namespace enginetest;
using sepdrin::randomSamplingCall;

TEST(RandomSampling, DrawsBetweenTheBoundsAndKeepsTheBest)
{
    Parameters model;
    model.layers = film(100.0, 3.0);
    Parameters p = model;
    p.layers = film(70.0, 3.0);
    p.layers[1].thicknessMark = 1;
    p.layers[2].roughnessMark = 1;
    p.layers[2].thicknessMark = 1;  // the substrate's thickness is never drawn
    p.layers[2].thickness = 7.0;
    p.maxIterations = 120;
    p.thickness = {80, 120, 1};
    p.roughness = {2, 30, 1};
    FitFolder f(p, computedData(model));
    std::vector<Evaluation> seen;
    ASSERT_TRUE(runWatched(f, randomSamplingCall, seen));
    ASSERT_EQ(seen.size(), 122u);
    EXPECT_EQ(seen[0].lines[1].thickness, 70.0);  // a start outside the bounds enters unchanged
    std::vector<long long> accepted;
    for (std::size_t t = 1; t + 1 < seen.size(); ++t) {
        const Evaluation& e = seen[t];
        EXPECT_GE(e.lines[1].thickness, 80.0);
        EXPECT_LT(e.lines[1].thickness, 120.0);
        EXPECT_GE(e.lines[2].roughness, 2.0);  // the substrate's roughness is never cut
        EXPECT_LT(e.lines[2].roughness, 30.0);
        EXPECT_EQ(e.lines[2].thickness, 7.0);
        if (e.cost < bestBefore(seen, t).cost) accepted.push_back(static_cast<long long>(t));
    }
    std::vector<Block> blocks = readBlocks(f.listing(), 3);
    ASSERT_EQ(blocks.size(), accepted.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].counter, accepted[i]);
        if (i > 0) {
            EXPECT_LE(blocks[i].cost, blocks[i - 1].cost);
        }
    }
    const Evaluation& best = bestBefore(seen, seen.size() - 1);
    EXPECT_EQ(seen.back().lines[1].thickness, best.lines[1].thickness);
    EXPECT_EQ(seen.back().lines[2].roughness, best.lines[2].roughness);
    Result result = readResult(f);
    EXPECT_EQ(result.counter, 120);
    EXPECT_NEAR(result.rows[1].thickness, best.lines[1].thickness, 0.0005);
    EXPECT_EQ(f.status(), "2\r\n");
    std::vector<std::string> listing = f.listing();
    EXPECT_NE(std::find(listing.begin(), listing.end(), " SEPDRIN38 : INPUT LAYER PARAMETERS"), listing.end());
}

TEST(RandomSampling, EdgeCasesOfTheDraws)
{
    struct Case {
        const char* what;
        std::function<void(Parameters&)> setUp;
        std::function<void(const Evaluation&)> check;
    };
    const std::vector<Case> cases{
        {"min = max", [](Parameters& p) { p.thickness = {20, 20, 1}; p.layers[1].thicknessMark = 1; },
         [](const Evaluation& e) { EXPECT_EQ(e.lines[1].thickness, 20.0); }},
        {"min greater than max: between max (excluded) and min",
         [](Parameters& p) { p.nb = {0.06, 0.02, 0.001}; p.layers[1].nbMark = 1; },
         [](const Evaluation& e) {
             EXPECT_GT(e.lines[1].nb1, 0.02);
             EXPECT_LE(e.lines[1].nb1, 0.06);
         }},
        {"a roughness cut to half its line's thickness, below the roughness min",
         [](Parameters& p) {
             p.thickness = {30, 30, 1};
             p.roughness = {16, 20, 1};
             p.layers[1].thicknessMark = 1;
             p.layers[1].roughnessMark = 1;
         },
         [](const Evaluation& e) { EXPECT_EQ(e.lines[1].roughness, 15.0); }},
        {"coef and resolution never vary",
         [](Parameters& p) {
             p.fitCoef = 1;
             p.fitResolution = 1;
             p.angularSpreadWave = 0.02;
             p.wavelengthSpread = 0.05;
             p.layers[1].thicknessMark = 1;
         },
         [](const Evaluation& e) {
             EXPECT_EQ(e.coef, 1.0);
             EXPECT_EQ(e.halfAngularSpread, 0.01);
         }},
    };
    for (const Case& c : cases) {
        Parameters p;
        p.layers = film(100.0, 3.0);
        p.maxIterations = 15;
        c.setUp(p);
        FitFolder f(p, computedData(p));
        std::vector<Evaluation> seen;
        ASSERT_TRUE(runWatched(f, randomSamplingCall, seen)) << c.what;
        ASSERT_EQ(seen.size(), 17u) << c.what;
        SCOPED_TRACE(c.what);
        for (std::size_t t = 1; t + 1 < seen.size(); ++t) c.check(seen[t]);
    }
}

TEST(RandomSampling, TheCoefAndResolutionCountInTheReducedCost)
{
    // 40 points, p = 3 (coef, resolution, thickness): the result's reduced cost is the final
    // cost over 38, the closing line's over 39.
    Parameters p;
    p.layers = film(100.0);
    p.fitCoef = 1;
    p.fitResolution = 1;
    p.layers[1].thicknessMark = 1;
    p.maxIterations = 5;
    FitFolder f(p, computedData(p));
    std::vector<Evaluation> seen;
    ASSERT_TRUE(runWatched(f, randomSamplingCall, seen));
    EXPECT_NEAR(readResult(f).reducedCost, seen.back().cost / 38.0, 1e-5 * seen.back().cost);
    EXPECT_NEAR(std::stod(f.listing().back().substr(50)), seen.back().cost / 39.0, 1e-5 * seen.back().cost);
}

TEST(RandomSampling, TwoSpectraShareOneDrawWhileTheirNbAreEqual)
{
    for (bool equal : {true, false}) {
        Parameters p = twoSpectraNbFit(equal, 25);
        std::string data = computedData(p);
        TwoSpectraFolder f(p, data);
        std::vector<Evaluation> seen;
        ASSERT_TRUE(runWatched(f, randomSamplingCall, seen));
        std::size_t shared = 0;
        for (std::size_t t = 1; t + 1 < seen.size(); ++t) shared += seen[t].lines[1].nb1 == seen[t].lines[1].nb2;
        EXPECT_EQ(shared, equal ? 25u : 0u);
    }
}
