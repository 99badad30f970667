#include "gandrix/core/plot_texts.h"

#include <gtest/gtest.h>

using namespace gandrix;

TEST(PlotTexts, ExtentsBoxAndLegend)
{
    SetExtents e{0.01f, 0.2f, -7, 0, 0.105f};
    EXPECT_EQ(extentsLines(3, e),
              (std::vector<std::string>{"curve 3:", "ymax=0.0000E+00", "ymin=-7.0000E+00", "xmax=2.0000E-01",
                                        "xmin=1.0000E-02", " ", "mid=1.0500E-01"}));
    DataSet s;
    s.Symbol = 3;
    EXPECT_EQ(legendSymbolCell(s), "o");
    EXPECT_EQ(printedLegendTag(10, s), " 10 o");
    s.Symbol = 0;
    EXPECT_EQ(printedLegendTag(1, s), " 1  ");
    s.Bars = 1;
    EXPECT_EQ(legendSymbolCell(s), "e");
    EXPECT_EQ(printedLegendTag(2, s), " 2 e");
}

TEST(PlotTexts, CursorAndPointReply)
{
    AxisLimits l;
    l.Xmin = 0.01;
    l.Xmax = 0.2;
    l.Ymin = -7;
    l.Ymax = 0;
    const CursorValues corner = cursorValues(l, 0, 0, 6405, 4845);
    EXPECT_EQ(pointReply(corner), "1.0000E-02 0.000E+00");
    EXPECT_EQ(cursorLines(corner),
              (std::vector<std::string>{"cursor position", "y: 0.0000E+00", "x: 1.0000E-02"}));
    // The inner bottom-right corner reads slightly short of Xmax and Ymin.
    const CursorValues far = cursorValues(l, 6375, 4815, 6405, 4845);
    EXPECT_LT(far.x, 0.2f);
    EXPECT_GT(far.y, -7.0f);
}

TEST(PlotTexts, PrintHeader)
{
    EXPECT_EQ(printHeaderLine(5, 2, 2008, 9, 7), std::string(20, ' ') + "Reflectivity curve    05/02/2008  09:07");
}
