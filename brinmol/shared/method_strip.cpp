#include "brinmol/shared/method_strip.h"

#include "brinmol/files/fit_numbers.h"
#include "platform/trim.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brinmol {

std::string durationText(double seconds)
{
    char text[48];
    if (seconds < 10) std::snprintf(text, sizeof text, "%.2g s", seconds);
    else if (seconds < 120) std::snprintf(text, sizeof text, "%.0f s", seconds);
    else std::snprintf(text, sizeof text, "%.0f min %.0f s", std::floor(seconds / 60), std::fmod(seconds, 60));
    return text;
}

std::string costText(double cost)
{
    return platform::trimBlanks(generalText(numericValue(QString::number(cost, 'g', 6).toStdString())));
}

std::string methodEndText(const std::string& caption, double seconds, bool stopRequested, const StartFitOutcome& outcome)
{
    if (outcome.end == StartFitEnd::Finished)
        return caption + " ended after " + durationText(seconds) + (stopRequested ? ", stopped" : "");
    if (stopRequested) return caption + " stopped after " + durationText(seconds) + ", before any result";
    // The status file of a full disk is the one the start wrote, not the engine's word.
    if (outcome.diskFull) return caption + " stopped after " + durationText(seconds) + ": the disk is full";
    if (outcome.status == '0') return caption + " refused by the engine: nothing fitted (the reason is in the fit listing)";
    return caption + " stopped before its end after " + durationText(seconds);
}

void MethodStrip::start(FitMethod method)
{
    *this = MethodStrip{};
    method_ = method;
}

void MethodStrip::take(const MethodProgress& progress)
{
    last_ = progress;
    seen_ = true;
}

bool MethodStrip::hasBar() const
{
    return method_ == FitMethod::PosteriorSampling || method_ == FitMethod::DifferentialEvolution;
}

MethodStrip::View MethodStrip::view(double seconds, bool stopping, bool closing)
{
    View v;
    const std::string caption = methodCaptions()[size_t(method_)];
    const bool sampling = method_ == FitMethod::PosteriorSampling;
    // A library whose method tells nothing of its progress: the time so far.
    v.text = !seen_ ? caption + " running, " + durationText(seconds)
                    : caption + ": " + std::to_string(last_.evaluations) + " evaluations, best cost " + costText(last_.bestCost);
    if (seen_ && hasBar() && last_.stepsTotal > 0) {
        const long long done = std::min(last_.stepsDone, last_.stepsTotal);
        const int scale = last_.stepsTotal > 1000000 ? int(last_.stepsTotal / 1000000 + 1) : 1;
        const std::string unit = sampling ? "step" : "generation";
        v.bar = true;
        v.barMaximum = int(last_.stepsTotal / scale);
        v.barValue = int(done / scale);
        v.barFormat = std::to_string(done) + " of " + std::to_string(last_.stepsTotal) + " " + unit + "s";
        v.text = caption + ": " + unit + " " + std::to_string(done) + " of " + std::to_string(last_.stepsTotal);
        // The time left at the pace of the steps since the first one seen: the sampler's start
        // (its least-squares fit) is no step. The evolution may end before its most generations,
        // when it has found its basin.
        if (firstStepSeen_ < 0 && done > 0) {
            firstStepSeen_ = done;
            firstStepTime_ = seconds;
        }
        if (firstStepSeen_ >= 0 && done > firstStepSeen_) {
            const double perStep = (seconds - firstStepTime_) / double(done - firstStepSeen_);
            v.text += ", time left " + durationText(perStep * double(last_.stepsTotal - done));
        }
    }
    if (closing) v.text += " (stopping; the window closes at the end)";
    else if (stopping) v.text += sampling ? " (stopping after this step)" : " (stopping)";
    return v;
}

}  // namespace brinmol
