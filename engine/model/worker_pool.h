// The reflectivity kernel's worker threads. One evaluation of many fine points splits them into
// contiguous blocks that the calling thread and the workers compute at once; each point's value
// does not depend on the block it falls in, so the results are the same with any number of
// threads.
//
// The same workers also run tasks aside, one at a time and in order, while the caller goes on
// (a fit's progress files).
//
// The workers are made at the first evaluation that is split or the first task aside (none
// before) and kept, asleep, for the rest of the process: one pool per process, safe across
// calls, joined when the process ends or the library is unloaded. The number of threads is the machine's core count, or the
// value of SUITE_THREADS (1: no worker at all), less the cores other programs keep busy.
#pragma once

#include <functional>

namespace reflectivity {

// The thread count SUITE_THREADS asks for: a whole number from 1 to kMaxThreads; anything else
// (unset, empty, 0, text, too large) gives the default, the core count `cores` (at least 1).
inline constexpr int kMaxThreads = 256;
int threadCountFrom(const char* text, int cores);

// The threads an evaluation may use (SUITE_THREADS, read once), and a change of it for tests
// and benchmarks (n < 1: back to that value).
int evaluationThreads();
void setEvaluationThreads(int n);

// A split run takes no more threads than the cores other programs leave free (never fewer than
// two): a thread the system puts aside for another program holds up the others where they meet.
// Off (benchmarks that measure the difference), a run takes every thread asked.
void keepToFreeCores(bool keep);
// The rule: of `asked` threads, those a run takes on `cores` cores of which other programs keep
// `others` busy (in cores, as measured).
int threadsBesideOtherPrograms(int asked, int cores, double others);

// While it lives, the evaluations and tasks aside started on the calling thread use at most
// `n` threads (1: that thread alone): fits run side by side, one per thread, each on its own.
class ThreadsOfThisThread {
public:
    explicit ThreadsOfThisThread(int n);
    ~ThreadsOfThisThread();
    ThreadsOfThisThread(const ThreadsOfThisThread&) = delete;
    ThreadsOfThisThread& operator=(const ThreadsOfThisThread&) = delete;

private:
    int outer_;
};

// Runs work(0) .. work(blocks − 1), each once, on the calling thread and the workers, and
// returns when all have run. A second evaluation that starts meanwhile (another thread of the
// host, or a block itself) runs its blocks on its own thread. An error thrown by a block skips the
// blocks not yet begun and is thrown again here, once no thread runs a block any more.
void runBlocks(int blocks, const std::function<void(int)>& work);

// The same on at most `threads` threads, with the thread that runs each block: work(block, slot),
// slot 0 .. threads − 1. No two blocks of one run with the same slot run at once, so a block may
// use scratch kept per slot.
void runBlocks(int blocks, int threads, const std::function<void(int, int)>& work);

// Runs `task` on a worker, beside the evaluations, and returns at once: tasks run one at a time,
// in the order given. With one thread, or when no worker can be made, the task runs here before
// the return. Once the task and what it holds are gone and it no longer counts in tasksAside(),
// `ended` runs (a waiter woken there finds nothing of the task left). Neither may throw.
void runAside(std::function<void()> task, std::function<void()> ended = {});

// Tasks given to runAside that have not ended yet (tests see that none is left behind).
int tasksAside();

// How many runs so far went to more than one thread (tests and benchmarks see a split happen).
long long splitRuns();

// Every worker made so far is asleep, waiting for a run or a task (tests see the waking path
// taken).
bool workersAsleep();

}  // namespace reflectivity
