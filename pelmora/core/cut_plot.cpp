// Checks, scales and points of the cut profile plots.
#include "pelmora/core/cut_plot.h"

#include "common/number_display.h"
#include "pelmora/core/time_of_flight.h"
#include "pelmora/core/typed_number.h"
#include "platform/trim.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace pelmora {

namespace {

// Shows the refusal and returns a default plan, whose draw is false, so each check can return it
// as it stands.
CutPlotPlan refuse(MessageSink& sink, const std::string& text)
{
    sink.message(text, "Plot impossible", platform::Icon::Information);
    return {};
}

// With lower 5 and upper 5 the right edge becomes 6, so the scale keeps a width of 1. The radius
// is range / 60 below a range of 30, e.g. 0.25 for range 15, else 0.5. One point is made per step
// of 1 from lower to upper, channel p reading profile[p], and 0 for a channel outside the profile.
void fill(ProfilePlot& plot, const std::vector<float>& profile, double lower, double upper, double zLower,
          double zUpper, bool logScale)
{
    plot.left = lower;
    plot.right = upper > lower ? upper : lower + 1;
    plot.top = zUpper;
    plot.bottom = zLower;
    const double range = plot.right - plot.left;
    plot.radius = range < 30 ? range / 60 : 0.5;
    for (double p = lower; p <= upper; p += 1) {
        const double channel = std::nearbyint(p);
        double v = channel >= 0 && channel < static_cast<double>(profile.size())
                       ? static_cast<double>(profile[static_cast<std::size_t>(channel)])
                       : 0.0;
        // On the log scale a value of 0 or less takes the lower limit instead of log10, which
        // would give minus infinity or NaN.
        if (logScale) v = v > 0 ? std::log10(v) : zLower;
        // Held below by the lower limit, then above by the upper one; on an upside-down value
        // axis (upper below lower, which the log scale allows) every point lands on its top.
        if (v < zLower) v = zLower;
        if (v > zUpper) v = zUpper;
        plot.points.push_back({p, v});
    }
}

}  // namespace

// The checks run in a fixed order: Y limits, I(y) value limits, X limits, I(x) value limits; the
// first that fails shows its message and ends the plan.
CutPlotPlan planCutPlot(const MapRecord& record, const CutRangeTexts& boxes, MessageSink& sink)
{
    // Each pair of boxes as numbers, taken as the checks use them; an empty lower channel limit
    // reads as 0 and so answers "Ymin<1" or "Xmin<1".
    static const std::string kEmptyLimit = "0";
    // The empty-box substitute is a static so that the reference returned stays valid after the
    // lambda returns.
    auto text = [&](int i) -> const std::string& {
        const std::string& typed = boxes[static_cast<std::size_t>(i)];
        return (i == 1 || i == 5) && platform::trimBlanksAndTabs(typed).empty() ? kEmptyLimit : typed;
    };
    auto take = [&](int lowerBox, double& lower, double& upper) {
        return typedBoxNumbers({{kCutRangeBoxes[lowerBox], text(lowerBox), lower},
                                {kCutRangeBoxes[lowerBox + 1], text(lowerBox + 1), upper}},
                               sink, "Plot impossible", platform::Icon::Information);
    };
    // A channel limit names a channel: a fraction would plot one channel twice.
    auto fraction = [&](int lowerBox, double lower, double upper, int n) -> std::optional<CutPlotPlan> {
        // Lower is checked before upper, so with both fractional only the lower box is named.
        for (auto [box, value] : {std::pair{lowerBox, lower}, std::pair{lowerBox + 1, upper}})
            if (value != std::trunc(value))
                return refuse(sink, outOfRangeText(kCutRangeBoxes[box], text(box), wholeRange(1, n)));
        return std::nullopt;
    };
    double yLower = 0, yUpper = 0, z1Lower = 0, z1Upper = 0, xLower = 0, xUpper = 0, z2Lower = 0, z2Upper = 0;
    if (!take(1, yLower, yUpper)) return {};
    if (auto refused = fraction(1, yLower, yUpper, record.ny())) return *refused;
    if (yLower < 1) return refuse(sink, "Ymin<1");
    if (yUpper < yLower) return refuse(sink, "Ymax < Ymin");
    if (yUpper > record.ny()) return refuse(sink, "Ymax >" + common::generalText(record.ny()));
    if (!take(3, z1Lower, z1Upper)) return {};
    // Equal limits are widened before the log transform, e.g. 5 and 5 become 5 and 6, then log10 5
    // and log10 6 on the log scale.
    if (z1Lower == z1Upper) z1Upper = z1Lower + 1;
    if (z1Upper < z1Lower) return refuse(sink, "Pour X: Zmax < Zmin");
    if (!take(5, xLower, xUpper)) return {};
    if (auto refused = fraction(5, xLower, xUpper, record.nx())) return *refused;
    if (xLower < 1) return refuse(sink, "Xmin<1");
    if (xUpper < xLower) return refuse(sink, "Xmax < Xmin");
    if (xUpper > record.nx()) return refuse(sink, "Xmax >" + common::generalText(record.nx()));
    if (!take(7, z2Lower, z2Upper)) return {};
    if (z2Lower == z2Upper) z2Upper = z2Lower + 1;
    const bool logScale = record.cutLog != 0;
    // A limit of 0 or less becomes -3 when lower and 3 when upper; I(y)'s pair was checked before
    // this, so 0 and 0.0001 become -3 and -4, an upside-down axis that fill accepts.
    if (logScale) {
        z1Lower = z1Lower > 0 ? std::log10(z1Lower) : -3;
        z2Lower = z2Lower > 0 ? std::log10(z2Lower) : -3;
        z1Upper = z1Upper > 0 ? std::log10(z1Upper) : 3;
        z2Upper = z2Upper > 0 ? std::log10(z2Upper) : 3;
    }
    // I(x)'s pair is checked after the transform, so 0 and 0.0001, giving -3 and -4, are refused
    // here.
    if (z2Upper <= z2Lower) return refuse(sink, "Pour Y: Zmax <= Zmin");

    CutPlotPlan plan;
    plan.draw = true;
    fill(plan.upper, record.profileY, yLower, yUpper, z1Lower, z1Upper, logScale);
    plan.upper.markLow = record.cut.ymin;
    plan.upper.markHigh = record.cut.ymax;
    fill(plan.lower, record.profileX, xLower, xUpper, z2Lower, z2Upper, logScale);
    plan.lower.markLow = record.cut.xmin;
    plan.lower.markHigh = record.cut.xmax;
    return plan;
}

// Box numbers with their texts, in the order the header gives for the change events.
std::vector<AutoRangeText> automaticRanges(const MapRecord& record)
{
    return {{1, "1"},
            {2, common::generalText(record.ny())},
            {5, "1"},
            {6, common::generalText(record.nx())},
            {7, common::generalText(record.profileXMin)},
            {3, common::generalText(record.profileYMin)},
            {8, common::generalText(record.profileXMax)},
            {4, common::generalText(record.profileYMax)}};
}

ProfileReadOut profileReadOut(double x, double y, double scaleLeft, double scaleTop, double scaleWidth,
                              double scaleHeight, bool logScale, bool asWavelength, const TofParameters& tof)
{
    // The scale's left and right edges are taken whichever way round they lie, since the width may
    // be negative.
    double c = std::nearbyint(x);
    const double left = scaleLeft, right = scaleLeft + scaleWidth;
    if (c < std::min(left, right)) c = std::min(left, right);
    if (c > std::max(left, right)) c = std::max(left, right);
    const double top = scaleTop, bottom = scaleTop + scaleHeight;
    y = std::clamp(y, std::min(top, bottom), std::max(top, bottom));
    if (logScale) y = std::pow(10.0, y);
    // Rounded again because an edge need not be whole: left 0.4 holds c at 0.4, read as channel 0;
    // the clamp keeps the value in the int range before the cast.
    const int channel = static_cast<int>(std::clamp(std::nearbyint(c), -2147483648.0, 2147483647.0));
    return {channelText(channel, asWavelength, tof), common::generalText(static_cast<float>(y))};
}

}  // namespace pelmora
