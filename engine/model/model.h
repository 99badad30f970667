// The engine's model of a spectrum: complex densities of the layer table (MONUCB, MONUC), the
// reflectivity on the fine grid averaged over each point's resolution, and the cost (LAYERS).
#pragma once

#include "engine/model/engine_data.h"
#include "engine/model/kernel.h"
#include "engine/model/resolution.h"

#include <complex>
#include <vector>

namespace sepdrin {

// What the cost takes from the settings; the search sets high-q weight and constraint to 0
// for its final evaluation.
struct CostSettings {
    long long highQWeight = 0;
    double constraint = 0.0;  // already multiplied by 100
    long long fixedAngle = 0;
    double wavelength = 0.0;      // λ of line 8
    double fourPiSinTheta = 0.0;  // fixed-angle mode
};

// ρ = Nb − i·(absorption/3.6) of one line for both spectra (MONUCB).
void setDensities(const LayerLine& line, std::complex<double>& rho1, std::complex<double>& rho2);

// The lines a stack under a fronting medium of Nb `fronting` (of each spectrum) is computed with,
// into `shifted`: every Nb less the fronting medium's; a top line of thickness 0 is the fronting
// medium itself, with no Nb, absorption or incoherent term of its own (no sheet under it).
void linesUnderFronting(const std::vector<LayerLine>& lines, const double fronting[2],
                        std::vector<LayerLine>& shifted);

// The model of one spectrum: densities, fine reflectivity and model reflectivity at the points.
class SpectrumModel {
public:
    // Densities of spectrum `spectrum` (1 or 2) of every line, as MONUCB sets them.
    void setAllDensities(const std::vector<LayerLine>& lines, int spectrum);
    void setDensity(std::size_t line, const LayerLine& values, int spectrum);

    // LAYERS: reflectivity on the grid, resolution average, and the cost of the spectrum.
    double evaluate(const std::vector<LayerLine>& lines, const FineGrid& grid, const Spectrum& spectrum,
                    const CostSettings& settings);
    // The same without the cost: only the reflectivity, for callers that weigh it themselves.
    void curve(const std::vector<LayerLine>& lines, const FineGrid& grid, const Spectrum& spectrum,
               const CostSettings& settings);

    const std::vector<double>& modelReflectivity() const { return rc_; }  // Rc at the data points
    const std::vector<double>& fineReflectivity() const { return rf_; }
    const std::vector<std::complex<double>>& densities() const { return rho_; }

private:
    std::vector<std::complex<double>> rho_;       // as MONUCB set them
    std::vector<std::complex<double>> density_;   // at evaluation: with the incoherent term
    std::vector<double> slope_, thickness_, roughness_;
    std::vector<double> rf_, rc_;
    reflectivity::StackKernel kernel_;
};

}  // namespace sepdrin
