// The stop file "sepdrin35.stp" of a call's folder: a program (brinmol's Stop, or the close of
// its window) writes it to end the least squares, the evolution or the sampling that runs there.
// The call looks for it a few times a second, from any of its threads, and removes it at its end.
#pragma once

#include "engine/fitting/method_stop.h"

#include <atomic>
#include <chrono>
#include <string>

namespace sepdrin {

class StopFileWatch : public MethodStop {
public:
    // Watches `folder` for the life of the object, the stop of the calling thread's methods
    // (MethodStop::ofThisThread()). A stop file older than the watch is removed: it is an earlier
    // call's.
    explicit StopFileWatch(std::string folder);

    // True once the stop file has been seen; the folder is looked at most five times a second.
    // Safe from any thread.
    bool requested() override;
    // Removes the stop file: it ends this call only, also when it came too late to stop it.
    void remove() const;

private:
    std::string path_;
    std::atomic<bool> seen_{false};
    std::atomic<long long> lastLook_{0};
};

}  // namespace sepdrin
