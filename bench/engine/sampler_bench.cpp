// Posterior sampling (sepdrin41) on two layers, nickel 300 Å over titanium 150 Å on silicon,
// 60 points, 7 values sampled (both thicknesses, the three roughnesses, both Nb), each beside
// its floor in the same run:
// - the kernel alone: one evaluation of the same curve in a prepared call, and the same curve with
//   its χ² residuals, the likelihood the sampler evaluates (the floors);
// - the whole call on one thread, 200 walkers: its time per evaluation against the floors';
// - the same on 1 and on every thread: the speed-up;
// - the whole case of 200 walkers and 7,000 steps on every thread, chain written in full and
//   thinned by 10, and thinned by 10 on one thread;
// - the likelihood on every thread at once against one thread alone: the speed-up the machine
//   itself allows;
// - the sampler alone on an evaluation of arithmetic only, against those evaluations one after
//   the other: what the sampler's own work costs on 1 to 8 threads;
// - the one-thread sampling on each core in turn against the same on every thread;
// - the walk-through's sampling of the examples' film.
#include "engine/fitting/ensemble_sampler.h"
#include "engine/calls/fit_call.h"
#include "engine/methods/fit_methods.h"
#include "engine/files/method_progress.h"
#include "engine/fitting/posterior_sampling.h"
#include "engine/fitting/residuals.h"
#include "engine/model/worker_pool.h"
#include "engine_fixture.h"
#include "model_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include <pthread.h>
#include <sched.h>

namespace {

using enginebench::read;
using enginebench::write;

class TwoLayerFolder : public enginebench::BenchFolder {
public:
    TwoLayerFolder() { enginebench::writeNickelOnTitanium(path_, true); }
};

TwoLayerFolder& folder()
{
    static TwoLayerFolder f;
    return f;
}

void kernelFloor(benchmark::State& state)
{
    reflectivity::setEvaluationThreads(1);
    sepdrin::FitCall call(folder().path());
    call.prepare(" FLOOR");
    sepdrin::FitCall::EvaluationState s = call.currentState();
    for (auto _ : state) benchmark::DoNotOptimize(call.costOf(s));
    reflectivity::setEvaluationThreads(0);
    state.SetLabel("one evaluation of the 60-point curve");
}
BENCHMARK(kernelFloor)->Unit(benchmark::kMicrosecond);

// The sampler's own evaluation without the sampler: the same curve and its χ² residuals, the
// likelihood of one position, on one thread. The kernel floor above also takes the logarithmic
// cost of the step search, which the likelihood does not need.
void likelihoodFloor(benchmark::State& state)
{
    reflectivity::setEvaluationThreads(1);
    sepdrin::FitCall call(folder().path());
    call.prepare(" FLOOR");
    sepdrin::ResidualOptions options;
    options.cost = sepdrin::CostKind::Chi2;
    sepdrin::Residuals residuals(call, options);
    const sepdrin::Values values = sepdrin::currentValues(call);
    std::vector<double> t, costs;
    for (auto _ : state) benchmark::DoNotOptimize(residuals.at(values, false, t, costs));
    reflectivity::setEvaluationThreads(0);
    state.SetLabel("the curve and its residuals");
}
BENCHMARK(likelihoodFloor)->Unit(benchmark::kMicrosecond);

// The fitting program's walk-through, step 9: the examples' film sampled by 32 walkers for
// 2,000 steps, burn 500, seed 1, on one thread and on every thread (Arg 0: threads, 0 every
// core).
void walkThroughSampling(benchmark::State& state)
{
    static enginebench::ExampleFolder example;
    example.settings("seed = 1\nwalkers = 32\nsteps = 2000\nburn = 500\n");
    reflectivity::setEvaluationThreads(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!sepdrin::runPosteriorSampling(example.path())) state.SkipWithError("the sampling stopped");
    state.SetLabel(std::to_string(reflectivity::evaluationThreads()) + " threads");
    reflectivity::setEvaluationThreads(0);
}
BENCHMARK(walkThroughSampling)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The machine's own share of the threads' speed-up, for the sampler's evaluation: the likelihood
// of the same curve on every thread at once, each thread with residuals of its own made there,
// against one thread alone. "capacity" is the sum over the threads of their speed over the lone
// thread's: the speed-up 8 threads can give at best. On a virtual machine the threads need not
// run equally fast ("slowest", "fastest": the threads' times per evaluation), and how fast they
// run depends on how long all of them are kept busy. Arg 1: evaluations a thread. 40,000 (some
// 70 ms), the second of two runs: a short burst. 175,000, once: the 1.4 million evaluations of
// `sampling/0/7000/10` without the sampler. "floor_ms" is the time those evaluations take shared
// among the threads at the speeds measured, each thread taking as many as it can: that
// sampling's floor.
void likelihoodOnEveryThread(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const long long evaluations = state.range(1);
    sepdrin::FitCall call(folder().path());
    call.prepare(" FLOOR");
    reflectivity::setEvaluationThreads(threads);
    std::vector<double> perEvaluation(static_cast<std::size_t>(threads));
    double alone = 0.0, capacity = 0.0;
    auto timeOne = [&](long long count) {
        sepdrin::ResidualOptions options;
        options.cost = sepdrin::CostKind::Chi2;
        sepdrin::Residuals residuals(call, options);
        const sepdrin::Values values = sepdrin::currentValues(call);
        std::vector<double> t, costs;
        const auto t0 = std::chrono::steady_clock::now();
        for (long long i = 0; i < count; ++i) benchmark::DoNotOptimize(residuals.at(values, false, t, costs));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / static_cast<double>(count);
    };
    for (auto _ : state) {
        alone = timeOne(40000);
        reflectivity::runBlocks(threads, threads,
                                [&](int block, int) { perEvaluation[static_cast<std::size_t>(block)] = timeOne(evaluations); });
        capacity = 0.0;
        for (double t : perEvaluation) capacity += alone / t;
    }
    reflectivity::setEvaluationThreads(0);
    state.counters["alone_us"] = 1e6 * alone;
    state.counters["slowest_us"] = 1e6 * *std::max_element(perEvaluation.begin(), perEvaluation.end());
    state.counters["fastest_us"] = 1e6 * *std::min_element(perEvaluation.begin(), perEvaluation.end());
    state.counters["capacity"] = capacity;
    state.counters["floor_ms"] = 1e3 * static_cast<double>(threads * evaluations) * alone / capacity;
}
BENCHMARK(likelihoodOnEveryThread)->Args({8, 40000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(likelihoodOnEveryThread)->Args({8, 175000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Arg 0: threads (0 every core), Arg 1: steps, Arg 2: thin (10: a tenth of the chain written).
void sampling(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    reflectivity::setEvaluationThreads(threads);
    folder().settings("walkers = 200\nsteps = " + std::to_string(state.range(1)) + "\nthin = " +
                      std::to_string(state.range(2)) + "\nburn = " + std::to_string(state.range(1) / 5) + "\n");
    long long evaluations = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!sepdrin::runPosteriorSampling(folder().path())) state.SkipWithError("the sampling stopped");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        evaluations += 200 * state.range(1);  // the sampler's; the least squares' few hundred left out
    }
    state.SetLabel(std::to_string(reflectivity::evaluationThreads()) + " threads");
    reflectivity::setEvaluationThreads(0);
    state.counters["evaluations"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kAvgIterations);
    state.counters["us_per_evaluation"] = 1e6 * seconds / static_cast<double>(evaluations);
}
BENCHMARK(sampling)
    ->Args({1, 1000, 1})
    ->Args({1, 1000, 10})
    ->Args({2, 1000, 10})
    ->Args({4, 1000, 10})
    ->Args({8, 1000, 1})
    ->Args({8, 1000, 10})
    ->Args({0, 7000, 1})
    ->Args({0, 7000, 10})
    ->Args({1, 7000, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The speed-up against one thread on each core: the sampling of 200 walkers, 1,000 steps thinned
// by 10, on one thread held to each core the process may use, in turn, then on every thread
// (three runs, the middle one kept). A virtual machine's cores need not be equal, and the system
// puts a lone thread on any of them: the one-thread time is given for the fastest, the middle
// and the slowest core, and the speed-up against each ("lone_*_ms", "speed_up_*").
void samplingOnEachCore(benchmark::State& state)
{
    folder().settings("walkers = 200\nsteps = 1000\nthin = 10\nburn = 200\n");
    auto timed = [] {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = sepdrin::runPosteriorSampling(folder().path());
        return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1.0;
    };
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0) {
        state.SkipWithError("the cores the process may use are unknown");
        return;
    }
    std::vector<double> lone, every;
    for (auto _ : state) {
        reflectivity::setEvaluationThreads(1);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) != 0) continue;
            lone.push_back(timed());
        }
        pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
        reflectivity::setEvaluationThreads(0);
        for (int run = 0; run < 3; ++run) every.push_back(timed());
    }
    state.SetLabel(std::to_string(lone.size()) + " cores alone, then " +
                   std::to_string(reflectivity::evaluationThreads()) + " threads");
    if (lone.empty() || *std::min_element(lone.begin(), lone.end()) < 0 || *std::min_element(every.begin(), every.end()) < 0) {
        state.SkipWithError("the sampling stopped");
        return;
    }
    std::sort(lone.begin(), lone.end());
    std::sort(every.begin(), every.end());
    const double all = every[every.size() / 2];
    const double fastest = lone.front(), middle = lone[lone.size() / 2], slowest = lone.back();
    state.counters["lone_fastest_ms"] = 1e3 * fastest;
    state.counters["lone_middle_ms"] = 1e3 * middle;
    state.counters["lone_slowest_ms"] = 1e3 * slowest;
    state.counters["every_ms"] = 1e3 * all;
    state.counters["speed_up_fastest"] = fastest / all;
    state.counters["speed_up_middle"] = middle / all;
    state.counters["speed_up_slowest"] = slowest / all;
}
BENCHMARK(samplingOnEachCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The ensemble sampler alone, on a log probability of about 2 µs of arithmetic and no memory (a
// Gaussian behind a busy loop): 200 walkers of 7 values, 200 steps in runs of 50, on 1 to 8
// threads, beside its floor measured in the same run (the same evaluations one after the other
// without the sampler). "overhead_us" is the sampler's time beyond the floor's evaluations split
// evenly over the threads, per step.
double busyGaussian(const double* x, int)
{
    double s = 0.0;
    for (int d = 0; d < 7; ++d) s += x[d] * x[d];
    double spin = 1.0;
    for (int i = 0; i < 1500; ++i) spin = spin * 1.0000001 + 1e-9;
    return -0.5 * s * spin;
}

void stretchMove(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    constexpr int kWalkers = 200, kDims = 7, kSteps = 200, kRun = 50;
    reflectivity::setEvaluationThreads(threads);
    std::vector<double> start;
    for (int w = 0; w < kWalkers; ++w)
        for (int d = 0; d < kDims; ++d) start.push_back(0.1 * std::sin(1.0 + 3 * w + d));
    const auto floorStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kWalkers * kSteps; ++i) benchmark::DoNotOptimize(busyGaussian(&start[(i % kWalkers) * kDims], 0));
    const double floor = std::chrono::duration<double>(std::chrono::steady_clock::now() - floorStart).count();
    double seconds = 0.0;
    long long runs = 0;
    for (auto _ : state) {
        sepdrin::EnsembleSampler sampler(kWalkers, kDims, 7, busyGaussian,
                                         [](int count, const std::function<void(int, int)>& work) {
                                             reflectivity::runBlocks(count, reflectivity::evaluationThreads(), work);
                                         });
        sampler.start(start);
        std::vector<double> kept, keptLogp;
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < kSteps; s += kRun) sampler.steps(kRun, {}, kept, keptLogp);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    reflectivity::setEvaluationThreads(0);
    const double run = seconds / static_cast<double>(runs);
    state.counters["floor_ms"] = 1e3 * floor;
    state.counters["run_ms"] = 1e3 * run;
    state.counters["speed_up"] = floor / run;
    state.counters["overhead_us"] = 1e6 * (run - floor / threads) / kSteps;
}
BENCHMARK(stretchMove)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
