// The least squares and the evolution ended by the stop file "sepdrin35.stp", written once the
// progress query shows the run under way: the call ends on it, long before its evaluations are
// used, and writes the best values met so far as a finished call does. A program's own stop ends
// the least squares of its thread alone.
#include "engine/files/method_progress.h"
#include "engine/fitting/evolution.h"
#include "engine/fitting/least_squares.h"
#include "engine/fitting/method_stop.h"
#include "engine/fitting/posterior_sampling.h"
#include "engine/methods/fit_methods.h"

#include "fit_fixture.h"
#include "method_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace {

using namespace enginetest;

// Forty alternating lines of nickel and titanium, every thickness marked and started 8 % off,
// on 400 points: a least squares of many slow iterations.
Parameters slowLeastSquares()
{
    Parameters p;
    p.angularSpreadWave = 0.02;
    p.wavelengthSpread = 0.05;
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 100000;
    p.thickness = {10.0, 200.0, 0.01};
    p.layers.push_back({0, 0, 0.0, 0.0, 0, 0, 0, 0.0, 0, 0.0});
    for (int i = 0; i < 40; ++i)
        p.layers.push_back({0, 0, i % 2 ? -0.0195 : 0.0941, i % 2 ? -0.0195 : 0.0941, 0, 0, 0, 50.0, 0, 3.0});
    p.layers.push_back({0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 3.0});
    return p;
}

struct StopCase {
    const char* name;
    bool evolution;
};

class MethodStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(MethodStop, TheStopFileEndsTheCallWithTheBestValuesMetSoFar)
{
    const bool evolution = GetParam().evolution;
    Parameters p = evolution ? wideBilayerSearch() : slowLeastSquares();
    std::string data;
    if (evolution) {
        data = wideBilayerData();
    } else {
        Parameters truth = p;
        data = measured(engineCurve(truth, 400, 0.006, 0.0004), 0.0, 0);
        for (std::size_t i = 1; i + 1 < p.layers.size(); ++i) {
            p.layers[i].thicknessMark = 1;
            p.layers[i].thickness *= i % 3 ? 1.08 : 0.92;
        }
    }
    FitFolder f(p, data);
    const long long allowed = 100000000;
    // Islands of 2000: an epoch alone is 160,000 evaluations.
    testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "max_evaluations = " + std::to_string(allowed) + "\r\n" +
                                                               (evolution ? "population = 2000\r\n" : ""));
    std::atomic<bool> ended{false};
    std::thread call([&] {
        evolution ? sepdrin::runEvolution(f.folder.path()) : sepdrin::runLeastSquares(f.folder.path());
        ended = true;
    });
    // Under way: evaluations made and a cost met (the evolution: a first epoch done, its
    // generations counted of those its evaluations allow).
    sepdrin::MethodProgress seen;
    while (!ended) {
        seen = sepdrin::methodProgress();
        if (seen.running && seen.evaluations > 0 && seen.bestCost > 0.0 && (!evolution || seen.stepsDone > 0)) break;
        std::this_thread::yield();
    }
    testsupport::writeFile(f.folder.file("sepdrin35.stp"), "");
    call.join();
    ASSERT_TRUE(seen.running) << "the call ended before the stop";
    if (evolution) {
        // Those the evaluations allow after the draw, a tenth of them left to the polish.
        EXPECT_EQ(seen.stepsTotal, (allowed - allowed / 10 - 16000) / 16000);
    }

    const std::string listing = f.read("sepdrin35.out");
    EXPECT_NE(listing.find(" Stopped          : stop file sepdrin35.stp"), std::string::npos) << listing;
    const std::size_t used = listing.find(" Evaluations used :");
    ASSERT_NE(used, std::string::npos) << listing;
    EXPECT_LT(std::stoll(listing.substr(used + 19)), allowed / 100);
    // The best met is at most the lowest cost the progress showed before the stop (to the six
    // digits the listing writes).
    const std::size_t final = listing.find(" Final cost       :");
    ASSERT_NE(final, std::string::npos);
    EXPECT_LE(std::stod(listing.substr(final + 19, 15)), seen.bestCost * (1.0 + 1e-5));
    EXPECT_EQ(f.status(), "2\r\n");
    EXPECT_TRUE(std::filesystem::exists(f.folder.file("sepdrin35.ou3")));
    EXPECT_FALSE(std::filesystem::exists(f.folder.file("sepdrin35.stp")));
    // The result file holds the values of that cost.
    EXPECT_GT(readResult(f).reducedCost, 0.0);
}

// A stop file left by an earlier call (one refused before it could remove it) is older than the
// next call: that call removes it and runs to its end.
TEST(MethodStop, AStopFileOlderThanTheCallIsAnEarlierCallsAndIsRemoved)
{
    for (const auto& [name, run] : methodsPastTheStepSearch()) {
        Parameters p = nickelFilm();
        p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
        p.layers[0].thicknessMark = 1;
        p.thickness = {250.0, 350.0, 0.01};
        FitFolder f(p, measured(engineCurve(nickelFilm(), 60, 0.006, 0.0012), 0.05, 3));
        testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "cost = lg\r\n");  // a slip: the call is refused
        const std::string stop = f.folder.file("sepdrin35.stp");
        testsupport::writeFile(stop, "");
        run(f.folder.path());
        ASSERT_TRUE(std::filesystem::exists(stop)) << name << ": the refused call left it";
        std::filesystem::last_write_time(stop, std::filesystem::last_write_time(stop) - std::chrono::minutes(1));
        testsupport::writeFile(f.folder.file("sepdrin35.cfg"), std::string(name) == "sampler" ? "walkers = 8\r\nsteps = 20\r\n" : "");
        EXPECT_TRUE(run(f.folder.path())) << name;
        const std::string listing = f.read("sepdrin35.out");
        EXPECT_EQ(listing.find("stop file sepdrin35.stp"), std::string::npos) << name << "\n" << listing;
        EXPECT_FALSE(std::filesystem::exists(stop)) << name;
    }
}

// At the largest population the settings allow, the progress moves generation by generation
// within the first epoch of ten, and the stop file written after the first generation ends the
// evolution before that epoch could end: a generation's cost grows with the population alone.
TEST(MethodStop, TheEvolutionOfTheLargestPopulationShowsEachGenerationAndStopsWithinOne)
{
    // A nickel film of 20 points without resolution, its thickness and roughness fitted.
    Parameters p = nickelFilm();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.angularSpreadWave = 0.0;
    p.wavelengthSpread = 0.0;
    p.maxIterations = 100000;
    p.thickness = {100.0, 500.0, 0.01};
    p.roughness = {0.0, 20.0, 0.01};
    p.layers[0].thicknessMark = p.layers[0].roughnessMark = 1;
    FitFolder f(p, measured(engineCurve(nickelFilm(), 20, 0.006, 0.0025), 0.05, 3));
    const long long allowed = sepdrin::kMaxEvaluationsLimit, population = sepdrin::kMaxPopulation;
    const long long generation = population * sepdrin::kIslands;
    testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "max_evaluations = " + std::to_string(allowed) +
                                                               "\r\npopulation = " + std::to_string(population) + "\r\n");
    std::atomic<bool> ended{false};
    std::thread call([&] {
        sepdrin::runEvolution(f.folder.path());
        ended = true;
    });
    sepdrin::MethodProgress seen;
    while (!ended) {
        seen = sepdrin::methodProgress();
        if (seen.running && seen.stepsDone > 0) break;
        std::this_thread::yield();
    }
    testsupport::writeFile(f.folder.file("sepdrin35.stp"), "");
    call.join();
    ASSERT_TRUE(seen.running) << "the call ended before the stop";
    EXPECT_EQ(seen.stepsTotal, (allowed - allowed / 10 - generation) / generation);
    EXPECT_LT(seen.stepsDone, 10) << "the progress waited for the epoch's end";

    const std::string listing = f.read("sepdrin35.out");
    EXPECT_NE(listing.find(" Stopped          : stop file sepdrin35.stp"), std::string::npos) << listing;
    const std::size_t used = listing.find(" Evaluations used :");
    ASSERT_NE(used, std::string::npos) << listing;
    // The draw and fewer generations than an epoch holds.
    EXPECT_LT(std::stoll(listing.substr(used + 19)), 11 * generation) << listing;
    EXPECT_EQ(f.status(), "2\r\n");
    EXPECT_FALSE(std::filesystem::exists(f.folder.file("sepdrin35.stp")));
}

INSTANTIATE_TEST_SUITE_P(Methods, MethodStop,
                         ::testing::Values(StopCase{"LeastSquares", false}, StopCase{"Evolution", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A stop given by a program, not a file, ends the bounded least squares of its thread with the
// best values met, and no other thread's: the residuals x - (3, -2), from (0, 0).
TEST(MethodStop, AProgramsStopEndsTheLeastSquaresOfItsThreadOnly)
{
    sepdrin::BoundedResiduals residuals;
    residuals.low = {-10.0, -10.0};
    residuals.high = {10.0, 10.0};
    residuals.kinds = {sepdrin::ParameterKind::Thickness, sepdrin::ParameterKind::Thickness};
    residuals.count = 2;
    std::atomic<long long> evaluated{0};
    residuals.atEach = [&](const std::vector<std::vector<double>>& points, std::vector<std::vector<double>>& t,
                           std::vector<char>& ok) {
        t.resize(points.size());
        ok.assign(points.size(), 1);
        for (std::size_t i = 0; i < points.size(); ++i) t[i] = {points[i][0] - 3.0, points[i][1] + 2.0};
        evaluated += static_cast<long long>(points.size());
    };
    const std::vector<double> start{0.0, 0.0};

    struct Case {
        const char* what;
        bool stopHere, stopElsewhere;
    };
    for (const Case c : {Case{"no stop", false, false}, Case{"stopped at once", true, false},
                         Case{"another thread's stop", false, true}}) {
        SCOPED_TRACE(c.what);
        evaluated = 0;
        std::atomic<int> asked{0};
        std::optional<sepdrin::StopCallback> here;
        if (c.stopHere) here.emplace([&] { return ++asked > 0; });
        std::atomic<bool> elsewhereSet{false}, done{false};
        std::thread elsewhere;
        if (c.stopElsewhere) {
            elsewhere = std::thread([&] {
                sepdrin::StopCallback other([] { return true; });
                elsewhereSet = true;
                elsewhereSet.notify_all();
                done.wait(false);
            });
            elsewhereSet.wait(false);
        }
        const sepdrin::BoundedMinimum found = sepdrin::boundedLeastSquares(residuals, start, 1000);
        done = true;
        done.notify_all();
        if (elsewhere.joinable()) elsewhere.join();
        ASSERT_TRUE(found.ok);
        EXPECT_EQ(found.stopped, c.stopHere);
        EXPECT_EQ(found.evaluations, evaluated.load());
        if (c.stopHere) {
            EXPECT_GT(asked.load(), 0);
            // The start, the best met before the stop was seen.
            EXPECT_EQ(found.x, start);
        } else {
            EXPECT_NEAR(found.x[0], 3.0, 1e-6);
            EXPECT_NEAR(found.x[1], -2.0, 1e-6);
        }
    }
}

}  // namespace
