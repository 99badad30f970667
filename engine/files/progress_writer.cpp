// Progress writes as tasks of the worker pool.
#include "engine/files/progress_writer.h"

#include "engine/model/worker_pool.h"

#include <utility>

namespace sepdrin {

void ProgressWriter::post(Write write)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_.load()) return;
        ++inFlight_;
    }
    reflectivity::runAside([this, write = std::move(write)] { run(write); }, [this] { end(); });
}

void ProgressWriter::run(const Write& write)
{
    if (failed_.load()) return;
    std::vector<std::string> lines;
    std::exception_ptr failure;
    try {
        write(lines);
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::move(lines));
    if (failure && !failure_) {
        failure_ = failure;
        failed_.store(true);
    }
}

void ProgressWriter::end()
{
    std::lock_guard<std::mutex> lock(mutex_);
    --inFlight_;
    ended_.notify_all();
}

void ProgressWriter::wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return inFlight_ == 0; });
}

void ProgressWriter::settle(std::vector<std::vector<std::string>>& lines)
{
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return inFlight_ == 0; });
    for (std::vector<std::string>& group : lines_) lines.push_back(std::move(group));
    lines_.clear();
    std::exception_ptr failure = std::move(failure_);
    failure_ = nullptr;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace sepdrin
