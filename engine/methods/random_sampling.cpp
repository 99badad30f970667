// The random-sampling fit (sepdrin38): every fitted layer value is drawn uniformly between its
// minimum and its maximum, regardless of the best model; the best of the draws is kept.
#include "engine/methods/best_model.h"
#include "engine/calls/fit_call.h"
#include "engine/methods/fit_methods.h"
#include "engine/model/random.h"
#include "engine/methods/trial_loop.h"

#include <cmath>

namespace sepdrin {

namespace {

// (max − min)·r + min: min included, max excluded.
double between(double min, double max, float r)
{
    return (max - min) * static_cast<double>(r) + min;
}

void drawTrial(FitCall& call, const BestModel& best)
{
    UniformRandom& random = engineRandom();
    const FitSettings& s = call.settings();
    std::vector<LayerLine>& lines = call.lines();
    const std::size_t substrate = lines.size() - 1;

    for (std::size_t i = 0; i < substrate; ++i) {
        if (lines[i].thicknessMark == 0) continue;
        lines[i].thickness = between(s.thicknessMin, s.thicknessMax, random.next());
    }
    for (std::size_t i = 0; i <= substrate; ++i) {
        if (lines[i].roughnessMark == 0) continue;
        double v = between(s.roughnessMin, s.roughnessMax, random.next());
        // Cut to half its line's thickness, even below the roughness minimum.
        if (i < substrate && v > lines[i].thickness / 2.0) v = lines[i].thickness / 2.0;
        lines[i].roughness = v;
    }
    for (std::size_t i = 0; i <= substrate; ++i) {
        if (lines[i].nbMark == 0) continue;
        lines[i].nb1 = between(s.nbMin, s.nbMax, random.next());
        if (s.isDoubleFit()) {
            if (std::abs(best.nb1[i] - best.nb2[i]) < kCloseNb)
                lines[i].nb2 = lines[i].nb1;
            else
                lines[i].nb2 = between(s.nbMin, s.nbMax, random.next());
        }
        call.refreshDensities(i);
    }
}

}  // namespace

void randomSamplingCall(FitCall& call)
{
    call.prepare(" SEPDRIN38 : INPUT LAYER PARAMETERS");
    // The angular spread and the coef never change: the layer values alone are put back.
    long long trials = runTrials(
        call, [&](const BestModel& best) { drawTrial(call, best); },
        [&](const BestModel& best) { best.restoreLines(call); });
    call.finish(trials);
}

bool runRandomSampling(const std::string& folder)
{
    FitCall call(folder);
    return call.guarded(randomSamplingCall);
}

}  // namespace sepdrin
