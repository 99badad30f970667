// Plot limits of the current curve.
#include "reduction/plot_ranges.h"

#include "common/number_reading.h"

namespace reduction {

void ComputeXRange(WorkingRecord& r)
{
    int last = r.NbPoints < 0 ? 0 : r.NbPoints;
    r.PlotXMin = r.XData[1];
    r.PlotXMax = r.XData[last];
    if (r.PlotXMax <= r.PlotXMin)
        r.PlotXMax = r.PlotXMin + 1;
}

void ComputeYRange(WorkingRecord& r, const ReductionControls& controls)
{
    double norm = common::numericValue(controls.Norm);
    r.PlotYMin = 65000;
    r.PlotYMax = 0;
    for (int k = 1; k <= r.NbPoints; ++k) {
        double v = r.YData[k] * norm;
        if (v > r.PlotYMax)
            r.PlotYMax = static_cast<float>(v);
        if (v < r.PlotYMin)
            r.PlotYMin = static_cast<float>(v);
    }
    if (r.PlotYMax <= r.PlotYMin)
        r.PlotYMax = r.PlotYMin + 1;
}

}  // namespace reduction
