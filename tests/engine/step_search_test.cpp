// The step search: moves of one step down and up, accepted only when strictly lower, its bounds,
// the order of the lines, and the listing and result of a whole fit.
#include "fit_fixture.h"

#include <algorithm>
#include <map>

using namespace enginetest;
using sepdrin::stepSearchCall;

TEST(StepSearch, AFilmStartedAt90AngstromsReaches100)
{
    Parameters model;
    model.layers = film(100.0);
    Parameters p = model;
    p.layers = film(90.0);
    p.layers[1].thicknessMark = 1;
    p.maxIterations = 50;
    p.thickness = {0, 1000, 1};
    FitFolder f(p, computedData(model));
    std::vector<Evaluation> seen;
    ASSERT_TRUE(runWatched(f, stepSearchCall, seen));

    // One step up per iteration: 91, 92 ... 100, then an iteration with no better move ends it.
    std::vector<Block> blocks = readBlocks(f.listing(), 3);
    ASSERT_EQ(blocks.size(), 11u);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].counter, static_cast<long long>(i + 1));
        EXPECT_EQ(blocks[i].rows[1].thickness, std::min(91.0 + static_cast<double>(i), 100.0));
        if (i > 0 && i < 10) {
            EXPECT_LT(blocks[i].cost, blocks[i - 1].cost) << i;
        }
    }
    EXPECT_EQ(blocks[10].cost, blocks[9].cost);
    Result result = readResult(f);
    EXPECT_EQ(result.counter, 11);
    EXPECT_EQ(result.rows[1].thickness, 100.0);
    EXPECT_EQ(f.status(), "2\r\n");
    EXPECT_EQ(f.listing().back().substr(0, 33), "  Number of iterations:        11");
    // The start, one step down and one up from each iteration's start value, the final evaluation.
    std::vector<double> expected{90.0};
    for (int i = 0; i < 11; ++i) {
        double start = std::min(90.0 + i, 100.0);
        expected.insert(expected.end(), {start - 1.0, start + 1.0});
    }
    expected.push_back(100.0);
    std::vector<double> evaluated;
    for (const Evaluation& e : seen) evaluated.push_back(e.lines[1].thickness);
    EXPECT_EQ(evaluated, expected);
}

namespace {

// The values of one kind that the trials of an iteration evaluated: every evaluation but the
// first (the start) and the last (the final evaluation).
template <class Value>
std::vector<double> trialValues(const std::vector<Evaluation>& seen, Value value)
{
    std::vector<double> values;
    for (std::size_t i = 1; i + 1 < seen.size(); ++i) values.push_back(value(seen[i]));
    return values;
}

}  // namespace

TEST(StepSearch, BoundsOfTheTrials)
{
    struct Case {
        const char* what;
        std::size_t line;  // the marked line
        char kind;         // 't' thickness, 'r' roughness
        std::vector<Layer> layers;
        std::vector<double> tried;
    };
    // Line 1 a 40 Å layer, line 2 a layer of `middle` Å (20 unless said), line 3 the substrate.
    auto stack = [](std::size_t line, char kind, double value, double middle = 20.0) {
        std::vector<Layer> l{{0, 0, 0.03, 0.03, 0, 0, 0, 40.0, 0, 0.0},
                             {0, 0, 0.05, 0.05, 0, 0, 0, middle, 0, 0.0},
                             {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 0.0}};
        if (kind == 't') {
            l[line].thicknessMark = 1;
            l[line].thickness = value;
        } else {
            l[line].roughnessMark = 1;
            l[line].roughness = value;
        }
        return l;
    };
    const std::vector<Case> cases{
        {"thickness at its min is not tried lower", 1, 't', stack(1, 't', 10.0), {11.0}},
        {"thickness at its max is not tried higher", 1, 't', stack(1, 't', 40.0), {39.0}},
        {"top line: half its own thickness", 0, 'r', stack(0, 'r', 19.5), {18.5}},
        {"top line below half its thickness", 0, 'r', stack(0, 'r', 19.0), {18.0, 20.0}},
        {"half the thickness of its own line", 1, 'r', stack(1, 'r', 9.5), {8.5}},
        {"half the thickness of the line above", 1, 'r', stack(1, 'r', 19.5, 60.0), {18.5}},
        {"below both halves", 1, 'r', stack(1, 'r', 15.0, 60.0), {14.0, 16.0}},
        {"the substrate: the line above only", 2, 'r', stack(2, 'r', 9.5), {8.5}},
        {"the substrate has no thickness limit of its own", 2, 'r', stack(2, 'r', 5.0), {4.0, 6.0}},
        {"roughness at its min", 2, 'r', stack(2, 'r', 0.0), {1.0}},
    };
    for (const Case& c : cases) {
        Parameters p;
        p.layers = c.layers;
        p.maxIterations = 1;
        p.thickness = {10, 40, 1};
        p.roughness = {0, 20, 1};
        FitFolder f(p, computedData(p));
        std::vector<Evaluation> seen;
        ASSERT_TRUE(runWatched(f, stepSearchCall, seen)) << c.what;
        std::vector<double> tried = trialValues(seen, [&](const Evaluation& e) {
            return c.kind == 't' ? e.lines[c.line].thickness : e.lines[c.line].roughness;
        });
        EXPECT_EQ(tried, c.tried) << c.what;
    }
}

TEST(StepSearch, AnEqualCostIsNotAnImprovement)
{
    // A factor of 1 tries the same coef twice: equal costs, so the first iteration ends the search.
    Parameters p;
    p.layers = film(100.0);
    p.maxIterations = 5;
    p.fitCoef = 1;
    p.factor = 1.0;
    FitFolder f(p, computedData(p));
    std::vector<Evaluation> seen;
    ASSERT_TRUE(runWatched(f, stepSearchCall, seen));
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(readBlocks(f.listing(), 3).size(), 1u);
    EXPECT_EQ(readResult(f).counter, 1);
}

TEST(StepSearch, CoefficientTrialsMultiplyAndDivide)
{
    Parameters model;
    model.layers = film(100.0);
    std::vector<std::string> rows = linesOf(computedData(model));
    std::vector<Point> scaled;  // the data a coef of 1.05 brings back to the model
    for (std::size_t i = 1; i < rows.size(); ++i)
        scaled.push_back({std::stod(rows[i].substr(0, 10)), std::stod(rows[i].substr(11, 10)) / 1.05,
                          std::stod(rows[i].substr(22, 10)) / 1.05});
    Parameters p = model;
    p.maxIterations = 10;
    p.fitCoef = 1;
    p.factor = 1.05;
    FitFolder f(p, curveFile("TV0100.00 film", scaled));
    std::vector<Evaluation> seen;
    ASSERT_TRUE(runWatched(f, stepSearchCall, seen));
    std::vector<double> coefs;
    for (const Evaluation& e : seen) coefs.push_back(e.coef);
    EXPECT_EQ(coefs, (std::vector<double>{1.0, 1.05, 1.0 / 1.05, 1.05 * 1.05, 1.0, 1.05}));
    Result result = readResult(f);
    EXPECT_EQ(result.coef, 1.05);
    EXPECT_EQ(result.counter, 2);
}

TEST(StepSearch, ResolutionTrialsRebuildTheGrid)
{
    // Half spread 0.005 below the step 0.01: no down trial; each rebuild lists its grid.
    Parameters p;
    p.layers = film(100.0);
    p.angularSpreadWave = 0.01;
    p.wavelengthSpread = 0.05;
    p.maxIterations = 1;
    p.fitResolution = 1;
    p.resolutionStep = 0.01;
    FitFolder f(p, computedData(p));
    std::vector<Evaluation> seen;
    ASSERT_TRUE(runWatched(f, stepSearchCall, seen));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].halfAngularSpread, 0.005);
    EXPECT_EQ(seen[1].halfAngularSpread, 0.015);
    EXPECT_EQ(seen[2].halfAngularSpread, 0.005);  // the data were made at the start value
    std::vector<std::string> listing = f.listing();
    long long gridLines = std::count_if(listing.begin(), listing.end(), [](const std::string& l) {
        return l.size() > 3 && l.substr(l.size() - 3) == " 40" && l.find_first_not_of(" 0123456789") == std::string::npos;
    });
    EXPECT_EQ(gridLines, 3);  // the start, the up trial, the restore
}

TEST(StepSearch, NbOfTwoSpectra)
{
    // Line 2: equal Nb move together, no second-Nb trials. Line 3: Nb1 trials with Nb2 fixed,
    // then Nb2 trials.
    for (bool equal : {true, false}) {
        Parameters p = twoSpectraNbFit(equal, 1);
        std::string data = computedData(p);
        TwoSpectraFolder f(p, data);
        std::vector<Evaluation> seen;
        ASSERT_TRUE(runWatched(f, stepSearchCall, seen));
        std::vector<std::pair<double, double>> nb;
        for (const Evaluation& e : seen) nb.emplace_back(e.lines[1].nb1, e.lines[1].nb2);
        using P = std::vector<std::pair<double, double>>;
        const double lo = 0.04 - 0.001, hi = 0.04 + 0.001;
        if (equal) {
            // The data fit spectrum 1 at the start: both moves are worse.
            EXPECT_EQ(nb, (P{{0.04, 0.04}, {lo, lo}, {hi, hi}, {0.04, 0.04}}));
        } else {
            ASSERT_EQ(nb.size(), 6u);
            EXPECT_EQ(P(nb.begin(), nb.begin() + 3), (P{{0.04, 0.05}, {lo, 0.05}, {hi, 0.05}}));
            // Nb2 moves from its start with Nb1 at its best value.
            double nb1 = nb[5].first;
            EXPECT_EQ(P(nb.begin() + 3, nb.end() - 1), (P{{nb1, 0.05 - 0.001}, {nb1, 0.05 + 0.001}}));
        }
    }
}

TEST(StepSearch, EveryLineIsTriedOncePerPassInADifferentOrderEachCall)
{
    // Three layers fitted at the model values: every move is worse, so each evaluation moves one
    // line from its start, and the order of the lines shows.
    Parameters p;
    p.layers = {{0, 0, 0.0, 0.0, 1, 0, 1, 40.0, 0, 0.0},
                {0, 0, 0.05, 0.05, 0, 0, 1, 60.0, 0, 0.0},
                {0, 0, 0.02, 0.02, 0, 0, 1, 80.0, 0, 0.0},
                {0, 0, 0.0207, 0.0207, 0, 0, 1, 0.0, 0, 0.0}};
    p.layers[0].nb1 = p.layers[0].nb2 = 0.01;
    p.maxIterations = 1;
    const std::string data = computedData(p);
    std::map<std::vector<std::size_t>, int> orders;
    for (int call = 0; call < 12; ++call) {
        FitFolder f(p, data);
        std::vector<Evaluation> seen;
        ASSERT_TRUE(runWatched(f, stepSearchCall, seen));
        ASSERT_EQ(seen.size(), 8u);  // the start, two trials per layer (not the substrate), the end
        std::vector<std::size_t> order;
        for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
            std::vector<std::size_t> moved;
            for (std::size_t l = 0; l < 4; ++l)
                if (seen[i].lines[l].thickness != p.layers[l].thickness) moved.push_back(l);
            ASSERT_EQ(moved.size(), 1u);
            const double start = p.layers[moved[0]].thickness;
            EXPECT_EQ(seen[i].lines[moved[0]].thickness, i % 2 ? start - 1.0 : start + 1.0);
            if (i % 2) order.push_back(moved[0]);
        }
        std::vector<std::size_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::size_t>{0, 1, 2}));
        ++orders[order];
    }
    EXPECT_GT(orders.size(), 1u);
}

TEST(StepSearch, AGridThatCannotBeRebuiltStopsTheCall)
{
    // The up trial of the resolution asks for a grid beyond its capacity.
    Parameters p;
    p.fixedAngle = 1;
    p.constantDl = 1;
    p.angularSpreadAngle = 0.002;
    p.maxIterations = 3;
    p.fitResolution = 1;
    p.resolutionStep = 1.0;
    FitFolder f(p, curveFile("T", {{1e-6, 1e-3, 1e-4}, {0.1, 1e-3, 1e-4}}));
    EXPECT_FALSE(sepdrin::runStepSearch(f.folder.path()));
    EXPECT_EQ(f.listing().back(), " Too many fine points (max=1000000) at point : 2");
    EXPECT_EQ(f.status(), "0\r\n");
}
