// What a method past the step search hands out as it runs, to whoever runs it: each evaluation
// counted with its cost (the progress query and its watcher), and each improvement of the values
// with the curves they give (the listing's iteration block and the progress files of a call).
// A call is the host of its method (calls/fit_call.h); a program gives its own. The method's
// stop is that of the thread it runs on (method_stop.h).
#pragma once

namespace sepdrin {

class Residuals;
struct Values;

class MethodHost {
public:
    virtual ~MethodHost() = default;

    // One evaluation of the residuals made, its cost not a number where none could be made.
    virtual void countEvaluation(double cost) = 0;
    // Better values `v` met: their counter, cost and the curves of `curves`' last evaluation.
    virtual void improved(const Values& v, long long counter, double cost, const Residuals& curves) = 0;
};

}  // namespace sepdrin
