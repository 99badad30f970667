// Fine-grid reflectivity of the layer stack and its resolution average at the output points.
#include "stack_reflectivity.h"

#include <complex>

namespace vostane {
namespace {

constexpr double kAbsorptionDivisor = 3.6f;

}  // namespace

std::vector<reflectivity::ResolutionWindow> resolutionWindows(const FineGrid& grid)
{
    std::vector<reflectivity::ResolutionWindow> windows;
    if (!grid.hasResolution()) return windows;
    windows.resize(grid.samples.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        for (int s = 0; s < kSamples; ++s) windows[i].index[s] = grid.samples[i][static_cast<std::size_t>(s)];
        reflectivity::setWindowWeights(grid.k.data(), grid.width[i], kCalculationWeightRule, windows[i]);
    }
    return windows;
}

std::vector<double> stackReflectivity(const std::vector<LayerRow>& rows, Spin spin, const FineGrid& grid,
                                      const std::vector<reflectivity::ResolutionWindow>& windows)
{
    std::vector<std::complex<double>> density;
    std::vector<double> thickness;
    std::vector<double> roughness;
    for (const LayerRow& row : rows) {
        double nb = spin == Spin::Up ? row.nb + row.deltaNb : spin == Spin::Down ? row.nb - row.deltaNb : row.nb;
        density.emplace_back(nb, -row.absorption / kAbsorptionDivisor);
        thickness.push_back(row.thickness);
        roughness.push_back(row.roughness);
    }
    reflectivity::LayerStack stack;
    stack.layers = static_cast<int>(rows.size()) - 1;
    stack.density = density.data();
    stack.thickness = thickness.data();
    stack.roughness = roughness.data();
    reflectivity::StackKernel kernel(stack);

    std::vector<double> fine(grid.k.size());
    kernel.reflectivity(grid.k.data(), grid.k.size(), fine.data());
    if (!grid.hasResolution()) return fine;

    std::vector<double> averaged;
    averaged.reserve(windows.size());
    for (const reflectivity::ResolutionWindow& window : windows)
        averaged.push_back(reflectivity::averageOverWindow(window, fine.data()));
    return averaged;
}

}  // namespace vostane
