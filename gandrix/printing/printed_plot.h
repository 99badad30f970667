// The page that "Print" builds from the data sets: the header with date and time, one legend
// line per set, the frame with its graduation and the title once, and the curve of every set.
#pragma once

#include "gandrix/core/data_set.h"
#include "gandrix/core/drawing.h"
#include "gandrix/core/messages.h"
#include "gandrix/core/text_measure.h"
#include "platform/page_canvas.h"

#include <ctime>
#include <functional>
#include <string>

namespace gandrix {

// Text widths and heights in the page's current font.
class PageTextMeasure : public TextMeasure {
public:
    explicit PageTextMeasure(const platform::PageCanvas& page) : page_(page) {}
    double width(const std::string& text) const override { return page_.textWidth(text); }
    double height(const std::string& text) const override { return page_.textHeight(text); }

private:
    const platform::PageCanvas& page_;
};

// Draws a list of shapes on the page, each with its own pen and colour; texts in the page's
// current font with their top-left corner at the shape's point. `yield` runs after every 20
// shapes. Stops with platform::PrintError when the page refuses a shape, and with the
// drawing's own error (after the shapes before it) when it has one.
void paintOnPage(platform::PageCanvas& page, const Drawing& drawing, const std::function<void()>& yield = {});

// The frame, graduation, labels and title of the printed plot, on a page of the given
// printable size, measured in the page's current font.
using PageAxes = std::function<Drawing(const AxisLimits& limits, const std::string& title,
                                       const TextMeasure& measure, double pageWidth, double pageHeight)>;

// What printing takes from the viewer.
struct PrintContext {
    ViewerState* state = nullptr;
    std::string title;                      // the graph window's title box
    std::function<bool()> loadSet;          // loads state->CurrentSet (shows its own message)
    PageAxes printAxes;                     // the frame and graduation (empty: PrintAxes)
    std::function<void()> processEvents;    // lets the window system run pending events
    std::function<void()> hourglass;        // shows the hourglass pointer
    Messages* messages = nullptr;           // modal message boxes
};

// The header's first line for a date and time: 20 blanks, "Reflectivity curve", 4 blanks,
// dd/mm/yyyy, 2 blanks, hh:mm.
std::string headerLine(const std::tm& when);

class PlotPrinter {
public:
    PlotPrinter(platform::PageCanvas& page, PrintContext& context) : page_(page), ctx_(context) {}

    // Hourglass, the frame made pending, and the two header lines.
    void PrintHeader(const std::tm& when);
    // The legend line, the frame when still pending, and the curve of set state->CurrentSet.
    // An error while the set is printed is shown as "Data treatment error : " and the rest of
    // the set is skipped; the font size is put back in every case.
    void PrintSet();
    // Header, every set from 1 to SetCount (CurrentSet put back afterwards), end of document.
    // A failure of the printer outside a set (header, end of document) ends it with
    // platform::PrintError.
    void PrintPage(const std::tm& when);

    bool axesPending() const { return axesPending_; }

private:
    void yield();

    platform::PageCanvas& page_;
    PrintContext& ctx_;
    bool axesPending_ = false;
};

}  // namespace gandrix
