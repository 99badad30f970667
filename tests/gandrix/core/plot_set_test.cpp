#include "gandrix/core/plot_set.h"

#include <vector>

#include <gtest/gtest.h>

#include "common/curve_file.h"
#include "temp_folder.h"

using namespace gandrix;
using testsupport::TempFolder;

TEST(PlotSet, AxesOnceAfterAClearThenCurves)
{
    TempFolder folder;
    const std::vector<float> x{0, 0.5f, 1}, y{0, 1, 0.5f}, dy{0, 0, 0};
    ASSERT_TRUE(common::writeCurveFile(folder.file("a.00"), "TV0001.00 first", x, y, dy));
    ViewerState state;
    for (int k = 1; k <= 2; ++k) {
        DataSet& s = state.set(k);
        s.Defined = 1;
        s.FileName = folder.file("a.00");
        s.XMult = s.YMult = s.XPower = s.YPower = 1;
        s.ColourIndex = k;
        s.Colour = ColourTable[static_cast<size_t>(k)];
        s.Symbol = 1;
    }
    state.set(2).Bars = 1;
    state.SetCount = 2;
    state.CurrentSet = 1;
    LimitBoxTexts boxes(&state);
    RecordedMessages messages;
    FixedTextMeasure font(100, 200);
    const ScreenAxesLayout layout{6375, 4815, 1680, 1560, 4845};

    PlotOutcome first = plotCurrentSet(state, boxes, messages, layout, font);
    ASSERT_TRUE(first.loaded);
    ASSERT_TRUE(first.axes.has_value());
    EXPECT_EQ(first.axes->count(Shape::Role::Label), 6 + 5);
    EXPECT_EQ(state.AxesNeeded, 0);
    EXPECT_EQ(state.GraphClear, 0);
    EXPECT_EQ(first.legend.row, 1);
    EXPECT_EQ(first.legend.colourName, "black");
    EXPECT_EQ(first.legend.symbol, "+");
    EXPECT_EQ(first.legend.firstLine, "TV0001.00 first");
    EXPECT_EQ(first.extents.front(), "curve 1:");
    EXPECT_EQ(first.curve.count(Shape::Role::Segment), 2);
    EXPECT_EQ(first.curve.shapes.front().colour, 0u);

    state.CurrentSet = 2;
    PlotOutcome second = plotCurrentSet(state, boxes, messages, layout, font);
    ASSERT_TRUE(second.loaded);
    EXPECT_FALSE(second.axes.has_value());
    EXPECT_EQ(second.legend.colourName, "red");
    EXPECT_EQ(second.legend.symbol, "e");
    EXPECT_EQ(second.extents.front(), "curve 2:");
    EXPECT_EQ(second.curve.shapes.front().colour, 0x0000FFu);
    EXPECT_TRUE(messages.shown.empty());

    state.set(2).FileName = folder.file("missing.00");
    EXPECT_FALSE(plotCurrentSet(state, boxes, messages, layout, font).loaded);
    EXPECT_EQ(messages.shown.size(), 1u);
}
