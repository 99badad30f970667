// Whole fits through the engine's files: a step search of 200 points with resolution and five
// fitted parameters, and brute-force sweeps of 10⁴ combinations of a 3-layer and of a 50-layer
// stack. Each reports its wall time and the evaluations of the total cost per second. The
// 50-layer sweep runs as the engine did before its wider path and its threads (AVX2, one
// thread: "before"), as it does now (the best path, every core: "now") and on the best path
// with one thread.
#include "engine/fit_call.h"
#include "engine/fit_methods.h"
#include "engine/kernel.h"
#include "engine/worker_pool.h"
#include "engine_fixture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

void write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder holding a fit of three layers on silicon to 200 points (0.008 to 0.107 Å⁻¹) that the
// engine computed from the model; the starting model is off by a few steps.
class FitFolder {
public:
    explicit FitFolder(enginetest::Parameters p, std::vector<enginetest::Layer> layers = {})
    {
        char pattern[] = "/tmp/engine-bench-XXXXXX";
        path_ = mkdtemp(pattern);
        p.angularSpreadWave = 0.02;
        p.wavelengthSpread = 0.05;
        p.layers = {{0, 0, 0.0, 0.0, 0, 0, 0, 0.0, 0, 0.0},
                    {0, 0, 0.06, 0.06, 1e-4, 0, 0, 120.0, 0, 4.0},
                    {0, 0, 0.02, 0.02, 0, 0, 0, 250.0, 0, 6.0},
                    {0, 0, 0.045, 0.045, 0, 0, 0, 80.0, 0, 5.0},
                    {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 3.0}};
        if (!layers.empty()) p.layers = std::move(layers);
        std::vector<enginetest::Point> grid;
        for (int i = 0; i < 200; ++i) grid.push_back({0.008 + 0.0005 * i, 1e-3, 1e-4});
        enginetest::Parameters model = p;
        model.maxIterations = 0;
        write(path_ / "sepdrin35.in", model.text());
        write(path_ / "data1.dat", enginetest::curveFile("TV0001.00 model", grid));
        write(path_ / "sepdrin35.ou1", "0\r\n");
        sepdrin::runStepSearch(path_.string());
        std::string calc = read(path_ / "calc1.dat");
        std::vector<enginetest::Point> data;
        for (std::size_t at = calc.find("\r\n") + 2; at + 32 <= calc.size(); at = calc.find("\r\n", at) + 2) {
            double r = std::stod(calc.substr(at + 11, 10));
            data.push_back({std::stod(calc.substr(at, 10)), r, r / 10.0});
        }
        write(path_ / "data1.dat", enginetest::curveFile("TV0001.00 model", data));
        parameters_ = p;
    }
    ~FitFolder() { std::filesystem::remove_all(path_); }

    // Marks and starts the fit; `mark` changes the layer table.
    template <class Mark>
    void setUp(Mark mark)
    {
        enginetest::Parameters p = parameters_;
        mark(p);
        write(path_ / "sepdrin35.in", p.text());
        write(path_ / "sepdrin35.ou1", "0\r\n");
    }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
    enginetest::Parameters parameters_;
};

template <class Method>
void runFit(benchmark::State& state, FitFolder& folder, Method method)
{
    long long evaluations = 0;
    for (auto _ : state) {
        sepdrin::FitCall call(folder.path());
        if (!call.guarded(method)) state.SkipWithError("the fit stopped");
        evaluations += call.evaluations();
    }
    state.counters["evaluations"] =
        benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kAvgIterations);
    state.counters["evaluations_per_s"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
}

void stepSearchFit(benchmark::State& state)
{
    FitFolder folder{enginetest::Parameters{}};
    folder.setUp([](enginetest::Parameters& p) {
        p.maxIterations = 40;
        p.thickness = {0, 1000, 1};
        p.roughness = {0, 20, 0.5};
        p.nb = {0.0, 0.1, 0.001};
        p.layers[1].thicknessMark = 1;
        p.layers[1].thickness = 116.0;
        p.layers[3].thicknessMark = 1;
        p.layers[3].thickness = 84.0;
        p.layers[2].roughnessMark = 1;
        p.layers[2].roughness = 4.5;
        p.layers[1].nbMark = 1;
        p.layers[1].nb1 = p.layers[1].nb2 = 0.058;
        p.layers[3].nbMark = 1;
        p.layers[3].nb1 = p.layers[3].nb2 = 0.047;
    });
    runFit(state, folder, sepdrin::stepSearchCall);
}
BENCHMARK(stepSearchFit)->Unit(benchmark::kMillisecond)->UseRealTime();

void bruteForceSweep(benchmark::State& state)
{
    // Four digits of ten values each.
    FitFolder folder{enginetest::Parameters{}};
    folder.setUp([](enginetest::Parameters& p) {
        p.maxIterations = 1;
        p.thickness = {75, 84, 1};
        p.roughness = {1, 10, 1};
        p.nb = {0.040, 0.0495, 0.001};
        p.layers[3].thicknessMark = 1;
        p.layers[3].roughnessMark = 1;
        p.layers[3].nbMark = 1;
        p.layers[4].roughnessMark = 1;
    });
    runFit(state, folder, sepdrin::bruteForceCall);
}
BENCHMARK(bruteForceSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

// 50 lines: the incident medium, 24 bilayers of nickel and titanium with absorption and
// roughness, and silicon.
std::vector<enginetest::Layer> fiftyLines()
{
    std::vector<enginetest::Layer> lines{{0, 0, 0.0, 0.0, 0, 0, 0, 0.0, 0, 0.0}};
    for (int i = 0; i < 48; ++i) {
        const bool nickel = i % 2 == 0;
        const double nb = nickel ? 0.094 : -0.0195;
        lines.push_back({0, 0, nb, nb, nickel ? 1e-4 : 2e-4, 0, 0, nickel ? 60.0 + i % 5 : 50.0 + i % 3, 0, 4.0});
    }
    lines.push_back({0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 3.0});
    return lines;
}

void bruteForceSweep50(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));  // 0 before, 1 now, 2 now on one thread
    const bool now = mode != 0;
    FitFolder folder{enginetest::Parameters{}, fiftyLines()};
    folder.setUp([](enginetest::Parameters& p) {
        p.maxIterations = 1;
        p.thickness = {55, 64, 1};
        p.roughness = {1, 10, 1};
        p.nb = {0.090, 0.0995, 0.001};
        p.layers[25].thicknessMark = 1;
        p.layers[25].roughnessMark = 1;
        p.layers[25].nbMark = 1;
        p.layers[49].roughnessMark = 1;
    });
    if (!now) reflectivity::useKernelPath(reflectivity::KernelPath::Avx2);
    if (mode != 1) reflectivity::setEvaluationThreads(1);
    state.SetLabel(mode == 0 ? "before" : mode == 1 ? "now" : "now, one thread");
    runFit(state, folder, sepdrin::bruteForceCall);
    reflectivity::useBestKernelPath();
    reflectivity::setEvaluationThreads(0);
}
BENCHMARK(bruteForceSweep50)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
