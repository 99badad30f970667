// The stop of the method that runs on a thread.
#include "engine/fitting/method_stop.h"

namespace sepdrin {

namespace {

thread_local MethodStop* current = nullptr;

}  // namespace

MethodStop::MethodStop() : outer_(current) { current = this; }

MethodStop::~MethodStop() { current = outer_; }

MethodStop* MethodStop::ofThisThread() { return current; }

}  // namespace sepdrin
