// The load of the engine library, as every scripted call pays it: dlopen and dlclose of
// libsepdrin35.so in a fresh process, beside the same for a library with no dependency of its own
// (the floor). Each load is timed in a child forked before any of them is loaded, so that no
// library is already in the process; the evolution's library (pagmo2) is not loaded by either.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

// Seconds of dlopen + dlclose of `path` in a child process; negative when it could not be loaded.
double loadInChild(const char* path)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1.0;
    const pid_t child = fork();
    if (child == 0) {
        const auto started = std::chrono::steady_clock::now();
        void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (handle) dlclose(handle);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!handle) seconds = -1.0;
        (void)!write(pipeEnds[1], &seconds, sizeof seconds);
        _exit(0);
    }
    close(pipeEnds[1]);
    double seconds = -1.0;
    if (read(pipeEnds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1.0;
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return seconds;
}

void libraryLoad(benchmark::State& state, const char* path)
{
    for (auto _ : state) {
        const double seconds = loadInChild(path);
        if (seconds < 0.0) {
            state.SkipWithError("the library could not be loaded");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void engineLibraryLoad(benchmark::State& state) { libraryLoad(state, SUITE_ENGINE_LIBRARY); }
void emptyLibraryLoad(benchmark::State& state) { libraryLoad(state, SUITE_EMPTY_LIBRARY); }

}  // namespace

BENCHMARK(engineLibraryLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(emptyLibraryLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
