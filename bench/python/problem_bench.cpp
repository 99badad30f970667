// One log likelihood of a fit problem called from Python, Problem.logl(x), on the sampler's case
// of 7 values and 60 points (nickel 300 Å on titanium 150 Å on silicon: both thicknesses, the
// three roughnesses and both SLDs), beside its floor, the engine's own evaluation of the same
// residuals and cost, and the plain C++ function the module calls: the problem made from arrays,
// and read from the sampler benchmark's own folder (χ² cost) by Problem.from_folder.
#include "engine/fitting/residuals.h"
#include "model_folder.h"
#include "python/fit_problem_values.h"

#include "embedded_module.h"

#include <benchmark/benchmark.h>
#include <pybind11/embed.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

const std::vector<double> kSlabs{0, 0, 0, 0, 300, 9.41, 0, 4, 150, -1.95, 0, 5, 0, 2.07, 0, 3};
constexpr std::size_t kRows = 4;
constexpr int kPoints = 60;
const std::vector<std::string> kFit{"thickness_1", "thickness_2", "roughness_1", "roughness_2",
                                    "roughness_3", "sld_1",       "sld_2"};

sepdrin::python::ArrayProblemInput input()
{
    sepdrin::python::ArrayProblemInput in;
    for (int i = 0; i < kPoints; ++i) {
        const double q = 0.02 + 0.003 * i;
        in.q.push_back(q);
        in.r.push_back(1e-3 * std::exp(-40.0 * q));
        in.dr.push_back(1e-4 * std::exp(-40.0 * q));
    }
    in.slabs = kSlabs;
    in.rows = kRows;
    in.fit = kFit;
    in.bounds = {{"thickness_1", {100, 400}}, {"thickness_2", {100, 400}}, {"roughness_1", {0, 20}},
                 {"roughness_2", {0, 20}},    {"roughness_3", {0, 20}},    {"sld_1", {-5, 15}},
                 {"sld_2", {-5, 15}}};
    return in;
}

const sepdrin::python::FitProblemValues& problem()
{
    static const auto p = sepdrin::python::FitProblemValues::fromArrays(input());
    return *p;
}

// The engine's evaluation alone: the residuals of the plain χ² cost at the start values.
void loglEngineFloor(benchmark::State& state)
{
    sepdrin::ResidualOptions options;
    options.cost = sepdrin::CostKind::Chi2;
    options.fitTerms = false;
    const sepdrin::FitProblem& fit = problem().problem();
    sepdrin::Residuals residuals(fit, options);
    const sepdrin::Values values = sepdrin::currentValues(fit);
    std::vector<double> t, costs;
    for (auto _ : state) benchmark::DoNotOptimize(residuals.at(values, false, t, costs));
    state.SetLabel("the curve and its residuals");
}

void loglPlainFunction(benchmark::State& state)
{
    const std::vector<double> x = problem().start();
    for (auto _ : state) benchmark::DoNotOptimize(problem().logLikelihood(x.data()));
}

// The call as a sampler makes it: the bound method called with a numpy array of the values.
void loglFromPython(benchmark::State& state)
{
    py::module_& sepdrin = pythonbench::sepdrinModule();
    const sepdrin::python::ArrayProblemInput in = input();
    const py::array_t<double> layers({static_cast<py::ssize_t>(kRows), py::ssize_t{4}}, in.slabs.data());
    py::dict bounds;
    for (const auto& [name, range] : in.bounds) bounds[py::str(name)] = py::make_tuple(range.first, range.second);
    const py::object p = sepdrin.attr("Problem")(py::array_t<double>(kPoints, in.q.data()),
                                                 py::array_t<double>(kPoints, in.r.data()),
                                                 py::array_t<double>(kPoints, in.dr.data()), layers,
                                                 py::arg("fit") = in.fit, py::arg("bounds") = bounds);
    const py::object logl = p.attr("logl");
    const py::object x = p.attr("values");
    for (auto _ : state) {
        py::object l = logl(x);
        benchmark::DoNotOptimize(l.ptr());
    }
}

// The sampler benchmark's folder: its nickel on titanium, every roughness marked, the χ² cost.
class TwoLayerFolder : public enginebench::BenchFolder {
public:
    TwoLayerFolder()
    {
        enginebench::writeNickelOnTitanium(path_, true);
        settings("cost = chi2\n");
    }
};

const std::string& folderPath()
{
    static TwoLayerFolder folder;
    static const std::string path = folder.path();
    return path;
}

void loglFolderEngineFloor(benchmark::State& state)
{
    const auto p = sepdrin::python::FitProblemValues::fromFolder(folderPath());
    sepdrin::ResidualOptions options;
    options.cost = sepdrin::CostKind::Chi2;
    sepdrin::Residuals residuals(p->problem(), options);
    const sepdrin::Values values = sepdrin::currentValues(p->problem());
    std::vector<double> t, costs;
    for (auto _ : state) benchmark::DoNotOptimize(residuals.at(values, false, t, costs));
    state.SetLabel(std::to_string(p->size()) + " values, the curve and its residuals");
}

void loglFolderFromPython(benchmark::State& state)
{
    const py::object p = pythonbench::sepdrinModule().attr("Problem").attr("from_folder")(folderPath());
    const py::object logl = p.attr("logl");
    const py::object x = p.attr("values");
    for (auto _ : state) {
        py::object l = logl(x);
        benchmark::DoNotOptimize(l.ptr());
    }
}

}  // namespace

BENCHMARK(loglFolderEngineFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(loglFolderFromPython)->Unit(benchmark::kMicrosecond);
BENCHMARK(loglEngineFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(loglPlainFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(loglFromPython)->Unit(benchmark::kMicrosecond);
