// The nodes and weights of the full Gaussian smearing, and the curve averaged over them.
#include "engine/model/gaussian_smearing.h"

#include <cmath>

namespace sepdrin {

namespace {

// Nodes from −3.5 σ to 3.5 σ, 18 intervals on each side.
constexpr double kGaussianReach = 3.5;
constexpr int kGaussianSide = 18;
constexpr std::size_t kNodes = 2 * kGaussianSide + 1;

}  // namespace

void GaussianNodes::make(const std::vector<double>& k, const std::vector<double>& sigma)
{
    const int m = static_cast<int>(kNodes);
    grid.withResolution = false;
    grid.width.clear();
    grid.windows.clear();
    grid.table = {};
    grid.k.resize(k.size() * static_cast<std::size_t>(m));
    weight.resize(grid.k.size());
    total.assign(k.size(), 0.0);
    // The weight of each node, the same at every point.
    double nodeWeight[kNodes];
    for (int j = -kGaussianSide; j <= kGaussianSide; ++j) {
        const double x = kGaussianReach * static_cast<double>(j) / kGaussianSide;
        nodeWeight[j + kGaussianSide] = std::exp(-0.5 * x * x);
    }
    for (std::size_t i = 0; i < k.size(); ++i) {
        const double h = kGaussianReach * sigma[i] / kGaussianSide;
        for (int j = -kGaussianSide; j <= kGaussianSide; ++j) {
            const std::size_t at = i * static_cast<std::size_t>(m) + static_cast<std::size_t>(j + kGaussianSide);
            // The reflectivity is even in k: a node below 0 takes its mirror.
            grid.k[at] = std::abs(k[i] + static_cast<double>(j) * h);
            weight[at] = nodeWeight[j + kGaussianSide];
            total[i] += weight[at];
        }
    }
}

void GaussianNodes::average(const std::vector<double>& fine, std::vector<double>& curve) const
{
    curve.resize(total.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < kNodes; ++j) sum += weight[i * kNodes + j] * fine[i * kNodes + j];
        curve[i] = sum / total[i];
    }
}

void gaussianCurve(SpectrumModel& model, const std::vector<LayerLine>& lines, const GaussianNodes& nodes,
                   const Spectrum& spectrum, const CostSettings& settings, std::vector<double>& curve)
{
    model.curve(lines, nodes.grid, spectrum, settings);
    nodes.average(model.fineReflectivity(), curve);
}

bool smearedPoint(double sigma, double k)
{
    return sigma > reflectivity::GaussianSmearing::kSmallestSigma * std::abs(k) && std::isfinite(sigma);
}

reflectivity::SmearingDesign smearingDesignOf(const SpectrumModel& model, const std::vector<LayerLine>& lines,
                                              std::vector<double>& thickness)
{
    thickness.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) thickness[i] = lines[i].thickness;
    reflectivity::LayerStack stack;
    stack.layers = static_cast<int>(lines.size()) - 1;
    stack.density = model.densities().data();
    stack.thickness = thickness.data();
    return reflectivity::smearingDesignOf(stack);
}

void exactGaussianCurve(SpectrumModel& model, const std::vector<LayerLine>& lines, const std::vector<double>& k,
                        const std::vector<double>& sigma, const CostSettings& settings, std::vector<double>& curve)
{
    std::vector<std::size_t> smeared, exact;
    std::vector<double> smearedK, smearedSigma, thickness;
    for (std::size_t i = 0; i < k.size(); ++i) {
        if (smearedPoint(sigma[i], k[i])) {
            smeared.push_back(i);
            smearedK.push_back(k[i]);
            smearedSigma.push_back(sigma[i]);
        } else {
            exact.push_back(i);
        }
    }
    reflectivity::GaussianSmearing grid;
    FineGrid fine;
    if (!smeared.empty()) {
        grid.build(smearedK.data(), smearedSigma.data(), smearedK.size(), smearingDesignOf(model, lines, thickness));
        fine.k = grid.nodes();
    }
    for (std::size_t i : exact) fine.k.push_back(k[i]);
    static const Spectrum none;  // the model's own average left empty
    model.curve(lines, fine, none, settings);
    const std::vector<double>& r = model.fineReflectivity();
    curve.resize(k.size());
    std::vector<double> averaged(smeared.size());
    if (!smeared.empty()) grid.average(r.data(), averaged.data());
    for (std::size_t j = 0; j < smeared.size(); ++j) curve[smeared[j]] = averaged[j];
    const std::size_t nodes = grid.nodes().size();
    for (std::size_t j = 0; j < exact.size(); ++j) curve[exact[j]] = r[nodes + j];
}

}  // namespace sepdrin
