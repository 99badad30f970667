// The engine's hot paths: one cost evaluation (reflectivity on the fine grid, resolution
// average, cost) for several stack and grid sizes, and one fine-grid build.
#include "engine/model.h"
#include "engine/resolution.h"

#include <benchmark/benchmark.h>

#include <cmath>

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
    spectrum.rescale(1.0);
}

void costEvaluation(benchmark::State& state)
{
    const int lineCount = static_cast<int>(state.range(0));
    const int finePoints = static_cast<int>(state.range(1));
    std::vector<LayerLine> lines = stack(lineCount);
    FineGrid grid;
    Spectrum spectrum;
    makeGrid(finePoints, grid, spectrum);
    SpectrumModel model;
    model.setAllDensities(lines, 1);
    CostSettings settings;
    settings.wavelength = 5.0;
    for (auto _ : state) benchmark::DoNotOptimize(model.evaluate(lines, grid, spectrum, settings));
    state.counters["ns_per_point_line"] = benchmark::Counter(
        static_cast<double>(finePoints) * lineCount, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(costEvaluation)->Args({2, 500})->Args({11, 2000})->Args({51, 6300})->Args({300, 6300})
    ->Unit(benchmark::kMicrosecond);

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

}  // namespace
