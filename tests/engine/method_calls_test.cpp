// The residuals every method past the step search shares, against the engine's own total cost;
// the same residuals side by side as in turn; the evolution's result at any thread count; a
// double fit by least squares.
#include "engine/calls/method_calls.h"
#include "engine/calls/method_end.h"
#include "engine/fitting/evolution.h"
#include "engine/fitting/posterior_sampling.h"
#include "engine/fitting/residuals.h"
#include "engine/model/worker_pool.h"

#include "fit_fixture.h"
#include "method_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using namespace enginetest;

// A film with smoothness factors, the high-q weight and the constraint set, fitting its
// thickness, roughness and Nb, on data the engine computed.
Parameters weightedFit(long long highQWeight, double constraint)
{
    Parameters p = nickelFilm();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 50;
    p.highQWeight = highQWeight;
    p.constraint = constraint;
    p.layers[0].smooth = 2;
    p.layers[1].smooth = 3;
    p.layers[0].thicknessMark = p.layers[0].roughnessMark = p.layers[0].nbMark = 1;
    return p;
}

TEST(FitResiduals, TheirSquaresAddUpToTheEnginesCostWithAndWithoutTheFitsTerms)
{
    const std::string data = measured(engineCurve(nickelFilm(), 50, 0.006, 0.0012), 0.03, 5);
    for (const long long weight : {0LL, 1LL}) {
        for (const double constraint : {0.0, 0.2}) {
            FitFolder f(weightedFit(weight, constraint), data);
            sepdrin::FitCall call(f.folder.path());
            call.prepare(" test");
            call.lines()[0].thickness = 296.0;
            call.refreshAllDensities();
            const double fitCost = call.totalCost();
            sepdrin::CostSettings plain = call.costSettings();
            call.costSettings().highQWeight = 0;
            call.costSettings().constraint = 0.0;
            const double plainCost = call.totalCost();
            call.costSettings() = plain;

            sepdrin::ResidualOptions options;
            std::vector<double> t, costs;
            sepdrin::Residuals residuals(call, options);
            ASSERT_TRUE(residuals.at(sepdrin::currentValues(call), false, t, costs));
            EXPECT_EQ(costs[0], plainCost) << weight << " " << constraint;
            options.fitTerms = true;
            sepdrin::Residuals withTerms(call, options);
            ASSERT_TRUE(withTerms.at(sepdrin::currentValues(call), false, t, costs));
            EXPECT_NEAR(costs[0], fitCost, 1e-12 * fitCost) << weight << " " << constraint;
            EXPECT_EQ(static_cast<int>(t.size()), withTerms.count());
        }
    }
}

TEST(FitResiduals, SideBySideTheyAreTheSameAsInTurn)
{
    const std::string data = measured(engineCurve(nickelFilm(), 50, 0.006, 0.0012), 0.03, 5);
    FitFolder f(weightedFit(0, 0.0), data);
    sepdrin::FitCall call(f.folder.path());
    call.prepare(" test");
    std::vector<sepdrin::Values> values;
    for (int i = 0; i < 9; ++i) {
        sepdrin::Values v = sepdrin::currentValues(call);
        v.lines[0].thickness += i;
        v.fullAngularSpread *= 1.0 + 0.05 * i;
        values.push_back(v);
    }
    for (const sepdrin::Smearing smearing : {sepdrin::Smearing::Part, sepdrin::Smearing::Gaussian}) {
        sepdrin::ResidualOptions options;
        options.smearing = smearing;
        options.cost = sepdrin::CostKind::Chi2;
        reflectivity::setEvaluationThreads(4);
        sepdrin::ResidualSet set(call, options);
        std::vector<std::vector<double>> together;
        std::vector<char> ok;
        set.atEach(values, together, ok);
        reflectivity::setEvaluationThreads(0);
        sepdrin::Residuals alone(call, options);
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::vector<double> t, costs;
            ASSERT_TRUE(alone.at(values[i], false, t, costs));
            ASSERT_TRUE(ok[i]);
            EXPECT_EQ(together[i], t) << i;
        }
    }
}

TEST(Evolution, TheSameSeedGivesTheSameFilesAtAnyThreadCount)
{
    const std::string data = measured(engineCurve(nickelFilm(), 40, 0.006, 0.0015), 0.05, 9);
    std::string result[2], uncertainties[2];
    for (int run = 0; run < 2; ++run) {
        Parameters p = weightedFit(0, 0.0);
        p.layers[0].thickness = 250.0;
        p.thickness = {150.0, 450.0, 1.0};
        FitFolder f(p, data);
        testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "seed = 42\r\npopulation = 12\r\nmax_evaluations = 6000\r\n");
        reflectivity::setEvaluationThreads(run == 0 ? 1 : 4);
        EXPECT_TRUE(sepdrin::runEvolution(f.folder.path()));
        reflectivity::setEvaluationThreads(0);
        result[run] = f.read("sepdrin35.ou2");
        uncertainties[run] = f.read("sepdrin35.ou3");
    }
    EXPECT_EQ(result[0], result[1]);
    EXPECT_EQ(uncertainties[0], uncertainties[1]);
}

// The islands drawn afresh, the looks within the epochs of a large population and the polish of
// every island's best give the same files at 1, 3 and 8 threads, and when computed twice.
TEST(Evolution, IslandsDrawnAfreshAndLargePopulationsGiveTheSameFilesAtAnyThreadCount)
{
    const std::string data = measured(engineCurve(nickelFilm(), 40, 0.006, 0.0015), 0.05, 9);
    const char* settings[] = {"seed = 7\r\npopulation = 8\r\nmax_evaluations = 40000\r\n",
                              "seed = 3\r\npopulation = 4000\r\nmax_evaluations = 150000\r\n"};
    for (const char* cfg : settings) {
        std::vector<std::string> files;
        for (const int threads : {1, 3, 8, 8}) {
            Parameters p = weightedFit(0, 0.0);
            p.layers[0].thickness = 250.0;
            p.layers[0].roughnessMark = 1;
            p.thickness = {150.0, 450.0, 1.0};
            FitFolder f(p, data);
            testsupport::writeFile(f.folder.file("sepdrin35.cfg"), cfg);
            reflectivity::setEvaluationThreads(threads);
            EXPECT_TRUE(sepdrin::runEvolution(f.folder.path()));
            reflectivity::setEvaluationThreads(0);
            files.push_back(f.read("sepdrin35.out") + f.read("sepdrin35.ou2") + f.read("sepdrin35.ou3"));
            EXPECT_EQ(files.back(), files.front()) << cfg << threads << " threads";
        }
    }
}

TEST(LeastSquares, ADoubleFitTakesBothSpectraAndTheirOwnNb)
{
    // Spectrum 2 sees the film with another Nb (the other spin state).
    Parameters truth = nickelFilm();
    Parameters second = truth;
    second.layers[0].nb1 = 0.07;
    const std::vector<Point> c1 = engineCurve(truth, 50, 0.006, 0.0012), c2 = engineCurve(second, 50, 0.006, 0.0012);
    Parameters p = weightedFit(0, 0.0);
    p.names = {"data1.dat", "", "calc1.dat", "data2.dat", "", "calc2.dat"};
    p.doubleFit = 1;
    p.layers[0].thickness = 292.0;
    p.layers[0].nb1 = 0.090;
    p.layers[0].nb2 = 0.072;
    FitFolder f(p, measured(c1, 0.0, 0));
    testsupport::writeFile(f.folder.file("data2.dat"), measured(c2, 0.0, 0));
    // The data are the engine's curves, smeared by its window.
    testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "smearing = part\r\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(f.folder.path())) << f.read("sepdrin35.out");
    const Result r = readResult(f);
    EXPECT_NEAR(r.rows.at(0).thickness, 300.0, 0.002);
    EXPECT_NEAR(r.rows[0].roughness, 5.0, 0.002);
    EXPECT_NEAR(r.rows[0].nb1, 0.0941, 2e-6);
    EXPECT_NEAR(r.rows[0].nb2, 0.07, 2e-6);
    EXPECT_TRUE(std::filesystem::exists(f.folder.file("calc2.dat")));
}

}  // namespace

namespace {

TEST(LeastSquares, ValuesStayWithinTheirBoundsFromAnyStart)
{
    const std::string data = enginetest::measured(enginetest::engineCurve(enginetest::nickelFilm(), 40, 0.006, 0.0015), 0.0, 0);
    const struct {
        double thicknessMin, thicknessMax, start, expected;
    } cases[] = {
        {295.0, 295.0, 295.0, 295.0},  // min and max hold the value at one number
        {250.0, 290.0, 310.0, 290.0},  // a start beyond the max begins at the max, and the minimum lies beyond it
        {305.0, 400.0, 280.0, 305.0},
    };
    for (const auto& c : cases) {
        enginetest::Parameters p = weightedFit(0, 0.0);
        p.thickness = {c.thicknessMin, c.thicknessMax, 1.0};
        p.layers[0].thickness = c.start;
        enginetest::FitFolder f(p, data);
        ASSERT_TRUE(sepdrin::runLeastSquares(f.folder.path())) << f.read("sepdrin35.out");
        EXPECT_NEAR(enginetest::readResult(f).rows.at(0).thickness, c.expected, 1e-3) << c.start;
        EXPECT_EQ(f.status(), "2\r\n");
    }
}

}  // namespace

namespace {

TEST(Evolution, TheSmallestPopulationRunsToItsEnd)
{
    const std::string data = enginetest::measured(enginetest::engineCurve(enginetest::nickelFilm(), 40, 0.006, 0.0015), 0.0, 0);
    enginetest::Parameters p = weightedFit(0, 0.0);
    p.thickness = {250.0, 350.0, 1.0};
    enginetest::FitFolder f(p, data);
    testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "population = 5\r\nmax_evaluations = 2000\r\n");
    EXPECT_TRUE(sepdrin::runEvolution(f.folder.path())) << f.read("sepdrin35.out");
    EXPECT_EQ(f.status(), "2\r\n");
}

}  // namespace

// Fewer points than fitted values and one: every method past the step search refuses the fit,
// naming both, and leaves the status and the result files as they were.
TEST(MethodCalls, FewerPointsThanFittedValuesAndOneAreRefused)
{
    for (const auto& [name, run] : methodsPastTheStepSearch()) {
        Parameters p = nickelFilm();
        p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
        p.layers[0].thicknessMark = p.layers[0].roughnessMark = p.layers[0].nbMark = 1;
        p.layers[1].roughnessMark = 1;
        p.thickness = {250.0, 350.0, 0.01};
        FitFolder f(p, measured(engineCurve(nickelFilm(), 4, 0.006, 0.01), 0.05, 3));
        EXPECT_FALSE(run(f.folder.path())) << name;
        EXPECT_EQ(f.listing().back(), " Too few points to fit: 4 points for 4 fitted values (at least 5)") << name;
        EXPECT_EQ(f.status(), "0\r\n") << name;
        EXPECT_FALSE(std::filesystem::exists(f.folder.file("sepdrin35.ou2"))) << name;
    }
}

// A data file named past the 44 columns of the fit parameter file (an ORSO run name, a folder of
// runs): every method past the step search reads it by the full name that sepdrin35.cfg gives,
// a double fit's second one too, while the step search keeps to the file's 44 columns.
TEST(MethodCalls, ADataFileOfAnyLengthIsReadByTheFullNameOfTheSettings)
{
    const std::string first = "kinetics_of_a_deuterated_polymer_film/run_00028_d2o_at_25C.dat";
    const std::string second = "kinetics_of_a_deuterated_polymer_film/run_00028_h2o_at_25C.dat";
    ASSERT_GT(first.size(), 44u);
    ASSERT_EQ(first.substr(0, 44), second.substr(0, 44));
    const std::string data = measured(engineCurve(nickelFilm(), 40, 0.006, 0.0015), 0.05, 5);
    auto folderOf = [&](bool twoSpectra) {
        Parameters p = nickelFilm(290.0);
        p.names = {first.substr(0, 44), "", "calc1.dat", twoSpectra ? second.substr(0, 44) : "", "",
                   twoSpectra ? "calc2.dat" : ""};
        p.doubleFit = twoSpectra ? 1 : 0;
        p.layers[0].thicknessMark = p.layers[0].nbMark = 1;
        auto f = std::make_unique<FitFolder>(p, data);
        std::filesystem::create_directories(f->folder.file("kinetics_of_a_deuterated_polymer_film"));
        testsupport::writeFile(f->folder.file(first), data);
        testsupport::writeFile(f->folder.file(second), data);
        std::string settings = "steps = 40\r\ndata_file_1 = " + first + "\r\n";
        if (twoSpectra) settings += "data_file_2 = " + second + "\r\n";
        testsupport::writeFile(f->folder.file("sepdrin35.cfg"), settings);
        return f;
    };
    for (const auto& [name, run] : methodsPastTheStepSearch()) {
        SCOPED_TRACE(name);
        const auto f = folderOf(false);
        ASSERT_TRUE(run(f->folder.path())) << f->read("sepdrin35.out");
        EXPECT_EQ(f->status(), "2\r\n");
        EXPECT_TRUE(std::filesystem::exists(f->folder.file("calc1.dat")));
    }
    const auto twin = folderOf(true);
    ASSERT_TRUE(sepdrin::runLeastSquares(twin->folder.path())) << twin->read("sepdrin35.out");
    EXPECT_TRUE(std::filesystem::exists(twin->folder.file("calc2.dat")));

    const auto part = folderOf(false);
    EXPECT_FALSE(sepdrin::runStepSearch(part->folder.path()));
    EXPECT_EQ(part->listing().back(), " Cannot open data file : " + first.substr(0, 44));

    // A fit parameter file that names another data file (a series run's, one chosen since) is
    // not overruled by a full name it does not begin.
    const auto other = folderOf(false);
    Parameters p = nickelFilm(290.0);
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.layers[0].thicknessMark = p.layers[0].nbMark = 1;
    testsupport::writeFile(other->folder.file("sepdrin35.in"), p.text());
    testsupport::writeFile(other->folder.file(first), "no curve\r\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(other->folder.path())) << other->read("sepdrin35.out");
}
