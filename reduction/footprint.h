// The footprint factor: the reflectivity corrected, wavelength by wavelength, for the share of
// the direct beam that passes the detector slit and the share of the beam that the sample
// sends into it, both moved by the fall of the neutrons.
#pragma once

#include "reduction/reduction_context.h"

namespace reduction {

// Most steps of the footprint's reference integral (the direct beam's width over a hundredth of
// the detector slit).
constexpr double kMaxReferenceSteps = 1e7;

// Rescales YData[1..NbPoints] and sets `factor` (1.0 first, then the mean direct share over the
// mean sample share, 0 when no channel saw the sample). thetaPrime in radians, meanFall in mm,
// directFall and reflectedFall in m. Prints the factor on the window. False, after a
// "Plot impossible" box, for a geometry that leaves a divisor 0 or a detector slit so narrow
// against the beam that the reference integral would take more than kMaxReferenceSteps steps.
bool FootprintFactor(ReductionContext& ctx, double thetaPrime, double meanFall, float& factor, double directFall,
                     double reflectedFall);

// The share of the direct beam's trapezoidal profile (umbra half width w2, penumbra half width
// w1, umbra share u, share t of each penumbra triangle) inside the window [lower, upper].
double transmittedShare(double lower, double upper, float w1, float w2, float u, float t);

}  // namespace reduction
