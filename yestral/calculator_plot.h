// The calculator's small plot of the accumulator: its extremes, the refusals, the scale, the
// circle radius and the plotted points, linear or decimal-logarithmic in y. The window draws it.
#pragma once

#include "yestral/calculator.h"

#include <string>
#include <vector>

namespace yestral {

struct PlotPoint {
    double x = 0, y = 0;
};

struct CalculatorPlot {
    enum class Refusal { None, XRange, YRange, NegativeLog };
    Refusal refusal = Refusal::None;
    std::string message;  // "Xmax < Xmin", "Ymax < Ymin", "Ymin < 0" (title "Plot impossible")
    // The extremes of the data as the four boxes show them.
    std::string xmaxText, xminText, ymaxText, yminText;
    // The scale of the drawing surface: left, top, right, bottom.
    double left = 0, top = 0, right = 0, bottom = 0;
    double radius = 0;               // circle radius in x units
    std::vector<PlotPoint> points;   // joined by lines, a circle at each
};

// Nothing to draw (and no refusal) while the accumulator is empty: `points` stays empty.
CalculatorPlot calculatorPlot(const CalculatorState& state, bool logScale);

inline constexpr const char* kPlotRefusalTitle = "Plot impossible";

}  // namespace yestral
