// The computing half of the cut window's two plots (`PlotCutProfiles`): the checks of the eight
// range boxes, the log transform of the value limits, the scales, the marker radius and the
// points of each profile, and where the cut zone's limits are marked.
#pragma once

#include "pelmora/core/map_record.h"

#include <array>
#include <string>
#include <vector>

namespace pelmora {

// The cut window's eight range boxes Text1..Text8 (index 0 unused).
using CutRangeTexts = std::array<std::string, 9>;

struct ProfilePoint {
    double position = 0, value = 0;
};

// One plot: its scale (left, top, right, bottom), the marker radius, the points joined by lines
// with a circle around each, and the horizontal positions of the two marker lines drawn from the
// bottom to the top of the scale.
struct ProfilePlot {
    double left = 0, top = 1, right = 1, bottom = 0;
    double radius = 0.5;
    std::vector<ProfilePoint> points;
    double markLow = 0, markHigh = 0;
};

struct CutPlotPlan {
    bool draw = false;   // false: a "Plot impossible" message was shown
    ProfilePlot upper;   // I(y) in Picture1, marks at cut Ymin and Ymax (blue)
    ProfilePlot lower;   // I(x) in Picture2, marks at cut Xmin and Xmax (red)
};

// The names the refusals give to the range boxes Text1..Text8 (index 0 unused).
inline constexpr const char* kCutRangeBoxes[9] = {"",      "Ymin", "Ymax", "Zmin de I(y)", "Zmax de I(y)",
                                                  "Xmin", "Xmax", "Zmin de I(x)", "Zmax de I(x)"};

// The checks in order, each a message with the title "Plot impossible" and the information
// icon: a box that is not one number, named as its pair is used (an empty Text1 or Text5 reads
// as 0); a channel limit Text1, Text2 that is not a whole number ("Pb : Ymin « 1.5 » hors
// limites : nombre entier de 1 à <ny>"); "Ymin<1", "Ymax < Ymin", "Ymax >" & Str(ny),
// "Pour X: Zmax < Zmin"; a fraction in Text5, Text6 (range 1 to nx), "Xmin<1", "Xmax < Xmin",
// "Xmax >" & Str(nx), "Pour Y: Zmax <= Zmin". Equal value limits plot lower to lower + 1, and so
// do equal channel limits.
CutPlotPlan planCutPlot(const MapRecord& record, const CutRangeTexts& boxes, MessageSink& sink);

// "Echelle auto" ticked: Text1 "1", Text2 Str(ny), Text5 "1", Text6 Str(nx), Text7, Text3,
// Text8, Text4 the profiles' extremes as Str of 4-byte reals, written in this order (the order
// the boxes' change events see).
struct AutoRangeText {
    int box;
    std::string text;
};
std::vector<AutoRangeText> automaticRanges(const MapRecord& record);

// The read-out of a profile picture at (x, y) in its current scale: the channel (x rounded,
// held within the scale's left and right edges) as a channel number or a wavelength, and the
// value (y held within the scale, 10^y on the log scale) as Str of a 4-byte real.
struct ProfileReadOut {
    std::string channel, value;
};
ProfileReadOut profileReadOut(double x, double y, double scaleLeft, double scaleTop, double scaleWidth,
                              double scaleHeight, bool logScale, bool asWavelength, const TofParameters& tof);

}  // namespace pelmora
