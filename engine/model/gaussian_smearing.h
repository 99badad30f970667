// The Gaussian smearing of a curve: each point's reflectivity averaged over a Gaussian of its own
// σ in k, exactly from one shared fine grid (shared_grid_smearing.h), or from −3.5 σ to 3.5 σ on
// 37 nodes a point, the nodes of every point side by side on one grid without windows.
#pragma once

#include "engine/model/model.h"
#include "engine/model/shared_grid_smearing.h"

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

// A point of σ `sigma` at `k` is averaged over its exact Gaussian; one of σ below
// GaussianSmearing::kSmallestSigma of its k (0 among them), or not a finite number, is taken at
// its own k.
bool smearedPoint(double sigma, double k);

// The design of the shared fine grid (shared_grid_smearing.h) for the stack of `model`'s
// densities (as setAllDensities set them) and the thicknesses of `lines`; `thickness` is room
// for them.
reflectivity::SmearingDesign smearingDesignOf(const SpectrumModel& model, const std::vector<LayerLine>& lines,
                                              std::vector<double>& thickness);

// The curve of `lines` (their densities already set in `model`) at the points `k`, each averaged
// over its exact Gaussian of σ sigma[i] (Å⁻¹) from one fine grid made for the points and the
// stack, the points not smeared at their own k, into `curve`: the same bits as the methods'
// residuals at the same values and σ. Throws std::invalid_argument as GaussianSmearing::build.
void exactGaussianCurve(SpectrumModel& model, const std::vector<LayerLine>& lines, const std::vector<double>& k,
                        const std::vector<double>& sigma, const CostSettings& settings, std::vector<double>& curve);

}  // namespace sepdrin
