// Whole fits through the engine's files: a step search of 200 points with resolution and five
// fitted parameters, and brute-force sweeps of 10⁴ combinations of a 3-layer and of a 50-layer
// stack. Each reports its wall time and the evaluations of the total cost per second. The
// 50-layer sweep runs as the engine did before its wider path and its threads (AVX2, one
// thread: "before"), as it does now (the best path, every core: "now") and on the best path
// with one thread.
//
// Sweeps that must scale with the threads, each on one thread and on the default threads in
// the same run (the ratio of the two is the figure): 120 thicknesses of one layer of a 300-line
// stack on 843 fine points, and 10⁴ combinations of a 10-line stack. Then one progress write
// of a 300-line model with a 500-point curve, whole and split into its formatting and its three
// file replacements, beside its floors: the same numbers through std::to_chars, and the same
// bytes written into files kept open.
//
// Least squares and differential evolution beside the step search on a nickel film and a
// nickel/titanium bilayer (methodFit). One evaluation of the residuals with model additions
// beside the same curve without them (additionsEvaluation), and of a DMPC bilayer with solvent
// and leaflets beside the same model typed as plain lines (componentsEvaluation).
//
// The uncertainties written at the end of a fit ("sepdrin35.ou3") beside the step-search fit
// itself, for the 300-line stack and for the examples' nickel film as the fitting program's
// walk-through fits it: the whole fit (the uncertainties included), and the uncertainties alone
// with their share of the fit's time.
#include "engine/calls/fit_call.h"
#include "engine/methods/fit_methods.h"
#include "engine/model/kernel.h"
#include "engine/model/random.h"
#include "engine/model/worker_pool.h"
#include "engine_fixture.h"
#include "engine/calls/evolution_call.h"
#include "engine/calls/method_end.h"
#include "engine/fitting/least_squares.h"
#include "method_fixture.h"
#include "evolution_seeds.h"
#include "model_folder.h"

#include <benchmark/benchmark.h>

#include "common/file_io.h"
#include "engine/files/result_files.h"
#include "engine/fitting/uncertainties.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using enginebench::read;
using enginebench::write;

// A folder holding a fit of three layers on silicon to 200 points (0.008 to 0.107 Å⁻¹) that the
// engine computed from the model; the starting model is off by a few steps.
class FitFolder : public enginebench::BenchFolder {
public:
    explicit FitFolder(enginetest::Parameters p, std::vector<enginetest::Layer> layers = {}, int points = 200,
                       double dk = 0.0005)
    {
        p.angularSpreadWave = 0.02;
        p.wavelengthSpread = 0.05;
        p.layers = {{0, 0, 0.0, 0.0, 0, 0, 0, 0.0, 0, 0.0},
                    {0, 0, 0.06, 0.06, 1e-4, 0, 0, 120.0, 0, 4.0},
                    {0, 0, 0.02, 0.02, 0, 0, 0, 250.0, 0, 6.0},
                    {0, 0, 0.045, 0.045, 0, 0, 0, 80.0, 0, 5.0},
                    {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 3.0}};
        if (!layers.empty()) p.layers = std::move(layers);
        std::vector<enginetest::Point> grid;
        for (int i = 0; i < points; ++i) grid.push_back({0.008 + dk * i, 1e-3, 1e-4});
        enginebench::writeModelData(path_, p, grid, "TV0001.00 model");
        parameters_ = p;
    }

    // Marks and starts the fit; `mark` changes the layer table.
    template <class Mark>
    void setUp(Mark mark)
    {
        enginetest::Parameters p = parameters_;
        mark(p);
        write(path_ / "sepdrin35.in", p.text());
        write(path_ / "sepdrin35.ou1", "0\r\n");
    }

private:
    enginetest::Parameters parameters_;
};

template <class Folder, class Method>
void runFit(benchmark::State& state, Folder& folder, Method method)
{
    long long evaluations = 0;
    int finePoints = 0;
    for (auto _ : state) {
        sepdrin::FitCall call(folder.path());
        if (!call.guarded(method)) state.SkipWithError("the fit stopped");
        evaluations += call.evaluations();
        finePoints = call.grid(1).size();
    }
    state.counters["fine_points"] = finePoints;
    state.counters["evaluations"] =
        benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kAvgIterations);
    state.counters["evaluations_per_s"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
}

void stepSearchFit(benchmark::State& state)
{
    FitFolder folder{enginetest::Parameters{}};
    folder.setUp([](enginetest::Parameters& p) {
        p.maxIterations = 40;
        p.thickness = {0, 1000, 1};
        p.roughness = {0, 20, 0.5};
        p.nb = {0.0, 0.1, 0.001};
        p.layers[1].thicknessMark = 1;
        p.layers[1].thickness = 116.0;
        p.layers[3].thicknessMark = 1;
        p.layers[3].thickness = 84.0;
        p.layers[2].roughnessMark = 1;
        p.layers[2].roughness = 4.5;
        p.layers[1].nbMark = 1;
        p.layers[1].nb1 = p.layers[1].nb2 = 0.058;
        p.layers[3].nbMark = 1;
        p.layers[3].nb1 = p.layers[3].nb2 = 0.047;
    });
    runFit(state, folder, sepdrin::stepSearchCall);
}
BENCHMARK(stepSearchFit)->Unit(benchmark::kMillisecond)->UseRealTime();

void bruteForceSweep(benchmark::State& state)
{
    // Four digits of ten values each.
    FitFolder folder{enginetest::Parameters{}};
    folder.setUp([](enginetest::Parameters& p) {
        p.maxIterations = 1;
        p.thickness = {75, 84, 1};
        p.roughness = {1, 10, 1};
        p.nb = {0.040, 0.0495, 0.001};
        p.layers[3].thicknessMark = 1;
        p.layers[3].roughnessMark = 1;
        p.layers[3].nbMark = 1;
        p.layers[4].roughnessMark = 1;
    });
    runFit(state, folder, sepdrin::bruteForceCall);
}
BENCHMARK(bruteForceSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

void bruteForceSweep50(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));  // 0 before, 1 now, 2 now on one thread
    const bool now = mode != 0;
    FitFolder folder{enginetest::Parameters{}, enginebench::multilayer(50)};
    folder.setUp([](enginetest::Parameters& p) {
        p.maxIterations = 1;
        p.thickness = {55, 64, 1};
        p.roughness = {1, 10, 1};
        p.nb = {0.090, 0.0995, 0.001};
        p.layers[25].thicknessMark = 1;
        p.layers[25].roughnessMark = 1;
        p.layers[25].nbMark = 1;
        p.layers[49].roughnessMark = 1;
    });
    if (!now) reflectivity::useKernelPath(reflectivity::KernelPath::Avx2);
    if (mode != 1) reflectivity::setEvaluationThreads(1);
    state.SetLabel(mode == 0 ? "before" : mode == 1 ? "now" : "now, one thread");
    runFit(state, folder, sepdrin::bruteForceCall);
    reflectivity::useBestKernelPath();
    reflectivity::setEvaluationThreads(0);
}
BENCHMARK(bruteForceSweep50)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Arg: 1 for one thread, 0 for the default threads.
void runWithThreads(benchmark::State& state, FitFolder& folder)
{
    const int threads = static_cast<int>(state.range(0));
    reflectivity::setEvaluationThreads(threads);
    state.SetLabel(threads == 1 ? "one thread" : std::to_string(reflectivity::evaluationThreads()) + " threads");
    runFit(state, folder, sepdrin::bruteForceCall);
    reflectivity::setEvaluationThreads(0);
}

void bruteForceSweep300(benchmark::State& state)
{
    // One thickness in the middle of the stack over 120 values; the data are the model's with
    // that layer at 60 Å, so the cost falls over the first half of the sweep.
    static FitFolder folder{enginetest::Parameters{}, enginebench::multilayer(300), 312, 0.0005};
    folder.setUp([](enginetest::Parameters& p) {
        p.maxIterations = 1;
        p.thickness = {1, 120, 1};
        p.layers[150].thicknessMark = 1;
    });
    runWithThreads(state, folder);
}
BENCHMARK(bruteForceSweep300)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void bruteForceSweep10(benchmark::State& state)
{
    // Four digits of ten values each on a 10-line stack.
    static FitFolder folder{enginetest::Parameters{}, enginebench::multilayer(10)};
    folder.setUp(enginebench::markFourDigitSweep);
    runWithThreads(state, folder);
}
BENCHMARK(bruteForceSweep10)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void monteCarlo300(benchmark::State& state)
{
    // 200 trials around a start off by a few steps in three thicknesses of the 300-line stack:
    // many trials accepted, each with its progress write. Second argument 1: the resolution
    // fitted too, every trial with its fine grids rebuilt and their listing line.
    static FitFolder folder{enginetest::Parameters{}, enginebench::multilayer(300), 312, 0.0005};
    const bool resolution = state.range(1) != 0;
    folder.setUp([resolution](enginetest::Parameters& p) {
        p.maxIterations = 200;
        p.fitResolution = resolution ? 1 : 0;
        p.thickness = {40, 80, 2};
        for (int line : {100, 150, 200}) {
            p.layers[static_cast<std::size_t>(line)].thicknessMark = 1;
            p.layers[static_cast<std::size_t>(line)].thickness += 6;
        }
    });
    const int threads = static_cast<int>(state.range(0));
    reflectivity::setEvaluationThreads(threads);
    state.SetLabel(threads == 1 ? "one thread" : std::to_string(reflectivity::evaluationThreads()) + " threads");
    long long accepted = 0;
    for (auto _ : state) {
        sepdrin::engineRandom() = sepdrin::UniformRandom();
        {
            sepdrin::FitCall call(folder.path());
            if (!call.guarded(sepdrin::monteCarloCall)) state.SkipWithError("the fit stopped");
        }
        // The fit's improvements counted in its listing (a megabyte), outside the time.
        state.PauseTiming();
        std::string listing = read(std::filesystem::path(folder.path()) / "sepdrin35.out");
        for (std::size_t at = listing.find(" Resol.:"); at != std::string::npos; at = listing.find(" Resol.:", at + 1))
            ++accepted;
        state.ResumeTiming();
    }
    reflectivity::setEvaluationThreads(0);
    state.counters["accepted"] = benchmark::Counter(static_cast<double>(accepted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(monteCarlo300)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A prepared call of a 300-line model with a 500-point curve, evaluated once.
struct WriteCase {
    FitFolder folder{enginetest::Parameters{}, enginebench::multilayer(300), 312, 0.0005};
    sepdrin::FitCall call{folder.path()};
    double cost = 0.0;
    WriteCase()
    {
        folder.setUp([](enginetest::Parameters& p) { p.maxIterations = 1; });
        call.prepare(" SEPDRIN36 : INPUT LAYER PARAMETERS");
        cost = call.totalCost();
    }
    std::string curveName() { return call.parameters().curveFile(1); }
};

// Arg 0: the whole write; 1: its formatting alone; 2: its three file replacements alone.
void progressWrite(benchmark::State& state)
{
    WriteCase c;
    sepdrin::FitCall& call = c.call;
    const int part = static_cast<int>(state.range(0));
    state.SetLabel(part == 0 ? "whole" : part == 1 ? "formatting" : "file replacements");
    auto texts = [&] {
        sepdrin::FieldWriter fields;
        const sepdrin::Spectrum& s = call.spectrum(1);
        return std::pair{sepdrin::resultFileText(2.0 * call.resolution().halfAngularSpread, call.settings().coef,
                                                 sepdrin::reducedCost(c.cost, s.size(), 0, 0), 1, call.lines(), fields),
                         sepdrin::calculatedCurveText(sepdrin::runTagTitle(c.curveName(), s.title), s.k,
                                                      call.model(1).modelReflectivity(), fields)};
    };
    const auto [result, curve] = texts();
    const std::string folder = c.folder.path() + "/";
    for (auto _ : state) {
        if (part == 0) {
            call.writeProgress(1, c.cost);
        } else if (part == 1) {
            benchmark::DoNotOptimize(texts());
        } else {
            common::replaceFile(folder + sepdrin::kResultFileName, result);
            common::replaceFile(folder + c.curveName(), curve);
            common::replaceFile(folder + sepdrin::kStatusFileName, "1\r\n");
        }
    }
    state.counters["bytes"] = static_cast<double>(result.size() + curve.size() + 3);
}
BENCHMARK(progressWrite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floors of the write: its numbers (6 a line, 4 on the first; 3 a curve point) through
// std::to_chars, and its bytes written into three files kept open.
void progressWriteFloor(benchmark::State& state)
{
    WriteCase c;
    const int part = static_cast<int>(state.range(0));
    state.SetLabel(part == 0 ? "std::to_chars" : "write() into open files");
    std::vector<double> numbers;
    for (const sepdrin::LayerLine& l : c.call.lines())
        numbers.insert(numbers.end(), {l.nb1, l.nb2, l.absorption, l.incoherent, l.thickness, l.roughness});
    const sepdrin::Spectrum& s = c.call.spectrum(1);
    for (int i = 0; i < s.size(); ++i)
        numbers.insert(numbers.end(), {s.k[static_cast<std::size_t>(i)], c.call.model(1).modelReflectivity()[i], 0.0});
    numbers.insert(numbers.end(), {1.0, 1.0, c.cost, 1.0});
    const std::string bytes((c.call.lines().size() + 1) * 62 + (numbers.size() / 3) * 34, 'x');
    std::vector<int> files;
    for (const char* name : {"floor1", "floor2", "floor3"})
        files.push_back(::open((c.folder.path() + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    char buffer[64];
    for (auto _ : state) {
        if (part == 0) {
            for (double v : numbers) {
                auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 4);
                benchmark::DoNotOptimize(r.ptr);
            }
        } else {
            const std::size_t sizes[] = {(c.call.lines().size() + 1) * 62, bytes.size() - (c.call.lines().size() + 1) * 62, 3};
            for (std::size_t f = 0; f < 3; ++f)
                if (::pwrite(files[f], bytes.data(), sizes[f], 0) < 0) state.SkipWithError("write failed");
        }
    }
    for (int fd : files) ::close(fd);
}
BENCHMARK(progressWriteFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Arg 0: the whole step-search fit, its uncertainties included; 1: the uncertainties alone at
// the fit's end, with the share of one fit's time they take ("share") and their evaluations.
template <class Folder>
void fitAndUncertainties(benchmark::State& state, Folder& folder)
{
    if (state.range(0) == 0) {
        runFit(state, folder, sepdrin::stepSearchCall);
        return;
    }
    sepdrin::FitCall call(folder.path());
    const auto started = std::chrono::steady_clock::now();
    if (!call.guarded(sepdrin::stepSearchCall)) state.SkipWithError("the fit stopped");
    const double fitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    sepdrin::Uncertainties u;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto begun = std::chrono::steady_clock::now();
        u = sepdrin::computeUncertainties(call);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        benchmark::DoNotOptimize(u.reducedCost);
    }
    state.counters["parameters"] = static_cast<double>(u.parameters.size());
    state.counters["evaluations"] = u.evaluations;
    state.counters["fit_evaluations"] = static_cast<double>(call.evaluations());
    state.counters["fit_ms"] = fitSeconds * 1e3;
    state.counters["share"] = seconds / static_cast<double>(state.iterations()) / fitSeconds;
}

void uncertainties300(benchmark::State& state)
{
    // Three thicknesses of the 300-line stack 10 Å off, by steps of 0.5 Å, and one roughness.
    static FitFolder folder{enginetest::Parameters{}, enginebench::multilayer(300), 312, 0.0005};
    folder.setUp([](enginetest::Parameters& p) {
        p.maxIterations = 100;
        p.thickness = {0, 200, 0.5};
        p.roughness = {0, 20, 0.25};
        for (int line : {100, 150, 200}) {
            p.layers[static_cast<std::size_t>(line)].thicknessMark = 1;
            p.layers[static_cast<std::size_t>(line)].thickness += 10;
        }
        p.layers[120].roughnessMark = 1;
        p.layers[120].roughness += 2;
    });
    state.SetLabel(state.range(0) == 0 ? "fit" : "uncertainties");
    fitAndUncertainties(state, folder);
}
BENCHMARK(uncertainties300)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void uncertaintiesExample(benchmark::State& state)
{
    static enginebench::ExampleFolder example;
    state.SetLabel(state.range(0) == 0 ? "fit" : "uncertainties");
    fitAndUncertainties(state, example);
}
BENCHMARK(uncertaintiesExample)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The methods past the step search on the two cases users compare with other packages: one
// nickel film on silicon (60 points, 3 values: thickness, roughness, Nb) and nickel 300 Å on
// titanium 150 Å on silicon (60 points, 7 values: two thicknesses, three roughnesses, two Nb),
// data with 5 % noise. The step search with steps fine enough to reach the minimum (0.01 Å,
// 1E-5 in Nb) and the least squares start from the same values; the differential evolution
// searches bounds of about ±50 % around the true values. Each reports the reduced cost it ends
// on, so that the minima reached can be compared.
namespace methods {

enginetest::Parameters methodCase(bool bilayer)
{
    enginetest::Parameters p = bilayer ? enginetest::nickelOnTitanium() : enginetest::nickelFilm();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 100000;
    p.thickness = {75.0, 450.0, 0.01};
    p.roughness = {1.5, 7.5, 0.01};
    p.nb = {-0.03, 0.14, 0.00001};
    const std::size_t layers = p.layers.size() - 1;
    for (std::size_t i = 0; i <= layers; ++i) {
        if (i < layers) p.layers[i].thicknessMark = 1;
        if (i < layers) p.layers[i].nbMark = 1;
        if (bilayer || i == 0) p.layers[i].roughnessMark = 1;
    }
    // The start: a few per cent off.
    p.layers[0].thickness = 296.0;
    p.layers[0].roughness = 6.0;
    p.layers[0].nb1 = p.layers[0].nb2 = 0.093;
    if (bilayer) {
        p.layers[1].thickness = 153.0;
        p.layers[1].roughness = 5.0;
        p.layers[1].nb1 = p.layers[1].nb2 = -0.019;
        p.layers[2].roughness = 4.0;
    }
    return p;
}

class MethodFolder : public enginebench::BenchFolder {
public:
    explicit MethodFolder(bool bilayer)
    {
        const enginetest::Parameters truth = bilayer ? enginetest::nickelOnTitanium() : enginetest::nickelFilm();
        write(path_ / "data1.dat", enginetest::measured(enginetest::engineCurve(truth, 60, 0.006, 0.0012), 0.05, 11));
        write(path_ / "sepdrin35.in", methodCase(bilayer).text());
    }
};

// Arguments: the case (0 film, 1 bilayer), the method (0 step search, 1 least squares,
// 2 differential evolution), the threads (0 every core, 1 one).
void methodFit(benchmark::State& state)
{
    const bool bilayer = state.range(0) == 1;
    const int method = static_cast<int>(state.range(1));
    MethodFolder folder(bilayer);
    if (state.range(2) == 1) reflectivity::setEvaluationThreads(1);
    state.SetLabel(std::string(bilayer ? "Ni/Ti/Si, 7 values, " : "Ni/Si, 3 values, ") +
                   (method == 0 ? "step search" : method == 1 ? "least squares" : "differential evolution") +
                   (state.range(2) == 1 ? ", one thread" : ", every core"));
    long long evaluations = 0;
    for (auto _ : state) {
        write(std::filesystem::path(folder.path()) / "sepdrin35.ou1", "0\r\n");
        sepdrin::FitCall call(folder.path());
        bool ran = false;
        if (method == 0) {
            ran = call.guarded(sepdrin::stepSearchCall);
        } else {
            const sepdrin::MethodSettings settings =
                sepdrin::readMethodSettings(folder.path(), method == 1 ? sepdrin::FitMethod::LeastSquares
                                                                       : sepdrin::FitMethod::Evolution);
            ran = call.guarded([&](sepdrin::FitCall& c) {
                method == 1 ? sepdrin::leastSquaresCall(c, settings) : sepdrin::evolutionCall(c, settings);
            });
        }
        if (!ran) state.SkipWithError("the fit stopped");
        evaluations += call.evaluations();
    }
    reflectivity::setEvaluationThreads(0);
    const std::string result = read(std::filesystem::path(folder.path()) / "sepdrin35.ou2");
    state.counters["reduced_cost"] = std::stod(result.substr(20, 12));
    state.counters["evaluations"] =
        benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(methodFit)
    ->Args({0, 0, 0})->Args({0, 1, 0})->Args({1, 0, 0})->Args({1, 1, 0})->Args({1, 2, 0})->Args({1, 2, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// One evaluation of the residuals of the 7-value case, plain (Arg 0) and with model additions
// (Arg 1): a silicon fronting medium with every Nb typed as the real one, a fitted background, two
// ties and two priors, all chosen to give the same curve (background 0, ties that give the start's
// values), so that the difference is what the additions cost. The plain one is the floor.
void additionsEvaluation(benchmark::State& state)
{
    const bool additions = state.range(0) == 1;
    MethodFolder folder(true);
    if (additions) {
        // Every Nb typed as the real one under a silicon fronting medium.
        enginetest::Parameters p = methodCase(true);
        for (enginetest::Layer& l : p.layers) {
            l.nb1 += 0.0207;
            l.nb2 += 0.0207;
        }
        write(std::filesystem::path(folder.path()) / "sepdrin35.in", p.text());
        write(std::filesystem::path(folder.path()) / "sepdrin35.mdl",
              "fronting = 0.0207\nbackground = 0 0 1e-6\ntie = roughness_3 = roughness_2 * 0.8\n"
              "tie = Nb1_2 = 0.0017 + 0 * thickness_2\nprior = thickness_1 gaussian 300 5\n"
              "prior = roughness_1 gaussian 5 1\n");
    }
    reflectivity::setEvaluationThreads(1);
    sepdrin::FitCall call(folder.path());
    sepdrin::MethodSettings settings;
    settings.cost = sepdrin::CostKind::Chi2;
    call.readParameters();
    sepdrin::readAdditions(call, settings);
    call.prepareData(" BENCH");
    sepdrin::Residuals residuals(call, sepdrin::fitResidualOptions(settings));
    const sepdrin::Values values = sepdrin::currentValues(call);
    std::vector<double> t, costs;
    for (auto _ : state) benchmark::DoNotOptimize(residuals.at(values, false, t, costs));
    reflectivity::setEvaluationThreads(0);
    state.SetLabel(additions ? "Ni/Ti/Si with fronting, background, 2 ties, 2 priors" : "Ni/Ti/Si plain (floor)");
}
BENCHMARK(additionsEvaluation)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// One evaluation of the residuals of a DMPC bilayer on silicon oxide against D₂O, 120 points, one
// thread: with its components (Arg 1: the oxide with solvent, two leaflets whose lines take their
// Nb from the area per molecule, and two constraints between thicknesses and roughnesses) and the
// same model typed as plain lines (Arg 0: the Nb the components give written into the layer
// table, the floor). Both have the fronting medium and the ties of the thicknesses, so that the
// difference is what the components cost.
void componentsEvaluation(benchmark::State& state)
{
    const bool components = state.range(0) == 1;
    auto prepare = [](sepdrin::FitCall& call) {
        sepdrin::MethodSettings settings;
        settings.cost = sepdrin::CostKind::Chi2;
        call.readParameters();
        sepdrin::readAdditions(call, settings);
        call.prepareData(" BENCH");
    };
    enginetest::Parameters p = enginetest::nickelFilm();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.thickness = {1.0, 100.0, 0.01};
    p.wavelengthSpread = 0.03;
    p.layers = {{0, 0, 0.0347, 0.0347, 0, 0, 1, 12.0, 1, 3.5}, {0, 0, 0, 0, 0, 0, 1, 8.0, 0, 3.5},
                {0, 0, 0, 0, 0, 0, 1, 15.0, 0, 3.5},          {0, 0, 0, 0, 0, 0, 0, 15.0, 0, 3.5},
                {0, 0, 0, 0, 0, 0, 0, 8.0, 0, 3.5},           {0, 0, 0.0635, 0.0635, 0, 0, 0, 0.0, 0, 3.5}};
    std::vector<enginetest::Point> grid;
    for (int i = 0; i < 120; ++i) grid.push_back({0.006 + 0.002 * i, 1e-3, 1e-4});
    const std::string ties = "fronting = 0.0207\ntie = thickness_4 = thickness_3\ntie = thickness_5 = thickness_2\n";
    enginebench::BenchFolder withComponents, plain;
    write(std::filesystem::path(withComponents.path()) / "sepdrin35.in", p.text());
    write(std::filesystem::path(withComponents.path()) / "data1.dat", enginetest::curveFile("TV0100.00 bilayer", grid));
    write(std::filesystem::path(withComponents.path()) / "sepdrin35.ou1", "0\r\n");
    write(std::filesystem::path(withComponents.path()) / "sepdrin35.mdl",
          ties + "solvent = 1 0.15 0 0.6\nleaflet = 2 DMPC 60 40 90\nleaflet = 4 DMPC 60 reverse\n"
                 "tie = area_per_molecule_4 = area_per_molecule_2\n"
                 "constraint = thickness_3 >= thickness_2\nconstraint = roughness_2 <= 0.5 * thickness_2\n");
    sepdrin::FitCall mixed(withComponents.path());
    prepare(mixed);
    // The plain model: the Nb the components give, typed.
    std::vector<sepdrin::LayerLine> lines;
    sepdrin::componentLines(mixed, sepdrin::currentValues(mixed), lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        p.layers[i].nb1 = p.layers[i].nb2 = lines[i].nb1;
        p.layers[i].absorption = lines[i].absorption;
    }
    write(std::filesystem::path(plain.path()) / "sepdrin35.in", p.text());
    write(std::filesystem::path(plain.path()) / "data1.dat", enginetest::curveFile("TV0100.00 bilayer", grid));
    write(std::filesystem::path(plain.path()) / "sepdrin35.ou1", "0\r\n");
    write(std::filesystem::path(plain.path()) / "sepdrin35.mdl", ties);
    sepdrin::FitCall typed(plain.path());
    prepare(typed);
    sepdrin::FitCall& call = components ? mixed : typed;
    reflectivity::setEvaluationThreads(1);
    sepdrin::Residuals residuals(call, sepdrin::fitResidualOptions(sepdrin::MethodSettings{}));
    const sepdrin::Values values = sepdrin::currentValues(call);
    std::vector<double> t, costs;
    for (auto _ : state) benchmark::DoNotOptimize(residuals.at(values, false, t, costs));
    reflectivity::setEvaluationThreads(0);
    state.SetLabel(components ? "DMPC bilayer: solvent, two leaflets and two constraints" : "DMPC bilayer typed as plain lines (floor)");
}
BENCHMARK(componentsEvaluation)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The evolution from wide bounds on nickel on titanium on silicon at 10 % noise
// (enginetest::wideBilayerSearch) from seeds 1 to 10: the seeds that reach the global minimum
// (the least squares' reduced cost from the truth, within 10⁻⁴ of it) and the time of one
// evolution. The floor beside it: the least squares from the truth.
void evolutionSeeds(benchmark::State& state)
{
    enginebench::evolutionSeedsOfCase(state, enginetest::wideBilayerData(), enginetest::wideBilayerSearch().text(), "");
}
BENCHMARK(evolutionSeeds)->Arg(1)->Arg(0)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace methods
