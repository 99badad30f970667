// A series of 300 runs of nickel on titanium on silicon (135 points, 5 % noise, the nickel
// swelling from 300 to 315 Å), fitted by least squares with start = model: 5 fitted values (both
// thicknesses, both roughnesses of the films, the nickel's Nb). The whole series on one thread
// and on every core (the ratio of the two is the figure), and beside it a single least-squares
// fit of run 1 in the same process: a run of the series on one thread costs the series' time
// over 300, to be read against the single fit.
#include "engine/fitting/least_squares.h"
#include "engine/model/worker_pool.h"
#include "engine/series/series_fit.h"
#include "method_fixture.h"
#include "model_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

using enginebench::write;

constexpr int kRuns = 300;
constexpr int kPoints = 135;

enginetest::Parameters bilayer(double nickel)
{
    enginetest::Parameters p = enginetest::nickelOnTitanium();
    p.layers[0].thickness = nickel;
    return p;
}

// The series folder: its runs' data, the model folder and the series file.
class SeriesFolder : public enginebench::BenchFolder {
public:
    SeriesFolder()
    {
        std::filesystem::create_directory(path_ / "model");
        enginetest::Parameters model = bilayer(305.0);
        model.names = {"data1.dat", "", "calc1.dat", "", "", ""};
        model.thickness = {75.0, 450.0, 0.01};
        model.roughness = {1.5, 7.5, 0.01};
        model.nb = {-0.03, 0.14, 0.00001};
        model.layers[0].thicknessMark = model.layers[1].thicknessMark = 1;
        model.layers[0].roughnessMark = model.layers[1].roughnessMark = 1;
        model.layers[0].nbMark = 1;
        write(path_ / "model" / "sepdrin35.in", model.text());
        for (int run = 1; run <= kRuns; ++run) {
            char name[32];
            std::snprintf(name, sizeof name, "tv%04d.01", run);
            const double nickel = 300.0 + 15.0 * (run - 1) / (kRuns - 1);
            write(path_ / name,
                  enginetest::measured(enginetest::engineCurve(bilayer(nickel), kPoints, 0.006, 0.0005), 0.05, run));
        }
        write(path_ / "sepdrin35.ser",
              "model = model\r\nfirst = tv0001.01\r\ncount = " + std::to_string(kRuns) + "\r\nstart = model\r\n");
        // Run 1 alone, from the model's start, in a folder of its own beside the runs.
        std::filesystem::create_directory(path_ / "single");
        const std::string in = enginebench::read(path_ / "model" / "sepdrin35.in");
        write(path_ / "single" / "sepdrin35.in", sepdrin::runParameterText(in, "../tv0001.01", {}, false, false));
    }

    // The run folders, the table and the listing of the series fitted last.
    void removeRuns()
    {
        for (int run = 1; run <= kRuns; ++run) {
            char name[16];
            std::snprintf(name, sizeof name, "%04d", run);
            std::filesystem::remove_all(path_ / name);
        }
        std::filesystem::remove(path_ / "sepdrin35.tab");
        std::filesystem::remove(path_ / "sepdrin35.out");
    }
};

SeriesFolder& folder()
{
    static SeriesFolder instance;
    return instance;
}

// Argument: the threads (1 one, 0 every core).
void seriesFit(benchmark::State& state)
{
    SeriesFolder& f = folder();
    reflectivity::setEvaluationThreads(static_cast<int>(state.range(0)));
    const int threads = reflectivity::evaluationThreads();
    state.SetLabel(std::to_string(kRuns) + " runs, start = model, " + std::to_string(threads) + " thread(s)");
    for (auto _ : state) {
        // A series fitted for the first time: the run folders of the one before removed outside
        // the timing.
        state.PauseTiming();
        f.removeRuns();
        state.ResumeTiming();
        if (!sepdrin::runSeries(f.path(), sepdrin::FitMethod::LeastSquares, sepdrin::leastSquaresCall))
            state.SkipWithError("the series stopped");
    }
    reflectivity::setEvaluationThreads(0);
    state.counters["per_run"] =
        benchmark::Counter(kRuns, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(seriesFit)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A single least-squares fit of run 1, as the series fits it, on one thread.
void singleFit(benchmark::State& state)
{
    SeriesFolder& f = folder();
    reflectivity::setEvaluationThreads(1);
    state.SetLabel("run 1 alone, one thread");
    for (auto _ : state)
        if (!sepdrin::runLeastSquares(f.path() + "/single")) state.SkipWithError("the fit stopped");
    reflectivity::setEvaluationThreads(0);
}
BENCHMARK(singleFit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
