// Progress writes as tasks of the worker pool.
#include "engine/progress_writer.h"

#include "engine/worker_pool.h"

#include <utility>

namespace sepdrin {

void ProgressWriter::post(Write write, bool replace)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure_ || failed_.load()) return;
        if (hasWaiting_ && replace) {
            waiting_ = std::move(write);
            return;
        }
        if (hasWaiting_) {
            // Behind a write not yet begun: that one runs first, this one after it.
            Write first = std::move(waiting_);
            waiting_ = [first = std::move(first), second = std::move(write)](std::vector<std::string>& notes) {
                first(notes);
                second(notes);
            };
            return;
        }
        waiting_ = std::move(write);
        hasWaiting_ = true;
        ++inFlight_;
    }
    reflectivity::runAside([this] { runNext(); });
}

void ProgressWriter::runNext()
{
    Write write;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        write = std::move(waiting_);
        waiting_ = nullptr;
        hasWaiting_ = false;
    }
    std::vector<std::string> notes;
    std::exception_ptr failure;
    if (!failed_.load()) {
        try {
            write(notes);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    write = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    notes_.insert(notes_.end(), notes.begin(), notes.end());
    if (failure && !failure_) {
        failure_ = failure;
        failed_.store(true);
    }
    --inFlight_;
    ended_.notify_all();
}

void ProgressWriter::wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return inFlight_ == 0; });
}

void ProgressWriter::settle(std::vector<std::string>& notes)
{
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return inFlight_ == 0; });
    notes.insert(notes.end(), notes_.begin(), notes_.end());
    notes_.clear();
    std::exception_ptr failure = std::move(failure_);
    failure_ = nullptr;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace sepdrin
