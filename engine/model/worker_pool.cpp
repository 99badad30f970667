// The kernel's worker pool: sleeping threads woken for each split evaluation.
#include "engine/model/worker_pool.h"

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <immintrin.h>

namespace reflectivity {

int threadCountFrom(const char* text, int cores)
{
    const int fallback = cores < 1 ? 1 : cores;
    if (!text) return fallback;
    const char* end = text + std::strlen(text);
    int n = 0;
    auto [ptr, ec] = std::from_chars(text, end, n);
    if (ec != std::errc() || ptr != end || n < 1 || n > kMaxThreads) return fallback;
    return n;
}

namespace {

int defaultThreads()
{
    static const int threads =
        threadCountFrom(std::getenv("SUITE_THREADS"), static_cast<int>(std::thread::hardware_concurrency()));
    return threads;
}

std::atomic<int> g_threads{0};  // 0: the default
thread_local int t_threads = 0;  // 0: no cap on this thread
std::atomic<long long> g_splitRuns{0};

// How long a worker (and the caller, for the last blocks) looks for new work before it sleeps:
// evaluations of a fit follow one another closely, and waking a sleeping thread costs more than
// one evaluation's share of a small grid.
constexpr int kSpins = 5000;

// The state of the runs in one word, so that a worker joins a run with one exchange and no lock:
// the helpers that have joined the current run, whether it is still open to them, how many
// helpers it takes, and its generation. A split evaluation of a sampler's half step is a few
// microseconds of work on each thread: a lock taken there by every thread, twice a run, made the
// threads queue and sleep on it.
constexpr std::uint64_t kJoinedMask = 0x3ff;       // helpers joined (kMaxThreads − 1 at most)
constexpr std::uint64_t kOpen = 1ULL << 10;        // helpers may still join
constexpr int kHelpersShift = 11;                  // helpers the run takes, 10 bits
constexpr std::uint64_t kHelpersMask = 0x3ff;
constexpr int kGenerationShift = 24;               // the run's number

std::uint64_t generationOf(std::uint64_t state) { return state >> kGenerationShift; }
int helpersOf(std::uint64_t state) { return static_cast<int>((state >> kHelpersShift) & kHelpersMask); }

class WorkerPool {
public:
    ~WorkerPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            stopping_.store(true);
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    void run(int blocks, int threads, const std::function<void(int, int)>& work)
    {
        // A run asked for from inside a block (of this thread, the caller, or of a worker, which
        // finds the caller's lock taken), or while another thread of the host runs one: its
        // blocks are done on the spot, one after the other.
        const std::thread::id self = std::this_thread::get_id();
        if (owner_.load() == self) {
            for (int b = 0; b < blocks; ++b) work(b, 0);
            return;
        }
        std::unique_lock<std::mutex> only(runMutex_, std::try_to_lock);
        if (!only.owns_lock()) {
            for (int b = 0; b < blocks; ++b) work(b, 0);
            return;
        }
        if (workerCount_.load() < threads - 1) {
            std::lock_guard<std::mutex> lock(mutex_);
            addWorkers(threads - 1);
        }
        // The run's data, written while no helper is in a run (the last one has left), and
        // published with the state that opens the run.
        job_ = &work;
        blocks_ = blocks;
        failure_ = nullptr;
        failed_.store(false, std::memory_order_relaxed);
        next_.store(0, std::memory_order_relaxed);
        left_.store(0, std::memory_order_relaxed);
        // The workers beyond the count asked for (made by an earlier run) sit this one out.
        const std::uint64_t helpers = static_cast<std::uint64_t>(threads - 1) & kHelpersMask;
        const std::uint64_t generation = generationOf(state_.load()) + 1;
        state_.store((generation << kGenerationShift) | (helpers << kHelpersShift) | kOpen);
        if (sleepers_.load() > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            wake_.notify_all();
        }
        owner_.store(self);
        take(work, blocks, 0);
        owner_.store(std::thread::id());
        // No helper joins any more; those that have joined are waited for, spinning first: a
        // wait on the condition puts this thread to sleep, and its waking costs more than a block.
        const int joined = static_cast<int>(state_.fetch_and(~kOpen) & kJoinedMask);
        for (int i = 0; i < kSpins && left_.load() != joined; ++i) _mm_pause();
        if (left_.load() != joined) {
            std::unique_lock<std::mutex> lock(mutex_);
            callerWaiting_.store(true);
            done_.wait(lock, [&] { return left_.load() == joined; });
            callerWaiting_.store(false);
        }
        job_ = nullptr;
        // The first error of a block, once no thread runs one any more, goes to the caller.
        std::exception_ptr failure = std::move(failure_);
        failure_ = nullptr;
        if (failure) std::rethrow_exception(failure);
    }

    // False when there is no worker to run the task: the caller runs it.
    bool post(std::function<void()>& task, std::function<void()>& ended, int threads)
    {
        bool sleeping = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            addWorkers(threads - 1);
            if (workers_.empty()) return false;
            tasks_.push_back({std::move(task), std::move(ended)});
            tasksAside_.fetch_add(1);
            taskReady_.store(!taskRunning_);
            sleeping = sleepers_.load() > 0;
        }
        if (sleeping) wake_.notify_all();
        return true;
    }

    int tasksAside() const { return tasksAside_.load(); }
    bool asleep() const { return sleepers_.load() == workerCount_.load(); }

private:
    // With mutex_ held. A thread the system refuses is done without: the caller takes the
    // blocks it leaves.
    void addWorkers(int count)
    {
        try {
            while (static_cast<int>(workers_.size()) < count) {
                const int index = static_cast<int>(workers_.size());
                workers_.emplace_back([this, index] { serve(index); });
                workerCount_.store(static_cast<int>(workers_.size()));
            }
        } catch (const std::system_error&) {
        }
    }

    // Blocks taken one by one until none is left. An error in a block is kept for the caller
    // (never thrown here: it would end the host on a worker), and the blocks left are skipped.
    void take(const std::function<void(int, int)>& work, int blocks, int slot)
    {
        for (int b = next_.fetch_add(1); b < blocks; b = next_.fetch_add(1)) {
            if (failed_.load(std::memory_order_relaxed)) continue;
            try {
                work(b, slot);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
                failed_.store(true);
            }
        }
    }

    // A run this worker has not seen is open to it, a task waits, or the pool ends.
    bool called(std::uint64_t seen, int index) const
    {
        if (stopping_.load() || taskReady_.load()) return true;
        const std::uint64_t state = state_.load();
        return generationOf(state) != seen && (state & kOpen) != 0 && index < helpersOf(state);
    }

    void serve(int index)
    {
        std::uint64_t seen = 0;  // the generation of the last run this worker looked at
        for (;;) {
            if (!called(seen, index)) {
                for (int i = 0; i < kSpins && !called(seen, index); ++i) _mm_pause();
                if (!called(seen, index)) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    sleepers_.fetch_add(1);
                    wake_.wait(lock, [&] { return stop_ || called(seen, index); });
                    sleepers_.fetch_sub(1);
                }
            }
            if (stopping_.load()) return;
            // A task aside first: it is started at once, and a run goes on without this thread
            // meanwhile (its blocks are taken by whoever is free).
            if (taskReady_.load() && runTask()) continue;
            // Joining the run: one exchange that counts this worker in, while the run is open.
            std::uint64_t state = state_.load();
            bool joined = false;
            while (generationOf(state) != seen && (state & kOpen) != 0 && index < helpersOf(state)) {
                if (state_.compare_exchange_weak(state, state + 1)) {
                    joined = true;
                    break;
                }
            }
            seen = generationOf(state);
            if (!joined) continue;
            take(*job_, blocks_, index + 1);
            left_.fetch_add(1);
            if (callerWaiting_.load()) {
                std::lock_guard<std::mutex> lock(mutex_);
                done_.notify_all();
            }
        }
    }

    // Runs the task waiting, if another worker has not taken it first.
    bool runTask()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!taskReady_.load()) return false;
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        taskRunning_ = true;
        taskReady_.store(false);
        lock.unlock();
        task.body();
        task.body = nullptr;
        tasksAside_.fetch_sub(1);
        if (task.ended) task.ended();
        task.ended = nullptr;
        lock.lock();
        taskRunning_ = false;
        taskReady_.store(!tasks_.empty());
        return true;
    }

    std::mutex runMutex_;  // one split evaluation at a time
    std::atomic<std::thread::id> owner_{};  // the thread that holds it, while it takes blocks
    std::mutex mutex_;  // the workers' sleep, the tasks aside, a block's error
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;
    std::atomic<int> workerCount_{0};
    // The current run: written by its caller before the state opens it.
    const std::function<void(int, int)>* job_ = nullptr;
    int blocks_ = 0;
    std::exception_ptr failure_;
    std::atomic<bool> failed_{false};
    alignas(64) std::atomic<std::uint64_t> state_{0};
    alignas(64) std::atomic<int> next_{0};  // the next block to take
    alignas(64) std::atomic<int> left_{0};  // helpers that have joined the run and left it
    std::atomic<bool> callerWaiting_{false};
    std::atomic<int> sleepers_{0};
    bool stop_ = false;
    std::atomic<bool> stopping_{false};
    struct Task {
        std::function<void()> body, ended;
    };
    std::deque<Task> tasks_;  // tasks aside not yet begun
    bool taskRunning_ = false;
    std::atomic<bool> taskReady_{false};  // a task waits and none runs
    std::atomic<int> tasksAside_{0};
};

WorkerPool& pool()
{
    static WorkerPool instance;
    return instance;
}

}  // namespace

int evaluationThreads()
{
    const int n = g_threads.load();
    const int threads = n > 0 ? n : defaultThreads();
    return t_threads > 0 && t_threads < threads ? t_threads : threads;
}

ThreadsOfThisThread::ThreadsOfThisThread(int n) : outer_(t_threads) { t_threads = n < 1 ? 1 : n; }

ThreadsOfThisThread::~ThreadsOfThisThread() { t_threads = outer_; }

void setEvaluationThreads(int n) { g_threads.store(n > 0 ? (n > kMaxThreads ? kMaxThreads : n) : 0); }

void runBlocks(int blocks, const std::function<void(int)>& work)
{
    runBlocks(blocks, evaluationThreads(), [&work](int block, int) { work(block); });
}

void runBlocks(int blocks, int threads, const std::function<void(int, int)>& work)
{
    if (blocks <= 1 || threads <= 1) {
        for (int b = 0; b < blocks; ++b) work(b, 0);
        return;
    }
    g_splitRuns.fetch_add(1, std::memory_order_relaxed);
    pool().run(blocks, threads < blocks ? threads : blocks, work);
}

void runAside(std::function<void()> task, std::function<void()> ended)
{
    const int threads = evaluationThreads();
    if (threads > 1 && pool().post(task, ended, threads)) return;
    task();
    task = nullptr;
    if (ended) ended();
}

int tasksAside() { return pool().tasksAside(); }

long long splitRuns() { return g_splitRuns.load(std::memory_order_relaxed); }

bool workersAsleep() { return pool().asleep(); }

}  // namespace reflectivity
