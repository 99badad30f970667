// The plot plans: checks, band widths, legends, palettes, bands and the displayed cells.
#include "pelmora/core/plot_plan.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace pelmora;

namespace {

// A 128 × 128 map that is marked as read, with counts from 0 to 5000 and 3 as the smallest
// positive count. The tests then change only the boxes they need.
struct Fixture {
    MapRecord record;
    MainTexts texts;
    RecordedMessages sink;
    Fixture()
    {
        record.resizeMap(128, 128);
        record.mapLoaded = 1;
        record.minCount = 0;
        record.minPositive = 3;
        record.maxCount = 5000;
    }
};

}  // namespace

// Each case has exactly one fault that the earlier checks let through. X is checked before Y and Y
// before Z, so the message shows which check fires first.
TEST(PlotPlan, RefusalsInOrder)
{
    struct Case {
        const char* x1;
        const char* x2;
        const char* y1;
        const char* y2;
        const char* z1;
        const char* z2;
        const char* message;
    };
    const Case cases[] = {
        {"0", "128", "1", "128", "0", "1000", "Xmin < 1"},
        {"50", "40", "0", "128", "0", "1000", "Xmin > Xmax"},
        {"1", "128", "0", "128", "0", "1000", "Ymin < 1"},
        {"1", "128", "9", "8", "500", "500", "Ymin > Ymax"},
        // A range beyond the map is refused with the map's own size, and a fraction, which would
        // draw a cell where another lies, with the range a limit takes.
        {"1", "129", "1", "128", "0", "1000", "Xmax > 128"},
        {"1", "128", "1", "200", "0", "1000", "Ymax > 128"},
        {"1", "128", "0.5", "128", "0", "1000", "Pb : Ymin affich\xE9 \xAB 0.5 \xBB hors limites : nombre entier de 1 \xE0 128"},
        {"20.5", "40", "1", "128", "0", "1000", "Pb : Xmin affich\xE9 \xAB 20.5 \xBB hors limites : nombre entier de 1 \xE0 128"},
        // The colour scale holds counts of 32 bits.
        {"1", "128", "1", "128", "0", "1e39", "Pb : Zmax \xAB 1e39 \xBB hors limites : de -2147483648 \xE0 2147483647"},
        {"1", "128", "1", "128", "-3e9", "10", "Pb : Zmin \xAB -3e9 \xBB hors limites : de -2147483648 \xE0 2147483647"},
        {"1", "128", "1", "128", "500", "500", "zmin > Zmax"},
        {"1", "128", "1", "128", "501", "500", "zmin > Zmax"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.texts.Text4 = c.x1;
        f.texts.Text5 = c.x2;
        f.texts.Text6 = c.y1;
        f.texts.Text7 = c.y2;
        f.texts.Text12 = c.z1;
        f.texts.Text13 = c.z2;
        PlotPlan plan = planPlot(PlotKind::Linear, f.record, f.texts, f.sink);
        EXPECT_FALSE(plan.draw) << c.message;
        ASSERT_EQ(f.sink.shown.size(), 1u) << c.message;
        EXPECT_EQ(f.sink.shown[0].text, c.message);
        EXPECT_EQ(f.sink.shown[0].title, "Attention");
        EXPECT_EQ(f.sink.shown[0].icon, platform::Icon::Information);
        // Text14[1] keeps its earlier text, so a refused plot writes no legend.
        EXPECT_EQ(f.texts.Text14[1], "1") << "legend untouched";
    }
}

// Both plot kinds refuse while no map has been read (mapLoaded 0).
TEST(PlotPlan, NoMapReadYet)
{
    for (PlotKind kind : {PlotKind::Linear, PlotKind::Log}) {
        Fixture f;
        f.record.mapLoaded = 0;
        EXPECT_FALSE(planPlot(kind, f.record, f.texts, f.sink).draw);
        ASSERT_EQ(f.sink.shown.size(), 1u);
        EXPECT_EQ(f.sink.shown[0].text, "Pas de fichier lu");
    }
}

// With the fixture's boxes the step is 126, and legend entry k is k × 126, with a blank before
// each number except the first. Counts from 0 to 125 fall in band 1 and 126 starts band 2. 5000
// and -7 are held in bands 8 and 1.
TEST(PlotPlan, LinearStep126AndBands)
{
    Fixture f;
    PlotPlan plan = planPlot(PlotKind::Linear, f.record, f.texts, f.sink);
    ASSERT_TRUE(plan.draw);
    EXPECT_EQ(plan.step, 126);
    EXPECT_EQ(f.texts.Text14[0], "0");
    EXPECT_EQ(f.texts.Text14[1], " 126");
    EXPECT_EQ(f.texts.Text14[2], " 252");
    EXPECT_EQ(f.texts.Text14[8], " 1008");
    EXPECT_EQ(plan.band(125), 1);
    EXPECT_EQ(plan.band(126), 2);
    EXPECT_EQ(plan.band(5000), 8);
    EXPECT_EQ(plan.band(-7), 1);
    EXPECT_EQ(f.record.colourTable, kLinearPalette);
    EXPECT_EQ(plan.scale.left, 0);
    EXPECT_EQ(plan.scale.right, 128);
    EXPECT_EQ(plan.scale.top, 128);
    EXPECT_EQ(plan.scale.bottom, 0);
}

TEST(PlotPlan, LinearLegendKeepsTypedText)
{
    Fixture f;
    // A typed Zmin stays as the first legend entry, blanks included. With 0.4 and 5000 the step is
    // 626.
    f.texts.Text12 = " 0.4 ";
    f.texts.Text13 = "5000";
    PlotPlan plan = planPlot(PlotKind::Linear, f.record, f.texts, f.sink);
    ASSERT_TRUE(plan.draw);
    EXPECT_EQ(f.texts.Text14[0], " 0.4 ");
    EXPECT_EQ(plan.step, 626);
}

// With Zmin 10 and Zmax 11 the step is 1: each count above 10 moves one band up, and from 17 on it
// stays at band 8.
TEST(PlotPlan, LinearStepOne)
{
    Fixture f;
    f.texts.Text12 = "10";
    f.texts.Text13 = "11";
    PlotPlan plan = planPlot(PlotKind::Linear, f.record, f.texts, f.sink);
    ASSERT_TRUE(plan.draw);
    EXPECT_EQ(plan.step, 1);
    EXPECT_EQ(plan.band(10), 1);
    EXPECT_EQ(plan.band(11), 2);
    EXPECT_EQ(plan.band(17), 8);
    EXPECT_EQ(plan.band(100), 8);
}

// A flat map (min equal to max) and a log plot with no positive count both end without drawing and
// without a message. checked stays true and the legend is left alone.
TEST(PlotPlan, SilentEnds)
{
    Fixture flat;
    flat.record.minCount = flat.record.maxCount = 7;
    flat.texts.Text14[3] = "kept";
    PlotPlan plan = planPlot(PlotKind::Linear, flat.record, flat.texts, flat.sink);
    EXPECT_FALSE(plan.draw);
    EXPECT_TRUE(plan.checked);
    EXPECT_TRUE(flat.sink.shown.empty());
    EXPECT_EQ(flat.texts.Text14[3], "kept");

    Fixture noPositive;
    noPositive.record.minPositive = kMinPositiveReset;
    noPositive.record.maxCount = 0;
    EXPECT_FALSE(planPlot(PlotKind::Log, noPositive.record, noPositive.texts, noPositive.sink).draw);
    EXPECT_TRUE(noPositive.sink.shown.empty());
}

// A log plot replaces Zmin 0 with the smallest positive count, " 3". The step is (log10 3000 −
// log10 3) / 8 = 3 / 8 = 0.375. Count 30 gives (1.477 − 0.477) / 0.375 ≈ 2.67, which is band 3.
// 3000 would be band 9 and is held at 8; 0 and -4 fall in band 1.
TEST(PlotPlan, LogLegendAndBands)
{
    Fixture f;
    f.texts.Text12 = "0";
    f.texts.Text13 = "3000";
    PlotPlan plan = planPlot(PlotKind::Log, f.record, f.texts, f.sink);
    ASSERT_TRUE(plan.draw);
    EXPECT_EQ(f.texts.Text12, " 3");
    EXPECT_NEAR(plan.logStep, 0.375, 1e-15);
    EXPECT_EQ(f.texts.Text14[0], " 0");
    EXPECT_EQ(f.texts.Text14[1], " .852121254719662");
    EXPECT_EQ(f.texts.Text14[8], " 3.47712125471966");
    EXPECT_EQ(plan.band(3), 1);
    EXPECT_EQ(plan.band(30), 3);
    EXPECT_EQ(plan.band(3000), 8);
    EXPECT_EQ(plan.band(0), 1);
    EXPECT_EQ(plan.band(-4), 1);
    EXPECT_EQ(f.record.colourTable, kLogPalette);
}

// A Zmin of 1 or more stays as typed, and the top legend entry is log10 of Zmax, here 3.
TEST(PlotPlan, LogKeepsZminAboveOne)
{
    Fixture f;
    f.texts.Text12 = "10";
    f.texts.Text13 = "1000";
    ASSERT_TRUE(planPlot(PlotKind::Log, f.record, f.texts, f.sink).draw);
    EXPECT_EQ(f.texts.Text12, "10");
    EXPECT_EQ(f.texts.Text14[8], " 3");
}

// A range beyond a 10 × 5 map is refused with the map's own size, first for X and then, once X
// fits, for Y.
TEST(PlotPlan, DisplayedCellsStayInsideTheMap)
{
    Fixture f;
    f.record.resizeMap(10, 5);
    f.texts.Text4 = "8";
    f.texts.Text5 = "40";
    f.texts.Text6 = "4";
    f.texts.Text7 = "9";
    // Beyond the map the range is refused, naming the map's size, instead of a squeezed map.
    EXPECT_FALSE(planPlot(PlotKind::Linear, f.record, f.texts, f.sink).draw);
    ASSERT_EQ(f.sink.shown.size(), 1u);
    EXPECT_EQ(f.sink.shown[0].text, "Xmax > 10");
    f.texts.Text5 = "10";
    EXPECT_FALSE(planPlot(PlotKind::Linear, f.record, f.texts, f.sink).draw);
    ASSERT_EQ(f.sink.shown.size(), 2u);
    EXPECT_EQ(f.sink.shown[1].text, "Ymax > 5");
    f.texts.Text7 = "5";
    PlotPlan plan = planPlot(PlotKind::Linear, f.record, f.texts, f.sink);
    ASSERT_TRUE(plan.draw);
    std::vector<std::pair<double, double>> cells;
    // Cells are visited with x running fastest within each row y, and only inside the displayed
    // range 8–10 × 4–5.
    forEachDisplayedCell(plan, f.record.map, [&](double x, double y, int) { cells.emplace_back(x, y); });
    std::vector<std::pair<double, double>> expected{{8, 4}, {9, 4}, {10, 4}, {8, 5}, {9, 5}, {10, 5}};
    EXPECT_EQ(cells, expected);
}

// With the step of 126 from the fixture, 0 falls in band 1, 130 in band 2 and 999 in band 8. Cells
// that are never set read as band 1.
TEST(PlotPlan, DisplayedCellsInRowOrderWithBands)
{
    Fixture f;
    f.record.resizeMap(3, 2);
    f.record.map.at(1, 1) = 0;
    f.record.map.at(2, 1) = 130;
    f.record.map.at(3, 2) = 999;
    f.texts.Text5 = "3";
    f.texts.Text7 = "2";
    PlotPlan plan = planPlot(PlotKind::Linear, f.record, f.texts, f.sink);
    ASSERT_TRUE(plan.draw);
    std::vector<std::tuple<double, double, int>> cells;
    forEachDisplayedCell(plan, f.record.map, [&](double x, double y, int k) { cells.emplace_back(x, y, k); });
    std::vector<std::tuple<double, double, int>> expected{{1, 1, 1}, {2, 1, 2}, {3, 1, 1}, {1, 2, 1}, {2, 2, 1}, {3, 2, 8}};
    EXPECT_EQ(cells, expected);
}
