// The plot window's drawing plan and the plot limits of a curve.
#include "reduction/plot_curve.h"

#include "common/numtext.h"
#include "reduction/plot_ranges.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace reduction;

namespace {

WorkingRecord curve(int n)
{
    WorkingRecord r;
    r.NbPoints = static_cast<std::int16_t>(n);
    for (int k = 1; k <= n; ++k) {
        r.XData[k] = static_cast<float>(k);
        r.YData[k] = 0.1f * k;
        r.ZData[k] = 0.02f;
    }
    ComputeXRange(r);
    ComputeYRange(r, ReductionControls{});
    return r;
}

TEST(PlanPlot, MarkerRadius)
{
    for (int n : {1, 30, 60, 120}) {
        WorkingRecord r = curve(n);
        PlotPlan plan = planPlot(r, {}, {});
        double width = plan.x2 - plan.x1;
        EXPECT_DOUBLE_EQ(plan.radius, width / (n < 60 ? 60 : n)) << n;
        EXPECT_EQ(plan.points.size(), static_cast<std::size_t>(n));
    }
    EXPECT_EQ(planPlot(curve(250), {}, {}).pointCount, " 250 p.");
}

TEST(PlanPlot, TypedLimitsLogAndClamping)
{
    WorkingRecord r = curve(10);
    r.YData[3] = 0;
    r.YData[4] = 100;
    PlotWindowOptions o;
    o.autoScale = false;
    o.log = true;
    o.xMin = "2";
    o.xMax = "5";
    o.yMin = "0";
    o.yMax = "0.5";
    PlotPlan plan = planPlot(r, {}, o);
    ASSERT_TRUE(plan.refusal.empty());
    EXPECT_EQ(plan.y1, -8);
    EXPECT_DOUBLE_EQ(plan.y2, std::log10(0.5));
    EXPECT_EQ(plan.points[2].y, -8);                 // y = 0 on the lower border
    EXPECT_DOUBLE_EQ(plan.points[3].y, plan.y2);     // above: on the upper border
    EXPECT_EQ(plan.points[0].x, 1);                  // left of x1: not clamped
    o.xMax = "2";
    EXPECT_EQ(planPlot(r, {}, o).refusal, "Xmax < Xmin");
    o.xMax = "5";
    o.yMin = "5";
    o.yMax = "1";
    EXPECT_EQ(planPlot(r, {}, o).refusal, "Ymax < Ymin");
}

TEST(PlanPlot, ErrorBars)
{
    WorkingRecord r = curve(3);
    ReductionControls c;
    c.Norm = "2";
    ComputeYRange(r, c);
    PlotWindowOptions o;
    PlotPlan plan = planPlot(r, c, o);
    ASSERT_EQ(plan.bars.size(), 3u);
    EXPECT_NEAR(plan.bars[1].low, (0.2 - 0.01) * 2, 1e-6);
    EXPECT_NEAR(plan.bars[1].high, (0.2 + 0.01) * 2, 1e-6);
    o.log = true;
    plan = planPlot(r, c, o);
    double centre = std::log10(2 * 0.2f), half = 0.02f / (2 * 0.2f * std::log(10.0));
    EXPECT_NEAR(plan.bars[1].low, std::max(centre - half, plan.y1), 1e-6);
    o.errorBars = false;
    EXPECT_TRUE(planPlot(r, c, o).bars.empty());
}

TEST(PlanPlot, QAbscissa)
{
    WorkingRecord r = curve(4);
    r.XData[1] = 0;
    ComputeXRange(r);
    ReductionControls c;
    c.Angle = "1.5";
    PlotWindowOptions o;
    o.lambda = false;
    PlotPlan plan = planPlot(r, c, o);
    double q4 = qOf(4, c);
    EXPECT_DOUBLE_EQ(q4, std::sin(1.5 * 0.0174533) * 6.2831854 / 4);
    EXPECT_DOUBLE_EQ(plan.x1, q4);
    EXPECT_DOUBLE_EQ(plan.x2, 2 * q4);   // PlotXMin 0
    EXPECT_EQ(plan.points[0].x, 0);
    EXPECT_EQ(qOf(0, c), 0);
    auto limits = replotLimits(r, c, o);
    EXPECT_EQ(limits[1], common::formatPattern(2 * q4, "0.000E+00"));
}

TEST(PlanPlot, EmptyCurveAndZeroNorm)
{
    WorkingRecord r;
    ComputeXRange(r);
    ReductionControls c;
    c.Norm = "0";
    ComputeYRange(r, c);
    EXPECT_EQ(r.PlotYMin, 65000);
    r = curve(5);
    ComputeYRange(r, c);
    EXPECT_EQ(r.PlotYMin, 0);
    EXPECT_EQ(r.PlotYMax, 1);
    WorkingRecord empty;
    PlotWindowOptions o;
    o.lambda = false;
    PlotPlan plan = planPlot(empty, c, o);
    EXPECT_TRUE(plan.points.empty());
    EXPECT_NE(plan.x1, plan.x2);
}

TEST(PlanPlot, CursorTexts)
{
    EXPECT_EQ(cursorTexts(1, -2, true), (std::pair<std::string, std::string>{"1.000e+0", "1.000e-2"}));
    EXPECT_EQ(cursorTexts(12.5, 0.5, false), (std::pair<std::string, std::string>{"1.250e+1", "5.000e-1"}));
}

}  // namespace
