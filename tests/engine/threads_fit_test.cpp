// The fit methods with one and with four worker threads: every file a call writes (listing,
// status, result, calculated curves, profiles) is the same byte for byte.
#include "engine/kernel.h"
#include "engine/random.h"
#include "engine/worker_pool.h"
#include "fit_fixture.h"

#include <filesystem>
#include <map>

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

using Files = std::map<std::string, std::string>;

// One call of `method` in a fresh folder, the engine's generator back at its start, with
// `threads` threads: every file the folder then holds.
template <class Method>
Files runWith(int threads, const Parameters& p, const std::string& data, Method method, bool twoSpectra)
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
    EXPECT_EQ(reflectivity::splitRuns() > splitBefore, threads > 1) << "threads " << threads;
    reflectivity::setEvaluationThreads(0);
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(f.folder.path()))
        files[entry.path().filename().string()] = testsupport::readFile(entry.path().string());
    return files;
}

}  // namespace

TEST(FitThreads, EveryMethodWritesTheSameFilesWithOneAndWithFourThreads)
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
        const Files four = runWith(4, p, data, c.method, c.twoSpectra);
        ASSERT_GE(one.size(), 5u);
        ASSERT_EQ(one.size(), four.size());
        for (const auto& [name, bytes] : one) {
            ASSERT_TRUE(four.count(name)) << name;
            EXPECT_TRUE(four.at(name) == bytes) << name << " differs";
        }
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
