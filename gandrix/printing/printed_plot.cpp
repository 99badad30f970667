// The printed plot page: header, legend lines, frame and graduation once, curves.
#include "printed_plot.h"

#include "gandrix/core/curve_drawing.h"
#include "gandrix/core/graduation.h"
#include "gandrix/core/load_set.h"
#include "gandrix/core/plot_texts.h"

#include <cmath>
#include <cstdint>

namespace gandrix {

using platform::PageCanvas;
using platform::PrintError;

void paintOnPage(PageCanvas& page, const Drawing& drawing, const std::function<void()>& yield)
{
    int painted = 0;
    for (const Shape& s : drawing.shapes) {
        page.setPenStyle(s.style);
        page.setPenWidth(s.penWidth);
        switch (s.kind) {
        case Shape::Kind::Line: page.line(s.x1, s.y1, s.x2, s.y2, s.colour); break;
        case Shape::Kind::Rect: page.box(s.x1, s.y1, s.x2, s.y2, s.colour); break;
        case Shape::Kind::Circle: page.circle(s.x1, s.y1, s.radius, s.colour); break;
        case Shape::Kind::Text: {
            platform::Rgb before = page.foreColour();
            page.setForeColour(s.colour);
            page.moveTo(s.x1, s.y1);
            page.printLine(s.text);
            page.setForeColour(before);
            break;
        }
        }
        if (++painted % 20 == 0 && yield) yield();
    }
    if (!drawing.error.empty()) throw PrintError(drawing.error);
}

std::string headerLine(const std::tm& when)
{
    return printHeaderLine(when.tm_mday, when.tm_mon + 1, when.tm_year + 1900, when.tm_hour, when.tm_min);
}

void PlotPrinter::yield()
{
    if (ctx_.processEvents) ctx_.processEvents();
}

void PlotPrinter::PrintHeader(const std::tm& when)
{
    if (ctx_.hourglass) ctx_.hourglass();
    axesPending_ = true;
    page_.printLine(headerLine(when));
    page_.printLine(" ");
}

void PlotPrinter::PrintSet()
{
    ViewerState& state = *ctx_.state;
    if (ctx_.loadSet && !ctx_.loadSet()) return;

    // The font size in force, rounded to an integer (halves to the even one).
    const auto saved = static_cast<std::int16_t>(std::nearbyint(page_.fontSize()));
    try {
        page_.setFontSize(saved * 8.0 / 10.0);
        const int n = state.CurrentSet;
        const DataSet& set = state.current();
        const double h = page_.textHeight("text");
        page_.moveTo(0, h * (n + 3));
        page_.setForeColour(set.Colour);
        page_.printLine(printedLegendTag(n, set));
        page_.moveTo(page_.textWidth("wwww"), h * (n + 3));
        page_.setForeColour(ColourTable[1]);
        page_.printLine(set.FirstLine);
        yield();

        if (axesPending_) {
            PageTextMeasure measure(page_);
            const double pageW = page_.pageWidth(), pageH = page_.pageHeight();
            paintOnPage(page_, ctx_.printAxes ? ctx_.printAxes(state.limits, ctx_.title, measure, pageW, pageH)
                                              : PrintAxes(state.limits, pageW, pageH, ctx_.title, measure));
            page_.setPenStyle(platform::PenStyle::Solid);
            page_.setPenWidth(3);
            axesPending_ = false;
        }
        yield();
        yield();

        paintOnPage(page_, PrintCurve(set, state.points, state.limits, page_.pageWidth(), page_.pageHeight()),
                    [this] { yield(); });
        page_.setPenWidth(1);
        page_.setPenStyle(set.Style);
    } catch (const std::exception& error) {
        if (ctx_.messages) ctx_.messages->show(DataTreatmentErrorText + std::string(error.what()));
    }
    if (saved >= 1) page_.setFontSize(saved);
}

void PlotPrinter::PrintPage(const std::tm& when)
{
    ViewerState& state = *ctx_.state;
    PrintHeader(when);
    struct Restore {
        int& current;
        int remembered;
        ~Restore() { current = remembered; }
    } restore{state.CurrentSet, state.CurrentSet};
    const int count = state.SetCount;  // read once, when the loop starts
    for (int n = 1; n <= count; ++n) {
        state.CurrentSet = n;
        PrintSet();
    }
    state.CurrentSet = restore.remembered;
    page_.endDoc();
}

}  // namespace gandrix
