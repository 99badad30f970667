// The stop file of a call's folder, looked for at most five times a second.
#include "engine/calls/stop_file.h"

#include "common/file_io.h"
#include "engine/files/chain_file.h"

#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <filesystem>

namespace sepdrin {

namespace {

constexpr long long kLookEveryNanoseconds = 200'000'000;

long long now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

StopFileWatch::StopFileWatch(std::string folder) : path_(common::pathInFolder(folder, kStopFileName))
{
    // A stop file made before this call began is an earlier call's (one that was refused before it
    // could remove it): it must not end this one. The file system stamps a file with the coarse
    // clock, so the call's start is taken on that clock: a stop file made at once after the start
    // is never older than it.
    timespec start{};
    struct stat st {};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &start) == 0 && ::stat(path_.c_str(), &st) == 0 &&
        (st.st_mtim.tv_sec < start.tv_sec ||
         (st.st_mtim.tv_sec == start.tv_sec && st.st_mtim.tv_nsec < start.tv_nsec)))
        std::remove(path_.c_str());
}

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

}  // namespace sepdrin
