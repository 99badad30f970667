// What the plot window draws for the current curve: its limits from the curve or the typed
// boxes, the y scale (linear or log10), the abscissa (wavelength or Q), the marker radius, the
// points with their circles and the blue error bars, and the texts its boxes show.
#pragma once

#include "reduction/controls.h"
#include "reduction/reduction_context.h"
#include "reduction/working_record.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace reduction {

// The plot window's options as its controls hold them.
struct PlotWindowOptions {
    bool autoScale = true;
    bool errorBars = true;
    bool log = false;       // "Log" selected ("Linear" otherwise)
    bool lambda = true;     // "Lambda" selected ("Q" otherwise)
    std::string xMin = "0", xMax = "1", yMin = "0", yMax = "1";
};

// Q of an abscissa: sin(angle) * 6.2831854 / v with the angle of the reduction window (degrees
// times 0.0174533); an abscissa of 0 gives 0.
double qOf(double v, const ReductionControls& controls);

struct PlotPoint {
    double x = 0, y = 0;
};
struct ErrorBar {
    double x = 0, low = 0, high = 0;
};

// The box that refuses a drawing because a box it reads is not one number, or not one in its
// range: "Norm." (above 0), the angle under Q (an angle above 0), the four limits when they are
// typed. nullopt when all hold numbers in range.
std::optional<ReductionBox> plotTypedRefusal(const ReductionControls& controls, const PlotWindowOptions& options);

// The x limits drawn under auto scale: the first and last stored abscissae or, under Q, the Q
// of the last then of the first; a reversed range, or one from a first abscissa not above 0,
// gets an upper limit twice the lower one, and an empty one an upper limit 1 above.
std::pair<double, double> autoXLimits(const WorkingRecord& record, const ReductionControls& controls, bool lambda);

struct PlotPlan {
    std::optional<ReductionBox> notANumber;   // a box read is not a number: nothing is drawn
    std::string refusal;   // "Xmax < Xmin" or "Ymax < Ymin": nothing is drawn
    double x1 = 0, x2 = 1, y1 = 0, y2 = 1;   // (x1, y2) top left, (x2, y1) bottom right
    double radius = 0;                       // marker radius in x units
    std::vector<PlotPoint> points;           // joined by lines, a circle at each
    std::vector<ErrorBar> bars;
    std::string pointCount;                  // Text5: " 250 p."
};

PlotPlan planPlot(const WorkingRecord& record, const ReductionControls& controls, const PlotWindowOptions& options);

// Replot's limit texts ("0.000E+00"), for auto scale: Xmin, Xmax, Ymin, Ymax, the x limits
// those drawn, in the unit of the abscissa shown.
std::array<std::string, 4> replotLimits(const WorkingRecord& record, const ReductionControls& controls,
                                        const PlotWindowOptions& options);

// The limits a producer (Calc., a View) writes into the boxes under auto scale ("0.000e+00"):
// the x limits those drawn, in wavelength (or channel number) or in Q as the plot shows.
std::array<std::string, 4> producerLimits(const WorkingRecord& record, const ReductionControls& controls,
                                          const PlotWindowOptions& options);

// The cursor read-out ("0.000e+0"): x, and y or 10^y on a log plot.
std::pair<std::string, std::string> cursorTexts(double x, double y, bool logY);

}  // namespace reduction
