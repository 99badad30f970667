// The calculator's plot of the accumulator.
#include "yestral/calculator_plot.h"

#include "common/number_display.h"

#include <algorithm>
#include <cmath>

namespace yestral {

CalculatorPlot calculatorPlot(const CalculatorState& s, bool logScale)
{
    CalculatorPlot plot;
    const int n = std::min(s.AccCount, kCurveCapacity);
    if (n <= 0) return plot;
    double xmin = 1e12, ymin = 1e12, xmax = -1e12, ymax = -1e12;
    for (int i = 1; i <= n; ++i) {
        const double x = s.AccX[static_cast<std::size_t>(i)], y = s.AccY[static_cast<std::size_t>(i)];
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    }
    if (xmax <= xmin) {
        plot.refusal = CalculatorPlot::Refusal::XRange;
        plot.message = "Xmax < Xmin";
        return plot;
    }
    if (ymax <= ymin) {
        plot.refusal = CalculatorPlot::Refusal::YRange;
        plot.message = "Ymax < Ymin";
        return plot;
    }
    if (logScale && ymin < 0) {
        plot.refusal = CalculatorPlot::Refusal::NegativeLog;
        plot.message = "Ymin < 0";
        return plot;
    }
    plot.xmaxText = common::generalText(xmax);
    plot.xminText = common::generalText(xmin);
    plot.ymaxText = common::generalText(ymax);
    plot.yminText = common::generalText(ymin);
    if (logScale) {
        ymin = ymin > 0 ? std::log10(ymin) : -8.0;
        ymax = std::log10(ymax);
    }
    plot.left = xmin;
    plot.top = ymax;
    plot.right = xmax;
    plot.bottom = ymin;
    plot.radius = (xmax - xmin) / std::max(n, 60);
    plot.points.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        double y = s.AccY[static_cast<std::size_t>(i)];
        if (logScale) y = y > 0 ? std::log10(y) : -8.0;
        plot.points.push_back({s.AccX[static_cast<std::size_t>(i)], std::clamp(y, std::min(ymin, ymax), std::max(ymin, ymax))});
    }
    return plot;
}

}  // namespace yestral
