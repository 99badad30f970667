// The step search (sepdrin35): each fitted value in turn is moved one step down and one step up,
// a move kept only when the total cost becomes strictly lower; iterations repeat while they
// improve, up to max iterations.
#include "engine/calls/fit_call.h"
#include "engine/methods/fit_methods.h"
#include "engine/model/random.h"
#include "engine/methods/search_order.h"

#include <cmath>

namespace sepdrin {

namespace {

// A start value moved by one step: direction −1 down, +1 up, 0 the start value itself.
double moved(double start, double step, int direction)
{
    if (direction < 0) return start - step;
    if (direction > 0) return start + step;
    return start;
}

class StepSearch {
public:
    explicit StepSearch(FitCall& call)
        : call_(call), s_(call.settings()), lines_(call.lines()), layers_(call.parameters().layerCount()),
          order_(initialOrder(layers_))
    {
    }

    void run();

private:
    // Evaluates the current values; a strictly lower total cost is accepted and written out.
    bool trial();
    // The down and the up trial of one value: place(d) puts the value moved by d in place with
    // what depends on it, evaluated(d) says whether that value lies within its bounds. The best
    // of the start, down and up values is put back at the end.
    template <class Place, class Evaluated>
    void downAndUp(Place place, Evaluated evaluated);

    void resolutionTrials();
    void coefficientTrials();
    void thicknessTrials();
    void roughnessTrials();
    void nbTrials();
    void secondNbTrials();

    FitCall& call_;
    FitSettings& s_;
    std::vector<LayerLine>& lines_;
    const int layers_;  // N; the substrate is line N (0-based)
    std::vector<int> order_;
    long long iteration_ = 0;
    double best_ = 0.0;
    bool improved_ = false;
};

bool StepSearch::trial()
{
    double cost = call_.totalCost();
    if (!(cost < best_)) return false;
    call_.writeProgress(iteration_, cost);
    best_ = cost;
    improved_ = true;
    return true;
}

template <class Place, class Evaluated>
void StepSearch::downAndUp(Place place, Evaluated evaluated)
{
    int best = 0;
    for (int direction : {-1, 1}) {
        if (!evaluated(direction)) continue;
        place(direction);
        if (trial()) best = direction;
    }
    place(best);
}

void StepSearch::resolutionTrials()
{
    Resolution& resolution = call_.resolution();
    const double start = resolution.halfAngularSpread;
    const double step = s_.resolutionStep;
    downAndUp(
        [&](int d) {
            resolution.halfAngularSpread = moved(start, step, d);
            resolution.refreshDerived();
            call_.rebuildGrids();
        },
        [&](int d) { return d > 0 || moved(start, step, d) >= 0.0; });
}

void StepSearch::coefficientTrials()
{
    const double start = s_.coef;
    const double factor = s_.multiplicationFactor;
    downAndUp(
        [&](int d) {
            s_.coef = d < 0 ? start * factor : d > 0 ? start / factor : start;
            call_.rescale();
        },
        [](int) { return true; });
}

void StepSearch::thicknessTrials()
{
    newRandomOrder(order_, engineRandom());
    for (int i = 0; i < layers_; ++i) {
        LayerLine& line = lines_[static_cast<std::size_t>(order_[static_cast<std::size_t>(i)])];
        if (line.thicknessMark == 0) continue;
        const double start = line.thickness;
        const double step = s_.thicknessStep * static_cast<double>(line.thicknessMark);
        downAndUp([&](int d) { line.thickness = moved(start, step, d); },
                  [&](int d) {
                      double v = moved(start, step, d);
                      return d < 0 ? v >= s_.thicknessMin : v <= s_.thicknessMax;
                  });
    }
}

void StepSearch::roughnessTrials()
{
    newRandomOrder(order_, engineRandom());
    for (int i = 0; i <= layers_; ++i) {
        const int at = order_[static_cast<std::size_t>(i)];
        LayerLine& line = lines_[static_cast<std::size_t>(at)];
        if (line.roughnessMark == 0) continue;
        const double start = line.roughness;
        const double step = s_.roughnessStep * static_cast<double>(line.roughnessMark);
        downAndUp([&](int d) { line.roughness = moved(start, step, d); },
                  [&](int d) {
                      double v = moved(start, step, d);
                      if (d < 0) return v >= s_.roughnessMin;
                      // At most half the thickness of its own line and of the line above.
                      if (!(v <= s_.roughnessMax)) return false;
                      if (at != layers_ && v > line.thickness / 2.0) return false;
                      if (at != 0 && v > lines_[static_cast<std::size_t>(at - 1)].thickness / 2.0) return false;
                      return true;
                  });
    }
}

void StepSearch::nbTrials()
{
    newRandomOrder(order_, engineRandom());
    const bool twoSpectra = s_.isDoubleFit();
    for (int i = 0; i <= layers_; ++i) {
        const std::size_t at = static_cast<std::size_t>(order_[static_cast<std::size_t>(i)]);
        LayerLine& line = lines_[at];
        if (line.nbMark == 0) continue;
        const double start1 = line.nb1, start2 = line.nb2;
        const double step = s_.nbStep * static_cast<double>(line.nbMark);
        // Equal Nb of the two spectra move together.
        const bool together = twoSpectra && std::abs(start1 - start2) < kCloseNb;
        downAndUp(
            [&](int d) {
                line.nb1 = moved(start1, step, d);
                if (together) line.nb2 = moved(start2, step, d);
                call_.refreshDensities(at);
            },
            [&](int d) {
                double v = moved(start1, step, d);
                return d < 0 ? v >= s_.nbMin : v <= s_.nbMax;
            });
    }
}

void StepSearch::secondNbTrials()
{
    newRandomOrder(order_, engineRandom());
    for (int i = 0; i <= layers_; ++i) {
        const std::size_t at = static_cast<std::size_t>(order_[static_cast<std::size_t>(i)]);
        LayerLine& line = lines_[at];
        if (line.nbMark == 0 || !(std::abs(line.nb1 - line.nb2) >= kCloseNb)) continue;
        const double start = line.nb2;
        const double step = s_.nbStep * static_cast<double>(line.nbMark);
        downAndUp(
            [&](int d) {
                line.nb2 = moved(start, step, d);
                call_.refreshDensities(at);
            },
            [&](int d) {
                double v = moved(start, step, d);
                return d < 0 ? v >= s_.nbMin : v <= s_.nbMax;
            });
    }
}

void StepSearch::run()
{
    if (s_.maxIterations > 0) {
        best_ = call_.totalCost();
        do {
            ++iteration_;
            call_.beginIteration();
            improved_ = false;
            if (s_.fitResolution != 0) resolutionTrials();
            if (s_.fitCoef == 1) coefficientTrials();
            thicknessTrials();
            roughnessTrials();
            nbTrials();
            if (s_.isDoubleFit()) secondNbTrials();
            call_.writeIterationBlock(iteration_, best_);
        } while (improved_ && iteration_ < s_.maxIterations);
    }
    call_.finish(iteration_);
}

}  // namespace

void stepSearchCall(FitCall& call)
{
    call.prepare(" Sepdrin35 : INPUT LAYER PARAMETERS");
    StepSearch(call).run();
}

bool runStepSearch(const std::string& folder)
{
    FitCall call(folder);
    return call.guarded(stepSearchCall);
}

}  // namespace sepdrin
