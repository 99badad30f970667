// The kernel's worker pool: sleeping threads woken for each split evaluation.
#include "engine/model/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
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

#include <fcntl.h>
#include <immintrin.h>
#include <sched.h>
#include <unistd.h>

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

int threadsBesideOtherPrograms(int asked, int cores, double others)
{
    if (asked <= 2) return asked;
    // The nearest whole number of cores: less than half a core is the system's own noise (and
    // the tick of its counts).
    const int taken = others > 0.5 ? static_cast<int>(std::lround(std::min(others, static_cast<double>(cores)))) : 0;
    return std::clamp(cores - taken, 2, asked);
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

// The cores this process may run on that other programs keep busy, looked at no more often
// than every kLookApart: the time those cores worked since the last look (/proc/stat, the time a
// hypervisor took from them included) less this process's own CPU time over the same while. A
// split run whose thread the system puts aside for another program holds up the others at their
// meeting; a run on no more threads than the cores left free is not put aside.
constexpr auto kLookApart = std::chrono::milliseconds(50);
std::atomic<bool> g_keepToFreeCores{true};

class OtherPrograms {
public:
    // Of `threads` asked, the threads a run takes: no more than the free cores, and never fewer
    // than two (a run asked to split stays split).
    int threadsFor(int threads)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - lookedAt_ >= kLookApart) look(now);
        if (!g_keepToFreeCores.load(std::memory_order_relaxed)) return threads;
        return threadsBesideOtherPrograms(threads, cores_, others_);
    }

private:
    void look(std::chrono::steady_clock::time_point now)
    {
        if (unknown_) return;
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        double worked = 0.0;
        // Where the system does not tell, every thread asked is taken.
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !coresWorked(allowed, worked)) {
            unknown_ = true;
            others_ = 0.0;
            return;
        }
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        const double own = static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
        cores_ = CPU_COUNT(&allowed);
        if (lookedAt_ != std::chrono::steady_clock::time_point{}) {
            const double seconds = std::chrono::duration<double>(now - lookedAt_).count();
            others_ = ((worked - worked_) - (own - own_)) / seconds;
        }
        lookedAt_ = now;
        worked_ = worked;
        own_ = own;
    }

    // The seconds the cores of `allowed` have worked since the system started.
    bool coresWorked(const cpu_set_t& allowed, double& seconds)
    {
        const int file = open("/proc/stat", O_RDONLY | O_CLOEXEC);
        if (file < 0) return false;
        // A line a core comes first: a machine of some thousand cores fits.
        stat_.resize(65536);
        char* const text = stat_.data();
        std::size_t size = 0;
        for (ssize_t got; size < stat_.size() && (got = read(file, text + size, stat_.size() - size)) > 0;)
            size += static_cast<std::size_t>(got);
        close(file);
        // Lines "cpuN user nice system idle iowait irq softirq steal ..." in clock ticks.
        unsigned long long ticks = 0;
        bool any = false;
        const char* end = text + size;
        for (const char* line = text; line < end;) {
            const char* next = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
            if (!next) break;  // a line cut by the buffer's end
            if (next - line > 3 && std::memcmp(line, "cpu", 3) == 0 && line[3] >= '0' && line[3] <= '9') {
                const char* at = line + 3;
                int cpu = 0;
                at = std::from_chars(at, next, cpu).ptr;
                unsigned long long field[8] = {};
                int fields = 0;
                while (fields < 8) {
                    while (at < next && *at == ' ') ++at;
                    const auto [ptr, ec] = std::from_chars(at, next, field[fields]);
                    if (ec != std::errc()) break;
                    at = ptr;
                    ++fields;
                }
                if (fields == 8 && cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &allowed)) {
                    ticks += field[0] + field[1] + field[2] + field[5] + field[6] + field[7];
                    any = true;
                }
            }
            line = next + 1;
        }
        if (!any) return false;
        seconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
        return true;
    }

    std::chrono::steady_clock::time_point lookedAt_{};
    double worked_ = 0.0, own_ = 0.0, others_ = 0.0;
    int cores_ = kMaxThreads;
    bool unknown_ = false;
    std::vector<char> stat_;  // the text of /proc/stat
};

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
        threads = others_.threadsFor(threads);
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
    OtherPrograms others_;  // with runMutex_ held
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

void keepToFreeCores(bool keep) { g_keepToFreeCores.store(keep); }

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
