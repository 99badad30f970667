// The graph window's "Print" and "Print  a draft": both windows disabled while the command
// runs, the print dialog (or the PDF of SUITE_PRINT_TO_PDF), then the plot page or the image of
// the graph window. Whatever happens, both windows are enabled again and the pointer restored.
#pragma once

#include "printed_plot.h"

#include "gandrix/core/limit_boxes.h"

#include <functional>
#include <string>

class QWidget;

namespace gandrix {

// How a command keeps the viewer's two windows from taking input while it runs.
struct WindowLock {
    std::function<void()> disable;
    std::function<void()> enable;
};
// The lock that disables and enables the two windows themselves.
WindowLock lockOf(QWidget* graphWindow, QWidget* mainWindow);

// "Print": the page of PlotPrinter::PrintPage, dated now. Cancel prints nothing and says
// nothing; a printer that fails is reported as "Printer error : " and its description.
// The print dialog is modal over the graph window.
void printPlotCommand(QWidget* graphWindow, const WindowLock& lock, PrintContext& context);
void printPlotCommand(QWidget* graphWindow, QWidget* mainWindow, PrintContext& context);

// "Print  a draft": the image of the graph window, as displayed, on one page.
void printDraftCommand(QWidget* graphWindow, const WindowLock& lock, Messages* messages);
void printDraftCommand(QWidget* graphWindow, QWidget* mainWindow, Messages* messages);

// True while a print command runs: a replot asked for over the plot link waits for its end, so
// that it does not load other sets into the arrays of the set being printed.
bool printInProgress();

// The context of "Print" for the viewer: sets loaded with LoadSet and the limit boxes,
// messages shown by `messages`, the window system's pending events run at each yield.
PrintContext viewerPrintContext(ViewerState& state, LimitBoxes& boxes, Messages& messages,
                                const std::string& title);

}  // namespace gandrix
