// One smeared curve of a data set, on one thread, five ways on the same points: every point's
// exact Gaussian from the shared fine grid (shared_grid_smearing.h); the engine's resolution window
// (the fine grid and the 21-point windows, `smearing = part`); the residuals of the methods with
// the window and with the exact Gaussian (`smearing = gaussian`, their default), which add the
// residuals themselves; and the reflectivity at the data points alone, unsmeared (the floor). Each
// evaluation takes the stack anew, as a fit's does.
//
// Cases: a 500 Å nickel film on silicon, 135 points at 5 % dQ/Q; the same film at 8.6 % dQ/Q on
// 251 points spaced by 1.2 % in k, which sample its shortest fringe (π/500 Å⁻¹ in k) more than
// five times a period. dQ/Q is the full width at half maximum, as the boxes give it.
// "fine_per_point" is the reflectivities computed per data point. Beside them, what the shared
// grid costs to make, and its weights alone to make again.
#include "engine/fitting/residuals.h"
#include "engine/calls/fit_call.h"
#include "engine/model/shared_grid_smearing.h"
#include "engine/model/model.h"
#include "engine/model/resolution.h"
#include "engine/model/worker_pool.h"

#include "model_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using namespace enginetest;

const std::vector<Layer> kFilm{{0, 0, 0.0941, 0.0941, 0, 0, 0, 500.0, 0, 4.0}, {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 2.0}};

// The stack of layer lines (the engine's or the fixture's) as the engine's model gives it to the
// kernel, with the arrays it points into.
struct KernelStack {
    std::vector<std::complex<double>> density;
    std::vector<double> thickness, roughness;
    reflectivity::LayerStack stack;

    template <class Line>
    explicit KernelStack(const std::vector<Line>& lines)
    {
        for (const Line& l : lines) {
            density.emplace_back(l.nb1, l.absorption == 0.0 ? 0.0 : -l.absorption / sepdrin::kAbsorptionDivisor);
            thickness.push_back(l.thickness);
            roughness.push_back(l.roughness);
        }
        stack.layers = static_cast<int>(lines.size()) - 1;
        stack.density = density.data();
        stack.thickness = thickness.data();
        stack.roughness = roughness.data();
    }
    KernelStack(const KernelStack&) = delete;
    KernelStack& operator=(const KernelStack&) = delete;
};

struct Case {
    double fullWidth;  // dQ/Q
    std::vector<double> k;
};

Case caseOf(int number)
{
    Case c;
    if (number == 0) {
        c.fullWidth = 0.05;
        for (int i = 0; i < 135; ++i) c.k.push_back(0.005 + 0.095 * i / 134.0);
    } else {
        c.fullWidth = 0.086;
        for (double k = 0.005; k <= 0.1; k *= 1.012) c.k.push_back(k);
    }
    return c;
}

// The film's folder with data at the case's points, its call prepared: the spectrum, the grid of
// the window, the resolution. Made once a case.
struct Prepared {
    enginebench::BenchFolder folder;
    std::unique_ptr<sepdrin::FitCall> call;
};

sepdrin::FitCall& callOf(int number)
{
    static std::unique_ptr<Prepared> prepared[2];
    std::unique_ptr<Prepared>& p = prepared[number];
    if (!p) {
        p = std::make_unique<Prepared>();
        const Case c = caseOf(number);
        Parameters model;
        model.fixedAngle = 1;
        model.constantDl = 1;
        model.angularSpreadAngle = c.fullWidth;
        model.layers = kFilm;
        std::vector<Point> points;
        for (double k : c.k) points.push_back({k, 1e-3, 1e-4});
        enginebench::write(std::filesystem::path(p->folder.path()) / "sepdrin35.in", model.text());
        enginebench::write(std::filesystem::path(p->folder.path()) / "data1.dat", curveFile("TV0100.00 nickel", points));
        p->call = std::make_unique<sepdrin::FitCall>(p->folder.path());
        p->call->prepare(" bench");
    }
    return *p->call;
}

enum Way { Exact, Window, ResidualsWindow, ResidualsGaussian, Unsmeared };
const char* const kWayNames[] = {"exact Gaussian, shared grid", "window", "residuals, window",
                                 "residuals, exact Gaussian", "unsmeared"};

void smearedCurve(benchmark::State& state)
{
    const int number = static_cast<int>(state.range(0));
    const Way way = static_cast<Way>(state.range(1));
    reflectivity::setEvaluationThreads(1);
    sepdrin::FitCall& call = callOf(number);
    const sepdrin::Spectrum& spectrum = call.spectrum(1);
    const std::vector<sepdrin::LayerLine>& lines = call.lines();
    sepdrin::SpectrumModel model;
    model.setAllDensities(lines, 1);
    sepdrin::CostSettings settings = call.costSettings();
    const std::size_t n = spectrum.k.size();
    std::vector<double> out(n), fine;
    double finePoints = 0.0;

    if (way == Exact) {
        const KernelStack kernelStack(lines);
        const reflectivity::LayerStack& stack = kernelStack.stack;
        reflectivity::GaussianSmearing smearing;
        const double sigmaPerFullWidth = 1.0 / (2.0 * std::sqrt(2.0 * std::log(2.0)));
        smearing.build(spectrum.k.data(), caseOf(number).fullWidth * sigmaPerFullWidth, n,
                       reflectivity::smearingDesignOf(stack));
        reflectivity::StackKernel kernel;
        for (auto _ : state) {
            kernel.prepare(stack);
            smearing.curve(kernel, fine, out.data());
            benchmark::DoNotOptimize(out.data());
        }
        finePoints = static_cast<double>(smearing.nodes().size());
    } else if (way == Window || way == Unsmeared) {
        sepdrin::FineGrid points;
        points.k = spectrum.k;
        const sepdrin::FineGrid& grid = way == Window ? call.grid(1) : points;
        for (auto _ : state) {
            model.curve(lines, grid, spectrum, settings);
            benchmark::DoNotOptimize(model.modelReflectivity().data());
        }
        finePoints = static_cast<double>(grid.size());
    } else {
        sepdrin::ResidualOptions options;
        options.cost = sepdrin::CostKind::Chi2;
        options.smearing = way == ResidualsWindow ? sepdrin::Smearing::Part : sepdrin::Smearing::Gaussian;
        sepdrin::Residuals residuals(call, options);
        const sepdrin::Values values = sepdrin::currentValues(call);
        std::vector<double> t, costs;
        for (auto _ : state) benchmark::DoNotOptimize(residuals.at(values, false, t, costs));
        finePoints = static_cast<double>(call.grid(1).size());
        if (way == ResidualsGaussian) {
            const KernelStack kernelStack(lines);
            reflectivity::GaussianSmearing smearing;
            const double sigmaPerFullWidth = 1.0 / (2.0 * std::sqrt(2.0 * std::log(2.0)));
            smearing.build(spectrum.k.data(), caseOf(number).fullWidth * sigmaPerFullWidth, n,
                           reflectivity::smearingDesignOf(kernelStack.stack));
            finePoints = static_cast<double>(smearing.nodes().size());
        }
    }
    reflectivity::setEvaluationThreads(0);
    state.SetLabel(std::string(number == 0 ? "5 %, 135 points: " : "8.6 %, 251 points: ") + kWayNames[way]);
    state.counters["fine_per_point"] = finePoints / static_cast<double>(n);
}
// With repetitions, "min" is the least disturbed by other programs on a busy machine.
BENCHMARK(smearedCurve)->ArgsProduct({{0, 1}, {Exact, Window, ResidualsWindow, ResidualsGaussian, Unsmeared}})
    ->Unit(benchmark::kMicrosecond)->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

// The shared grid and its weights made for the case's points and the film, and the weights alone
// made again for a σ 5 % wider on the same grid (a fitted resolution that moved).
void smearingBuild(benchmark::State& state)
{
    const int number = static_cast<int>(state.range(0));
    const Case c = caseOf(number);
    const KernelStack film(kFilm);
    const reflectivity::SmearingDesign design = reflectivity::smearingDesignOf(film.stack);
    std::vector<double> sigma, wider;
    for (double k : c.k) {
        sigma.push_back(c.fullWidth * k / (2.0 * std::sqrt(2.0 * std::log(2.0))));
        wider.push_back(1.05 * sigma.back());
    }
    reflectivity::GaussianSmearing smearing;
    smearing.build(c.k.data(), sigma.data(), c.k.size(), design);
    bool turn = false;
    for (auto _ : state) {
        if (state.range(1) == 0) {
            smearing.build(c.k.data(), sigma.data(), c.k.size(), design);
        } else {
            turn = !turn;
            if (!smearing.reweigh(turn ? wider.data() : sigma.data())) state.SkipWithError("the grid does not reach");
        }
        benchmark::DoNotOptimize(smearing.nodes().data());
    }
    state.SetLabel(std::string(number == 0 ? "5 %, 135 points: " : "8.6 %, 251 points: ") +
                   (state.range(1) == 0 ? "grid and weights" : "weights alone"));
}
BENCHMARK(smearingBuild)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond)->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

// A fit's evaluations with the exact Gaussian, each of the residuals at the film's values moved
// by a difference step in turn (its thickness, then its Nb), as a least squares' Jacobian moves
// them: with the film's Nb 6 % above the start's, its critical edge past what the grid of the
// start serves, beside the same steps around the start (the floor, the start's grid serving
// every step).
void movingNb(benchmark::State& state)
{
    const int number = static_cast<int>(state.range(0));
    const bool moved = state.range(1) != 0;
    reflectivity::setEvaluationThreads(1);
    sepdrin::FitCall& call = callOf(number);
    sepdrin::ResidualOptions options;
    options.cost = sepdrin::CostKind::Chi2;
    options.smearing = sepdrin::Smearing::Gaussian;
    sepdrin::Residuals residuals(call, options);
    std::vector<sepdrin::Values> steps;
    for (int step = 0; step < 3; ++step) {
        sepdrin::Values v = sepdrin::currentValues(call);
        sepdrin::LayerLine& film = v.lines[0];
        if (moved) film.nb1 = film.nb2 = film.nb1 * 1.06;
        if (step == 1) film.thickness *= 1.0 + 1e-4;
        if (step == 2) film.nb1 = film.nb2 = film.nb1 * (1.0 + 1e-4);
        steps.push_back(v);
    }
    std::vector<double> t, costs;
    std::size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(residuals.at(steps[at], false, t, costs));
        at = (at + 1) % steps.size();
    }
    reflectivity::setEvaluationThreads(0);
    state.SetLabel(std::string(number == 0 ? "5 %, 135 points: " : "8.6 %, 251 points: ") +
                   (moved ? "film's Nb +6 %, steps" : "steps at the start (floor)"));
}
BENCHMARK(movingNb)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond)->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
