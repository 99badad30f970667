// From data values to twips on screen and on the printed page.
#include "gandrix/core/plot_geometry.h"

#include "gandrix/core/arithmetic.h"

namespace gandrix {

ScreenMapping screenMapping(const AxisLimits& limits, double boxWidth, double boxHeight)
{
    ScreenMapping m;
    m.W = boxWidth;
    m.H = boxHeight;
    m.Xmin = limits.Xmin;
    m.Ymin = limits.Ymin;
    m.sx = divide(boxWidth, limits.Xmax - limits.Xmin);
    m.sy = divide(boxHeight, static_cast<double>(limits.Ymax) - limits.Ymin);
    return m;
}

PageGeometry pageGeometry(const AxisLimits& limits, double pageWidth, double pageHeight)
{
    PageGeometry g;
    const double xRange = limits.Xmax - limits.Xmin;
    const double yRange = static_cast<double>(limits.Ymax) - limits.Ymin;
    g.sx = toSingle(divide(0.8 * pageWidth, xRange));
    g.sy = toSingle(divide(0.65 * pageHeight, yRange));
    g.xl = toSingle(0.15 * pageWidth);
    g.yb = toSingle(0.9 * pageHeight);
    g.xr = toSingle(g.xl + xRange * g.sx);
    g.yt = toSingle(g.yb - yRange * g.sy);
    g.Xmin = limits.Xmin;
    g.Ymin = limits.Ymin;
    return g;
}

}  // namespace gandrix
