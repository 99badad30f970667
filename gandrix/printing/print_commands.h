// The graph window's "Print" and "Print  a draft": both windows disabled while the command
// runs, the print dialog (or the PDF of SUITE_PRINT_TO_PDF), then the plot page or the image of
// the graph window. Whatever happens, both windows are enabled again and the pointer restored.
#pragma once

#include "printed_plot.h"

class QWidget;

namespace gandrix {

// "Print": the page of PlotPrinter::PrintPage, dated now. Cancel prints nothing and says
// nothing; a printer that fails is reported as "Printer error : " and its description.
void printPlotCommand(QWidget* graphWindow, QWidget* mainWindow, PrintContext& context);

// "Print  a draft": the image of the graph window on one page.
void printDraftCommand(QWidget* graphWindow, QWidget* mainWindow, Messages* messages);

// True while a print command runs: a replot asked for over the plot link waits until then.
bool printInProgress();

}  // namespace gandrix
