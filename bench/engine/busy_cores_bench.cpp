// Parallel work beside other programs, as on a user's desktop: the benchmark starts processes of
// its own that keep some of the machine's cores busy (Arg 0: how many; 2 of 8 is the figure) and
// times, while they run, each of three kinds of parallel work on one thread and on eight:
// - the posterior sampler on a film of six values (200 walkers, 1,000 steps), its walkers'
//   moves waiting on one another;
// - a brute-force sweep of 10⁴ combinations of a 10-line stack, in batches the threads share;
// - a series of 32 runs, start = model, each run's least squares on a thread of its own.
// "one_ms" and "eight_ms" are the middle of three runs each, taken in turn; "speed_up" is their
// ratio. "busy" is the cores the other processes kept busy while the work ran (from the
// system's counts), "load" the system's load average at the end. Arg 1: 1 for the pool keeping
// its runs to the cores the others leave free, as the engine does; 0 for every thread asked,
// as before.
#include "engine/fitting/least_squares.h"
#include "engine/calls/fit_call.h"
#include "engine/calls/method_end.h"
#include "engine/methods/fit_methods.h"
#include "engine/model/worker_pool.h"
#include "engine/series/series_fit.h"
#include "method_fixture.h"
#include "model_folder.h"
#include "series_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using enginebench::write;

// The nice value of this process's scheduling group (its session, where the system groups
// sessions), as /proc/self/autogroup gives it: "/autogroup-N nice X".
std::string groupNice()
{
    const std::string text = enginebench::read("/proc/self/autogroup");
    const std::size_t at = text.find(" nice ");
    return at == std::string::npos ? std::string() : text.substr(at + 6);
}

// Processes that each keep one core busy with arithmetic until the object ends them (or the
// benchmark ends, however it ends). Each is a program of its own, as on a desktop: a session of
// its own (a scheduling group of its own where the system groups sessions) at this process's
// priority.
class BusyProcesses {
public:
    explicit BusyProcesses(int count)
    {
        const std::string nice = groupNice();
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                setsid();
                if (!nice.empty()) {
                    const int group = open("/proc/self/autogroup", O_WRONLY);
                    if (group >= 0) {
                        (void)!::write(group, nice.data(), nice.size());
                        close(group);
                    }
                }
                volatile double x = 1.0;
                for (;;) x = x * 1.0000001 + 1e-9;
            }
            if (child > 0) children_.push_back(child);
        }
    }
    ~BusyProcesses()
    {
        for (pid_t child : children_) kill(child, SIGKILL);
        for (pid_t child : children_) waitpid(child, nullptr, 0);
    }
    int count() const { return static_cast<int>(children_.size()); }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    std::vector<pid_t> children_;
};

// The time every core of the machine has worked so far (/proc/stat, seconds).
double machineBusySeconds()
{
    std::FILE* stat = std::fopen("/proc/stat", "r");
    if (!stat) return 0.0;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, wait = 0, irq = 0, softirq = 0, steal = 0;
    const int read = std::fscanf(stat, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle,
                                 &wait, &irq, &softirq, &steal);
    std::fclose(stat);
    if (read < 8) return 0.0;
    return static_cast<double>(user + nice + system + irq + softirq + steal) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// This process's CPU time so far (seconds).
double ownSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// `work` on one thread and on eight, three times each in turn, with `busy` cores kept busy
// beside it: the middle times, their ratio and the cores the others took.
void oneAndEight(benchmark::State& state, const std::function<void()>& work)
{
    BusyProcesses others(static_cast<int>(state.range(0)));
    reflectivity::keepToFreeCores(state.range(1) != 0);
    std::vector<double> one, eight;
    double othersSeconds = 0.0, wall = 0.0;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round)
            for (int threads : {1, 8}) {
                reflectivity::setEvaluationThreads(threads);
                const double busyBefore = machineBusySeconds(), ownBefore = ownSeconds();
                const auto start = std::chrono::steady_clock::now();
                work();
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                othersSeconds += (machineBusySeconds() - busyBefore) - (ownSeconds() - ownBefore);
                wall += seconds;
                (threads == 1 ? one : eight).push_back(seconds);
            }
    }
    reflectivity::setEvaluationThreads(0);
    reflectivity::keepToFreeCores(true);
    std::sort(one.begin(), one.end());
    std::sort(eight.begin(), eight.end());
    const double oneMiddle = one[one.size() / 2], eightMiddle = eight[eight.size() / 2];
    double load[1] = {0.0};
    getloadavg(load, 1);
    state.SetLabel(std::to_string(others.count()) + " busy processes, " +
                   (state.range(1) ? "free cores" : "every thread"));
    state.counters["one_ms"] = 1e3 * oneMiddle;
    state.counters["eight_ms"] = 1e3 * eightMiddle;
    state.counters["speed_up"] = oneMiddle / eightMiddle;
    state.counters["busy"] = othersSeconds / wall;
    state.counters["load"] = load[0];
}

// Nickel 300 Å on titanium 150 Å on silicon, 60 points: both thicknesses, the nickel's
// roughness and Nb, the titanium's Nb and the silicon's roughness sampled.
class FilmFolder : public enginebench::BenchFolder {
public:
    FilmFolder()
    {
        enginebench::writeNickelOnTitanium(path_, false);
        settings("walkers = 200\nsteps = 1000\nburn = 200\nthin = 10\n");
    }
};

void sampler(benchmark::State& state)
{
    static FilmFolder folder;
    oneAndEight(state, [&] {
        if (!sepdrin::runPosteriorSampling(folder.path())) state.SkipWithError("the sampling stopped");
    });
}
BENCHMARK(sampler)->Args({2, 0})->Args({2, 1})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A 10-line stack of nickel and titanium on silicon, 200 points with resolution; four digits of
// ten values each in its middle.
class SweepFolder : public enginebench::BenchFolder {
public:
    SweepFolder()
    {
        enginetest::Parameters p;
        p.angularSpreadWave = 0.02;
        p.wavelengthSpread = 0.05;
        p.layers = enginebench::multilayer(10);
        std::vector<enginetest::Point> grid;
        for (int i = 0; i < 200; ++i) grid.push_back({0.008 + 0.0005 * i, 1e-3, 1e-4});
        enginebench::writeModelData(path_, p, grid, "TV0001.00 multilayer");
        enginebench::markFourDigitSweep(p);
        write(path_ / "sepdrin35.in", p.text());
    }
};

void sweep(benchmark::State& state)
{
    static SweepFolder folder;
    oneAndEight(state, [&] {
        write(std::filesystem::path(folder.path()) / "sepdrin35.ou1", "0\r\n");
        sepdrin::FitCall call(folder.path());
        if (!call.guarded(sepdrin::bruteForceCall)) state.SkipWithError("the sweep stopped");
    });
}
BENCHMARK(sweep)->Args({2, 0})->Args({2, 1})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 32 runs of nickel on titanium on silicon (100 points), five values fitted from the model's start.
constexpr int kRuns = 32;

class SeriesFolder : public enginebench::SwellingSeriesFolder {
public:
    SeriesFolder() : SwellingSeriesFolder(kRuns, 100, 0.0006) {}
};

void series(benchmark::State& state)
{
    static SeriesFolder folder;
    oneAndEight(state, [&] {
        folder.removeRuns();
        if (!sepdrin::runSeries(folder.path(), sepdrin::FitMethod::LeastSquares, sepdrin::leastSquaresCall))
            state.SkipWithError("the series stopped");
    });
}
BENCHMARK(series)->Args({2, 0})->Args({2, 1})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
