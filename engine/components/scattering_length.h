// The coherent scattering length of a formula unit from the suite's scattering table
// (nbdat3.dat), with the exchangeable hydrogens taking the deuterium fraction of the solvent.
#pragma once

#include "scattering/scattering_table.h"

#include <complex>
#include <string>
#include <string_view>

namespace sepdrin {

// Nb of light and of heavy water, Å⁻², the two ends of a water contrast.
inline constexpr double kWaterNb = -0.56e-6;
inline constexpr double kHeavyWaterNb = 6.35e-6;

// The fraction of deuterium among the hydrogens of a water of that Nb (Å⁻²):
// (Nb − Nb of H2O) / (Nb of D2O − Nb of H2O), kept from 0 to 1 (a solvent outside the water
// line takes the nearer end).
double deuteriumFraction(double solventNb);

struct ScatteringLength {
    std::complex<double> b;  // fm; the imaginary part of an element without one tabulated is 0
    std::string message;     // empty on success; else why there is no b
    bool ok() const { return message.empty(); }
};

// b of one formula unit: the sum over its components of atoms × the tabulated bound coherent
// scattering length (the natural element's, or the isotope's for an isotope: D is 2H). "Hx" is a
// hydrogen that exchanges with the solvent: (1 − x) of natural H and x of 2H for the deuterium
// fraction x. A formula that cannot be read, an element or isotope the table does not hold, or
// one without a real scattering length gives a message.
ScatteringLength formulaScatteringLength(std::string_view formula, const scattering::ScatteringTable& table,
                                         double deuterium);

}  // namespace sepdrin
