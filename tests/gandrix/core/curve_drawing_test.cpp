#include "gandrix/core/curve_drawing.h"

#include <gtest/gtest.h>

using namespace gandrix;

namespace {

AxisLimits unitLimits()
{
    AxisLimits l;
    l.Xmin = 0;
    l.Xmax = 10;
    l.Ymin = 0;
    l.Ymax = 10;
    return l;
}

void setPoints(SetPoints& p, std::initializer_list<std::pair<float, float>> xy)
{
    p.PointCount = 0;
    for (auto [x, y] : xy) {
        ++p.PointCount;
        p.PlotX[p.PointCount] = x;
        p.PlotY[p.PointCount] = y;
        p.BarHigh[p.PointCount] = y + 1;
        p.BarLow[p.PointCount] = y - 1;
    }
}

}  // namespace

TEST(CurveDrawing, ClampCoord)
{
    EXPECT_EQ(ClampCoord(40000), 32767.0f);
    EXPECT_EQ(ClampCoord(-40000), -32767.0f);
    EXPECT_EQ(ClampCoord(-32767), -32767.0f);
    EXPECT_EQ(ClampCoord(12.5), 12.5f);
    EXPECT_EQ(ClampCoord(1e300), 32767.0f);  // no overflow far off scale
}

TEST(CurveDrawing, ClipSegmentBranches)
{
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        bool drawn;
        float xa, ya, xb, yb;
    };
    const Case cases[] = {
        {"an end left of Xmin", -1, 5, 5, 5, false, 0, 0, 0, 0},
        {"an end right of Xmax", 5, 5, 11, 5, false, 0, 0, 0, 0},
        {"wholly above", 1, 11, 2, 12, false, 0, 0, 0, 0},
        {"wholly below", 1, -1, 2, -2, false, 0, 0, 0, 0},
        {"across the whole height", 1, -1, 2, 11, false, 0, 0, 0, 0},
        {"first end above", 2, 12, 4, 8, true, 3, 10, 4, 8},
        {"second end above", 2, 8, 4, 12, true, 2, 8, 3, 10},
        {"first end below", 2, -2, 4, 2, true, 3, 0, 4, 2},
        {"second end below", 2, 2, 4, -2, true, 2, 2, 3, 0},
        {"inside, ends on the limits", 0, 0, 10, 10, true, 0, 0, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float xa = -99, ya = -99, xb = -99, yb = -99;
        EXPECT_EQ(ClipSegment(c.x1, c.y1, c.x2, c.y2, unitLimits(), xa, ya, xb, yb), c.drawn);
        if (c.drawn) {
            EXPECT_FLOAT_EQ(xa, c.xa);
            EXPECT_FLOAT_EQ(ya, c.ya);
            EXPECT_FLOAT_EQ(xb, c.xb);
            EXPECT_FLOAT_EQ(yb, c.yb);
        } else {
            EXPECT_EQ(xa, -99);  // outputs untouched
        }
    }
}

TEST(CurveDrawing, ScreenCurveGapsBarsAndSymbols)
{
    DataSet s;
    s.Colour = 0x0000FF;
    s.Symbol = 5;  // "c"
    s.SymbolSize = 25;
    s.Bars = 1;
    s.Style = 0;
    SetPoints p;
    // x = 11 is outside: no segment to it or from it; (10, 5) on Xmax: symbol, no bar.
    setPoints(p, {{1, 5}, {2, 6}, {11, 5}, {4, 5}, {10, 5}, {5, 11}});
    const Drawing d = DrawCurve(s, p, unitLimits(), 1000, 1000);
    EXPECT_TRUE(d.error.empty());
    EXPECT_EQ(d.count(Shape::Role::Bar), 4);      // points 1, 2, 4, 6 (X strictly inside)
    EXPECT_EQ(d.count(Shape::Role::BarMark), 4);
    EXPECT_EQ(d.count(Shape::Role::Segment), 3);  // 1-2, 4-5, 5-6 (cut at Ymax)
    EXPECT_EQ(d.count(Shape::Role::Symbol), 4);   // not point 3 (X), not point 6 (Y)
    // All bars first, then segment before symbol within a point.
    EXPECT_EQ(d.shapes[0].role, Shape::Role::Bar);
    EXPECT_EQ(d.shapes[8].role, Shape::Role::Symbol);
    EXPECT_EQ(d.shapes[9].role, Shape::Role::Segment);
    // Point 1 at (1, 5): box coordinates (100, 500); the square is 50 twips wide.
    const Shape& sq = d.shapes[8];
    EXPECT_EQ(sq.kind, Shape::Kind::Rect);
    EXPECT_DOUBLE_EQ(sq.x1, 75);
    EXPECT_DOUBLE_EQ(sq.y2, 525);
    EXPECT_EQ(sq.colour, 0x0000FFu);
    // The segment to point 6 (above Ymax) ends on the top edge at the interpolated x.
    const Shape& lastSegment = d.shapes.back();
    EXPECT_EQ(lastSegment.role, Shape::Role::Segment);
    EXPECT_DOUBLE_EQ(lastSegment.y2, 0);  // ends on the top edge
    EXPECT_NEAR(lastSegment.x2, 1000 * (10 + (5.0 - 10) * (5.0 - 10) / (5.0 - 11)) / 10, 1e-3);
}

TEST(CurveDrawing, InvisibleStyleAndBadStyle)
{
    DataSet s;
    s.Symbol = 3;
    s.Style = 5;
    s.Bars = 1;
    SetPoints p;
    setPoints(p, {{1, 1}, {2, 2}});
    Drawing d = DrawCurve(s, p, unitLimits(), 1000, 1000);
    EXPECT_EQ(d.count(Shape::Role::Segment), 0);
    EXPECT_EQ(d.count(Shape::Role::Symbol), 2);
    EXPECT_EQ(d.shapes.back().kind, Shape::Kind::Circle);
    EXPECT_EQ(d.shapes.back().radius, 25);

    s.Style = -1;
    d = DrawCurve(s, p, unitLimits(), 1000, 1000);
    EXPECT_EQ(d.error, "Invalid property value");
    EXPECT_EQ(d.count(Shape::Role::Bar), 2);  // bars were drawn before the style was refused
    EXPECT_EQ(d.count(Shape::Role::Symbol), 0);
}

TEST(CurveDrawing, FarOffScaleIsClamped)
{
    DataSet s;
    s.Symbol = 1;
    SetPoints p;
    setPoints(p, {{0, 0}, {10, 10}});
    AxisLimits l = unitLimits();
    const Drawing d = DrawCurve(s, p, l, 1e6, 1e6);
    for (const Shape& sh : d.shapes)
        if (sh.role == Shape::Role::Segment) {
            EXPECT_EQ(sh.x2, 32767);
            EXPECT_EQ(sh.y1, 32767);
        }
}

TEST(CurveDrawing, PrintedCurve)
{
    DataSet s;
    s.Symbol = 5;
    s.SymbolSize = 200;
    s.Bars = 1;
    s.Style = 1;
    SetPoints p;
    setPoints(p, {{10, 5}, {5, 0}, {5, 5}});
    const Drawing d = PrintCurve(s, p, unitLimits(), 10000, 10000);
    EXPECT_TRUE(d.error.empty());
    EXPECT_EQ(d.count(Shape::Role::Bar), 1);  // X = Xmax and Y = Ymin get no bar
    EXPECT_EQ(d.count(Shape::Role::Symbol), 3);
    EXPECT_EQ(d.count(Shape::Role::Segment), 2);
    for (const Shape& sh : d.shapes) EXPECT_EQ(sh.penWidth, 1);
    // (5, 5) on the page: x = 1500 + 5 * 800, y = 9000 - 5 * 650; square 400 twips wide.
    const Shape& sq = d.shapes.back();
    EXPECT_DOUBLE_EQ(sq.x1, 5500 - 200);
    EXPECT_DOUBLE_EQ(sq.x2, 5500 + 200);
    EXPECT_DOUBLE_EQ(sq.y1, 5750 - 200);

    s.Style = 0;
    const Drawing solid = PrintCurve(s, p, unitLimits(), 10000, 10000);
    for (const Shape& sh : solid.shapes) EXPECT_EQ(sh.penWidth, 3);
}
