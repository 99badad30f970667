// The strip under a fitting window's controls while a method past the step search runs: the line
// that says how far it has come (evaluations and best cost, or the sampler's steps and the
// evolution's generations with the time left), the bar of those steps, and the line at its end.
#pragma once

#include "brinmol/shared/fit_engine.h"
#include "brinmol/files/method_settings_file.h"
#include "brinmol/shared/start_fit.h"

#include <string>

namespace brinmol {

// "12 s", "3 min 5 s".
std::string durationText(double seconds);
// A cost to six significant digits: "74.635", ".50772".
std::string costText(double cost);
// The line at a method's end: the time of a finished call, or that the engine refused it (it
// ended before any result) or stopped it before its end.
std::string methodEndText(const std::string& caption, double seconds, bool stopRequested, const StartFitOutcome& outcome);

class MethodStrip {
public:
    void start(FitMethod method);
    // The progress the engine told, when it told any.
    void take(const MethodProgress& progress);

    struct View {
        std::string text;
        bool bar = false;  // the bar shows steps of `barMaximum`
        int barMaximum = 0, barValue = 0;
        std::string barFormat;
    };
    // What the strip shows `seconds` after the start; `stopping` once the stop file is made,
    // `closing` when the window closes at the end.
    View view(double seconds, bool stopping, bool closing);

    // The sampler counts its steps, the evolution its generations: their runs show a bar.
    bool hasBar() const;

private:
    FitMethod method_ = FitMethod::LeastSquares;
    MethodProgress last_;
    bool seen_ = false;
    long long firstStepSeen_ = -1;  // the steps (generations) done at the first report of one, and when
    double firstStepTime_ = 0.0;
};

}  // namespace brinmol
