// The brute-force fit: every grid point of the marked values once, in odometer order, the best
// kept; nothing at all without a mark; a digit that cannot move on and an oversized sweep list.
#include "engine/files/fit_parameters.h"
#include "engine/methods/sweep_list.h"
#include "fit_fixture.h"

#include <filesystem>

using namespace enginetest;
using sepdrin::bruteForceCall;

namespace {

// Collects the thickness of table line `line` (0-based, so 1 is the film) from each evaluation in
// the order the sweep made them, so that a whole sweep can be compared with one expected list.
std::vector<double> thicknesses(const std::vector<Evaluation>& seen, std::size_t line)
{
    std::vector<double> values;
    for (const Evaluation& e : seen) values.push_back(e.lines[line].thickness);
    return values;
}

}  // namespace

// The data come from a 100 Å film, but the fit starts at 50 Å, so only the sweep over 90..110 can
// land on 100. With step 1 that is 21 evaluations, one per grid point.
TEST(BruteForce, ASweepOfThicknessFinds100)
{
    Parameters model;
    model.layers = film(100.0);
    // The copy keeps every other setting of the model; only the layer table is replaced, so
    // thickness is the one value that differs from the truth.
    Parameters p = model;
    p.layers = film(50.0);
    p.layers[1].thicknessMark = 1;
    // The sweep range is {min, max, step}: 90, 91, …, 110 gives 21 values, and the 11th (index 10)
    // is 100.
    p.thickness = {90, 110, 1};
    p.maxIterations = 1000;
    // A density profile is asked for and named, yet the last check expects that no file of that
    // name is written by this method.
    p.profileWanted = 1;
    p.names[1] = "prof1.dat";
    FitFolder f(p, computedData(model));
    std::vector<Evaluation> seen;
    ASSERT_TRUE(runWatched(f, bruteForceCall, seen));
    std::vector<double> expected;
    for (int t = 90; t <= 110; ++t) expected.push_back(t);
    EXPECT_EQ(thicknesses(seen, 1), expected);  // no final evaluation

    Result result = readResult(f);
    EXPECT_EQ(result.counter, 1);
    EXPECT_EQ(result.rows[1].thickness, 100.0);
    // K = 1 fitted parameter: the reduced cost divides by 40; the listing's by 39.
    const double best = seen[10].cost;
    // The tolerance is relative to the cost, plus a tiny absolute term, so that a cost of zero can
    // still pass.
    EXPECT_NEAR(result.reducedCost, best / 40.0, 1e-5 * best + 1e-12);
    std::vector<std::string> listing = f.listing();
    // A single result block is expected, because only the best point is written and not every grid
    // point.
    std::vector<Block> blocks = readBlocks(listing, 3);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].counter, 1);
    EXPECT_EQ(blocks[0].rows[1].thickness, 100.0);
    EXPECT_NEAR(blocks[0].cost, best / 39.0, 1e-5 * best + 1e-12);
    EXPECT_EQ(listing.back(), " 0.0207000 0.000E+00 0.000E+00 0.000E+00     0.000     0.000     0.000");
    EXPECT_NE(std::find(listing.begin(), listing.end(), " SEPDRIN37 : INPUT LAYER PARAMETERS"), listing.end());
    EXPECT_NE(std::find(listing.begin(), listing.end(), "  Brute force iterations    :  1000 1"), listing.end());
    // A run that swept ends with status 2; the test with no mark below expects 0 instead.
    EXPECT_EQ(f.status(), "2\r\n");
    EXPECT_FALSE(std::filesystem::exists(f.folder.file("prof1.dat")));  // no density profile
}

TEST(BruteForce, GridValuesAndOdometerOrder)
{
    struct Case {
        const char* what;
        std::function<void(Parameters&)> setUp;
        std::vector<std::pair<double, double>> evaluated;  // (thickness, roughness) of line 2
    };
    const std::vector<Case> cases{
        {"mark 1: 10, 20, 30", [](Parameters& p) { p.layers[1].thicknessMark = 1; },
         {{10, 3}, {20, 3}, {30, 3}}},
        {"mark 2: 10 and 30 only", [](Parameters& p) { p.layers[1].thicknessMark = 2; }, {{10, 3}, {30, 3}}},
        {"3 × 2 values, entry 1 fastest",
         [](Parameters& p) {
             // With both marked, thickness gives 3 values and roughness gives 2 (1..2 by 1), so
             // there are 3·2 = 6 evaluations, and thickness cycles within each roughness value.
             p.layers[1].thicknessMark = 1;
             p.layers[1].roughnessMark = 1;
             p.roughness = {1, 2, 1};
         },
         {{10, 1}, {20, 1}, {30, 1}, {10, 2}, {20, 2}, {30, 2}}},
        {"min above max keeps its min", [](Parameters& p) { p.layers[1].thicknessMark = 1; p.thickness = {40, 30, 10}; },
         {{40, 3}}},
        {"step 0: the min only",
         [](Parameters& p) {
             // A step of 0 holds thickness at its minimum of 10, while roughness still takes both
             // of its values, so there are 2 evaluations in all.
             p.layers[1].thicknessMark = 1;
             p.layers[1].roughnessMark = 1;
             p.thickness = {10, 30, 0};
             p.roughness = {1, 2, 1};
         },
         {{10, 1}, {10, 2}}},
        {"a negative mark: the min only", [](Parameters& p) { p.layers[1].thicknessMark = -1; }, {{10, 3}}},
        {"the roughness is swept whatever the thickness",
         [](Parameters& p) {
             // Thickness is unmarked here, so it stays at the layer's own 10 while roughness takes
             // 4 and 8.
             p.layers[1].roughnessMark = 1;
             p.layers[1].thickness = 10;
             p.roughness = {4, 8, 4};
         },
         {{10, 4}, {10, 8}}},
    };
    for (const Case& c : cases) {
        Parameters p;
        p.layers = film(100.0, 3.0);
        // A maxIterations of 1 does not cap the grid: the six-point case is still evaluated in
        // full. Only 0 suppresses the sweep, as a later test shows.
        p.maxIterations = 1;
        p.thickness = {10, 30, 10};
        c.setUp(p);
        // The data are computed from the starting parameters themselves, since only the order of
        // evaluation is checked here, not which point is best.
        FitFolder f(p, computedData(p));
        std::vector<Evaluation> seen;
        ASSERT_TRUE(runWatched(f, bruteForceCall, seen)) << c.what;
        std::vector<std::pair<double, double>> evaluated;
        for (const Evaluation& e : seen) evaluated.emplace_back(e.lines[1].thickness, e.lines[1].roughness);
        EXPECT_EQ(evaluated, c.evaluated) << c.what;
        EXPECT_EQ(f.status(), "2\r\n") << c.what;
    }
}

TEST(BruteForce, TwoSpectraSweepBothNb)
{
    Parameters p;
    p.names = {"data1.dat", "", "calc1.dat", "data2.dat", "", "calc2.dat"};
    p.doubleFit = 1;
    p.maxIterations = 1;
    p.layers = film(100.0);
    p.layers[1].nbMark = 1;
    p.nb = {0.03, 0.05, 0.01};
    std::string data = computedData(p);
    FitFolder f(p, data);
    // The second spectrum gets the same data as the first, so both Nb values are drawn to the same
    // best point.
    testsupport::writeFile(f.folder.file("data2.dat"), data);
    std::vector<Evaluation> seen;
    ASSERT_TRUE(runWatched(f, bruteForceCall, seen));
    ASSERT_EQ(seen.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(seen[i].lines[1].nb1, 0.03 + 0.01 * static_cast<double>(i % 3), 1e-12);
        EXPECT_NEAR(seen[i].lines[1].nb2, 0.03 + 0.01 * static_cast<double>(i / 3), 1e-12);
    }
    Result result = readResult(f);
    EXPECT_NEAR(result.rows[1].nb1, 0.04, 1e-9);
    EXPECT_NEAR(result.rows[1].nb2, 0.04, 1e-9);
}

// Without any mark there is nothing to sweep, and the run still returns true. Every output file
// keeps its earlier contents, and the status is 0.
TEST(BruteForce, NoMarkLeavesEveryFileUntouched)
{
    Parameters p;
    p.layers = film(100.0);
    p.fitCoef = 1;        // neither coef nor resolution is swept
    p.fitResolution = 1;
    p.names[0] = "missing.dat";  // no data file is read
    FitFolder f(p, computedData(p));
    // Settings the other methods refuse are never used either.
    Parameters unsupported = p;
    unsupported.fixedAngle = 3;
    unsupported.coef = 0;
    for (const Parameters& q : {p, unsupported}) {
        // Each pass rewrites the input file from q and seeds every output with a known text, so
        // that any write by the run would show up as a difference.
        testsupport::writeFile(f.folder.file("sepdrin35.in"), q.text());
        for (const char* name : {"sepdrin35.out", "sepdrin35.ou2", "calc1.dat"})
            testsupport::writeFile(f.folder.file(name), std::string("earlier ") + name);
        EXPECT_TRUE(sepdrin::runBruteForce(f.folder.path()));
        for (const char* name : {"sepdrin35.out", "sepdrin35.ou2", "calc1.dat"})
            EXPECT_EQ(f.read(name), std::string("earlier ") + name);
        EXPECT_EQ(f.status(), "0\r\n");
    }
}

// A mark with maxIterations 0 makes no evaluation and leaves sepdrin35.ou2 untouched. It still
// ends with status 2 and with a listing whose last line belongs to the input part.
TEST(BruteForce, MaxIterationsZeroWritesTheInputPartAndTheStatusOnly)
{
    Parameters p;
    p.layers = film(100.0);
    p.layers[1].thicknessMark = 1;
    p.maxIterations = 0;
    FitFolder f(p, computedData(p));
    testsupport::writeFile(f.folder.file("sepdrin35.ou2"), "earlier");
    std::vector<Evaluation> seen;
    ASSERT_TRUE(runWatched(f, bruteForceCall, seen));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(f.read("sepdrin35.ou2"), "earlier");
    EXPECT_EQ(f.status(), "2\r\n");
    std::vector<std::string> listing = f.listing();
    EXPECT_EQ(listing.back(), "   -0.0100    0.1000    0.0010");
}

// Past the limit, the run returns false, writes the single message as the whole listing and sets
// status 0.
TEST(BruteForce, MoreThan300SweepEntriesStop)
{
    // 101 lines with three marked values each: 303 entries.
    Parameters p;
    // Each row marks three of its values, so 101 rows give 303 sweep entries, 3 over the maximum
    // of 300.
    p.layers.assign(101, {0, 1, 0.02, 0.02, 0, 0, 1, 10.0, 1, 0.0});
    p.maxIterations = 1;
    FitFolder f(p, computedData(Parameters{}));
    EXPECT_FALSE(sepdrin::runBruteForce(f.folder.path()));
    EXPECT_EQ(f.listing(), std::vector<std::string>{" Too many fitted values for brute force (max=300) : 303"});
    EXPECT_EQ(f.status(), "0\r\n");

    // 300 entries are a sweep list.
    p.layers.resize(100);
    sepdrin::FitParameterFile file = sepdrin::parseFitParameters(p.text());
    EXPECT_EQ(sepdrin::buildSweepList(file.settings, file.lines).size(), 300u);
}
