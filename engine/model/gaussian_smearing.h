// The full Gaussian smearing of a curve: each point's reflectivity averaged over a Gaussian of
// its own σ in k, from −3.5 σ to 3.5 σ on 37 nodes, the nodes of every point side by side on
// one grid without windows.
#pragma once

#include "engine/model/model.h"

#include <vector>

namespace sepdrin {

// σ of a Gaussian from its half width at half maximum: 1/√(2 ln 2).
inline constexpr double kSigmaPerHalfWidth = 0.8493218002880191;

struct GaussianNodes {
    FineGrid grid;               // the nodes, no window
    std::vector<double> weight;  // (2·18 + 1) a point
    std::vector<double> total;   // Σ weight of each point

    // The nodes of points `k` (Å⁻¹), each of σ `sigma` (Å⁻¹, not negative).
    void make(const std::vector<double>& k, const std::vector<double>& sigma);
    // Each point's weighted mean of `fine`, the reflectivity at the nodes, into `curve`.
    void average(const std::vector<double>& fine, std::vector<double>& curve) const;
};

// The curve of `lines` (their densities already set in `model`) at the points of `nodes`, each
// averaged over its Gaussian, into `curve`; `spectrum` gives the number of points.
void gaussianCurve(SpectrumModel& model, const std::vector<LayerLine>& lines, const GaussianNodes& nodes,
                   const Spectrum& spectrum, const CostSettings& settings, std::vector<double>& curve);

}  // namespace sepdrin
