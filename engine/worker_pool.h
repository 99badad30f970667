// The reflectivity kernel's worker threads. One evaluation of many fine points splits them into
// contiguous blocks that the calling thread and the workers compute at once; each point's value
// does not depend on the block it falls in, so the results are the same with any number of
// threads.
//
// The workers are made at the first evaluation that is split (none before) and kept, asleep,
// for the rest of the process: one pool per process, safe across calls, joined when the process
// ends or the library is unloaded. The number of threads is the machine's core count, or the
// value of SUITE_THREADS (1: no worker at all).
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

// Runs work(0) .. work(blocks − 1), each once, on the calling thread and the workers, and
// returns when all have run. A second evaluation that starts meanwhile (another thread of the
// host, or a block itself) runs its blocks on its own thread. An error thrown by a block skips the
// blocks not yet begun and is thrown again here, once no thread runs a block any more.
void runBlocks(int blocks, const std::function<void(int)>& work);

// How many runs so far went to more than one thread (tests and benchmarks see a split happen).
long long splitRuns();

}  // namespace reflectivity
