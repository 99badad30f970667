// A beam box's text turned into counts: a list of data files summed channel by channel, a typed
// constant or a curve file. For the reflected beam, runs are shifted by the repeated
// reduction's offset and the runs between listed runs can be added.
#pragma once

#include "reduction/reduction_context.h"

namespace reduction {

// Reads record.BeamText into YData, NbPoints, ConstantBeam, BeamHeader (with BeamDuration and
// BeamMonitor), BeamFileName and, for a constant or a curve file, PlotYMin and PlotYMax.
// NbPoints is 0 when nothing usable was read.
void ReadBeam(ReductionContext& ctx);

}  // namespace reduction
