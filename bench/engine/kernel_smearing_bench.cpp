// One smeared curve of a 500 Å nickel film on silicon at 135 points (k from 0.005 to 0.1 Å⁻¹), on
// one thread, from the shared fine grid: each point averaged over its own tabulated kernel (21
// abscissae, a trapezoid as wide as the Gaussian of 5 % dQ/Q at half maximum), beside each point's
// exact Gaussian of the same σ; and what each grid costs to make.
#include "engine/model/shared_grid_smearing.h"
#include "engine/model/kernel.h"
#include "engine/model/worker_pool.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

struct Film {
    std::vector<std::complex<double>> density{{0.0941, 0.0}, {0.0207, 0.0}};
    std::vector<double> thickness{500.0, 0.0}, roughness{4.0, 2.0};
    reflectivity::LayerStack stack() const
    {
        reflectivity::LayerStack s;
        s.layers = 1;
        s.density = density.data();
        s.thickness = thickness.data();
        s.roughness = roughness.data();
        return s;
    }
};

std::vector<double> points()
{
    std::vector<double> k;
    for (int i = 0; i < 135; ++i) k.push_back(0.005 + 0.095 * i / 134.0);
    return k;
}

// A trapezoid of base k·[0.96, 1.04] and top k·[0.98, 1.02] (σ ≈ 2.2 % of k), each weight its
// cell's probability by the midpoint rule.
std::vector<reflectivity::TabulatedKernel> kernels(const std::vector<double>& k, std::vector<double>& sigma)
{
    std::vector<reflectivity::TabulatedKernel> all;
    for (double at : k) {
        reflectivity::TabulatedKernel t;
        const double a = 0.96 * at, d = 1.04 * at, step = (d - a) / 20;
        auto density = [&](double x) {
            const double u = std::abs(x / at - 1.0);
            return u >= 0.04 ? 0.0 : u <= 0.02 ? 1.0 : (0.04 - u) / 0.02;
        };
        double total = 0.0, second = 0.0;
        for (int j = 0; j <= 20; ++j) {
            const double x = a + step * j, from = std::max(a, x - step / 2), to = std::min(d, x + step / 2);
            double mass = 0.0;
            for (int i = 0; i < 50; ++i) mass += density(from + (to - from) * (i + 0.5) / 50) * (to - from) / 50;
            t.k.push_back(x);
            t.weight.push_back(mass);
            total += mass;
        }
        for (std::size_t j = 0; j < t.k.size(); ++j) {
            t.weight[j] /= total;
            second += t.weight[j] * (t.k[j] - at) * (t.k[j] - at);
        }
        sigma.push_back(std::sqrt(second));
        all.push_back(std::move(t));
    }
    return all;
}

void curve(benchmark::State& state, bool kernel, bool build)
{
    reflectivity::setEvaluationThreads(1);
    const Film film;
    const std::vector<double> k = points();
    std::vector<double> sigma;
    const std::vector<reflectivity::TabulatedKernel> tables = kernels(k, sigma);
    const reflectivity::SmearingDesign design = reflectivity::smearingDesignOf(film.stack());
    reflectivity::GaussianSmearing smearing;
    auto make = [&] {
        if (kernel)
            smearing.build(tables.data(), tables.size(), design);
        else
            smearing.build(k.data(), sigma.data(), k.size(), design);
    };
    make();
    const reflectivity::StackKernel stack(film.stack());
    std::vector<double> fine, out(k.size());
    for (auto _ : state) {
        if (build)
            make();
        else
            smearing.curve(stack, fine, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["nodes"] = static_cast<double>(smearing.nodes().size());
    reflectivity::setEvaluationThreads(0);
}

void BM_KernelCurve(benchmark::State& state) { curve(state, true, false); }
void BM_GaussianCurve(benchmark::State& state) { curve(state, false, false); }
void BM_KernelGridMade(benchmark::State& state) { curve(state, true, true); }
void BM_GaussianGridMade(benchmark::State& state) { curve(state, false, true); }

BENCHMARK(BM_KernelCurve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GaussianCurve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KernelGridMade)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GaussianGridMade)->Unit(benchmark::kMicrosecond);

}  // namespace
