// The reduction of the five beam boxes into one reflectivity curve: normalisation, count-rate
// correction, backgrounds, the join of the low- and high-flux direct beams, wavelengths,
// gravity, reflectivity with its error, footprint factor and removal of empty points.
#pragma once

#include "reduction/reduction_context.h"

#include <optional>
#include <string>

namespace reduction {

// Declined: refused for what the user typed (a box that is not one number, a beam box the beam
// input refused), after that one message; Refused: after a box of the reduction's own.
enum class Outcome { Done, Refused, Declined };

// Leaves the reflectivity in XData, YData, ZData and NbPoints, the reflected beam's name and
// header in CurrentFileName and CurrentHeader, and DeltaTheta. Refused or declined after a box:
// NbPoints is then 0, so no caller takes a beam's counts for a reflectivity.
Outcome ComputeReflectivity(ReductionContext& ctx);

// The count-rate correction divisor of a channel with `counts` raw counts in a spectrum of
// `duration` seconds; nullopt when its base (1 + coefx x + coefx2 x^2) is not above 0.
std::optional<double> countRateCorrection(const WorkingRecord& record, double counts, double duration,
                                          double channelWidth, double frequency);

}  // namespace reduction
