// Joint fits on three contrasts of one film measured through silicon (14 fitted values, 3 × 100
// points): one evaluation of the joint residual vector beside the three members' own
// evaluations, the whole least squares call with its files on one thread, and the posterior
// sampling of 200 walkers × 5,000 steps on every core.
#include "engine/joint/joint_methods.h"
#include "engine/methods/fit_methods.h"
#include "engine/model/worker_pool.h"

#include "joint_fixture.h"

#include <benchmark/benchmark.h>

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
    problem.prepareData(" bench", notes);
    sepdrin::ResidualOptions options;
    options.cost = sepdrin::CostKind::Chi2;
    sepdrin::JointFunction joint(problem, options, 1);
    std::vector<sepdrin::Residuals> members;
    std::vector<sepdrin::Values> values;
    for (const sepdrin::JointMember& m : problem.members()) {
        members.emplace_back(*m.call, options);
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
