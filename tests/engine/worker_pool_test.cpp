// The kernel's worker pool on its own: an error in a block comes back to the caller, and a run
// uses no more threads than asked, even after a run with more.
#include "engine/model/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Waits, a bounded while, until `condition` holds.
template <class Condition>
void waitFor(Condition condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!condition() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

}  // namespace

TEST(WorkerPool, AnErrorInABlockComesBackToTheCaller)
{
    reflectivity::setEvaluationThreads(4);
    const std::thread::id caller = std::this_thread::get_id();
    for (int round = 0; round < 5; ++round) {
        // A worker's block fails (the caller's blocks wait for a worker to take one).
        std::atomic<bool> workerFailed{false};
        try {
            reflectivity::runBlocks(16, [&](int) {
                if (std::this_thread::get_id() != caller) {
                    workerFailed = true;
                    throw std::length_error("worker");
                }
                waitFor([&] { return workerFailed.load(); });
            });
            ADD_FAILURE() << "no error";
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "worker");
        }
        EXPECT_TRUE(workerFailed);

        // The caller's block fails while a worker is still in one: the call returns only once
        // that block is done.
        std::atomic<int> started{0}, finished{0};
        std::atomic<bool> callerFailed{false};
        EXPECT_THROW(reflectivity::runBlocks(16, [&](int) {
            if (std::this_thread::get_id() == caller) {
                waitFor([&] { return started.load() > 0; });
                callerFailed = true;
                throw std::runtime_error("caller");
            }
            ++started;
            waitFor([&] { return callerFailed.load(); });
            ++finished;
        }), std::runtime_error);
        EXPECT_EQ(finished.load(), started.load());
    }
    // The pool works on as before.
    std::vector<std::atomic<int>> ran(64);
    reflectivity::runBlocks(64, [&](int b) { ++ran[static_cast<std::size_t>(b)]; });
    for (const std::atomic<int>& r : ran) EXPECT_EQ(r.load(), 1);
    reflectivity::setEvaluationThreads(0);
}

TEST(WorkerPool, ARunUsesNoMoreThreadsThanAsked)
{
    // Eight threads first (seven workers made), then two: one worker joins the caller, no more.
    reflectivity::setEvaluationThreads(8);
    reflectivity::runBlocks(64, [](int) {});
    reflectivity::setEvaluationThreads(2);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    reflectivity::runBlocks(8, [&](int) {
        bool first;
        {
            std::lock_guard<std::mutex> lock(mutex);
            first = threads.insert(std::this_thread::get_id()).second;
        }
        if (!first) return;
        // A thread's first block waits a while for a third thread to take a block.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (threads.size() > 2) return;
            }
            std::this_thread::yield();
        }
    });
    reflectivity::setEvaluationThreads(0);
    EXPECT_LE(threads.size(), 2u);
}

TEST(WorkerPool, ARunInsideABlockIsDoneOnTheSpot)
{
    // A block that itself asks for a split run (on the caller and on the workers): every inner
    // block runs once, on the thread of its outer block.
    reflectivity::setEvaluationThreads(4);
    std::vector<std::atomic<int>> ran(8 * 8);
    std::atomic<int> elsewhere{0};
    reflectivity::runBlocks(8, [&](int outer) {
        const std::thread::id self = std::this_thread::get_id();
        reflectivity::runBlocks(8, [&](int inner) {
            ++ran[static_cast<std::size_t>(outer * 8 + inner)];
            if (std::this_thread::get_id() != self) ++elsewhere;
        });
    });
    reflectivity::setEvaluationThreads(0);
    for (const std::atomic<int>& r : ran) EXPECT_EQ(r.load(), 1);
    EXPECT_EQ(elsewhere.load(), 0);
}

TEST(WorkerPool, NoTwoBlocksOfOneSlotRunAtOnce)
{
    // Each block marks its slot busy while it runs; a block that finds its slot busy, or a slot
    // beyond the threads asked for, is counted. Every thread waits for another to start, so
    // blocks of different threads do overlap.
    for (int threads : {2, 4, 8}) {
        reflectivity::setEvaluationThreads(8);
        std::vector<std::atomic<int>> busy(8);
        std::atomic<int> clashes{0}, outside{0}, ran{0};
        std::atomic<int> running{0};
        reflectivity::runBlocks(64, threads, [&](int, int slot) {
            if (slot < 0 || slot >= threads) {
                ++outside;
                return;
            }
            if (busy[static_cast<std::size_t>(slot)].fetch_add(1) != 0) ++clashes;
            ++running;
            waitFor([&] { return running.load() > 1; });
            ++ran;
            busy[static_cast<std::size_t>(slot)].fetch_sub(1);
        });
        reflectivity::setEvaluationThreads(0);
        EXPECT_EQ(clashes.load(), 0) << threads;
        EXPECT_EQ(outside.load(), 0) << threads;
        EXPECT_EQ(ran.load(), 64) << threads;
    }
}

TEST(WorkerPool, TasksAsideRunInOrderOneAtATimeWhileTheCallerGoesOn)
{
    reflectivity::setEvaluationThreads(4);
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> runningAtOnce{0}, overlaps{0}, onCaller{0};
    std::atomic<bool> callerWentOn{false};
    for (int task = 0; task < 6; ++task) {
        reflectivity::runAside([&, task] {
            if (runningAtOnce.fetch_add(1) != 0) ++overlaps;
            if (std::this_thread::get_id() == caller) ++onCaller;
            // The first task holds on until the caller has gone on past every hand-over.
            if (task == 0) waitFor([&] { return callerWentOn.load(); });
            {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(task);
            }
            runningAtOnce.fetch_sub(1);
        });
    }
    callerWentOn = true;
    // A split run meanwhile: its blocks are taken by the threads that are free.
    std::vector<std::atomic<int>> ran(32);
    reflectivity::runBlocks(32, [&](int b) { ++ran[static_cast<std::size_t>(b)]; });
    for (const std::atomic<int>& r : ran) EXPECT_EQ(r.load(), 1);
    waitFor([] { return reflectivity::tasksAside() == 0; });
    reflectivity::setEvaluationThreads(0);
    EXPECT_EQ(reflectivity::tasksAside(), 0);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(onCaller.load(), 0);
}

TEST(WorkerPool, WithOneThreadATaskAsideRunsBeforeTheHandOverReturns)
{
    reflectivity::setEvaluationThreads(1);
    const std::thread::id caller = std::this_thread::get_id();
    bool ran = false;
    reflectivity::runAside([&] { ran = std::this_thread::get_id() == caller; });
    reflectivity::setEvaluationThreads(0);
    EXPECT_TRUE(ran);
}

TEST(WorkerPool, ManyShortRunsEachRunEveryBlockOnceAndNothingAfterTheirEnd)
{
    // Runs of a few tiny blocks back to back, as a sampler's half steps come, on 2 to 8 threads,
    // now and then once every worker has fallen asleep: every block of a run runs once, while
    // its run lasts, never after the run has returned.
    reflectivity::setEvaluationThreads(8);
    std::atomic<int> current{-1}, late{0};
    std::vector<std::atomic<int>> ran(16);
    for (int run = 0; run < 4000; ++run) {
        const int threads = 2 + run % 7, blocks = 1 + run % 16;
        for (int b = 0; b < blocks; ++b) ran[static_cast<std::size_t>(b)].store(0);
        current.store(run);
        reflectivity::runBlocks(blocks, threads, [&](int block, int) {
            if (current.load() != run) ++late;
            ran[static_cast<std::size_t>(block)].fetch_add(1);
        });
        current.store(-1);
        for (int b = 0; b < blocks; ++b) ASSERT_EQ(ran[static_cast<std::size_t>(b)].load(), 1) << "run " << run;
        if (run % 500 == 499) {
            waitFor([] { return reflectivity::workersAsleep(); });
            ASSERT_TRUE(reflectivity::workersAsleep()) << "run " << run;
        }
    }
    reflectivity::setEvaluationThreads(0);
    EXPECT_EQ(late.load(), 0);
}

TEST(WorkerPool, ARunTakesNoMoreThreadsThanTheCoresOtherProgramsLeaveFree)
{
    struct Case {
        int asked, cores;
        double others;
        int taken;
    } cases[] = {
        {8, 8, 0.0, 8},   {8, 8, 0.4, 8},   {8, 8, 0.6, 7},  {8, 8, 2.0, 6},  {8, 8, 2.4, 6},  {8, 8, 2.6, 5},
        {8, 8, 7.9, 2},   {8, 8, 40.0, 2},  {8, 8, -1.0, 8}, {3, 8, 2.0, 3},  {3, 8, 6.0, 2},
        {2, 8, 8.0, 2},   {1, 8, 8.0, 1},   {16, 8, 0.0, 8}, {8, 4, 1.0, 3},  {8, 8, NAN, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reflectivity::threadsBesideOtherPrograms(c.asked, c.cores, c.others), c.taken)
            << c.asked << " asked, " << c.cores << " cores, " << c.others << " taken by others";
}
