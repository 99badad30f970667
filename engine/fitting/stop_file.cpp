// The stop file of a call's folder, looked for at most five times a second.
#include "engine/fitting/stop_file.h"

#include "common/file_io.h"
#include "engine/files/chain_file.h"

#include <cstdio>
#include <filesystem>

namespace sepdrin {

namespace {

thread_local StopFileWatch* current = nullptr;

constexpr long long kLookEveryNanoseconds = 200'000'000;

long long now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

StopFileWatch::StopFileWatch(std::string folder) : path_(common::pathInFolder(folder, kStopFileName)), outer_(current)
{
    current = this;
}

StopFileWatch::~StopFileWatch() { current = outer_; }

bool StopFileWatch::requested()
{
    if (seen_.load(std::memory_order_relaxed)) return true;
    const long long at = now();
    long long last = lastLook_.load(std::memory_order_relaxed);
    // One thread looks; the others take the last answer.
    if (at - last < kLookEveryNanoseconds || !lastLook_.compare_exchange_strong(last, at)) return false;
    std::error_code error;
    if (std::filesystem::exists(path_, error)) seen_.store(true);
    return seen_.load();
}

void StopFileWatch::remove() const { std::remove(path_.c_str()); }

StopFileWatch* StopFileWatch::ofThisThread() { return current; }

}  // namespace sepdrin
