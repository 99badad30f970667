// How far a call of least squares, differential evolution or the sampler has come, for a
// program that runs the call on one thread and asks on another: evaluations of the cost so far,
// the best cost, and the steps done of all (sampler steps, or generations of the evolution).
#pragma once

namespace sepdrin {

struct MethodProgress {
    bool running = false;
    long long evaluations = 0;
    double bestCost = 0.0;
    long long stepsDone = 0, stepsTotal = 0;
};

// What the running call has reported; `running` false (and zeros) between calls.
MethodProgress methodProgress();

// Marks one call as running for its life: the counts start from zero. A series holds one
// report for its whole length (`series`): the calls of its runs then count into it, and its
// steps are the runs done of all (setRunsDone), whatever steps the runs' methods report.
class ProgressReport {
public:
    explicit ProgressReport(bool series = false);
    ~ProgressReport();
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;

    // Safe from any thread.
    static void addEvaluations(long long count);
    // The best cost is the lowest offered.
    static void offerCost(double cost);
    static void setSteps(long long done, long long total);
    static void setRunsDone(long long done, long long total);

private:
    bool series_;
};

}  // namespace sepdrin
