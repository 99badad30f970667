// Posterior sampling through its files: the chain as it is written, the summary, the best sample
// as the result, the same chain at any thread count, a chain resumed (after its end or after a
// stop file) equal to the chain run in one go, the slips of the settings that stop the call
// before it writes anything but the listing line, and the steps the progress query reports.
#include "fit_fixture.h"
#include "folder_watch.h"
#include "method_fixture.h"

#include "engine/calls/method_calls.h"
#include "engine/files/method_progress.h"
#include "engine/fitting/posterior_sampling.h"
#include "engine/model/worker_pool.h"

#include <atomic>
#include <filesystem>
#include <functional>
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
    ASSERT_EQ(chain.size(), 3u + 20u * 8u);
    EXPECT_EQ(chain[0], "# sepdrin35.chn walkers=8 values=2 thin=2 seed=5 cost=chi2");
    EXPECT_EQ(chain[1], "# step walker loglike thickness_1 roughness_1");
    EXPECT_EQ(chain[2].rfind("# problem data_1=data1.dat checksum_1=", 0), 0u) << chain[2];
    double best = -1e300;
    std::vector<double> bestValues;
    for (std::size_t i = 3; i < chain.size(); ++i) {
        const std::vector<std::string> w = words(chain[i]);
        ASSERT_EQ(w.size(), 5u);
        EXPECT_EQ(std::stoll(w[0]), 2 * static_cast<long long>((i - 3) / 8 + 1));
        EXPECT_EQ(std::stoll(w[1]), static_cast<long long>((i - 3) % 8 + 1));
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
    ASSERT_EQ(summary.size(), 1u + 2u + 2u + 1u + 1u);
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
    EXPECT_EQ(summary[5].rfind("Not converged: ", 0), 0u);
    EXPECT_EQ(summary.back().rfind("Best sample: reduced cost ", 0), 0u) << summary.back();
    EXPECT_NE(summary.back().find(" over 40 points and 2 values"), std::string::npos) << summary.back();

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

    // Stopped by the stop file once under way, then resumed for 40 more steps: the chain of the
    // steps done, then of the resumed ones, equals one run of all its steps in one go. The stop
    // file is made while the sampling runs (one made before a call began is an earlier call's,
    // which the call removes).
    FitFolder stopped(sampledFilm(), filmData());
    testsupport::writeFile(stopped.folder.file("sepdrin35.cfg"), "walkers = 6\nsteps = 400000\nthin = 2\nburn = 10\n");
    testsupport::FolderWatch watch(stopped.folder.path());
    std::atomic<bool> ended{false};
    std::thread run([&] {
        EXPECT_TRUE(sepdrin::runPosteriorSampling(stopped.folder.path()));
        ended = true;
        watch.wake();
    });
    EXPECT_TRUE(watch.waitFor([&] {
        const sepdrin::MethodProgress p = sepdrin::methodProgress();
        return ended || (p.running && p.stepsTotal > 0 && p.stepsDone > 0);
    }));
    testsupport::writeFile(stopped.folder.file("sepdrin35.stp"), "");
    run.join();
    EXPECT_FALSE(exists(stopped, "sepdrin35.stp"));
    EXPECT_EQ(stopped.status(), "2\r\n");
    const std::vector<std::string> summary = linesOf(stopped.read("sepdrin35.ou4"));
    const long long done = std::stoll(words(summary[0]).at(1));
    ASSERT_LT(done, 400000);
    // The summary takes every step done when the stop came within the burn-in.
    EXPECT_EQ(words(summary[0]).at(2), done <= 10 ? "0" : "10");
    EXPECT_EQ(linesOf(stopped.read("sepdrin35.chn")).size(), 3u + 6u * static_cast<std::size_t>(done / 2));
    EXPECT_NEAR(std::stod(words(summary[1]).at(2)), 100.0, 1.0);  // the median thickness
    ASSERT_TRUE(sample(stopped, "walkers = 6\nsteps = 40\nthin = 2\nresume = 1\n"));
    FitFolder inOneGo(sampledFilm(), filmData());
    ASSERT_TRUE(sample(inOneGo, "walkers = 6\nsteps = " + std::to_string(done + 40) + "\nthin = 2\n"));
    EXPECT_EQ(stopped.read("sepdrin35.chn"), inOneGo.read("sepdrin35.chn"));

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
    EXPECT_EQ(f.listing().back(), " Cannot resume: sepdrin35.chn line 5: walker 2 expected");
    EXPECT_EQ(f.read("sepdrin35.chn"), damaged);
}

// A chain is continued only on the problem it samples: after its data file was replaced, its
// bytes changed, a value that is not fitted or the smearing changed, the resume is refused, naming
// what changed, and the chain is left as it was.
TEST(PosteriorSampling, AResumeOfAnotherProblemIsRefusedNamingWhatChanged)
{
    struct Case {
        const char* what;
        std::function<void(FitFolder&, Parameters&, std::string&)> change;
        const char* line;
    };
    const std::string otherData = computedData([] {
        Parameters p = sampledFilm();
        p.layers[0].thickness = 110.0;
        return p;
    }());
    const std::vector<Case> cases{
        {"another data file",
         [&](FitFolder& f, Parameters& p, std::string&) {
             testsupport::writeFile(f.folder.file("substrate.txt"), otherData);
             p.names[0] = "substrate.txt";
         },
         " Cannot resume: sepdrin35.chn samples another problem: data_1 was data1.dat, now substrate.txt"},
        {"the data file's bytes",
         [&](FitFolder& f, Parameters&, std::string&) { testsupport::writeFile(f.folder.file("data1.dat"), otherData); },
         " Cannot resume: sepdrin35.chn samples another problem: the bytes of data1.dat changed"},
        {"a held value",
         [](FitFolder&, Parameters& p, std::string&) { p.layers[1].nb1 = p.layers[1].nb2 = 0.03; },
         " Cannot resume: sepdrin35.chn samples another problem: Nb1_2 was 0.0207, now 0.03"},
        {"a bound of the prior",
         [](FitFolder&, Parameters& p, std::string&) { p.thickness = {70, 120, 1}; },
         " Cannot resume: sepdrin35.chn samples another problem: thickness_min was 80, now 70"},
        {"the smearing",
         [](FitFolder&, Parameters&, std::string& settings) { settings += "smearing = part\n"; },
         " Cannot resume: sepdrin35.chn samples another problem: smearing was gaussian, now part"},
        {"the model additions",
         [](FitFolder& f, Parameters&, std::string&) {
             testsupport::writeFile(f.folder.file("sepdrin35.mdl"), "fronting = 0.0207\n");
         },
         " Cannot resume: sepdrin35.chn samples another problem: fronting_1 was none, now 0.0207"},
    };
    for (const Case& c : cases) {
        FitFolder f(sampledFilm(), filmData());
        ASSERT_TRUE(sample(f, "walkers = 6\nsteps = 4\n")) << c.what;
        const std::string chain = f.read("sepdrin35.chn");
        Parameters p = sampledFilm();
        std::string settings = "walkers = 6\nsteps = 4\nresume = 1\n";
        c.change(f, p, settings);
        testsupport::writeFile(f.folder.file("sepdrin35.in"), p.text());
        EXPECT_FALSE(sample(f, settings)) << c.what;
        EXPECT_EQ(f.listing().back(), c.line) << c.what;
        EXPECT_EQ(f.read("sepdrin35.chn"), chain) << c.what;
    }
    // The same problem goes on, whatever was rewritten in between.
    FitFolder f(sampledFilm(), filmData());
    ASSERT_TRUE(sample(f, "walkers = 6\nsteps = 4\n"));
    testsupport::writeFile(f.folder.file("sepdrin35.in"), sampledFilm().text());
    testsupport::writeFile(f.folder.file("data1.dat"), filmData());
    EXPECT_TRUE(sample(f, "walkers = 6\nsteps = 4\nresume = 1\n"));
}

// A start far from the fit: the least squares from 200 Å ends in a side minimum of a 300 Å nickel
// film, and the summary and the listing say that the posterior describes it; the evolution's
// start finds the fit, and nothing is said.
TEST(PosteriorSampling, APoorStartIsNamedAndTheEvolutionsStartFindsTheFit)
{
    Parameters p = nickelFilm();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.layers[0].thicknessMark = 1;
    p.layers[0].thickness = 200.0;
    p.thickness = {150.0, 450.0, 0.01};
    const std::string data = measured(engineCurve(nickelFilm(), 60, 0.006, 0.0012), 0.05, 4);
    for (const char* start : {"least_squares", "evolution"}) {
        FitFolder f(p, data);
        ASSERT_TRUE(sample(f, std::string("walkers = 8\nsteps = 20\nstart = ") + start + "\n")) << start;
        const std::vector<std::string> summary = linesOf(f.read("sepdrin35.ou4"));
        const bool poor = std::string(start) == "least_squares";
        const std::string& best = summary.at(summary.size() - (poor ? 2 : 1));
        ASSERT_EQ(best.rfind("Best sample: reduced cost ", 0), 0u) << start << ": " << best;
        const double reduced = std::stod(words(best).at(4));
        EXPECT_EQ(reduced > 3.0, poor) << start << ": " << best;
        EXPECT_EQ(summary.back().rfind("Poor start: ", 0) == 0, poor) << start;
        bool listed = false;
        for (const std::string& line : f.listing()) listed = listed || line.rfind(" Poor start", 0) == 0;
        EXPECT_EQ(listed, poor) << start;
        if (!poor) {
            EXPECT_NEAR(std::stod(words(summary[1]).at(2)), 300.0, 2.0);  // the median thickness
        }
    }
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

namespace {

// The kept samples of a chain that outgrows its first places: the earlier chain's and the steps
// kept before the places grew are still there after.
TEST(PosteriorSampling, KeptSamplesKeepTheirStepsWhenThePlacesGrow)
{
    const std::size_t walkers = 2, values = 3;
    sepdrin::KeptSamples kept;
    kept.begin({10, 20}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {-1, -2, -3, -4}, 3, walkers, values);
    for (std::size_t i = 0; i < walkers * values; ++i) kept.values[2 * walkers * values + i] = 100.0 + static_cast<double>(i);
    kept.loglike[4] = -5;
    kept.loglike[5] = -6;
    kept.steps.push_back(30);
    kept.makeRoom(1000);
    kept.values[999 * walkers * values] = 1.0;  // the new places are there
    EXPECT_EQ(kept.steps, (std::vector<long long>{10, 20, 30}));
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(kept.values[i], static_cast<double>(i + 1));
    for (std::size_t i = 0; i < walkers * values; ++i) EXPECT_EQ(kept.values[12 + i], 100.0 + static_cast<double>(i));
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(kept.loglike[i], -static_cast<double>(i + 1));
}

}  // namespace
