// The Nb of the soft-matter components of a layer: a line with solvent in it, and a part (head
// groups or tails) of a lipid leaflet, whose molecules leave room to the solvent.
#pragma once

#include <complex>

namespace sepdrin {

// The Nb of a line holding the volume fraction φ of solvent: (1 − φ)·Nb + φ·Nb of the solvent,
// for the real and the imaginary part alike (in any one unit).
std::complex<double> solventMix(std::complex<double> nb, std::complex<double> solventNb, double solventFraction);

// The volume fraction V/(A·t) that molecules of volume V (Å³), one per area A (Å²), fill in a
// part of thickness t (Å).
double leafletPartFraction(double volume, double area, double thickness);

// Whether the molecules fit in the part: a fraction above 1 (they overfill it) is outside the
// component's domain, and so is one of 0 or below (an area or a thickness below 0) or one that
// is no number.
bool leafletPartInDomain(double fraction);

// The Nb (Å⁻²) of a part that the molecules of scattering length b (fm) and volume V (Å³) fill
// to `fraction`, the solvent (Nb in Å⁻²) filling the rest: fraction·b/V + (1 − fraction)·Nb of
// the solvent.
std::complex<double> leafletPartNb(std::complex<double> b, double volume, double fraction,
                                   std::complex<double> solventNb);

}  // namespace sepdrin
