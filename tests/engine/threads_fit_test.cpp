// The fit methods with one and with several worker threads: every file a call writes (listing,
// status, result, calculated curves, profiles) is the same byte for byte. With several threads
// the progress files are written on a worker while the fit goes on; a write that fails there
// stops the call as on one thread, and no write is left running.
#include "engine/model/kernel.h"
#include "engine/model/random.h"
#include "engine/model/worker_pool.h"
#include "fit_fixture.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

using namespace enginetest;

namespace {

// A stack deep enough, and a grid fine enough, that every evaluation is split: 40 layers of
// alternating Nb between vacuum and silicon, 200 points with angular and wavelength spread.
Parameters deepStack()
{
    Parameters p;
    p.angularSpreadWave = 0.02;
    p.wavelengthSpread = 0.05;
    p.profileWanted = 1;
    p.names[1] = "prof1.dat";
    p.layers = {{0, 0, 0.0, 0.0, 0, 0, 0, 0.0, 0, 0.0}};
    for (int i = 0; i < 40; ++i) {
        const double nb = i % 2 ? 0.02 : 0.06;
        p.layers.push_back({0, 0, nb, nb, 1e-4, 0, 0, 40.0 + i % 3, 0, 3.0});
    }
    p.layers.push_back({0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 3.0});
    return p;
}

// A small stack whose evaluations are never split: vacuum, 8 layers (one with an incoherent
// term, one with a smoothness factor) and silicon.
Parameters smallStack()
{
    Parameters p;
    p.layers = {{0, 0, 0.0, 0.0, 0, 0, 0, 0.0, 0, 0.0}};
    for (int i = 0; i < 8; ++i) {
        const double nb = i % 2 ? 0.02 : 0.06;
        p.layers.push_back({i == 3 ? 1 : 0, 0, nb, nb, 1e-4, i == 5 ? 2e-4 : 0.0, 0, 40.0 + i % 3, 0, 3.0});
    }
    p.layers.push_back({0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 3.0});
    p.constraint = 0.5;
    return p;
}

using Files = std::map<std::string, std::string>;

Files filesOf(const std::string& folder)
{
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = testsupport::readFile(entry.path().string());
    return files;
}

// One call of `method` in a fresh folder, the engine's generator back at its start, with
// `threads` threads: every file the folder then holds. `split`: whether a run over the threads
// is expected.
template <class Method>
Files runWith(int threads, const Parameters& p, const std::string& data, Method method, bool twoSpectra,
              bool split = true)
{
    FitFolder f(p, data);
    if (twoSpectra) testsupport::writeFile(f.folder.file("data2.dat"), data);
    sepdrin::engineRandom() = sepdrin::UniformRandom();
    reflectivity::setEvaluationThreads(threads);
    const long long splitBefore = reflectivity::splitRuns();
    {
        sepdrin::FitCall call(f.folder.path());
        EXPECT_TRUE(call.guarded(method));
    }
    if (split) {
        EXPECT_EQ(reflectivity::splitRuns() > splitBefore, threads > 1) << "threads " << threads;
    }
    EXPECT_EQ(reflectivity::tasksAside(), 0);
    reflectivity::setEvaluationThreads(0);
    return filesOf(f.folder.path());
}

void expectSameFiles(const Files& one, const Files& other, int threads)
{
    ASSERT_EQ(one.size(), other.size()) << threads << " threads";
    for (const auto& [name, bytes] : one) {
        ASSERT_TRUE(other.count(name)) << name;
        EXPECT_TRUE(other.at(name) == bytes) << name << " differs with " << threads << " threads";
    }
}

}  // namespace

TEST(FitThreads, EveryMethodWritesTheSameFilesWithOneTwoFourAndEightThreads)
{
    Parameters model = deepStack();
    const std::string data = computedData(model, 200);
    struct Case {
        const char* name;
        void (*method)(sepdrin::FitCall&);
        long long iterations;
        bool twoSpectra;
    } cases[] = {
        {"step search", sepdrin::stepSearchCall, 3, false},
        {"step search, two spectra", sepdrin::stepSearchCall, 2, true},
        {"Monte Carlo", sepdrin::monteCarloCall, 15, false},
        {"brute force", sepdrin::bruteForceCall, 1, false},
        {"random sampling", sepdrin::randomSamplingCall, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parameters p = model;
        p.maxIterations = c.iterations;
        p.thickness = {38, 45, 1};
        p.layers[3].thicknessMark = 1;
        p.layers[3].thickness = 41.0;
        p.layers[8].roughnessMark = 1;
        p.roughness = {2, 5, 1};
        if (c.twoSpectra) {
            p.names = {"data1.dat", "prof1.dat", "calc1.dat", "data2.dat", "prof2.dat", "calc2.dat"};
            p.doubleFit = 1;
        }
        const Files one = runWith(1, p, data, c.method, c.twoSpectra);
        ASSERT_GE(one.size(), 5u);
        for (int threads : {2, 4, 8}) expectSameFiles(one, runWith(threads, p, data, c.method, c.twoSpectra), threads);
    }
}

TEST(FitThreads, ManySmallEvaluationsWriteTheSameFiles)
{
    // Sweeps of a few thousand combinations, many to a batch, with the best model overtaken
    // within batches; trial loops of many accepted trials, also with the resolution fitted, each
    // trial's fine grids' line written after the write of the trial accepted before it.
    Parameters model = smallStack();
    const std::string data = computedData(model, 60);
    struct Case {
        const char* name;
        void (*method)(sepdrin::FitCall&);
        long long iterations;
        bool twoSpectra, highQ, resolution = false;
    } cases[] = {
        {"brute force", sepdrin::bruteForceCall, 1, false, false},
        {"brute force, high-q weight", sepdrin::bruteForceCall, 1, false, true},
        {"brute force, two spectra", sepdrin::bruteForceCall, 1, true, false},
        {"Monte Carlo", sepdrin::monteCarloCall, 200, false, false},
        {"Monte Carlo, resolution fitted", sepdrin::monteCarloCall, 200, false, false, true},
        {"random sampling, two spectra", sepdrin::randomSamplingCall, 200, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parameters p = model;
        p.maxIterations = c.iterations;
        p.highQWeight = c.highQ ? 1 : 0;
        if (c.resolution) {
            p.angularSpreadWave = 0.02;
            p.wavelengthSpread = 0.05;
            p.fitResolution = 1;
        }
        p.thickness = {36, 45, 1};
        p.roughness = {1, 6, 1};
        p.nb = {0.010, 0.0195, 0.002};
        p.layers[2].thicknessMark = 1;
        p.layers[2].thickness = 43.0;
        p.layers[4].roughnessMark = 1;
        p.layers[6].nbMark = 1;
        p.layers[7].thicknessMark = 2;
        p.thickness[1] = c.twoSpectra ? 40 : 45;
        if (c.twoSpectra) {
            p.names = {"data1.dat", "", "calc1.dat", "data2.dat", "", "calc2.dat"};
            p.doubleFit = 1;
            p.layers[6].nb2 = 0.03;
        }
        const Files one = runWith(1, p, data, c.method, c.twoSpectra, false);
        ASSERT_GE(one.size(), 5u);
        for (int threads : {2, 8})
            expectSameFiles(one, runWith(threads, p, data, c.method, c.twoSpectra, false), threads);
    }
}

TEST(FitThreads, ASweepOfSeveralBatchesWritesTheSameFiles)
{
    // The deep stack: a few dozen combinations to a thread in a batch, so that the sweep takes
    // several batches, each batch's best written while the next computes.
    Parameters p = deepStack();
    const std::string data = computedData(p, 200);
    p.maxIterations = 1;
    p.thickness = {38, 45, 1};
    p.layers[3].thicknessMark = 1;
    p.layers[8].roughnessMark = 1;
    p.roughness = {2, 5, 1};
    p.nb = {0.055, 0.0645, 0.001};
    p.layers[5].nbMark = 1;
    const Files one = runWith(1, p, data, sepdrin::bruteForceCall, false);
    for (int threads : {2, 8}) expectSameFiles(one, runWith(threads, p, data, sepdrin::bruteForceCall, false), threads);
}

TEST(FitThreads, AProgressWriteThatFailsOnAWorkerStopsTheCallAsOnOneThread)
{
    // The calculated curve lies in a folder that does not exist: the first progress write
    // fails after the fit result file. The call stops with the listing's stop line, no write is
    // left running, and every file, the listing too, is as with one thread, also when the
    // resolution is fitted (each trial drawn while the write runs adds its fine grids' line).
    // A second call in the same process then draws the same numbers as after the failure on
    // one thread.
    //
    // Once the failure can be seen, no trial is drawn and no batch of combinations begun. Each
    // case runs as the threads go, and with a watcher that waits at each evaluation until the
    // write has ended, so that the trials drawn after the failure are sure to show.
    Parameters small = smallStack();
    const std::string smallData = computedData(small, 60);
    Parameters deep = deepStack();
    const std::string deepData = computedData(deep, 200);
    struct Case {
        const char* name;
        void (*method)(sepdrin::FitCall&);
        long long iterations;
        bool resolution, deep;
    } cases[] = {
        {"brute force", sepdrin::bruteForceCall, 1, false, false},
        {"brute force, several batches", sepdrin::bruteForceCall, 1, false, true},
        {"Monte Carlo", sepdrin::monteCarloCall, 50, false, false},
        {"Monte Carlo, resolution fitted", sepdrin::monteCarloCall, 50, true, false},
        {"random sampling", sepdrin::randomSamplingCall, 50, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parameters p = c.deep ? deep : small;
        const std::string& data = c.deep ? deepData : smallData;
        p.maxIterations = c.iterations;
        p.thickness = {36, 45, 1};
        p.roughness = {1, 10, 1};
        p.layers[2].thicknessMark = 1;
        p.layers[4].roughnessMark = 1;
        // A start a step off, which the trials improve on early, and then seldom.
        p.layers[2].thickness += 1.0;
        if (c.deep) {
            p.nb = {0.055, 0.0645, 0.001};
            p.layers[5].nbMark = 1;
        }
        if (c.resolution) {
            p.angularSpreadWave = 0.02;
            p.wavelengthSpread = 0.05;
            p.fitResolution = 1;
        }
        Parameters failing = p;
        failing.names[2] = "no/such/folder/calc1.dat";
        auto run = [&](int threads, bool waitForWrite) {
            SCOPED_TRACE(std::to_string(threads) + (waitForWrite ? " threads, waiting for the write" : " threads"));
            FitFolder f(failing, data), next(p, data);
            sepdrin::engineRandom() = sepdrin::UniformRandom();
            reflectivity::setEvaluationThreads(threads);
            long long evaluations = 0, seenAt = 0, splitAtSeen = 0, afterSeen = 0;
            {
                sepdrin::FitCall call(f.folder.path());
                call.watchEvaluations([&](sepdrin::FitCall& fit, double) {
                    ++evaluations;
                    if (seenAt > 0) {
                        // A sweep counts its batch's evaluations after the batch: those of the
                        // batch in which the failure was seen were made before.
                        if (c.method != sepdrin::bruteForceCall || reflectivity::splitRuns() != splitAtSeen) ++afterSeen;
                        return;
                    }
                    if (waitForWrite)
                        while (fit.progressRunning()) std::this_thread::yield();
                    if (fit.progressFailed()) {
                        seenAt = evaluations;
                        splitAtSeen = reflectivity::splitRuns();
                    }
                });
                EXPECT_FALSE(call.guarded(c.method));
                EXPECT_EQ(reflectivity::tasksAside(), 0);
            }
            EXPECT_EQ(afterSeen, 0) << "evaluations after the failure was seen (at " << seenAt << " of "
                                    << evaluations << ")";
            {
                sepdrin::FitCall call(next.folder.path());
                EXPECT_TRUE(call.guarded(c.method));
            }
            reflectivity::setEvaluationThreads(0);
            EXPECT_EQ(f.listing().back(), " Cannot create file : no/such/folder/calc1.dat");
            EXPECT_EQ(f.status(), "0\r\n");
            return std::pair{filesOf(f.folder.path()), filesOf(next.folder.path())};
        };
        const auto one = run(1, false);
        if (c.resolution) {
            // The trials drawn up to the failure rebuilt the fine grids, each with its line of
            // fine points and data points, after the one of the preparation.
            const std::vector<std::string> listing = linesOf(one.first.at("sepdrin35.out"));
            const std::regex gridLine(R"( \d+ 60)");
            EXPECT_GE(std::count_if(listing.begin(), listing.end(),
                                    [&](const std::string& line) { return std::regex_match(line, gridLine); }),
                      2);
        }
        for (int threads : {2, 8}) {
            for (bool waitForWrite : {false, true}) {
                const auto other = run(threads, waitForWrite);
                expectSameFiles(one.first, other.first, threads);
                expectSameFiles(one.second, other.second, threads);
            }
        }
    }
}

TEST(FitThreads, WritesHandedOverTogetherKeepEachBlockBeforeTheLinesThatFollowedIt)
{
    // Three improvements handed over while a task aside holds the workers' queue, each followed
    // by a line of the caller: the listing shows each improvement's block, then the line written
    // after it, as a call writing in turn. When the second write fails (a folder stands where the
    // curve goes once the first write is done), the listing ends with the second block, and the
    // failure is the second write's.
    const Parameters p = smallStack();
    const std::string data = computedData(p, 60);
    for (bool secondFails : {false, true}) {
        SCOPED_TRACE(secondFails ? "the second write fails" : "every write succeeds");
        FitFolder f(p, data);
        reflectivity::setEvaluationThreads(4);
        {
            sepdrin::FitCall call(f.folder.path());
            call.prepare(" TEST : INPUT LAYER PARAMETERS");
            std::atomic<bool> release{false};
            reflectivity::runAside([&] {
                while (!release.load()) std::this_thread::yield();
            });
            const double cost = call.totalCost();
            for (long long improvement = 1; improvement <= 3; ++improvement) {
                if (secondFails && improvement == 2) {
                    reflectivity::runAside([&] {
                        std::filesystem::remove(f.folder.file("calc1.dat"));
                        std::filesystem::create_directory(f.folder.file("calc1.dat"));
                    });
                }
                call.postProgress(call.progressModel(improvement, cost), true);
                call.listing().line(" after " + std::to_string(improvement));
            }
            EXPECT_TRUE(call.listing().holding());
            release.store(true);
            if (secondFails) {
                EXPECT_THROW(call.settleProgress(), sepdrin::EngineStop);
                EXPECT_EQ(call.failedProgressWrite(), 1u);
            } else {
                call.settleProgress();
            }
            EXPECT_FALSE(call.listing().holding());
        }
        EXPECT_EQ(reflectivity::tasksAside(), 0);
        reflectivity::setEvaluationThreads(0);
        const std::vector<std::string> listing = f.listing();
        std::vector<std::string> order;
        for (const std::string& line : listing) {
            if (line.rfind("  Number of iterations:", 0) == 0)
                order.push_back("block " + std::to_string(std::stoll(line.substr(23, 10))));
            if (line.rfind(" after ", 0) == 0) order.push_back(line.substr(1));
        }
        const std::vector<std::string> expected =
            secondFails ? std::vector<std::string>{"block 1", "after 1", "block 2"}
                        : std::vector<std::string>{"block 1", "after 1", "block 2", "after 2", "block 3", "after 3"};
        EXPECT_EQ(order, expected);
        // The last block is whole: its iterations line, the resolution line, a row a layer line.
        const auto last = std::find_if(listing.rbegin(), listing.rend(), [](const std::string& line) {
            return line.rfind("  Number of iterations:", 0) == 0;
        });
        EXPECT_EQ(last - listing.rbegin() + 1, static_cast<long>(2 + p.layers.size() + (secondFails ? 0 : 1)));
    }
}

TEST(FitThreads, TwoSmallSpectraAtOnceWriteTheSameFiles)
{
    // Grids too small to split: the two spectra of a double fit are evaluated at once.
    const Parameters p = twoSpectraNbFit(false, 5);
    Parameters model = p;
    model.layers[1].nb2 = 0.04;
    const std::string data = computedData(model);
    const Files one = runWith(1, p, data, sepdrin::stepSearchCall, true);
    const Files four = runWith(4, p, data, sepdrin::stepSearchCall, true);
    ASSERT_EQ(one.size(), four.size());
    for (const auto& [name, bytes] : one) EXPECT_TRUE(four.count(name) && four.at(name) == bytes) << name;
}
