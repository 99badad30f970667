// The reflectivity of the run's layer stack on the fine grid, averaged over each output
// point's Gaussian resolution window, for one spin state.
#pragma once

#include "fine_grid.h"
#include "simulation_parameters.h"

#include "engine/model/kernel.h"

#include <vector>

namespace vostane {

// The density a row takes in a spin state: Nb, Nb + delta Nb or Nb − delta Nb.
enum class Spin { None, Up, Down };

// This library's resolution window: the last cell extends beyond the last sample by half the
// sample's own step, and ln 2 is the 64-bit constant 0.6931472.
inline constexpr reflectivity::WeightRule kCalculationWeightRule{reflectivity::LastCell::OwnStep, 0.6931472};

// The resolution windows of every output point, weighted once per grid; empty without
// resolution.
std::vector<reflectivity::ResolutionWindow> resolutionWindows(const FineGrid& grid);

// R at the output points for the stack `rows` (the substrate last) in the spin state `spin`:
// the fine reflectivities averaged over each window, or, without resolution, the
// reflectivity at the points themselves.
std::vector<double> stackReflectivity(const std::vector<LayerRow>& rows, Spin spin, const FineGrid& grid,
                                      const std::vector<reflectivity::ResolutionWindow>& windows);

}  // namespace vostane
