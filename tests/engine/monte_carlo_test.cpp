// The Monte Carlo fit: trials around the best model within the bounds, strict acceptance, the
// best model restored at the end, and a sequence of draws that goes on from call to call.
#include "fit_fixture.h"

#include <cmath>
#include <filesystem>

using namespace enginetest;
using sepdrin::monteCarloCall;

namespace {

Parameters filmFit(double start)
{
    Parameters p;
    p.layers = film(start, 3.0);
    p.layers[1].thicknessMark = 1;
    p.layers[1].roughnessMark = 1;
    p.layers[1].nbMark = 1;
    p.maxIterations = 150;
    p.thickness = {50, 150, 4};
    p.roughness = {0, 10, 2};
    p.nb = {0.0, 0.1, 0.004};
    return p;
}

}  // namespace

TEST(MonteCarlo, AcceptedTrialsLowerTheCostAndTheBestModelIsKept)
{
    Parameters model = filmFit(100.0);
    Parameters p = filmFit(92.0);
    FitFolder f(p, computedData(model));
    std::vector<Evaluation> seen;
    ASSERT_TRUE(runWatched(f, monteCarloCall, seen));
    ASSERT_EQ(seen.size(), 152u);  // the start, 150 trials, the final evaluation

    // Each trial draws around the best model so far, within the bounds; only a strictly lower
    // cost is accepted, and each acceptance writes one block.
    double best = seen[0].cost;
    sepdrin::LayerLine bestLine = seen[0].lines[1];
    std::vector<long long> accepted;
    for (std::size_t t = 1; t <= 150; ++t) {
        const sepdrin::LayerLine& l = seen[t].lines[1];
        EXPECT_LE(std::abs(l.thickness - bestLine.thickness), 2.0);
        EXPECT_LE(std::abs(l.nb1 - bestLine.nb1), 0.002);
        EXPECT_TRUE(std::abs(l.roughness - bestLine.roughness) <= 1.0 || l.roughness == 0.0);
        if (seen[t].cost < best) {
            best = seen[t].cost;
            bestLine = l;
            accepted.push_back(static_cast<long long>(t));
        }
    }
    std::vector<Block> blocks = readBlocks(f.listing(), 3);
    ASSERT_EQ(blocks.size(), accepted.size());
    ASSERT_FALSE(blocks.empty());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].counter, accepted[i]);
        if (i > 0) {
            EXPECT_LE(blocks[i].cost, blocks[i - 1].cost);
        }
    }
    // The final evaluation is made on the best model; the result file holds it.
    EXPECT_EQ(seen.back().lines[1].thickness, bestLine.thickness);
    EXPECT_EQ(seen.back().lines[1].nb1, bestLine.nb1);
    Result result = readResult(f);
    EXPECT_EQ(result.counter, 150);
    EXPECT_NEAR(result.rows[1].thickness, bestLine.thickness, 0.0005);
    EXPECT_LT(std::abs(bestLine.thickness - 100.0), 8.0);
    EXPECT_EQ(f.status(), "2\r\n");
    std::vector<std::string> listing = f.listing();
    EXPECT_NE(std::find(listing.begin(), listing.end(), " SEPDRIN36 : INPUT LAYER PARAMETERS"), listing.end());
    EXPECT_EQ(listing.back().substr(0, 33), "  Number of iterations:       150");
}

TEST(MonteCarlo, EdgeCasesOfTheTrialValues)
{
    struct Case {
        const char* what;
        std::function<void(Parameters&)> setUp;
        std::function<void(const Evaluation& trial, const Evaluation& best)> check;
    };
    const std::vector<Case> cases{
        {"step 0: the best value limited to min and max",
         [](Parameters& p) {
             p.thickness = {50, 90, 0};
             p.layers[1].thicknessMark = 1;
         },
         [](const Evaluation& t, const Evaluation&) { EXPECT_EQ(t.lines[1].thickness, 90.0); }},
        {"min greater than max: every value is the min",
         [](Parameters& p) {
             p.nb = {0.05, 0.03, 0.01};
             p.layers[1].nbMark = 1;
         },
         [](const Evaluation& t, const Evaluation&) { EXPECT_EQ(t.lines[1].nb1, 0.05); }},
        {"min equal to max",
         [](Parameters& p) {
             p.roughness = {4, 4, 3};
             p.layers[2].roughnessMark = 1;
         },
         [](const Evaluation& t, const Evaluation&) { EXPECT_EQ(t.lines[2].roughness, 4.0); }},
        {"a roughness above half its line's thickness goes back to its best value",
         [](Parameters& p) {
             p.layers[1].thickness = 20.0;
             p.layers[1].roughness = 9.0;
             p.roughness = {0, 50, 8};
             p.layers[1].roughnessMark = 1;
         },
         [](const Evaluation& t, const Evaluation& b) {
             double r = t.lines[1].roughness, best = b.lines[1].roughness;
             EXPECT_TRUE(r == best || (r >= best - 4.0 && r <= 10.0)) << r;
         }},
        {"the substrate's roughness is compared with no thickness",
         [](Parameters& p) {
             p.layers[2].roughness = 9.0;
             p.roughness = {0, 50, 8};
             p.layers[2].roughnessMark = 1;
         },
         [](const Evaluation& t, const Evaluation& b) {
             EXPECT_GE(t.lines[2].roughness, b.lines[2].roughness - 4.0);
             EXPECT_LE(t.lines[2].roughness, b.lines[2].roughness + 4.0);
         }},
        {"a marked substrate thickness is never varied",
         [](Parameters& p) {
             p.layers[2].thickness = 7.0;
             p.layers[2].thicknessMark = 1;
         },
         [](const Evaluation& t, const Evaluation&) { EXPECT_EQ(t.lines[2].thickness, 7.0); }},
        {"coef and angular spread between 0.75 and 1.25 times their best",
         [](Parameters& p) {
             p.fitCoef = 1;
             p.fitResolution = 1;
             p.angularSpreadWave = 0.02;
             p.wavelengthSpread = 0.05;
         },
         [](const Evaluation& t, const Evaluation& b) {
             EXPECT_GE(t.coef, 0.75 * b.coef);
             EXPECT_LT(t.coef, 1.25 * b.coef);
             EXPECT_GE(t.halfAngularSpread, 0.75 * b.halfAngularSpread);
             EXPECT_LT(t.halfAngularSpread, 1.25 * b.halfAngularSpread);
         }},
    };
    for (const Case& c : cases) {
        Parameters p;
        p.layers = film(100.0, 3.0);
        p.maxIterations = 20;
        c.setUp(p);
        FitFolder f(p, computedData(p));
        std::vector<Evaluation> seen;
        ASSERT_TRUE(runWatched(f, monteCarloCall, seen)) << c.what;
        ASSERT_EQ(seen.size(), 22u) << c.what;
        SCOPED_TRACE(c.what);
        // The start enters unchanged, whatever the bounds.
        EXPECT_EQ(seen[0].lines[1].thickness, p.layers[1].thickness);
        for (std::size_t t = 1; t + 1 < seen.size(); ++t) c.check(seen[t], bestBefore(seen, t));
        // The final evaluation is made on the best model, coef and angular spread included.
        const Evaluation& best = bestBefore(seen, seen.size() - 1);
        EXPECT_EQ(seen.back().coef, best.coef);
        EXPECT_EQ(seen.back().halfAngularSpread, best.halfAngularSpread);
        for (std::size_t l = 0; l < 3; ++l) {
            EXPECT_EQ(seen.back().lines[l].thickness, best.lines[l].thickness);
            EXPECT_EQ(seen.back().lines[l].roughness, best.lines[l].roughness);
            EXPECT_EQ(seen.back().lines[l].nb1, best.lines[l].nb1);
        }
    }
}

TEST(MonteCarlo, NothingVariedWritesNothingDuringTheLoop)
{
    Parameters p;
    p.layers = film(100.0);
    p.maxIterations = 30;
    p.profileWanted = 1;
    p.names[1] = "prof1.dat";
    FitFolder f(p, computedData(p));
    std::vector<Evaluation> seen;
    ASSERT_TRUE(runWatched(f, monteCarloCall, seen));
    EXPECT_EQ(seen.size(), 32u);
    for (const Evaluation& e : seen) EXPECT_EQ(e.cost, seen[0].cost);
    EXPECT_TRUE(readBlocks(f.listing(), 3).empty());
    EXPECT_EQ(readResult(f).counter, 30);
    EXPECT_FALSE(f.read("prof1.dat").empty());
    EXPECT_EQ(f.status(), "2\r\n");
}

TEST(MonteCarlo, MaxIterationsZeroMakesNoTrial)
{
    Parameters p;
    p.layers = film(100.0);
    p.layers[1].thicknessMark = 1;
    p.maxIterations = 0;
    FitFolder f(p, computedData(p));
    std::vector<Evaluation> seen;
    ASSERT_TRUE(runWatched(f, monteCarloCall, seen));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(readResult(f).counter, 0);
    EXPECT_EQ(f.listing().back().substr(0, 33), "  Number of iterations:         0");
}

TEST(MonteCarlo, TwoSpectraShareOneDrawWhileTheirNbAreEqual)
{
    for (bool equal : {true, false}) {
        Parameters p = twoSpectraNbFit(equal, 25);
        std::string data = computedData(p);
        TwoSpectraFolder f(p, data);
        std::vector<Evaluation> seen;
        ASSERT_TRUE(runWatched(f, monteCarloCall, seen));
        for (std::size_t t = 1; t + 1 < seen.size(); ++t) {
            if (equal)
                EXPECT_EQ(seen[t].lines[1].nb1, seen[t].lines[1].nb2);
            else
                EXPECT_NE(seen[t].lines[1].nb1 - 0.04, seen[t].lines[1].nb2 - 0.05);
        }
    }
}

TEST(MonteCarlo, TwoCallsInOneProcessDrawDifferentSequences)
{
    Parameters p;
    p.layers = film(100.0, 3.0);
    p.layers[1].thicknessMark = 1;
    p.maxIterations = 10;
    const std::string data = computedData(p);
    std::vector<std::vector<double>> drawn;
    for (int call = 0; call < 2; ++call) {
        FitFolder f(p, data);
        std::vector<Evaluation> seen;
        ASSERT_TRUE(runWatched(f, monteCarloCall, seen));
        drawn.emplace_back();
        for (const Evaluation& e : seen) drawn.back().push_back(e.lines[1].thickness);
    }
    EXPECT_NE(drawn[0], drawn[1]);
}

TEST(MonteCarlo, AListingThatCannotBeReopenedStopsTheCall)
{
    Parameters p;
    p.layers = film(100.0);
    p.layers[1].thicknessMark = 1;
    p.maxIterations = 5;
    FitFolder f(p, computedData(p));
    sepdrin::FitCall call(f.folder.path());
    // The listing gives way to a folder of its name after the starting evaluation.
    call.watchEvaluations([&](sepdrin::FitCall&, double) {
        std::filesystem::remove(f.folder.file("sepdrin35.out"));
        std::filesystem::create_directory(f.folder.file("sepdrin35.out"));
    });
    EXPECT_FALSE(call.guarded(monteCarloCall));
    EXPECT_EQ(call.evaluations(), 1);
    EXPECT_EQ(f.status(), "0\r\n");
}
