#include "gandrix/core/graduation.h"

#include <gtest/gtest.h>

using namespace gandrix;

namespace {

AxisLimits zeroToOne(double step)
{
    AxisLimits l;
    l.Xmin = 0;
    l.Xmax = 1;
    l.Ymin = 0;
    l.Ymax = 1;
    l.X0 = 0;
    l.dX = step;
    l.Y0 = 0;
    l.dY = static_cast<float>(step);
    return l;
}

std::vector<std::string> labels(const Drawing& d, Surface surface)
{
    std::vector<std::string> out;
    for (const Shape& s : d.shapes)
        if (s.role == Shape::Role::Label && s.surface == surface) out.push_back(s.text);
    return out;
}

}  // namespace

TEST(Graduation, ValuesByPrecisionAndGuards)
{
    using P = GraduationPrecision;
    EXPECT_EQ(graduationValues(0, 0.2, 1, P::Double).size(), 6u);                      // screen X
    EXPECT_EQ(graduationValues(0, static_cast<float>(0.2), 1.0f, P::Double).size(), 5u);  // screen Y
    EXPECT_EQ(graduationValues(0, 0.2, 1, P::Single).size(), 6u);                      // printed X
    EXPECT_EQ(graduationValues(0, static_cast<float>(0.2), 1.0f, P::Single).size(), 6u);  // printed Y
    EXPECT_DOUBLE_EQ(graduationValues(0, 0.2, 1, P::Double)[3], 0.6000000000000001);

    EXPECT_TRUE(graduationValues(1, 0.2, 1, P::Double).empty());     // origin at the limit
    EXPECT_TRUE(graduationValues(0, 0, 1, P::Double).empty());       // no step
    EXPECT_TRUE(graduationValues(0, -0.2, 1, P::Double).empty());    // step pointing away
    EXPECT_TRUE(graduationValues(2, 0.2, 1, P::Double).empty());     // origin above
    // A step too small to move the value any more ends the graduation.
    EXPECT_EQ(graduationValues(1e8, 1, 2e8, P::Single).size(), 1u);
    // A tiny step against a wide range stops after the bound.
    EXPECT_EQ(graduationValues(0, 1e-9, 1, P::Double).size(), static_cast<size_t>(MaxGraduations));
}

TEST(Graduation, LabelPattern)
{
    EXPECT_EQ(graduationLabel(0), "0.0000E+00");
    EXPECT_EQ(graduationLabel(1234.5), "1.2345E+03");
    EXPECT_EQ(graduationLabel(-0.5), "-5.0000E-01");
}

TEST(Graduation, ScreenAxesZeroToOne)
{
    ScreenAxesLayout layout{6375, 4815, 1680, 1560, 4845};
    FixedTextMeasure font(100, 200);
    const Drawing d = DrawAxes(zeroToOne(0.2), layout, font);
    ASSERT_TRUE(d.error.empty());
    EXPECT_EQ(labels(d, Surface::GraphWindow),
              (std::vector<std::string>{"0.0000E+00", "2.0000E-01", "4.0000E-01", "6.0000E-01",
                                        "8.0000E-01", "1.0000E+00"}));
    EXPECT_EQ(labels(d, Surface::GraphBox),
              (std::vector<std::string>{"0.0000E+00", "2.0000E-01", "4.0000E-01", "6.0000E-01",
                                        "8.0000E-01"}));
    EXPECT_EQ(d.count(Shape::Role::Tick), 6 + 6 + 5 + 5);
    // First top tick at the left edge, 2 % of W long; first bottom tick twice as long.
    const Shape& top = d.shapes[0];
    EXPECT_DOUBLE_EQ(top.x1, 0);
    EXPECT_DOUBLE_EQ(top.y2, static_cast<float>(0.02 * 6375));
    const Shape& bottom = d.shapes[6];
    EXPECT_DOUBLE_EQ(bottom.y1, 4815);
    EXPECT_DOUBLE_EQ(bottom.y2, static_cast<float>(4815 - 0.04 * 6375));
    // The first X label stands under the box, shifted left by the width of "1.11E".
    const Shape& label = d.shapes[7];
    EXPECT_EQ(label.surface, Surface::GraphWindow);
    EXPECT_DOUBLE_EQ(label.x1, 1680 - 500);
    EXPECT_DOUBLE_EQ(label.y1, 1560 + 4845);
    for (const Shape& s : d.shapes) EXPECT_EQ(s.colour, 0u);
}

TEST(Graduation, ScreenLogAxisAndOriginBelowMin)
{
    AxisLimits l = zeroToOne(0.2);
    l.Ymin = -4;
    l.Ymax = 0;
    l.Y0 = -4;
    l.dY = 1;
    l.X0 = -0.4;  // below Xmin: ticks left of the box
    FixedTextMeasure font(100, 200);
    const Drawing d = DrawAxes(l, {1000, 1000, 0, 0, 1000}, font);
    EXPECT_EQ(labels(d, Surface::GraphBox),
              (std::vector<std::string>{"-4.0000E+00", "-3.0000E+00", "-2.0000E+00", "-1.0000E+00",
                                        "0.0000E+00"}));
    EXPECT_EQ(labels(d, Surface::GraphWindow).front(), "-4.0000E-01");
    EXPECT_DOUBLE_EQ(d.shapes[0].x1, -400);
}

TEST(Graduation, PrintedAxesZeroToOne)
{
    FixedTextMeasure font(100, 200);
    const Drawing d = PrintAxes(zeroToOne(0.2), 10000, 10000, "Comment to put for print", font);
    ASSERT_TRUE(d.error.empty());
    EXPECT_EQ(d.count(Shape::Role::Frame), 4);
    EXPECT_EQ(d.count(Shape::Role::Tick), 6 * 4);
    EXPECT_EQ(d.count(Shape::Role::Label), 12);
    EXPECT_EQ(d.shapes[0].x1, 1500);  // frame 0.15 W .. 0.95 W, 0.25 H .. 0.9 H
    EXPECT_EQ(d.shapes[0].y1, 2500);
    EXPECT_EQ(d.shapes[0].x2, 9500);
    EXPECT_EQ(d.shapes[1].y2, 9000);
    const Shape& title = d.shapes[4];
    EXPECT_EQ(title.role, Shape::Role::Title);
    EXPECT_DOUBLE_EQ(title.x1, (1500 + 9500 - 2400) / 2.0);
    EXPECT_DOUBLE_EQ(title.y1, 9000 + 600);
    std::vector<std::string> texts = labels(d, Surface::Page);
    EXPECT_EQ(texts[1], "2.0000E-01");
    EXPECT_EQ(texts[11], "1.0000E+00");  // the top Y graduation is printed
    for (const Shape& s : d.shapes) EXPECT_EQ(s.penWidth, 3);
}
