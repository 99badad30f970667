// 300 least-squares fits of 135-point runs from one Python process: Problem.from_folder and
// p.fit("least_squares", write=False) of each run's folder in a concurrent.futures thread pool of
// 1 and of 8 threads, each fit's evaluations on its own thread (SUITE_THREADS=1, set for the
// process as a user sets it for a script: the parallelism is the pool's), beside the floor, the
// series entry point fitting the same runs (start = model) on one thread and on every core. The
// runs are the engine series benchmark's: nickel on titanium on silicon, 5 % noise, the nickel
// swelling from 300 to 315 Å, five fitted values.
#include "engine/calls/method_calls.h"
#include "engine/calls/method_end.h"
#include "engine/model/worker_pool.h"
#include "engine/series/series_fit.h"
#include "python/fit_problem_values.h"
#include "python/least_squares_fit.h"
#include "series_folder.h"

#include "embedded_module.h"

#include <benchmark/benchmark.h>
#include <pybind11/embed.h>
#include <pybind11/stl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;

namespace {

using enginebench::write;

// Before anything reads it: the module's engine, a copy of its own, reads it at its first fit.
const bool kOneEngineThread = setenv("SUITE_THREADS", "1", 1) == 0;

constexpr int kRuns = 300;
constexpr int kPoints = 135;

// The series folder, and beside its runs a folder of each run as the series makes it (the model's
// sepdrin35.in with the run's data name), which the pool reads and fits without writing.
class PoolSeriesFolder : public enginebench::SwellingSeriesFolder {
public:
    PoolSeriesFolder() : SwellingSeriesFolder(kRuns, kPoints, 0.0005)
    {
        const std::string in = enginebench::read(path_ / "model" / "sepdrin35.in");
        for (int run = 1; run <= kRuns; ++run) {
            char name[32], data[32];
            std::snprintf(name, sizeof name, "pool%04d", run);
            std::snprintf(data, sizeof data, "../tv%04d.01", run);
            std::filesystem::create_directory(path_ / name);
            write(path_ / name / "sepdrin35.in", sepdrin::runParameterText(in, data, {}, false, false));
            runFolders_.push_back((path_ / name).string());
        }
    }
    const std::vector<std::string>& runFolders() const { return runFolders_; }

private:
    std::vector<std::string> runFolders_;
};

PoolSeriesFolder& folder()
{
    static PoolSeriesFolder instance;
    return instance;
}

// The floor. Argument: the threads (1 one, 0 every core).
void seriesEntryPoint(benchmark::State& state)
{
    PoolSeriesFolder& f = folder();
    const int asked = static_cast<int>(state.range(0));
    reflectivity::setEvaluationThreads(asked > 0 ? asked : static_cast<int>(std::thread::hardware_concurrency()));
    const int threads = reflectivity::evaluationThreads();
    state.SetLabel(std::to_string(kRuns) + " runs, start = model, " + std::to_string(threads) + " thread(s)");
    f.fitAfresh(state);
    reflectivity::setEvaluationThreads(0);
}
BENCHMARK(seriesEntryPoint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The fits as a notebook makes them: each run's problem read and fitted by a worker of the pool.
const char* const kPoolFits = R"(
import concurrent.futures
import time
import sepdrin

def fit_folder(path):
    cpu = time.thread_time()
    f = sepdrin.Problem.from_folder(path).fit("least_squares", write=False)
    return f.reduced_chi2, time.thread_time() - cpu

def fit_all(folders, workers):
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        return list(pool.map(fit_folder, folders))
)";

// Argument: the pool's threads.
void pythonThreadPool(benchmark::State& state)
{
    py::module_& sepdrin = pythonbench::sepdrinModule();
    (void)sepdrin;
    PoolSeriesFolder& f = folder();
    py::dict scope;
    py::exec(kPoolFits, scope);
    const py::object fitAll = scope["fit_all"];
    const py::list folders = py::cast(f.runFolders());
    const int workers = static_cast<int>(state.range(0));
    if (!kOneEngineThread) state.SkipWithError("SUITE_THREADS could not be set");
    state.SetLabel(std::to_string(kRuns) + " fits, " + std::to_string(workers) + " pool thread(s), 1 engine thread each");
    double reduced = 0, cpu = 0;
    for (auto _ : state) {
        const py::list fits = fitAll(folders, workers);
        reduced = 0;
        for (const py::handle f : fits) {
            reduced += f[py::int_(0)].cast<double>();
            cpu += f[py::int_(1)].cast<double>();
        }
    }
    // The mean reduced χ² (the same on any pool), and the processor time a fit took on its thread,
    // which the wall clock over the fits, times the pool's threads, exceeds by the waits.
    state.counters["mean_reduced_chi2"] = reduced / kRuns;
    state.counters["fit_cpu_ms"] = 1e3 * cpu / (kRuns * static_cast<double>(state.iterations()));
}
BENCHMARK(pythonThreadPool)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same fits from C++ threads, the interpreter left out: the plain functions the module calls
// (read, settings, fit), each thread taking the next run. Argument: the threads.
void plainThreads(benchmark::State& state)
{
    PoolSeriesFolder& f = folder();
    const int threads = static_cast<int>(state.range(0));
    state.SetLabel(std::to_string(kRuns) + " fits, " + std::to_string(threads) + " thread(s), 1 engine thread each");
    std::vector<double> reduced(kRuns);
    for (auto _ : state) {
        std::atomic<int> next{0};
        auto work = [&] {
            for (int run = next++; run < kRuns; run = next++) {
                const auto p = sepdrin::python::FitProblemValues::fromFolder(f.runFolders()[run]);
                const auto settings = sepdrin::python::fitSettings(*p, sepdrin::FitMethod::LeastSquares, {});
                reduced[run] = sepdrin::python::fitProblem(*p, sepdrin::FitMethod::LeastSquares, settings, false, [] { return false; }).reducedChi2;
            }
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
        for (std::thread& t : pool) t.join();
    }
    double sum = 0;
    for (const double r : reduced) sum += r;
    state.counters["mean_reduced_chi2"] = sum / kRuns;
}
BENCHMARK(plainThreads)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
