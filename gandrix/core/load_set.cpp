// Loading the current data set: reading, transforms, extents, mid value and axis limits.
#include "gandrix/core/load_set.h"

#include <cmath>

#include "common/numtext.h"
#include "gandrix/core/arithmetic.h"
#include "gandrix/core/read_set_file.h"
#include "gandrix/core/transforms.h"
#include "gandrix/core/typed_boxes.h"

namespace gandrix {
namespace {

// Abscissa where the line through points a and b reaches `half`.
double crossing(const SetPoints& p, int a, int b, double half)
{
    const double xa = p.PlotX[a], xb = p.PlotX[b], ya = p.PlotY[a], yb = p.PlotY[b];
    return divide(xb * (half - ya) + xa * (yb - half), yb - ya);
}

double boxValue(const LimitBoxes& boxes, LimitBox box) { return common::numericValue(boxes.text(box)); }

// Fixes the limits; false when a pair of them is equal.
bool fixLimits(ViewerState& state, LimitBoxes& boxes)
{
    AxisLimits& l = state.limits;
    const SetExtents& e = state.extents;
    if (boxes.autoScales()) {
        const char* pattern = "0.0000E+00";
        l.Xmin = e.ExtXmin;
        boxes.setText(LimitBox::Xmin, common::formatPattern(l.Xmin, pattern));
        l.Xmax = e.ExtXmax;
        boxes.setText(LimitBox::Xmax, common::formatPattern(l.Xmax, pattern));
        l.Ymin = e.ExtYmin;
        boxes.setText(LimitBox::Ymin, common::formatPattern(l.Ymin, pattern));
        l.Ymax = e.ExtYmax;
        boxes.setText(LimitBox::Ymax, common::formatPattern(static_cast<double>(l.Ymax), pattern));
    } else {
        l.Xmin = boxValue(boxes, LimitBox::Xmin);
        l.Xmax = boxValue(boxes, LimitBox::Xmax);
        l.Ymin = boxValue(boxes, LimitBox::Ymin);
        l.Ymax = toSingle(boxValue(boxes, LimitBox::Ymax));
    }
    l.X0 = boxValue(boxes, LimitBox::X0);
    l.dX = boxValue(boxes, LimitBox::dX);
    l.Y0 = boxValue(boxes, LimitBox::Y0);
    l.dY = toSingle(boxValue(boxes, LimitBox::dY));
    return !(l.Xmin == l.Xmax || l.Ymin == static_cast<double>(l.Ymax));
}

}  // namespace

SetExtents computeExtents(const SetPoints& p)
{
    SetExtents e;
    const int n = p.PointCount;
    e.ExtXmin = e.ExtXmax = p.PlotX[1];
    e.ExtYmin = e.ExtYmax = p.PlotY[1];
    e.MidX = p.PlotX[1];
    int imax = 1;
    for (int i = 2; i <= n; ++i) {
        if (p.PlotX[i] < e.ExtXmin) e.ExtXmin = p.PlotX[i];
        if (p.PlotX[i] > e.ExtXmax) e.ExtXmax = p.PlotX[i];
        if (p.PlotY[i] < e.ExtYmin) e.ExtYmin = p.PlotY[i];
        if (p.PlotY[i] > e.ExtYmax) {
            e.ExtYmax = p.PlotY[i];
            e.MidX = p.PlotX[i];
            imax = i;
        }
    }
    if (n <= 3) return e;

    const double half = (static_cast<double>(e.ExtYmax) + e.ExtYmin) / 2;
    int k = 1;
    while (k != imax && !(p.PlotY[k] >= half)) ++k;
    int m = imax + 1;
    while (m < n && !(p.PlotY[m] < half)) ++m;
    if (m >= n) return e;

    double xk = p.PlotX[k];
    if (k > 1 && p.PlotX[k] != p.PlotX[k - 1]) xk = crossing(p, k - 1, k, half);
    double xm = p.PlotX[m];
    if (p.PlotX[m] != p.PlotX[m - 1]) xm = crossing(p, m - 1, m, half);
    e.MidX = toSingle((xk + xm) / 2);
    return e;
}

bool LoadSet(ViewerState& state, LimitBoxes& boxes, Messages& messages)
{
    return LoadSet(state, boxes, messages, ReadSetFile);
}

bool LoadSet(ViewerState& state, LimitBoxes& boxes, Messages& messages, const SetFileReader& reader)
{
    if (state.CurrentSet < 1 || state.CurrentSet > MaxSets || state.current().Defined == 0) {
        messages.show(CurveNotDefinedText);
        return false;
    }
    // A box of the set, or a limit box the limits are to be taken from, that does not hold a
    // number: nothing is read or computed.
    std::string slip = setSlipMessage(state, state.CurrentSet);
    if (slip.empty() && state.LimitsNeeded != 0) slip = limitSlipMessage(boxes);
    if (!slip.empty()) {
        messages.show(slip);
        return false;
    }
    DataSet& set = state.current();
    SetPoints& points = state.points;
    if (!reader(set.FileName, points, set.FirstLine, messages)) return false;
    if (points.PointCount < 1) {
        messages.show(set.FileName + NoDataPointText);
        return false;
    }
    try {
        // A value that is not a number (a damaged binary or NeXus file) stops the treatment as
        // an infinite one does, before it reaches the limits.
        for (int i = 1; i <= points.PointCount; ++i)
            if (std::isnan(points.RawX[i]) || std::isnan(points.RawY[i]) || std::isnan(points.RawDY[i]))
                throw TreatmentError(OverflowText);
        TransformX(set, points);
        TransformY(set, points);
        TransformErrors(set, points);
        state.extents = computeExtents(points);
        if (state.LimitsNeeded != 0) {
            if (!fixLimits(state, boxes)) {
                messages.show(ConstantCurveText);
                return false;
            }
            state.LimitsNeeded = 0;
        }
    } catch (const TreatmentError& error) {
        messages.show(std::string(DataTreatmentErrorText) + error.what());
        return false;
    }
    return true;
}

}  // namespace gandrix
