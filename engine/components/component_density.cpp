// The Nb of a line with solvent and of a part of a lipid leaflet.
#include "engine/components/component_density.h"

namespace sepdrin {

namespace {

constexpr double kFemtometre = 1e-5;  // Å

}  // namespace

std::complex<double> solventMix(std::complex<double> nb, std::complex<double> solventNb, double solventFraction)
{
    return (1.0 - solventFraction) * nb + solventFraction * solventNb;
}

double leafletPartFraction(double volume, double area, double thickness) { return volume / (area * thickness); }

bool leafletPartInDomain(double fraction) { return fraction > 0.0 && fraction <= 1.0; }

std::complex<double> leafletPartNb(std::complex<double> b, double volume, double fraction,
                                   std::complex<double> solventNb)
{
    return fraction * (b * kFemtometre / volume) + (1.0 - fraction) * solventNb;
}

}  // namespace sepdrin
