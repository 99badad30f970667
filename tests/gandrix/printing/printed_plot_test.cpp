// The printed page of "Print" on a recording page: header, legend lines, the frame once, the
// curves, and what a set that cannot be loaded or printed leaves.
#include "gandrix/printing/printed_plot.h"
#include "gandrix/core/arithmetic.h"
#include "platform/recording_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace gandrix;
using platform::DrawnItem;
using platform::RecordingCanvas;
using Kind = DrawnItem::Kind;

namespace {

std::tm fifthOfFebruary2008()
{
    std::tm when{};
    when.tm_mday = 5;
    when.tm_mon = 1;
    when.tm_year = 108;
    when.tm_hour = 9;
    when.tm_min = 7;
    return when;
}

// Three sets of three points each inside limits 0..10, with their own colours.
struct Viewer {
    ViewerState state;
    RecordedMessages messages;
    std::set<int> unreadable;
    int axesCalls = 0;
    bool axesFail = false;
    PrintContext context;

    Viewer()
    {
        state.SetCount = 3;
        state.CurrentSet = 2;
        for (int k = 1; k <= 3; ++k) {
            DataSet& s = state.set(k);
            s.Defined = 1;
            s.FirstLine = "TV100" + std::to_string(k) + ".00 sample " + std::to_string(k);
            s.Colour = ColourTable[static_cast<size_t>(k)];
            s.Symbol = 3;  // "o"
            s.Style = 0;
        }
        state.limits.Xmin = 0;
        state.limits.Xmax = 10;
        state.limits.Ymin = 0;
        state.limits.Ymax = 10;
        context.state = &state;
        context.title = "Comment to put for print";
        context.messages = &messages;
        context.loadSet = [this] {
            if (unreadable.count(state.CurrentSet)) {
                messages.show("Curve not defined");
                return false;
            }
            SetPoints& p = state.points;
            p.PointCount = 3;
            for (int i = 1; i <= 3; ++i) {
                p.PlotX[i] = static_cast<float>(2 * i);
                p.PlotY[i] = static_cast<float>(i + state.CurrentSet);
                p.BarHigh[i] = p.PlotY[i] + 0.5f;
                p.BarLow[i] = p.PlotY[i] - 0.5f;
            }
            return true;
        };
        context.printAxes = [this](const AxisLimits&, const std::string& title, const TextMeasure& m, double w, double h) {
            ++axesCalls;
            if (axesFail) throw TreatmentError("Overflow");
            Drawing d;
            Shape frame;
            frame.kind = Shape::Kind::Rect;
            frame.role = Shape::Role::Frame;
            frame.x1 = 0.15 * w, frame.y1 = 0.25 * h, frame.x2 = 0.95 * w, frame.y2 = 0.9 * h;
            frame.penWidth = 3;
            d.shapes.push_back(frame);
            Shape t;
            t.kind = Shape::Kind::Text;
            t.role = Shape::Role::Title;
            t.text = title;
            t.x1 = (0.15 * w + 0.95 * w - m.width(title)) / 2, t.y1 = 0.9 * h + 3 * m.height("1");
            d.shapes.push_back(t);
            return d;
        };
    }
};

std::vector<DrawnItem> textsOn(const RecordingCanvas& page, double y)
{
    std::vector<DrawnItem> out;
    for (const auto& t : page.all(Kind::Text))
        if (std::abs(t.y1 - y) < 1e-9) out.push_back(t);
    return out;
}

int segmentsOfColour(const RecordingCanvas& page, platform::Rgb colour)
{
    int n = 0;
    for (const auto& l : page.all(Kind::Line))
        if (l.colour == colour) ++n;
    return n;
}

}  // namespace

TEST(PrintedPlot, HeaderLine)
{
    EXPECT_EQ(headerLine(fifthOfFebruary2008()),
              "                    Reflectivity curve    05/02/2008  09:07");
}

TEST(PrintedPlot, ThreeSetsMakeOnePageWithTheFrameOnce)
{
    Viewer v;
    RecordingCanvas page;
    page.setFontSize(10);
    PlotPrinter(page, v.context).PrintPage(fifthOfFebruary2008());

    auto texts = page.all(Kind::Text);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "                    Reflectivity curve    05/02/2008  09:07");
    EXPECT_EQ(texts[0].y1, 0);
    EXPECT_EQ(texts[0].fontSize, 10);
    EXPECT_EQ(texts[1].text, " ");

    const double h = 8 * 24.0;  // the reduced font's text height on the recording page
    for (int n = 1; n <= 3; ++n) {
        auto line = textsOn(page, h * (n + 3));
        ASSERT_EQ(line.size(), 2u) << "legend line of set " << n;
        EXPECT_EQ(line[0].text, " " + std::to_string(n) + " o");
        EXPECT_EQ(line[0].x1, 0);
        EXPECT_EQ(line[0].colour, ColourTable[static_cast<size_t>(n)]);
        EXPECT_EQ(line[0].fontSize, 8);
        EXPECT_EQ(line[1].text, v.state.set(n).FirstLine);
        EXPECT_EQ(line[1].x1, 4 * 8 * 10.0);  // width of "wwww"
        EXPECT_EQ(line[1].colour, 0u);
    }
    EXPECT_EQ(v.axesCalls, 1);
    EXPECT_EQ(page.all(Kind::Box).size(), 1u);
    auto title = page.all(Kind::Text);
    EXPECT_EQ(title[4].text, "Comment to put for print");  // printed with set 1, before its curve
    EXPECT_EQ(title[4].fontSize, 8);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(segmentsOfColour(page, ColourTable[static_cast<size_t>(n)]), 2) << "set " << n;
    EXPECT_EQ(page.all(Kind::Circle).size(), 9u);
    EXPECT_EQ(page.documentsEnded, 1);
    EXPECT_EQ(page.all(Kind::NewPage).size(), 0u);
    EXPECT_EQ(page.fontSize(), 10);
    EXPECT_EQ(v.state.CurrentSet, 2);
    EXPECT_TRUE(v.messages.shown.empty());
}

TEST(PrintedPlot, ASetThatCannotBeReadLeavesItsLegendLineEmpty)
{
    Viewer v;
    v.unreadable = {2};
    RecordingCanvas page;
    PlotPrinter(page, v.context).PrintPage(fifthOfFebruary2008());
    const double h = 8 * 24.0;
    EXPECT_EQ(textsOn(page, h * 4).size(), 2u);
    EXPECT_TRUE(textsOn(page, h * 5).empty());
    EXPECT_EQ(textsOn(page, h * 6).size(), 2u);
    EXPECT_EQ(v.messages.shown, std::vector<std::string>{"Curve not defined"});
    EXPECT_EQ(segmentsOfColour(page, ColourTable[2]), 0);
    EXPECT_EQ(segmentsOfColour(page, ColourTable[3]), 2);
    EXPECT_EQ(page.documentsEnded, 1);
}

TEST(PrintedPlot, TheFrameComesWithTheFirstSetThatPrints)
{
    Viewer v;
    v.unreadable = {1};
    RecordingCanvas page;
    PlotPrinter(page, v.context).PrintPage(fifthOfFebruary2008());
    EXPECT_EQ(v.axesCalls, 1);
    // The frame is drawn after set 2's legend line and before its curve.
    size_t frameAt = 0, legend2At = 0, firstSegment2 = 0;
    for (size_t i = 0; i < page.items.size(); ++i) {
        const auto& it = page.items[i];
        if (it.kind == Kind::Box) frameAt = i;
        if (it.kind == Kind::Text && it.text == " 2 o") legend2At = i;
        if (it.kind == Kind::Line && it.colour == ColourTable[2] && !firstSegment2) firstSegment2 = i;
    }
    EXPECT_LT(legend2At, frameAt);
    EXPECT_LT(frameAt, firstSegment2);
}

TEST(PrintedPlot, NothingLoadableStillSendsTheHeader)
{
    Viewer v;
    v.unreadable = {1, 2, 3};
    RecordingCanvas page;
    PlotPrinter(page, v.context).PrintPage(fifthOfFebruary2008());
    EXPECT_EQ(page.texts().size(), 2u);
    EXPECT_EQ(page.documentsEnded, 1);
    EXPECT_EQ(v.axesCalls, 0);
}

TEST(PrintedPlot, AnErrorInTheFrameIsShownAndTheNextSetTriesAgain)
{
    Viewer v;
    v.axesFail = true;
    RecordingCanvas page;
    page.setFontSize(12);
    PlotPrinter printer(page, v.context);
    printer.PrintPage(fifthOfFebruary2008());
    EXPECT_EQ(v.axesCalls, 3);
    ASSERT_EQ(v.messages.shown.size(), 3u);
    EXPECT_EQ(v.messages.shown[0], "Data treatment error : Overflow");
    EXPECT_TRUE(printer.axesPending());
    EXPECT_TRUE(page.all(Kind::Line).empty());  // no curve printed
    // Every legend line at the same reduced size: the font went back each time.
    for (const auto& t : page.all(Kind::Text)) {
        if (t.text.rfind(" 1 ", 0) == 0 || t.text.rfind(" 2 ", 0) == 0 || t.text.rfind(" 3 ", 0) == 0) {
            EXPECT_DOUBLE_EQ(t.fontSize, 9.6);
        }
    }
    EXPECT_EQ(page.fontSize(), 12);
    EXPECT_EQ(page.documentsEnded, 1);

    // Once the frame can be printed, the next set prints it.
    v.axesFail = false;
    v.state.CurrentSet = 3;
    printer.PrintSet();
    EXPECT_FALSE(printer.axesPending());
}

TEST(PrintedPlot, LegendTagOfSetsWithBarsAndWithoutSymbol)
{
    Viewer v;
    v.state.set(1).Bars = 1;
    v.state.set(2).Symbol = -1;  // none selected
    v.state.set(3).Symbol = 0;   // the blank entry
    v.state.set(3).Style = 7;    // refused by the pen
    RecordingCanvas page;
    PlotPrinter(page, v.context).PrintPage(fifthOfFebruary2008());
    auto texts = page.texts();
    EXPECT_EQ(texts[2], " 1 e");
    EXPECT_EQ(texts[5], " 2  ");
    EXPECT_EQ(texts[7], " 3  ");
    // Set 1's error bars: a cross mark 25 twips each side of each point, solid.
    int marks = 0;
    for (const auto& l : page.all(Kind::Line))
        if (l.y1 == l.y2 && std::abs(l.x2 - l.x1 - 50) < 1e-3 && l.style == platform::PenStyle::Solid) ++marks;
    EXPECT_EQ(marks, 3);
    EXPECT_EQ(v.messages.shown, std::vector<std::string>{"Data treatment error : Invalid property value"});
}

TEST(PrintedPlot, FrameTicksAndGraduationOfThePage)
{
    Viewer v;
    v.context.printAxes = nullptr;  // the plot's own frame and graduation
    v.state.SetCount = 1;
    v.state.limits = AxisLimits{0, 1, 0, 1, 0, 0.2, 0, 0.2f};
    v.context.loadSet = [&v] {
        SetPoints& p = v.state.points;
        p.PointCount = 2;
        p.PlotX[1] = 0.1f, p.PlotY[1] = 0.1f, p.PlotX[2] = 0.9f, p.PlotY[2] = 0.9f;
        return true;
    };
    const double W = 11000, H = 15000;
    RecordingCanvas page(W, H);
    page.setFontSize(10);
    PlotPrinter(page, v.context).PrintPage(fifthOfFebruary2008());
    ASSERT_TRUE(v.messages.shown.empty());

    std::vector<DrawnItem> frame, ticks;
    for (const auto& l : page.all(Kind::Line)) {
        if (l.colour != 0) continue;  // set 1 is black too, but its segment is the only slanted line
        if (std::abs(std::abs(l.x2 - l.x1) + std::abs(l.y2 - l.y1) - 200) < 1e-3) ticks.push_back(l);
        else if (l.x1 == l.x2 || l.y1 == l.y2) frame.push_back(l);
    }
    // The frame: from (xl, yt) round to (xl, yt), 0.15W..0.95W by 0.25H..0.9H, pen 3.
    ASSERT_EQ(frame.size(), 4u);
    const float xl = 0.15f * 11000, xr = 0.95f * 11000, yt = 0.25f * 15000, yb = 0.9f * 15000;
    EXPECT_NEAR(frame[0].x1, xl, 0.01);
    EXPECT_NEAR(frame[0].y1, yt, 0.01);
    EXPECT_NEAR(frame[0].x2, xr, 0.01);
    EXPECT_NEAR(frame[1].y2, yb, 0.01);
    EXPECT_NEAR(frame[3].x2, xl, 0.01);
    EXPECT_NEAR(frame[3].y2, yt, 0.01);
    for (const auto& f : frame) EXPECT_EQ(f.width, 3);

    // Six ticks on each side (0 to 1 by 0.2: the top value is kept in single precision),
    // all pointing into the frame.
    int top = 0, bottom = 0, left = 0, right = 0;
    for (const auto& t : ticks) {
        if (std::abs(t.y1 - yt) < 0.01 && t.y2 > t.y1) ++top;
        if (std::abs(t.y1 - yb) < 0.01 && t.y2 < t.y1) ++bottom;
        if (std::abs(t.x1 - xl) < 0.01 && t.x2 > t.x1) ++left;
        if (std::abs(t.x1 - xr) < 0.01 && t.x2 < t.x1) ++right;
    }
    EXPECT_EQ(top, 6);
    EXPECT_EQ(bottom, 6);
    EXPECT_EQ(left, 6);
    EXPECT_EQ(right, 6);

    // Labels: six under the frame, six left of it, in the reduced font; the title under it.
    int xLabels = 0, yLabels = 0;
    std::vector<std::string> xTexts;
    for (const auto& t : page.all(Kind::Text)) {
        if (t.text.find('E') == std::string::npos || t.text.find("TV") != std::string::npos) continue;
        EXPECT_EQ(t.fontSize, 8);
        if (t.y1 > yb) ++xLabels, xTexts.push_back(t.text);
        else if (t.x1 < xl) ++yLabels;
    }
    EXPECT_EQ(xLabels, 6);
    EXPECT_EQ(yLabels, 6);
    ASSERT_GE(xTexts.size(), 2u);
    EXPECT_EQ(xTexts[0], "0.0000E+00");
    EXPECT_EQ(xTexts[1], "2.0000E-01");
    EXPECT_EQ(xTexts.back(), "1.0000E+00");
    auto texts = page.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Comment to put for print"), texts.end());
}
