// The system printer: the print dialog, or a PDF named by SUITE_PRINT_TO_PDF, and the page
// that draws through QPrinter.
#pragma once

#include "page_canvas.h"
#include "replace_check.h"

#include <functional>
#include <memory>

class QPrinter;

namespace platform {

// A page rendered through a QPrinter. Text is drawn in the printer's font ("Sans Serif", 10 pt at
// the start of each document); pen widths are pixels of a 300 dpi printer, whatever the device's
// resolution, so a printed line looks the same on every printer and in a PDF.
class PrinterCanvas : public PageCanvas {
public:
    explicit PrinterCanvas(std::unique_ptr<QPrinter> printer);
    ~PrinterCanvas() override;  // ends an open document

    double pageWidth() const override;
    double pageHeight() const override;
    double textWidth(const std::string& text) const override;
    double textHeight(const std::string& text) const override;

    QPrinter& printer() { return *printer_; }

protected:
    void openDocument() override;
    void drawLine(double x1, double y1, double x2, double y2, const Pen& pen) override;
    void drawBox(double x1, double y1, double x2, double y2, const Pen& pen) override;
    void drawCircle(double cx, double cy, double r, const Pen& pen) override;
    void drawText(double x, double y, const std::string& text, Rgb colour) override;
    void drawImage(const QImage& image, const std::string& name, double widthTwips,
                   double heightTwips) override;
    void startNewPage() override;
    void closeDocument() override;
    void fontChanged() override;

private:
    struct Impl;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<Impl> impl_;
};

// Asks for a printer: with SUITE_PRINT_TO_PDF set to a path, a PDF printer writing there and no
// dialog; otherwise the print dialog, modal over `parent`. Returns nullptr when the dialog is
// cancelled or fails (nothing is printed then, and nothing is said). A file to print into goes
// through the replace check (in the program's language, `texts`): a file read in this run is
// refused, naming it; an existing file is replaced only after Yes (asked by the print dialog
// itself, by the check in place of the tests' hook, and once per run for SUITE_PRINT_TO_PDF).
// nullptr then too.
std::unique_ptr<PageCanvas> openPrinter(QWidget* parent = nullptr, const ReplaceTexts& texts = englishReplaceTexts());

// Tests answer the print dialog instead of showing it: the hook gets the printer the dialog
// would set up and returns true for Print, false for Cancel. nullptr: the real dialog again.
using PrintDialogHook = std::function<bool(QPrinter&)>;
void setPrintDialogHook(PrintDialogHook hook);

}  // namespace platform
