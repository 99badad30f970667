// Posterior sampling through its files: the chain as it is written, the summary, the best sample
// as the result, the same chain at any thread count, a chain resumed (after its end or after a
// stop file) equal to the chain run in one go, the slips of the settings that stop the call
// before it writes anything but the listing line, and the steps the progress query reports.
#include "fit_fixture.h"
#include "folder_watch.h"

#include "engine/files/method_progress.h"
#include "engine/fitting/posterior_sampling.h"
#include "engine/model/worker_pool.h"

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

using namespace enginetest;

namespace {

// A 100 Å film with a 3 Å roughness in line 1, under the vacuum (no line above bounds its
// roughness); thickness and roughness sampled.
Parameters sampledFilm()
{
    Parameters p;
    p.layers = {{0, 0, 0.04, 0.04, 0, 0, 1, 100.0, 1, 3.0}, {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 0.0}};
    p.thickness = {80, 120, 1};
    p.roughness = {0, 10, 1};
    return p;
}

const std::string& filmData()
{
    static const std::string data = computedData(sampledFilm());
    return data;
}

bool sample(FitFolder& f, const std::string& settings)
{
    testsupport::writeFile(f.folder.file("sepdrin35.cfg"), settings);
    return sepdrin::runPosteriorSampling(f.folder.path());
}

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool exists(const FitFolder& f, const std::string& name)
{
    return std::filesystem::exists(f.folder.file(name));
}

}  // namespace

TEST(PosteriorSampling, WritesTheChainTheSummaryAndTheBestSampleAsTheResult)
{
    FitFolder f(sampledFilm(), filmData());
    ASSERT_TRUE(sample(f, "walkers = 8\r\nsteps = 40  # short\r\nthin = 2\r\nburn = 10\r\nseed = 5\r\n"));
    const std::vector<std::string> chain = linesOf(f.read("sepdrin35.chn"));
    ASSERT_EQ(chain.size(), 2u + 20u * 8u);
    EXPECT_EQ(chain[0], "# sepdrin35.chn walkers=8 values=2 thin=2 seed=5 cost=chi2");
    EXPECT_EQ(chain[1], "# step walker loglike thickness_1 roughness_1");
    double best = -1e300;
    std::vector<double> bestValues;
    for (std::size_t i = 2; i < chain.size(); ++i) {
        const std::vector<std::string> w = words(chain[i]);
        ASSERT_EQ(w.size(), 5u);
        EXPECT_EQ(std::stoll(w[0]), 2 * static_cast<long long>((i - 2) / 8 + 1));
        EXPECT_EQ(std::stoll(w[1]), static_cast<long long>((i - 2) % 8 + 1));
        const double thickness = std::stod(w[3]), roughness = std::stod(w[4]);
        EXPECT_GE(thickness, 80.0);
        EXPECT_LE(thickness, 120.0);
        EXPECT_GE(roughness, 0.0);
        EXPECT_LE(roughness, 10.0);
        if (std::stod(w[2]) > best) {
            best = std::stod(w[2]);
            bestValues = {thickness, roughness};
        }
    }
    // Data computed from the model: the best sample lies near it and its χ² near 0.
    EXPECT_GT(best, -1.0);
    EXPECT_NEAR(bestValues[0], 100.0, 1.0);

    const std::vector<std::string> summary = linesOf(f.read("sepdrin35.ou4"));
    ASSERT_EQ(summary.size(), 1u + 2u + 2u + 1u);
    const std::vector<std::string> head = words(summary[0]);
    ASSERT_EQ(head.size(), 6u);
    EXPECT_EQ(head[0] + " " + head[1] + " " + head[2] + " " + head[3] + " " + head[4], "8 40 10 2 2");
    EXPECT_GT(std::stod(head[5]), 0.0);
    EXPECT_LE(std::stod(head[5]), 1.0);
    const std::vector<std::string> thickness = words(summary[1]);
    ASSERT_EQ(thickness.size(), 9u);
    EXPECT_EQ(thickness[0] + " " + thickness[1], "1 thickness");
    EXPECT_LE(std::stod(thickness[3]), std::stod(thickness[2]));  // 15.87 % ≤ median ≤ 84.13 %
    EXPECT_LE(std::stod(thickness[2]), std::stod(thickness[4]));
    EXPECT_EQ(words(summary[2])[1], "roughness");
    EXPECT_EQ(words(summary[3]).at(0), "1.000");
    EXPECT_EQ(summary[3].size(), 14u);  // two F7.3 fields
    EXPECT_EQ(summary.back().rfind("Not converged: ", 0), 0u);

    Result result = readResult(f);
    EXPECT_EQ(result.counter, 40);
    EXPECT_NEAR(result.rows[0].thickness, bestValues[0], 0.0005);
    EXPECT_NEAR(result.rows[0].roughness, bestValues[1], 0.0005);
    EXPECT_EQ(f.status(), "2\r\n");
    EXPECT_TRUE(exists(f, "sepdrin35.ou3"));
    const std::vector<std::string> listing = f.listing();
    EXPECT_NE(std::find(listing.begin(), listing.end(), " Sepdrin41 : INPUT LAYER PARAMETERS"), listing.end());
}

TEST(PosteriorSampling, TheSameSeedGivesTheSameChainAtAnyThreadCount)
{
    std::vector<std::string> chains;
    for (int threads : {1, 3, 8}) {
        reflectivity::setEvaluationThreads(threads);
        FitFolder f(sampledFilm(), filmData());
        EXPECT_TRUE(sample(f, "walkers = 6\nsteps = 25\n"));
        chains.push_back(f.read("sepdrin35.chn"));
    }
    reflectivity::setEvaluationThreads(0);
    EXPECT_EQ(chains[0], chains[1]);
    EXPECT_EQ(chains[0], chains[2]);
}

TEST(PosteriorSampling, AResumedChainEqualsTheChainRunInOneGo)
{
    FitFolder whole(sampledFilm(), filmData());
    ASSERT_TRUE(sample(whole, "walkers = 6\nsteps = 40\nthin = 2\n"));
    const std::string expected = whole.read("sepdrin35.chn");

    // Ended after its 20 steps, then resumed for 20 more.
    FitFolder resumed(sampledFilm(), filmData());
    ASSERT_TRUE(sample(resumed, "walkers = 6\nsteps = 20\nthin = 2\n"));
    ASSERT_TRUE(sample(resumed, "walkers = 6\nsteps = 20\nthin = 2\nresume = 1\n"));
    EXPECT_EQ(resumed.read("sepdrin35.chn"), expected);
    EXPECT_EQ(words(linesOf(resumed.read("sepdrin35.ou4"))[0]).at(1), "40");
    // The acceptance over the whole chain, the first call's moves counted from its summary.
    EXPECT_EQ(words(linesOf(resumed.read("sepdrin35.ou4"))[0]).at(5), words(linesOf(whole.read("sepdrin35.ou4"))[0]).at(5));

    // Stopped by the stop file at its first written step, before its burn-in ended, then resumed
    // for the rest: the summary of the steps done takes them all.
    FitFolder stopped(sampledFilm(), filmData());
    testsupport::writeFile(stopped.folder.file("sepdrin35.stp"), "");
    ASSERT_TRUE(sample(stopped, "walkers = 6\nsteps = 40\nthin = 2\nburn = 10\n"));
    EXPECT_FALSE(exists(stopped, "sepdrin35.stp"));
    EXPECT_EQ(linesOf(stopped.read("sepdrin35.chn")).size(), 2u + 6u);
    const std::vector<std::string> summary = linesOf(stopped.read("sepdrin35.ou4"));
    EXPECT_EQ(words(summary[0]).at(1) + " " + words(summary[0]).at(2), "2 0");
    EXPECT_NEAR(std::stod(words(summary[1]).at(2)), 100.0, 1.0);  // the median thickness
    EXPECT_EQ(stopped.status(), "2\r\n");
    ASSERT_TRUE(sample(stopped, "walkers = 6\nsteps = 38\nthin = 2\nresume = 1\n"));
    EXPECT_EQ(stopped.read("sepdrin35.chn"), expected);

    // A chain whose last step was cut short goes on from its last whole step.
    FitFolder cut(sampledFilm(), filmData());
    ASSERT_TRUE(sample(cut, "walkers = 6\nsteps = 20\nthin = 2\n"));
    std::string text = cut.read("sepdrin35.chn");
    testsupport::writeFile(cut.folder.file("sepdrin35.chn"), text + expected.substr(text.size(), 50));
    ASSERT_TRUE(sample(cut, "walkers = 6\nsteps = 20\nthin = 2\nresume = 1\n"));
    EXPECT_EQ(cut.read("sepdrin35.chn"), expected);
}

TEST(PosteriorSampling, SlipsStopTheCallWithOneListingLineAndWriteNothingElse)
{
    struct Case {
        const char* settings;
        const char* line;  // the start of the listing line
    };
    const std::vector<Case> cases{
        {"walkers = 2\n", " sepdrin35.cfg: walkers must be at least twice the fitted values (4), not 2"},
        {"steps = 0\n", " sepdrin35.cfg line 1: steps must be"},
        {"steps = 10\nburn = 10\n", " sepdrin35.cfg line 2: burn must be"},
        {"resume = 1\n", " Cannot resume: no chain file sepdrin35.chn"},
        {"walkers = 7\n", " sepdrin35.cfg line 1: walkers must be an even"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        FitFolder f(sampledFilm(), filmData());
        EXPECT_FALSE(sample(f, c.settings));
        const std::vector<std::string> listing = f.listing();
        ASSERT_EQ(listing.size(), 1u);
        EXPECT_EQ(listing[0].rfind(c.line, 0), 0u) << listing[0];
        EXPECT_EQ(f.status(), "0\r\n");
        for (const char* name : {"sepdrin35.chn", "sepdrin35.ou4", "sepdrin35.ou2", "calc1.dat"})
            EXPECT_FALSE(exists(f, name)) << name;
    }
    // A chain of other settings is not continued.
    FitFolder f(sampledFilm(), filmData());
    ASSERT_TRUE(sample(f, "walkers = 6\nsteps = 4\n"));
    const std::string chain = f.read("sepdrin35.chn");
    EXPECT_FALSE(sample(f, "walkers = 8\nsteps = 4\nresume = 1\n"));
    EXPECT_EQ(f.listing().back(),
              " Cannot resume: sepdrin35.chn was sampled with walkers=6, sepdrin35.cfg gives 8");
    EXPECT_EQ(f.read("sepdrin35.chn"), chain);
    // Nor a chain whose lines do not read as the chain writes them.
    std::string damaged = chain;
    damaged.replace(damaged.find("\r\n1 2 ") + 2, 3, "1 3");
    testsupport::writeFile(f.folder.file("sepdrin35.chn"), damaged);
    EXPECT_FALSE(sample(f, "walkers = 6\nsteps = 4\nresume = 1\n"));
    EXPECT_EQ(f.listing().back(), " Cannot resume: sepdrin35.chn line 4: walker 2 expected");
    EXPECT_EQ(f.read("sepdrin35.chn"), damaged);
}

// The progress query seen at the chain's writes while a long sampling runs, which the stop file
// then ends.
TEST(PosteriorSampling, TheProgressQueryCountsTheStepsWhileTheSamplingRuns)
{
    constexpr long long kSteps = 1000000;
    FitFolder f(sampledFilm(), filmData());
    testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "walkers = 8\nsteps = 1000000\nthin = 100\n");
    testsupport::FolderWatch watch(f.folder.path());
    std::atomic<bool> done{false};
    std::thread run([&] {
        EXPECT_TRUE(sepdrin::runPosteriorSampling(f.folder.path()));
        done = true;
        watch.wake();
    });
    long long last = 0;
    int seen = 0;
    EXPECT_TRUE(watch.waitFor([&] {
        const sepdrin::MethodProgress p = sepdrin::methodProgress();
        if (p.running && p.stepsTotal > 0) {
            EXPECT_EQ(p.stepsTotal, kSteps);
            EXPECT_GE(p.stepsDone, last);
            EXPECT_LE(p.stepsDone, kSteps);
            last = p.stepsDone;
            ++seen;
        }
        return seen >= 3 || done;
    }));
    testsupport::writeFile(f.folder.file("sepdrin35.stp"), "");
    run.join();
    EXPECT_GE(seen, 3);
    EXPECT_LT(last, kSteps);
    EXPECT_FALSE(sepdrin::methodProgress().running);
}
