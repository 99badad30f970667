// The engine's hot paths: the reflectivity recursion on each path the processor has (one
// thread), one cost evaluation (reflectivity on the fine grid, resolution average, cost) for
// several stack and grid sizes and numbers of threads, and one fine-grid build. Times are wall
// times; ns_per_point_line is the wall time of one evaluation per fine point and stack line.
#include "engine/model/kernel.h"
#include "engine/model/model.h"
#include "engine/model/resolution.h"
#include "engine/model/worker_pool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>

using namespace sepdrin;

namespace {

std::vector<LayerLine> stack(int lineCount)
{
    std::vector<LayerLine> lines(static_cast<std::size_t>(lineCount));
    for (int i = 0; i < lineCount; ++i) {
        LayerLine& l = lines[static_cast<std::size_t>(i)];
        l.nb1 = l.nb2 = i % 2 ? 0.06 : 0.01;
        l.absorption = 1e-4;
        l.thickness = 40 + i % 7;
        l.roughness = 3;
    }
    lines.back().nb1 = lines.back().nb2 = 0.0207;
    return lines;
}

// A grid of `finePoints` evenly spread k values with 100 data points, each with a window of
// 21 fine points around it.
void makeGrid(int finePoints, FineGrid& grid, Spectrum& spectrum)
{
    grid.k.resize(static_cast<std::size_t>(finePoints));
    for (int j = 0; j < finePoints; ++j) grid.k[static_cast<std::size_t>(j)] = 0.005 + 0.2 * j / finePoints;
    grid.withResolution = true;
    const int points = 100;
    const int spread = std::max(1, finePoints / points / 21);
    grid.windows.resize(points);
    grid.width.resize(points);
    spectrum = Spectrum{};
    for (int i = 0; i < points; ++i) {
        int centre = 10 * spread + (finePoints - 21 * spread) * i / points;
        auto& w = grid.windows[static_cast<std::size_t>(i)];
        for (int m = 0; m < 21; ++m) w.index[m] = centre + (m - 10) * spread;
        grid.width[static_cast<std::size_t>(i)] = 6.0 * spread * (grid.k[1] - grid.k[0]);
        reflectivity::setWindowWeights(grid.k.data(), grid.width[static_cast<std::size_t>(i)],
                                       reflectivity::kEngineWeightRule, w);
        spectrum.k.push_back(grid.k[static_cast<std::size_t>(centre)]);
        spectrum.r.push_back(1e-3);
        spectrum.sigma.push_back(1e-4);
    }
    grid.table.build(grid.windows.data(), grid.windows.size());
    spectrum.rescale(1.0);
}

// The recursion alone on one path, on the calling thread: lines, fine points, path.
void kernelPath(benchmark::State& state)
{
    const int lineCount = static_cast<int>(state.range(0));
    const int finePoints = static_cast<int>(state.range(1));
    const auto path = static_cast<reflectivity::KernelPath>(state.range(2));
    if (!reflectivity::kernelPathAvailable(path)) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    state.SetLabel(reflectivity::kernelPathName(path));
    std::vector<LayerLine> lines = stack(lineCount);
    std::vector<std::complex<double>> density;
    std::vector<double> thickness, roughness;
    for (const LayerLine& l : lines) {
        density.emplace_back(l.nb1, -l.absorption / kAbsorptionDivisor);
        thickness.push_back(l.thickness);
        roughness.push_back(l.roughness);
    }
    reflectivity::LayerStack s;
    s.layers = lineCount - 1;
    s.density = density.data();
    s.thickness = thickness.data();
    s.roughness = roughness.data();
    reflectivity::StackKernel kernel(s);
    std::vector<double> k(static_cast<std::size_t>(finePoints)), r(k.size());
    for (int j = 0; j < finePoints; ++j) k[static_cast<std::size_t>(j)] = 0.005 + 0.2 * j / finePoints;
    for (auto _ : state) {
        kernel.reflectivity(k.data(), k.size(), r.data(), path);
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["ns_per_point_line"] = benchmark::Counter(
        static_cast<double>(finePoints) * lineCount, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
void kernelPathCases(benchmark::internal::Benchmark* b)
{
    for (int path : {0, 1, 2})
        for (auto [lines, points] : {std::pair{2, 500}, {11, 2000}, {51, 6300}, {300, 6300}})
            b->Args({lines, points, path});
}
BENCHMARK(kernelPath)->Apply(kernelPathCases)->Unit(benchmark::kMicrosecond);

// One cost evaluation on the best path: lines, fine points, threads.
void costEvaluation(benchmark::State& state)
{
    const int lineCount = static_cast<int>(state.range(0));
    const int finePoints = static_cast<int>(state.range(1));
    reflectivity::setEvaluationThreads(static_cast<int>(state.range(2)));
    std::vector<LayerLine> lines = stack(lineCount);
    FineGrid grid;
    Spectrum spectrum;
    makeGrid(finePoints, grid, spectrum);
    SpectrumModel model;
    model.setAllDensities(lines, 1);
    CostSettings settings;
    settings.wavelength = 5.0;
    for (auto _ : state) benchmark::DoNotOptimize(model.evaluate(lines, grid, spectrum, settings));
    reflectivity::setEvaluationThreads(0);
    state.SetLabel(reflectivity::kernelPathName(reflectivity::kernelPathInUse()));
    state.counters["ns_per_point_line"] = benchmark::Counter(
        static_cast<double>(finePoints) * lineCount, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(costEvaluation)
    ->Args({2, 500, 1})->Args({2, 500, 8})->Args({11, 2000, 1})->Args({11, 2000, 8})
    ->Args({51, 6300, 1})->Args({51, 6300, 8})
    ->Args({300, 6300, 1})->Args({300, 6300, 2})->Args({300, 6300, 4})->Args({300, 6300, 8})
    ->Args({300, 843, 1})->Args({300, 843, 8})
    ->Unit(benchmark::kMicrosecond)->UseRealTime();

// Where splitting starts to pay: 2000 fine points and 5 to 41 lines, on one thread and on eight.
BENCHMARK(costEvaluation)
    ->ArgsProduct({{5, 8, 11, 21, 41}, {2000}, {1, 8}})
    ->Name("splitThreshold")->Unit(benchmark::kMicrosecond)->UseRealTime();

void gridBuild(benchmark::State& state)
{
    FitSettings s;
    s.fixedAngle = 0;
    s.wavelength = 5.0;
    s.angularSpread = 0.01;
    s.wavelengthSpread = 0.05;
    Spectrum spectrum;
    for (int i = 0; i < 500; ++i) spectrum.k.push_back(0.005 + 0.0003 * i);
    spectrum.lambda.assign(500, 0.0);
    Resolution r = makeResolution(s, spectrum);
    FineGrid grid;
    std::string line;
    for (auto _ : state) {
        buildFineGrid(r, spectrum, grid, line);
        benchmark::DoNotOptimize(grid.k.data());
    }
    state.counters["fine_points"] = static_cast<double>(grid.size());
}
BENCHMARK(gridBuild)->Unit(benchmark::kMicrosecond);

// The resolution average of 100 data points over the grid the engine builds for them: arg 0 the
// grid's table, eight windows at a time on the path in use; arg 1 its floor, one window after
// the other (what a grid without its table takes). The same bits.
void windowAverage(benchmark::State& state)
{
    FitSettings s;
    s.fixedAngle = 0;
    s.wavelength = 5.0;
    s.angularSpread = 0.01;
    s.wavelengthSpread = 0.05;
    Spectrum spectrum;
    for (int i = 0; i < 100; ++i) spectrum.k.push_back(0.006 + 0.0012 * i);
    spectrum.lambda.assign(100, 0.0);
    const Resolution r = makeResolution(s, spectrum);
    FineGrid grid;
    std::string line;
    buildFineGrid(r, spectrum, grid, line);
    std::vector<double> fine(grid.k.size()), out(spectrum.k.size());
    for (std::size_t j = 0; j < fine.size(); ++j) fine[j] = std::exp(-30.0 * grid.k[j]);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            reflectivity::averageOverWindows(grid.table, fine.data(), out.data());
        } else {
            for (std::size_t i = 0; i < out.size(); ++i) out[i] = reflectivity::averageOverWindow(grid.windows[i], fine.data());
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(state.range(0) == 0 ? "the table" : "one window after the other");
    state.counters["fine_points"] = static_cast<double>(grid.size());
}
BENCHMARK(windowAverage)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// The pool's own cost: a run of 100 blocks of about 3 µs each (a sampler's half step of 200
// walkers) on 1 to 8 threads, beside its floor measured in the same run (the blocks one after
// the other, without the pool). "overhead_us" is what a run takes beyond the floor's time split
// evenly, rounded up to whole blocks a thread (100 blocks on 8 threads: 13 blocks' time).
// Second argument 0: runs one after the other, as a sampler's half steps come; 1: each run after
// the floor's 0.4 ms on the calling thread alone, long enough for the workers to fall asleep.
double spin(int rounds)
{
    double x = 1.0;
    for (int i = 0; i < rounds; ++i) x = x * 1.0000001 + 1e-9;
    return x;
}

void poolRun(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const bool pause = state.range(1) != 0;
    constexpr int kBlocks = 100;
    std::vector<double> out(kBlocks);
    volatile int rounds = 2500;
    const std::function<void(int, int)> work = [&](int b, int) { out[static_cast<std::size_t>(b)] = spin(rounds + b % 2); };
    double floor = 0.0, seconds = 0.0;
    long long floors = 0, runs = 0;
    auto serial = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        for (int b = 0; b < kBlocks; ++b) work(b, 0);
        floor += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++floors;
    };
    for (int i = 0; i < 20; ++i) serial();
    for (auto _ : state) {
        if (pause) serial();
        const auto t0 = std::chrono::steady_clock::now();
        reflectivity::runBlocks(kBlocks, threads, work);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
        benchmark::DoNotOptimize(out.data());
    }
    const double block = floor / static_cast<double>(floors) / kBlocks;
    const double run = seconds / static_cast<double>(runs);
    state.counters["floor_us"] = 1e6 * block * kBlocks;
    state.counters["run_us"] = 1e6 * run;
    state.counters["overhead_us"] = 1e6 * (run - block * ((kBlocks + threads - 1) / threads));
}
BENCHMARK(poolRun)->ArgsProduct({{1, 2, 4, 8}, {0, 1}})->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
