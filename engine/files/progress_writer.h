// The progress files of a fit written beside its evaluations: each write is handed to a worker
// of the pool while the fit goes on, one write at a time, in the order given.
//
// A write that fails keeps its error; no write runs after it. The fit sees the failure when it
// next looks (failed(), settle()), once its own threads have left the evaluation, and stops
// there as it would have stopped at the write.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace sepdrin {

class ProgressWriter {
public:
    // A write: its files, and into `lines` what it has for the fit listing (its iteration block,
    // a line for each file written with asterisks for values that are not numbers). Throws on
    // failure, keeping the lines given before.
    using Write = std::function<void(std::vector<std::string>& lines)>;

    ProgressWriter() = default;
    ProgressWriter(const ProgressWriter&) = delete;
    ProgressWriter& operator=(const ProgressWriter&) = delete;
    ~ProgressWriter() { wait(); }

    // Hands `write` to the pool, after the writes handed over before. Nothing is written after
    // a failure.
    void post(Write write);
    // A write has failed (settle() says which).
    bool failed() const { return failed_.load(); }
    // A write runs or waits.
    bool running() const { return inFlight_.load() > 0; }
    // Waits until no write runs or waits; the lines of each write that ran, one group a write
    // in their order, go to `lines` (a failed write's group last, with the lines it gave before
    // failing); a failure is thrown again (once) after them.
    void settle(std::vector<std::vector<std::string>>& lines);
    // Waits until no write runs or waits.
    void wait();

private:
    void run(const Write& write);
    void end();

    std::mutex mutex_;
    std::condition_variable ended_;
    std::atomic<int> inFlight_{0};  // handed over and not ended (changed under the mutex)
    std::vector<std::vector<std::string>> lines_;
    std::exception_ptr failure_;
    std::atomic<bool> failed_{false};
};

}  // namespace sepdrin
