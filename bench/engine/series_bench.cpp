// A series of 300 runs of nickel on titanium on silicon (135 points, 5 % noise, the nickel
// swelling from 300 to 315 Å), fitted by least squares with start = model: 5 fitted values (both
// thicknesses, both roughnesses of the films, the nickel's Nb). The whole series on one thread
// and on every core (the ratio of the two is the figure), and beside it a single least-squares
// fit of run 1 in the same process: a run of the series on one thread costs the series' time
// over 300, to be read against the single fit.
#include "engine/calls/method_calls.h"
#include "engine/calls/method_end.h"
#include "engine/model/worker_pool.h"
#include "engine/series/series_fit.h"
#include "method_fixture.h"
#include "model_folder.h"
#include "series_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

using enginebench::write;

constexpr int kRuns = 300;
constexpr int kPoints = 135;

// The series folder, and run 1 alone, from the model's start, in a folder of its own beside the
// runs.
class SeriesFolder : public enginebench::SwellingSeriesFolder {
public:
    SeriesFolder() : SwellingSeriesFolder(kRuns, kPoints, 0.0005)
    {
        std::filesystem::create_directory(path_ / "single");
        const std::string in = enginebench::read(path_ / "model" / "sepdrin35.in");
        write(path_ / "single" / "sepdrin35.in", sepdrin::runParameterText(in, "../tv0001.01", {}, false, false));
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
    f.fitAfresh(state);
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
