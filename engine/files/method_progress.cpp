// The progress of the running method, kept in atomics that the method's threads update.
#include "engine/files/method_progress.h"

#include <atomic>
#include <cmath>

namespace sepdrin {

namespace {

std::atomic<int> running{0};
std::atomic<long long> evaluations{0};
std::atomic<double> bestCost{NAN};
std::atomic<long long> stepsDone{0}, stepsTotal{0};
std::atomic<int> seriesHeld{0};

}  // namespace

MethodProgress methodProgress()
{
    MethodProgress p;
    p.running = running.load() > 0;
    if (!p.running) return p;
    p.evaluations = evaluations.load(std::memory_order_relaxed);
    const double best = bestCost.load(std::memory_order_relaxed);
    p.bestCost = std::isnan(best) ? 0.0 : best;
    p.stepsDone = stepsDone.load(std::memory_order_relaxed);
    p.stepsTotal = stepsTotal.load(std::memory_order_relaxed);
    return p;
}

ProgressReport::ProgressReport(bool series) : series_(series)
{
    if (series) seriesHeld.fetch_add(1);
    // A run of a series counts into the series' report.
    if (!series && seriesHeld.load() > 0) {
        running.fetch_add(1);
        return;
    }
    evaluations.store(0);
    bestCost.store(NAN);
    stepsDone.store(0);
    stepsTotal.store(0);
    running.fetch_add(1);
}

ProgressReport::~ProgressReport()
{
    running.fetch_sub(1);
    if (series_) seriesHeld.fetch_sub(1);
}

void ProgressReport::addEvaluations(long long count) { evaluations.fetch_add(count, std::memory_order_relaxed); }

void ProgressReport::offerCost(double cost)
{
    if (std::isnan(cost)) return;
    double best = bestCost.load(std::memory_order_relaxed);
    while ((std::isnan(best) || cost < best) &&
           !bestCost.compare_exchange_weak(best, cost, std::memory_order_relaxed)) {
    }
}

void ProgressReport::setSteps(long long done, long long total)
{
    if (seriesHeld.load() > 0) return;
    stepsDone.store(done, std::memory_order_relaxed);
    stepsTotal.store(total, std::memory_order_relaxed);
}

void ProgressReport::setRunsDone(long long done, long long total)
{
    stepsDone.store(done, std::memory_order_relaxed);
    stepsTotal.store(total, std::memory_order_relaxed);
}

}  // namespace sepdrin
