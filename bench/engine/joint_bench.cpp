// Joint fits on three contrasts of one film (10 fitted values, 3 × 100 points): one evaluation
// of the joint residual vector beside the three members' own evaluations, the whole least squares
// call with its files on one thread, and the posterior sampling of 200 walkers × 5,000 steps on
// every core.
#include "engine/joint/joint_methods.h"
#include "engine/methods/fit_methods.h"
#include "engine/model/worker_pool.h"

#include "joint_fixture.h"

#include <benchmark/benchmark.h>

namespace {

using namespace enginetest;

const double kFilmNb[3] = {0.02, 0.035, 0.05};
const char* kMembers[3] = {"d2o", "cmw", "h2o"};

Parameters contrastFilm(double nb, bool truth)
{
    Parameters p = nickelFilm();
    p.layers = {{0, 1, nb, nb, 0, 0, 1, truth ? 250.0 : 243.0, 1, truth ? 5.0 : 6.0},
                {0, 0, 0.0347, 0.0347, 0, 0, 1, truth ? 15.0 : 13.0, 1, truth ? 3.0 : 3.5},
                {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 3.0}};
    p.thickness = {5.0, 400.0, 0.01};
    p.fitCoef = 1;
    if (!truth) p.layers[0].nb1 = p.layers[0].nb2 = nb * 1.1;
    return p;
}

// The joint folder, made once.
const fs::path& threeContrasts()
{
    static ScratchFolder scratch;
    static const bool made = [] {
        std::string file;
        for (int m = 0; m < 3; ++m) {
            Parameters truth = contrastFilm(kFilmNb[m], true);
            truth.fitCoef = 0;
            writeMember(scratch.path() / kMembers[m], contrastFilm(kFilmNb[m], false), truth, 100, 0.006, 0.0012, 0.05, 10 + m);
            file += std::string("member = ") + kMembers[m] + "\n";
        }
        writeText(scratch.path() / "sepdrin35.jnt", file + "share = thickness_1 thickness_2 roughness_1 roughness_2\n");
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
    const std::vector<double> start = problem.start();
    std::vector<double> t, costs;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            benchmark::DoNotOptimize(joint.at(start.data(), 0, t, costs));
        } else {
            for (std::size_t m = 0; m < members.size(); ++m) benchmark::DoNotOptimize(members[m].at(values[m], false, t, costs));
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
