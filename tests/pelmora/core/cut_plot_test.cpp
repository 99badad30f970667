// The cut profile plots: checks, log transform, scales, radius, points and read-outs.
#include "pelmora/core/cut_plot.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pelmora;

namespace {

// A 50 by 40 map whose Y profile holds 2.5 per channel and X profile 4 per channel. Boxes 1 to 4
// give the channels and value range of the upper plot, which draws the Y profile, and boxes 5 to 8
// those of the lower plot.
struct Fixture {
    MapRecord record;
    RecordedMessages sink;
    CutRangeTexts boxes{"", "1", "40", "0", "100", "1", "50", "0", "100"};
    Fixture()
    {
        record.resizeMap(50, 40);
        for (int y = 1; y <= 40; ++y)
            record.profileY[static_cast<std::size_t>(y)] = static_cast<float>(y * 2.5);
        for (int x = 1; x <= 50; ++x)
            record.profileX[static_cast<std::size_t>(x)] = static_cast<float>(x * 4);
        record.cut = {10, 5, 20, 15};
    }
    CutPlotPlan plan() { return planCutPlot(record, boxes, sink); }
};

}  // namespace

TEST(CutPlot, EachRefusal)
{
    const struct {
        int box;
        const char* value;
        const char* message;
    } cases[] = {
        {1, "0", "Ymin<1"},       {1, "abc", "Pb : Ymin \xAB abc \xBB n'est pas un nombre"},  {2, "0", "Ymax < Ymin"}, {2, "41", "Ymax > 40"},
        {2, "0.5", "Pb : Ymax \xAB 0.5 \xBB hors limites : nombre entier de 1 \xE0 40"},
        {1, "2.5", "Pb : Ymin \xAB 2.5 \xBB hors limites : nombre entier de 1 \xE0 40"},
        {4, "-1", "Pour X: Zmax < Zmin"}, {5, "", "Xmin<1"}, {6, "0", "Xmax < Xmin"}, {6, "51", "Xmax > 50"},
        {6, "0.9", "Pb : Xmax \xAB 0.9 \xBB hors limites : nombre entier de 1 \xE0 50"},
        {8, "-5", "Pour Y: Zmax <= Zmin"},
    };
    for (const auto& c : cases) {
        // A fresh fixture for each case, so one case's box and messages do not carry over into the
        // next.
        Fixture f;
        f.boxes[static_cast<std::size_t>(c.box)] = c.value;
        EXPECT_FALSE(f.plan().draw) << c.message;
        ASSERT_EQ(f.sink.shown.size(), 1u) << c.message;
        EXPECT_EQ(f.sink.shown[0].text, c.message);
        EXPECT_EQ(f.sink.shown[0].title, "Plot impossible");
        EXPECT_EQ(f.sink.shown[0].icon, platform::Icon::Information);
    }
}

TEST(CutPlot, ScalesRadiusAndPoints)
{
    Fixture f;
    CutPlotPlan p = f.plan();
    ASSERT_TRUE(p.draw);
    // With the default boxes the upper plot spans channels 1 to 40 and values 0 to 100. The cut's
    // second and fourth fields mark it, while its first and third mark the lower plot.
    EXPECT_EQ(p.upper.left, 1);
    EXPECT_EQ(p.upper.right, 40);
    EXPECT_EQ(p.upper.top, 100);
    EXPECT_EQ(p.upper.bottom, 0);
    EXPECT_EQ(p.upper.radius, 0.5);
    ASSERT_EQ(p.upper.points.size(), 40u);
    // points[3] is channel 4, whose value 2.5 × 4 = 10 lies inside the range and is kept as it is.
    EXPECT_DOUBLE_EQ(p.upper.points[3].value, 10);
    EXPECT_EQ(p.upper.markLow, 5);
    EXPECT_EQ(p.upper.markHigh, 15);
    EXPECT_EQ(p.lower.markLow, 10);
    EXPECT_EQ(p.lower.markHigh, 20);
    // Values above the range stand on the top edge.
    EXPECT_DOUBLE_EQ(p.lower.points[40].value, 100);
    // Channels 11 to 21 of the X profile narrow the lower plot, and its radius with it.
    f.boxes[5] = "11";
    f.boxes[6] = "21";
    p = f.plan();
    EXPECT_DOUBLE_EQ(p.lower.radius, 10.0 / 60);
}

TEST(CutPlot, EqualLimits)
{
    Fixture f;
    // Equal limits are widened upward by one rather than refused: 5..5 becomes 5..6 and 7..7
    // becomes 7..8.
    f.boxes[3] = f.boxes[4] = "5";
    f.boxes[1] = f.boxes[2] = "7";
    CutPlotPlan p = f.plan();
    ASSERT_TRUE(p.draw);
    EXPECT_TRUE(f.sink.shown.empty());
    EXPECT_EQ(p.upper.bottom, 5);
    EXPECT_EQ(p.upper.top, 6);
    EXPECT_EQ(p.upper.left, 7);
    EXPECT_EQ(p.upper.right, 8);
    ASSERT_EQ(p.upper.points.size(), 1u);
    EXPECT_DOUBLE_EQ(p.upper.points[0].value, 6) << "17.5 held at the top";
    EXPECT_DOUBLE_EQ(p.upper.radius, 1.0 / 60);
}

TEST(CutPlot, LogScale)
{
    Fixture f;
    // On the log scale a zero lower bound becomes -3 and a zero profile value sits on that bottom
    // edge, while 1000 becomes 3 and channel 4's value 10 becomes 1.
    f.record.cutLog = 1;
    f.record.profileY[3] = 0;
    f.boxes[3] = "0";
    f.boxes[4] = "1000";
    f.boxes[7] = "0.01";
    f.boxes[8] = "0";
    CutPlotPlan p = f.plan();
    ASSERT_TRUE(p.draw);
    EXPECT_EQ(p.upper.bottom, -3);
    EXPECT_DOUBLE_EQ(p.upper.top, 3);
    EXPECT_DOUBLE_EQ(p.upper.points[2].value, -3) << "a profile value of 0 on the bottom edge";
    EXPECT_DOUBLE_EQ(p.upper.points[3].value, std::log10(10.0));
    EXPECT_DOUBLE_EQ(p.lower.bottom, -2);
    EXPECT_DOUBLE_EQ(p.lower.top, 3);

    Fixture upsideDown;
    upsideDown.record.cutLog = 1;
    upsideDown.boxes[3] = "0";
    // log10 of 0.0005 is about -3.30103, below the -3 that the zero bound becomes. The upper axis
    // therefore runs upside down, yet it still draws, with its points held at its top.
    upsideDown.boxes[4] = "0.0005";
    p = upsideDown.plan();
    ASSERT_TRUE(p.draw);
    EXPECT_EQ(p.upper.bottom, -3);
    EXPECT_NEAR(p.upper.top, -3.30103, 1e-5);
    for (const ProfilePoint& point : p.upper.points)
        EXPECT_EQ(point.value, p.upper.top) << "every point on the top edge of the upside-down axis";
    // The same pair in the lower plot's boxes is refused, with the lower plot's message.
    upsideDown.boxes[7] = "0";
    upsideDown.boxes[8] = "0.0005";
    EXPECT_FALSE(upsideDown.plan().draw);
    EXPECT_EQ(upsideDown.sink.shown.back().text, "Pour Y: Zmax <= Zmin");
}

TEST(CutPlot, AutomaticRangesInOrder)
{
    Fixture f;
    f.record.profileYMin = 2.5f;
    f.record.profileYMax = 100;
    f.record.profileXMin = 0.25f;
    f.record.profileXMax = 1e7f;
    // Boxes come back in the order 1, 2, 5, 6, 7, 3, 8, 4: first the channel bounds, then value
    // bounds taken from profileXMin, profileYMin, profileXMax and profileYMax. Every number except
    // the channel minima carries a leading space, and 0.25 loses its zero.
    std::vector<AutoRangeText> r = automaticRanges(f.record);
    std::vector<std::pair<int, std::string>> got;
    for (const auto& a : r)
        got.emplace_back(a.box, a.text);
    std::vector<std::pair<int, std::string>> expected{{1, "1"},    {2, " 40"},   {5, "1"},       {6, " 50"},
                                                      {7, " .25"}, {3, " 2.5"}, {8, " 1E+07"}, {4, " 100"}};
    EXPECT_EQ(got, expected);
}

TEST(CutPlot, ReadOut)
{
    TofParameters none{0, 10, 0};
    // A channel and a value inside the shown range read back rounded, so 12.4 gives channel 12.
    ProfileReadOut r = profileReadOut(12.4, 50, 1, 100, 39, -100, false, true, none);
    EXPECT_EQ(r.channel, " 12");
    EXPECT_EQ(r.value, " 50");
    // Readings beyond the range are held to its ends: channel -3 gives 1 and value 150 gives 100,
    // and in the next call channel 99 gives 40.
    r = profileReadOut(-3, 150, 1, 100, 39, -100, false, false, none);
    EXPECT_EQ(r.channel, " 1");
    EXPECT_EQ(r.value, " 100");
    r = profileReadOut(99, 2, 1, 3, 39, -6, true, false, none);
    EXPECT_EQ(r.channel, " 40");
    EXPECT_EQ(r.value, " 100");
    TofParameters tof{0, 10, 5};
    r = profileReadOut(100, 0, 1, 100, 200, -100, false, true, tof);
    EXPECT_EQ(r.channel, " .78656");
}
