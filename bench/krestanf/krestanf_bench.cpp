// The Gaussian fit: one evaluation of the objective at 500 points and 5 Gaussians, the
// minimisation of a two-Gaussian model on 500 points, and the whole run with its files.
#include "krestanf/constants.h"
#include "krestanf/fit_window.h"
#include "krestanf/gaussian_fit.h"
#include "krestanf/minimiser.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "common/number_display.h"

namespace {

// The curve is a sloped background, 5 + 0.2x, with two peaks added: one at 3 of height 100 and one
// at 7 of height 50. The exponent equals −ln2 at d = w/2, so each peak falls to half its height
// there, which makes w its full width at half height. At x = 3 the curve is 5 + 0.6 + 100 ≈ 105.6,
// because the peak at 7 has faded to about e^-19.7 there.
double twoPeaks(double x)
{
    auto peak = [x](double p, double h, double w) {
        const double d = x - p;
        return h * std::exp(-std::log(2.0) * d * d / ((w / 2) * (w / 2)));
    };
    return 5 + 0.2 * x + peak(3, 100, 1.0) + peak(7, 50, 1.5);
}

constexpr int kPoints = 500;
// The step is 10/499, so the 500 points run from 0 to exactly 10.
constexpr double kStep = 10.0 / (kPoints - 1);

krestanf::FitWindow twoPeakWindow()
{
    krestanf::FitWindow w;
    w.count = kPoints;
    for (int j = 0; j < kPoints; ++j) {
        w.x[static_cast<std::size_t>(j)] = static_cast<float>(j * kStep);
        // y is computed from the x already rounded to float, so each stored pair lies on the
        // curve.
        w.y[static_cast<std::size_t>(j)] = static_cast<float>(twoPeaks(w.x[static_cast<std::size_t>(j)]));
    }
    return w;
}

// c of a full width at half height.
double coefficient(double width) { return krestanf::kLn2 / ((width / 2) * (width / 2)); }

void BM_FoncFiveGaussians(benchmark::State& state)
{
    krestanf::FitWindow w = twoPeakWindow();
    // The first two values are the background's 5 and 0.2. Each of the five Gaussians then takes
    // three slots, at 3i+2, 3i+3 and 3i+4, in the same order as the two triples in the
    // minimisation's start. This gives 2 + 3·5 = 17 values.
    std::array<double, 17> X = {5, 0.2};
    for (int i = 0; i < 5; ++i) {
        X[static_cast<std::size_t>(3 * i + 2)] = coefficient(0.8 + 0.2 * i);
        X[static_cast<std::size_t>(3 * i + 3)] = 50.0 + 10 * i;
        X[static_cast<std::size_t>(3 * i + 4)] = 1.0 + 2 * i;
    }
    std::array<double, 17> G{};
    double F = 0;
    for (auto _ : state) {
        krestanf::FONC(w, 17, X.data(), F, G.data());
        benchmark::DoNotOptimize(F);
        benchmark::DoNotOptimize(G.data());
    }
    state.SetLabel("500 points, 5 Gaussians");
}
BENCHMARK(BM_FoncFiveGaussians)->Unit(benchmark::kMicrosecond);

void BM_MinimiseTwoGaussians(benchmark::State& state)
{
    krestanf::FitWindow w = twoPeakWindow();
    // The start has eight values: the background and two triples. Each is off from the curve: 4
    // instead of 5, a slope of 0 instead of 0.2, widths of 1.2 and 1.3 instead of 1.0 and 1.5,
    // heights of 80 and 60 instead of 100 and 50, and positions of 3.2 and 6.8 instead of 3 and 7.
    const std::array<double, 8> start = {4, 0, coefficient(1.2), 80, 3.2, coefficient(1.3), 60, 6.8};
    int evaluations = 0;
    // The capture counts evaluations across all iterations. The counter below divides that total
    // by the number of iterations to give the mean per minimisation.
    krestanf::Objective objective = [&w, &evaluations](int n, const double* x, double& f, double* g) {
        ++evaluations;
        krestanf::FONC(w, n, x, f, g);
    };
    for (auto _ : state) {
        // H, X, G and W are rebuilt zeroed in each iteration, so every minimisation starts from
        // the same state.
        std::array<double, krestanf::kMatrixCapacity> H{};
        std::array<double, 17> X{}, G{}, W{};
        std::copy(start.begin(), start.end(), X.begin());
        double F = 0;
        krestanf::DMINHE(8, objective, X.data(), F, krestanf::kTolerance, krestanf::kIterationLimit, H.data(),
                         G.data(), W.data(), 0);
        benchmark::DoNotOptimize(X.data());
    }
    state.counters["evaluations"] =
        benchmark::Counter(static_cast<double>(evaluations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MinimiseTwoGaussians)->Unit(benchmark::kMillisecond);

class Folder {
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "krestanf-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the name it creates is the one kept. The
        // destructor removes the folder and everything in it.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void BM_WholeRunTwoGaussians(benchmark::State& state)
{
    Folder folder;
    {
        // The inner scope closes the stream, so the data file is complete before any run reads it.
        std::ofstream data(folder.file("data.txt"), std::ios::binary);
        data << "two peaks\r\n";
        for (int j = 0; j < kPoints; ++j) {
            const float x = static_cast<float>(j * kStep);
            data << common::curveField(x) << ' ' << common::curveField(static_cast<float>(twoPeaks(x))) << ' '
                 << common::curveField(0.0f) << "\r\n";
        }
    }
    // The six values after the line "2" repeat the start's positions, heights and widths, each
    // followed by L.
    const std::string request =
        "data.txt\r\nfit.txt\r\n-1\r\n11\r\n4\r\n0\r\n0\r\n0\r\n2\r\n"
        "3.2\r\nL\r\n80\r\nL\r\n1.2\r\nL\r\n6.8\r\nL\r\n60\r\nL\r\n1.3\r\nL\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        // The request is written again before every run, outside the timing, so each run starts
        // from the same file.
        std::ofstream(folder.file("krestanv.par"), std::ios::binary) << request;
        state.ResumeTiming();
        krestanf::FitOutcome outcome = krestanf::runGaussianFit(folder.path());
        if (outcome.kind != krestanf::FitOutcome::Kind::Fitted) state.SkipWithError("the fit did not run");
    }
}
BENCHMARK(BM_WholeRunTwoGaussians)->Unit(benchmark::kMillisecond);

}  // namespace
