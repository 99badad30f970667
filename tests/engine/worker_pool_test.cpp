// The kernel's worker pool on its own: a run uses no more threads than asked, even after a run
// with more.
#include "engine/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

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
