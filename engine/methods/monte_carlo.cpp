// The Monte Carlo fit (sepdrin36): every fitted value is drawn at random around the best model
// found so far, within its bounds; a trial is kept when the total cost becomes strictly lower.
#include "engine/methods/best_model.h"
#include "engine/calls/fit_call.h"
#include "engine/methods/fit_methods.h"
#include "engine/model/random.h"
#include "engine/methods/trial_loop.h"

#include <cmath>

namespace sepdrin {

namespace {

// best + (r − 0.5)·step, limited first to max, then to min.
double around(double best, float r, double step, double min, double max)
{
    double v = best + static_cast<double>(r - 0.5f) * step;
    if (v > max) v = max;
    if (v < min) v = min;
    return v;
}

// From 0.75 up to (not including) 1.25 times the best value.
double scaled(double best, float r)
{
    return best * (0.5 * (static_cast<double>(r) + 1.5));
}

void drawTrial(FitCall& call, const BestModel& best)
{
    UniformRandom& random = engineRandom();
    FitSettings& s = call.settings();
    std::vector<LayerLine>& lines = call.lines();
    const std::size_t substrate = lines.size() - 1;

    if (s.fitResolution != 0) {
        Resolution& resolution = call.resolution();
        resolution.halfAngularSpread = scaled(best.halfAngularSpread, random.next());
        resolution.refreshDerived();
        call.rebuildGrids();
    }
    if (s.fitCoef == 1) {
        s.coef = scaled(best.coef, random.next());
        call.rescale();
    }
    for (std::size_t i = 0; i < substrate; ++i) {
        if (lines[i].thicknessMark == 0) continue;
        lines[i].thickness = around(best.thickness[i], random.next(), s.thicknessStep, s.thicknessMin, s.thicknessMax);
    }
    for (std::size_t i = 0; i <= substrate; ++i) {
        if (lines[i].roughnessMark == 0) continue;
        double v = best.roughness[i] + static_cast<double>(random.next() - 0.5f) * s.roughnessStep;
        // Above half its line's thickness, the roughness stays at its best value.
        if (i < substrate && v > lines[i].thickness / 2.0) v = best.roughness[i];
        if (v > s.roughnessMax) v = s.roughnessMax;
        if (v < s.roughnessMin) v = s.roughnessMin;
        lines[i].roughness = v;
    }
    for (std::size_t i = 0; i <= substrate; ++i) {
        if (lines[i].nbMark == 0) continue;
        lines[i].nb1 = around(best.nb1[i], random.next(), s.nbStep, s.nbMin, s.nbMax);
        if (s.isDoubleFit()) {
            if (std::abs(best.nb1[i] - best.nb2[i]) < kCloseNb)
                lines[i].nb2 = lines[i].nb1;
            else
                lines[i].nb2 = around(best.nb2[i], random.next(), s.nbStep, s.nbMin, s.nbMax);
        }
        call.refreshDensities(i);
    }
}

void restoreBest(FitCall& call, const BestModel& best)
{
    FitSettings& s = call.settings();
    best.restoreLines(call);
    call.resolution().halfAngularSpread = best.halfAngularSpread;
    s.coef = best.coef;
    if (s.fitResolution != 0) {
        call.resolution().refreshDerived();
        call.rebuildGrids();
    }
    if (s.fitCoef == 1) call.rescale();
}

}  // namespace

void monteCarloCall(FitCall& call)
{
    call.prepare(" SEPDRIN36 : INPUT LAYER PARAMETERS");
    long long trials = runTrials(
        call, [&](const BestModel& best) { drawTrial(call, best); },
        [&](const BestModel& best) { restoreBest(call, best); });
    call.finish(trials);
}

bool runMonteCarlo(const std::string& folder)
{
    FitCall call(folder);
    return call.guarded(monteCarloCall);
}

}  // namespace sepdrin
