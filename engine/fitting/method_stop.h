// What ends a method before its end (the least squares, the evolution): the stop of the call or
// program that runs it on the calling thread, asked from any of the method's threads. A call's is
// the watch of its folder's stop file (calls/stop_file.h); a program gives its own.
#pragma once

#include <functional>

namespace sepdrin {

class MethodStop {
public:
    virtual ~MethodStop();
    MethodStop(const MethodStop&) = delete;
    MethodStop& operator=(const MethodStop&) = delete;

    // True once the method should stop. Safe from any thread.
    virtual bool requested() = 0;

    // The stop of the calling thread, or nullptr.
    static MethodStop* ofThisThread();

protected:
    // The stop of the calling thread for the life of the object (the one before it again after).
    MethodStop();

private:
    MethodStop* outer_;
};

// A stop asked of a function, which the method's threads may call at once.
class StopCallback : public MethodStop {
public:
    explicit StopCallback(std::function<bool()> requested) : requested_(std::move(requested)) {}
    bool requested() override { return requested_(); }

private:
    std::function<bool()> requested_;
};

// The stop's answer, false without one.
inline bool stopRequested(MethodStop* stop) { return stop && stop->requested(); }

}  // namespace sepdrin
