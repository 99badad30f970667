// Joint fits on three contrasts of one film measured through silicon (14 fitted values, 3 × 100
// points): one evaluation of the joint residual vector beside the three members' own
// evaluations, the joint evaluation smeared by the window beside the same with each point's exact
// Gaussian of the σ its data file gives, the whole least squares call with its files on one thread, and the posterior
// sampling of 200 walkers × 5,000 steps on every core.
#include "engine/calls/fit_call.h"
#include "engine/fitting/least_squares.h"
#include "engine/joint/joint_methods.h"
#include "engine/methods/fit_methods.h"
#include "engine/model/gaussian_smearing.h"
#include "engine/model/worker_pool.h"

#include "joint_fixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace enginetest;

// The joint folder of the three contrasts (joint_fixture.h), made once.
const fs::path& threeContrasts()
{
    static ScratchFolder scratch;
    static const bool made = [] {
        writeThreeContrasts(scratch.path());
        return true;
    }();
    (void)made;
    return scratch.path();
}

// Arg 0: one joint evaluation; arg 1: the three members' evaluations, one after the other.
void jointEvaluation(benchmark::State& state)
{
    reflectivity::setEvaluationThreads(1);
    sepdrin::MethodSettings settings;
    settings.cost = sepdrin::CostKind::Chi2;
    sepdrin::JointProblem problem(threeContrasts().string(), settings);
    std::vector<std::string> notes;
    problem.readData(notes);
    sepdrin::ResidualOptions options;
    options.cost = sepdrin::CostKind::Chi2;
    sepdrin::JointFunction joint(problem, options, 1);
    std::vector<sepdrin::Residuals> members;
    std::vector<sepdrin::Values> values;
    for (const sepdrin::JointMember& m : problem.members()) {
        members.emplace_back(m.problem, options);
        values.push_back(m.vector->base);
    }
    // Two points in turn, every joint value moved between them, as the sampler's walkers move:
    // the first member evaluated at a point finds nothing of the point before to take.
    const std::vector<double> start = problem.start();
    std::vector<double> moved = start;
    for (double& x : moved) x *= 1.001;
    std::vector<std::vector<double>> memberMoved;
    problem.memberValues(moved.data(), 0, memberMoved);
    std::vector<sepdrin::Values> valuesMoved = values;
    for (std::size_t m = 0; m < members.size(); ++m)
        for (std::size_t j = 0; j < memberMoved[m].size(); ++j)
            sepdrin::setValue(valuesMoved[m], problem.members()[m].vector->parameters[j], memberMoved[m][j]);
    std::vector<double> t, costs;
    bool turn = false;
    for (auto _ : state) {
        turn = !turn;
        if (state.range(0) == 0) {
            benchmark::DoNotOptimize(joint.at(turn ? moved.data() : start.data(), 0, t, costs));
        } else {
            for (std::size_t m = 0; m < members.size(); ++m)
                benchmark::DoNotOptimize(members[m].at(turn ? valuesMoved[m] : values[m], false, t, costs));
        }
    }
    reflectivity::setEvaluationThreads(0);
}
BENCHMARK(jointEvaluation)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

// The three contrasts again, each member's data an ORSO file that gives each point's σ of Qz:
// the σ of the boxes' width at that point, so that both smear by the same Gaussians.
const fs::path& threeContrastsWithSigmas()
{
    static ScratchFolder scratch;
    static const bool made = [] {
        fs::copy(threeContrasts(), scratch.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        sepdrin::JointProblem problem(threeContrasts().string(), sepdrin::MethodSettings{});
        std::vector<std::string> notes;
        problem.readData(notes);
        for (std::size_t m = 0; m < problem.members().size(); ++m) {
            const sepdrin::FitProblem& call = problem.members()[m].problem;
            const sepdrin::Spectrum& spectrum = call.spectrum(1);
            std::string text = "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
                               "# data_source: {experiment: {title: Contrast}, sample: {name: film}}\n"
                               "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {error_of: R}, {error_of: Qz}]\n";
            for (std::size_t i = 0; i < spectrum.k.size(); ++i) {
                char row[200];
                const double sigma = call.grid(1).width[i] * sepdrin::kSigmaPerHalfWidth;
                std::snprintf(row, sizeof row, "%.12g %.12g %.12g %.12g\n", 2 * spectrum.k[i], spectrum.r[i],
                              spectrum.sigma[i], 2 * sigma);
                text += row;
            }
            const fs::path member = scratch.path() / threeContrastSet()[m].name;
            writeText(member / "data1.ort", text);
            std::string in = readText(member / "sepdrin35.in");
            in.replace(in.find("data1.dat"), 9, "data1.ort");
            writeText(member / "sepdrin35.in", in);
        }
        return true;
    }();
    (void)made;
    return scratch.path();
}

// One joint evaluation of the three contrasts on one thread, moving as jointEvaluation does:
// arg 0 smeared by the window (smearing = part, the boxes' resolution), arg 1 by each point's
// exact Gaussian of the σ its data file gives (resolution = file), on the same points.
void jointSmearing(benchmark::State& state)
{
    reflectivity::setEvaluationThreads(1);
    const bool file = state.range(0) == 1;
    sepdrin::MethodSettings settings;
    settings.cost = sepdrin::CostKind::Chi2;
    settings.smearing = file ? sepdrin::Smearing::Gaussian : sepdrin::Smearing::Part;
    settings.resolution = file ? sepdrin::ResolutionSource::File : sepdrin::ResolutionSource::Boxes;
    sepdrin::JointProblem problem((file ? threeContrastsWithSigmas() : threeContrasts()).string(), settings);
    std::vector<std::string> notes;
    problem.readData(notes);
    sepdrin::JointFunction joint(problem, sepdrin::fitResidualOptions(settings), 1);
    const std::vector<double> start = problem.start();
    std::vector<double> moved = start;
    for (double& x : moved) x *= 1.001;
    std::vector<double> t, costs;
    bool turn = false;
    for (auto _ : state) {
        turn = !turn;
        if (!joint.at(turn ? moved.data() : start.data(), 0, t, costs)) state.SkipWithError("no residuals");
    }
    state.SetLabel(file ? "per-point sigma, exact Gaussian" : "boxes, window");
    reflectivity::setEvaluationThreads(0);
}
BENCHMARK(jointSmearing)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0)
    ->Repetitions(5)->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

// The whole joint least squares call, files included, on one thread.
void jointLeastSquares(benchmark::State& state)
{
    reflectivity::setEvaluationThreads(1);
    writeText(threeContrasts() / "sepdrin35.cfg", "cost = chi2\n");
    for (auto _ : state)
        if (!sepdrin::runLeastSquares(threeContrasts().string())) state.SkipWithError("the joint least squares stopped");
    reflectivity::setEvaluationThreads(0);
}
BENCHMARK(jointLeastSquares)->Unit(benchmark::kMillisecond)->UseRealTime();

// The joint posterior, 200 walkers × 5,000 steps, on every core.
void jointPosterior(benchmark::State& state)
{
    writeText(threeContrasts() / "sepdrin35.cfg", "walkers = 200\nsteps = 5000\nthin = 10\n");
    for (auto _ : state)
        if (!sepdrin::runPosteriorSampling(threeContrasts().string())) state.SkipWithError("the joint sampling stopped");
    state.counters["threads"] = reflectivity::evaluationThreads();
}
BENCHMARK(jointPosterior)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
