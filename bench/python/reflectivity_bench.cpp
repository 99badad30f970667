// sepdrin.reflectivity() called from Python on the 60-point nickel-on-titanium curve, beside its
// floor, the engine's own evaluation of the same curve (the model's densities and its curve on
// the points, or on the nodes of the Gaussian smearing and their average), and beside the plain
// C++ function the module calls (its checks and the slab rows turned into the engine's lines).
#include "engine/model/gaussian_smearing.h"
#include "engine/model/model.h"
#include "python/slab_reflectivity.h"

#include "embedded_module.h"

#include <benchmark/benchmark.h>
#include <pybind11/embed.h>
#include <pybind11/numpy.h>

#include <vector>

namespace py = pybind11;

namespace {

// Nickel 300 Å on titanium 150 Å on silicon under air; 60 points from Q = 0.012 Å⁻¹.
const std::vector<double> kSlabs{0, 0, 0, 0, 300, 9.41, 0, 5, 150, -1.95, 0, 4, 0, 2.07, 0, 3};
constexpr std::size_t kRows = 4;
constexpr int kPoints = 60;

std::vector<double> qValues()
{
    std::vector<double> q(kPoints);
    for (int i = 0; i < kPoints; ++i) q[static_cast<std::size_t>(i)] = 0.012 + 0.0024 * i;
    return q;
}

// 5 % dQ/Q, full width.
std::vector<double> dqValues()
{
    std::vector<double> dq = qValues();
    for (double& v : dq) v *= 0.05;
    return dq;
}

// The engine's evaluation alone: lines, points and nodes made once, then densities and curve.
void engineCurve(benchmark::State& state, bool smeared)
{
    const std::vector<sepdrin::LayerLine> table = sepdrin::python::slabLines(kSlabs.data(), kRows);
    const double fronting[2] = {0.0, 0.0};
    std::vector<sepdrin::LayerLine> lines;
    sepdrin::linesUnderFronting(table, fronting, lines);
    sepdrin::Spectrum points;
    for (double q : qValues()) points.k.push_back(q / 2.0);
    sepdrin::FineGrid grid;
    grid.k = points.k;
    sepdrin::GaussianNodes nodes;
    std::vector<double> sigma;
    for (double dq : dqValues()) sigma.push_back(dq * sepdrin::kSigmaPerHalfWidth / 4.0);
    nodes.make(points.k, sigma);
    sepdrin::SpectrumModel model;
    const sepdrin::CostSettings settings;
    std::vector<double> curve;
    for (auto _ : state) {
        model.setAllDensities(lines, 1);
        if (smeared) {
            sepdrin::gaussianCurve(model, lines, nodes, points, settings, curve);
            benchmark::DoNotOptimize(curve.data());
        } else {
            model.curve(lines, grid, points, settings);
            benchmark::DoNotOptimize(model.modelReflectivity().data());
        }
    }
}

void plainFunction(benchmark::State& state, bool smeared)
{
    const std::vector<double> q = qValues(), dq = dqValues();
    std::vector<double> out(q.size());
    for (auto _ : state) {
        sepdrin::python::slabReflectivity(q.data(), q.size(), kSlabs.data(), kRows, smeared ? dq.data() : nullptr,
                                          sepdrin::python::WidthKind::Fwhm, 0, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

// The call as a script makes it: the function object called with numpy arrays made beforehand.
void pythonCall(benchmark::State& state, bool smeared)
{
    py::module_& sepdrin = pythonbench::sepdrinModule();
    const py::object reflectivity = sepdrin.attr("reflectivity");
    const std::vector<double> qv = qValues(), dqv = dqValues();
    const py::array_t<double> q(static_cast<py::ssize_t>(qv.size()), qv.data());
    const py::array_t<double> dq(static_cast<py::ssize_t>(dqv.size()), dqv.data());
    const py::array_t<double> layers({static_cast<py::ssize_t>(kRows), static_cast<py::ssize_t>(4)}, kSlabs.data());
    const py::object none = py::none();
    for (auto _ : state) {
        py::object r = smeared ? reflectivity(q, layers, dq) : reflectivity(q, layers, none);
        benchmark::DoNotOptimize(r.ptr());
    }
}

}  // namespace

BENCHMARK_CAPTURE(engineCurve, exact, false);
BENCHMARK_CAPTURE(plainFunction, exact, false);
BENCHMARK_CAPTURE(pythonCall, exact, false);
BENCHMARK_CAPTURE(engineCurve, smeared, true);
BENCHMARK_CAPTURE(plainFunction, smeared, true);
BENCHMARK_CAPTURE(pythonCall, smeared, true);
