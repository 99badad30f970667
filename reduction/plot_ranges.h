// The plot limits of the current curve: its first and last abscissae and the extent of its
// values times the "Norm." value.
#pragma once

#include "reduction/reduction_context.h"

namespace reduction {

void ComputeXRange(WorkingRecord& record);
void ComputeYRange(WorkingRecord& record, const ReductionControls& controls);

}  // namespace reduction
