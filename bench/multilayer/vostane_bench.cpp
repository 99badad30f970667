// Multilayer calculation runs: a large stack (299 layers, one magnetic, 300 points, about 6000
// fine points) and the simulation window's default case (bare silicon, 250 points).
#include "multilayer/calculation_run.h"
#include "multilayer/fine_grid.h"
#include "multilayer/output_points.h"
#include "multilayer/simulation_parameters.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/number_display.h"

namespace {

// The fields are kept as strings and go into the parameter file verbatim.
struct Case {
    std::string theta, deltaTheta, lambdaMin, lambdaMax, deltaLambda, points;
    int layers;  // above the substrate
};

std::string parameterFile(const Case& c)
{
    std::string text = "BENCH.DAT\r\nBENCHMARK\r\n" + c.theta + "\r\n" + c.deltaTheta + "\r\n" + c.lambdaMin +
                       "\r\n" + c.lambdaMax + "\r\n" + c.deltaLambda + "\r\n" + c.points + "\r\n \r\n \r\n" +
                       std::to_string(c.layers) + "\r\n";
    // Each number is formatted to the same fixed pattern, and every layer line has five such
    // fields.
    auto field = [](double v) { return common::formatPattern(v, "  000000.0000; -000000.0000"); };
    for (int i = 0; i < c.layers; ++i) {
        const bool nickel = i % 2 == 0;
        // c.layers/2 picks out a single layer. For 299 layers that is layer 149, which is odd and
        // so a non-nickel layer. With 0 layers the loop never runs.
        const double deltaNb = i == c.layers / 2 ? 4.0 : 0.0;  // one magnetic layer
        text += field(nickel ? 9.4 : 2.2) + field(nickel ? 0.3 : 0.0) + field(nickel ? 40 : 60) + field(3) +
                field(deltaNb) + "\r\n";
    }
    // The substrate's line comes last, after all the layers above it.
    text += field(2.07) + field(0) + field(0) + field(2) + field(0) + "\r\n";
    return text;
}

class Folder {
public:
    explicit Folder(const std::string& quillan)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vostane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        std::ofstream(path_ + "/quillan.par", std::ios::binary) << quillan;
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void runCase(benchmark::State& state, const Case& c)
{
    const std::string quillan = parameterFile(c);
    Folder folder(quillan);
    vostane::SimulationParameters p = *vostane::readSimulationParameters(quillan).parameters;
    // The points and fine grid are built once, outside the timing, only to count the fine points.
    // The relative half width for the large case is 0.002/2/0.8 = 0.00125.
    vostane::PointsReading points = vostane::outputPoints(p, folder.path());
    vostane::FineGridBuild grid = vostane::buildFineGrid(points.points.k, points.points.lambda,
                                                         p.deltaLambda / 2, p.deltaTheta / 2 / p.theta);
    const double finePoints = static_cast<double>(grid.grid.k.size());
    // There is one row per layer plus the substrate: 300 rows for the large stack and 1 for bare
    // silicon. The row count is doubled when the parsed parameters are magnetic.
    const double rows = p.layerCount + 1;
    const double spins = p.magnetic ? 2 : 1;
    for (auto _ : state) {
        // Each iteration reruns the whole calculation from the folder's quillan.par. An iteration
        // that writes no curve file skips the case.
        vostane::RunOutcome outcome = vostane::runCalculation(folder.path());
        if (!outcome.curveWritten) state.SkipWithError("the run wrote no curve file");
    }
    state.counters["fine_points"] = finePoints;
    // The counter is inverted and iteration-invariant, so it reports the time per fine point, per
    // row and per spin.
    state.counters["time_per_fine_point_and_layer"] =
        benchmark::Counter(finePoints * rows * spins, benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_LargeMagneticStack(benchmark::State& state)
{
    runCase(state, Case{"0.8", "0.002", "2.5", "20", "0.01", "300", 299});
}
BENCHMARK(BM_LargeMagneticStack)->Unit(benchmark::kMillisecond);

void BM_WindowDefaultCase(benchmark::State& state)
{
    runCase(state, Case{"0.5", "0.05", "2.5", "20", "0.1", "250", 0});
}
BENCHMARK(BM_WindowDefaultCase)->Unit(benchmark::kMicrosecond);

}  // namespace
