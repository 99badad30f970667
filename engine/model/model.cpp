// Complex densities, model reflectivity and cost of one spectrum.
#include "engine/model/model.h"

#include <cmath>

namespace sepdrin {

void setDensities(const LayerLine& line, std::complex<double>& rho1, std::complex<double>& rho2)
{
    double loss = line.absorption / kAbsorptionDivisor;
    rho1 = {line.nb1, -loss};
    rho2 = {line.nb2, -loss};
}

void linesUnderFronting(const std::vector<LayerLine>& lines, const double fronting[2],
                        std::vector<LayerLine>& shifted)
{
    const bool topLine = lines.size() > 1 && lines[0].thickness == 0.0;
    shifted = lines;
    for (LayerLine& l : shifted) {
        l.nb1 -= fronting[0];
        l.nb2 -= fronting[1];
    }
    if (topLine) {
        shifted[0].nb1 = shifted[0].nb2 = 0.0;
        shifted[0].absorption = shifted[0].incoherent = 0.0;
    }
}

void SpectrumModel::setAllDensities(const std::vector<LayerLine>& lines, int spectrum)
{
    rho_.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) setDensity(i, lines[i], spectrum);
}

void SpectrumModel::setDensity(std::size_t line, const LayerLine& values, int spectrum)
{
    if (rho_.size() <= line) rho_.resize(line + 1);
    std::complex<double> rho1, rho2;
    setDensities(values, rho1, rho2);
    rho_[line] = spectrum == 1 ? rho1 : rho2;
}

void SpectrumModel::curve(const std::vector<LayerLine>& lines, const FineGrid& grid, const Spectrum& spectrum,
                          const CostSettings& settings)
{
    const std::size_t count = lines.size();
    density_.resize(count);
    slope_.assign(count, 0.0);
    thickness_.resize(count);
    roughness_.resize(count);
    const bool fixedAngle = settings.fixedAngle == 1;
    bool sloped = false;
    for (std::size_t i = 0; i < count; ++i) {
        const LayerLine& line = lines[i];
        thickness_[i] = line.thickness;
        roughness_[i] = line.roughness;
        if (line.incoherent == 0.0) {
            density_[i] = rho_[i];
        } else if (fixedAngle) {
            // MONUC at each k: ρ = Nb − i·(absorption/3.6 + incoherent·k/(4π·sinθ)).
            density_[i] = {rho_[i].real(), -(line.absorption / kAbsorptionDivisor)};
            slope_[i] = line.incoherent / settings.fourPiSinTheta;
            sloped = true;
        } else {
            // MONUC with the wavelength of line 8: ρ = Nb − i·(absorption/3.6 + incoherent/(2λ)).
            double loss = line.absorption / kAbsorptionDivisor + line.incoherent / (2.0 * settings.wavelength);
            density_[i] = {rho_[i].real(), -loss};
        }
    }
    reflectivity::LayerStack stack;
    stack.layers = static_cast<int>(count) - 1;
    stack.density = density_.data();
    stack.densitySlope = sloped ? slope_.data() : nullptr;
    stack.thickness = thickness_.data();
    stack.roughness = roughness_.data();
    kernel_.prepare(stack);

    const int nf = grid.size();
    const int n = spectrum.size();
    rf_.resize(static_cast<std::size_t>(nf));
    kernel_.reflectivity(grid.k.data(), static_cast<std::size_t>(nf), rf_.data());
    rc_.resize(static_cast<std::size_t>(n));
    if (grid.withResolution) {
        // The grid's table, eight windows at a time; one window after the other where the table
        // does not hold them (a grid whose windows were made without it).
        if (grid.table.count == static_cast<std::size_t>(n))
            reflectivity::averageOverWindows(grid.table, rf_.data(), rc_.data());
        else
            for (int i = 0; i < n; ++i) rc_[i] = reflectivity::averageOverWindow(grid.windows[i], rf_.data());
    } else {
        for (int i = 0; i < n; ++i) rc_[i] = rf_[i];
    }

    // The densities as last refreshed: a line with an incoherent term holds its value at the
    // last fine k.
    for (std::size_t i = 0; i < count; ++i) {
        if (lines[i].incoherent == 0.0) continue;
        double k = nf > 0 ? grid.k[static_cast<std::size_t>(nf - 1)] : 0.0;
        rho_[i] = {density_[i].real(), density_[i].imag() - slope_[i] * k};
    }
}

double SpectrumModel::evaluate(const std::vector<LayerLine>& lines, const FineGrid& grid, const Spectrum& spectrum,
                               const CostSettings& settings)
{
    curve(lines, grid, spectrum, settings);
    const std::size_t count = lines.size();
    const int n = spectrum.size();
    double cost = 0.0;
    double previousCentre = n > 0 ? grid.centreK(0) : 0.0;
    for (int i = 0; i < n; ++i) {
        double t = (std::log(rc_[i]) - std::log(spectrum.scaledR[i])) * spectrum.scaledR[i] / spectrum.scaledSigma[i];
        if (settings.highQWeight == 1) {
            double centre = grid.centreK(i);
            cost += t * t * (centre - previousCentre);
            previousCentre = centre;
        } else {
            cost += t * t;
        }
    }
    double penalty = static_cast<double>(lines[0].smoothness) *
                     (rho_[0].real() * rho_[0].real() - rho_[0].imag() * rho_[0].imag());
    for (std::size_t i = 1; i < count; ++i) {
        double d = rho_[i - 1].real() - rho_[i].real();
        penalty += static_cast<double>(lines[i].smoothness) * (d * d);
    }
    return cost + settings.constraint * penalty;
}

}  // namespace sepdrin
