// The graduation of the plot's axes: the graduated values, and the ticks and value labels of
// the graph box on screen and of the printed page.
#pragma once

#include <string>
#include <vector>

#include "gandrix/core/data_set.h"
#include "gandrix/core/drawing.h"
#include "gandrix/core/text_measure.h"

namespace gandrix {

// At most this many graduations per axis.
inline constexpr int MaxGraduations = 10000;

// How a graduated value is accumulated: in double precision (screen), or rounded to single
// precision after every addition (printed page).
enum class GraduationPrecision { Double, Single };

// The values origin, origin + step, ... up to and including `upper`, added repeatedly.
// None unless (origin - upper) * step < 0. The list also ends when an addition no longer makes
// the value grow, and after MaxGraduations values.
std::vector<double> graduationValues(double origin, double step, double upper,
                                     GraduationPrecision precision);

// A graduation label: the value in the pattern "0.0000E+00".
std::string graduationLabel(double value);

// Where the screen graduation goes: the graph box's inner size, its outer left, top and height
// in the graph window, and the box's font.
struct ScreenAxesLayout {
    double boxWidth = 0, boxHeight = 0;   // inner W, H
    double boxLeft = 0, boxTop = 0;       // graphe.Left, graphe.Top in the window
    double boxOuterHeight = 0;            // graphe.Height
};

// Ticks on the four inner edges of the graph box (length 2 % of W, bottom ticks doubled), X
// labels on the graph window under the box, Y labels inside the box's left edge; all black and
// solid. Coordinates far outside are clamped to -32767..32767.
Drawing DrawAxes(const AxisLimits& limits, const ScreenAxesLayout& layout, const TextMeasure& boxFont);

// The printed plot frame, the title under it, 200-twip ticks on all four sides pointing in,
// X labels under the frame and Y labels left of it; pen solid, width 3, black.
Drawing PrintAxes(const AxisLimits& limits, double pageWidth, double pageHeight,
                  const std::string& title, const TextMeasure& font);

}  // namespace gandrix
