// From data values to twips: the mapping of the graph box on screen and the plot area of the
// printed page, both from the current axis limits.
#pragma once

#include "gandrix/core/data_set.h"

namespace gandrix {

// The graph box: origin at its inner top-left corner, y downwards, inner size W x H.
struct ScreenMapping {
    double W = 0, H = 0;
    double Xmin = 0, Ymin = 0;
    double sx = 0, sy = 0;  // twips per data unit
    double px(double x) const { return (x - Xmin) * sx; }
    double py(double y) const { return H - (y - Ymin) * sy; }
};
// Throws TreatmentError ("Division by zero") when a pair of limits is equal.
ScreenMapping screenMapping(const AxisLimits& limits, double boxWidth, double boxHeight);

// The printed plot: frame from (xl, yt) to (xr, yb), all single precision as printed.
struct PageGeometry {
    float sx = 0, sy = 0;
    float xl = 0, yb = 0, xr = 0, yt = 0;
    double Xmin = 0, Ymin = 0;
    double px(double x) const { return xl + (x - Xmin) * static_cast<double>(sx); }
    double py(double y) const { return yb - (y - Ymin) * static_cast<double>(sy); }
};
// Throws TreatmentError ("Division by zero") when a pair of limits is equal.
PageGeometry pageGeometry(const AxisLimits& limits, double pageWidth, double pageHeight);

}  // namespace gandrix
