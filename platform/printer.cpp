// The printed page drawn through QPrinter, and the choice of printer: the print dialog, or the
// PDF file that SUITE_PRINT_TO_PDF names.
#include "printer.h"

#include "platform/latin1.h"
#include "platform/replace_check.h"


#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <cstdlib>

namespace platform {

namespace {

using platform::shown;
PrintDialogHook g_dialogHook;

constexpr double kPenDpi = 300.0;  // pen widths are pixels of a printer of this resolution

QColor toQColor(Rgb c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

Qt::PenStyle toQtStyle(PenStyle s)
{
    switch (s) {
    case PenStyle::Dash: return Qt::DashLine;
    case PenStyle::Dot: return Qt::DotLine;
    case PenStyle::DashDot: return Qt::DashDotLine;
    case PenStyle::DashDotDot: return Qt::DashDotDotLine;
    case PenStyle::Invisible: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}
}  // namespace

struct PrinterCanvas::Impl {
    QPainter painter;
    QFont font{QStringLiteral("Sans Serif"), 10};
};

PrinterCanvas::PrinterCanvas(std::unique_ptr<QPrinter> printer)
    : printer_(std::move(printer)), impl_(std::make_unique<Impl>())
{
    setFontSize(10);
}

PrinterCanvas::~PrinterCanvas()
{
    if (impl_->painter.isActive()) impl_->painter.end();
}

namespace {
double resolution(const QPrinter& p) { return p.resolution() > 0 ? p.resolution() : 1200; }
}  // namespace

double PrinterCanvas::pageWidth() const
{
    return printer_->pageLayout().paintRectPixels(printer_->resolution()).width() * 1440.0 / resolution(*printer_);
}

double PrinterCanvas::pageHeight() const
{
    return printer_->pageLayout().paintRectPixels(printer_->resolution()).height() * 1440.0 / resolution(*printer_);
}

double PrinterCanvas::textWidth(const std::string& text) const
{
    QFontMetricsF fm(impl_->font, printer_.get());
    return fm.horizontalAdvance(shown(text)) * 1440.0 / resolution(*printer_);
}

double PrinterCanvas::textHeight(const std::string&) const
{
    QFontMetricsF fm(impl_->font, printer_.get());
    return fm.height() * 1440.0 / resolution(*printer_);
}

void PrinterCanvas::fontChanged() { impl_->font.setPointSizeF(fontSize()); }

void PrinterCanvas::openDocument()
{
    if (!impl_->painter.begin(printer_.get())) {
        QString where = printer_->outputFileName().isEmpty() ? printer_->printerName() : printer_->outputFileName();
        throw PrintError("The printer cannot print" + (where.isEmpty() ? std::string() : " (" + where.toStdString() + ")"));
    }
    impl_->painter.setRenderHint(QPainter::Antialiasing);
}

namespace {
struct DeviceMap {
    double k;
    double operator()(double twips) const { return twips * k; }
};

void applyPen(QPainter& p, const QPrinter& printer, PenStyle style, int width, Rgb colour)
{
    QPen pen(toQColor(colour));
    pen.setStyle(toQtStyle(style));
    pen.setWidthF(width * resolution(printer) / kPenDpi);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}
}  // namespace

void PrinterCanvas::drawLine(double x1, double y1, double x2, double y2, const Pen& pen)
{
    DeviceMap d{resolution(*printer_) / 1440.0};
    applyPen(impl_->painter, *printer_, pen.style, pen.width, pen.colour);
    impl_->painter.drawLine(QPointF(d(x1), d(y1)), QPointF(d(x2), d(y2)));
}

void PrinterCanvas::drawBox(double x1, double y1, double x2, double y2, const Pen& pen)
{
    DeviceMap d{resolution(*printer_) / 1440.0};
    applyPen(impl_->painter, *printer_, pen.style, pen.width, pen.colour);
    impl_->painter.drawRect(QRectF(QPointF(d(x1), d(y1)), QPointF(d(x2), d(y2))).normalized());
}

void PrinterCanvas::drawCircle(double cx, double cy, double r, const Pen& pen)
{
    DeviceMap d{resolution(*printer_) / 1440.0};
    applyPen(impl_->painter, *printer_, pen.style, pen.width, pen.colour);
    impl_->painter.drawEllipse(QPointF(d(cx), d(cy)), d(r), d(r));
}

void PrinterCanvas::drawText(double x, double y, const std::string& text, Rgb colour)
{
    DeviceMap d{resolution(*printer_) / 1440.0};
    impl_->painter.setFont(impl_->font);
    impl_->painter.setPen(toQColor(colour));
    QFontMetricsF fm(impl_->font, printer_.get());
    impl_->painter.drawText(QPointF(d(x), d(y) + fm.ascent()), shown(text));
}

void PrinterCanvas::drawImage(const QImage& image, const std::string&, double widthTwips, double heightTwips)
{
    DeviceMap d{resolution(*printer_) / 1440.0};
    impl_->painter.drawImage(QRectF(0, 0, d(widthTwips), d(heightTwips)), image);
}

void PrinterCanvas::startNewPage()
{
    if (!printer_->newPage()) throw PrintError("The printer cannot start a new page");
}

void PrinterCanvas::closeDocument()
{
    bool ended = impl_->painter.end();
    if (!ended || printer_->printerState() == QPrinter::Error)
        throw PrintError("The printer failed to print the document");
}

void setPrintDialogHook(PrintDialogHook hook) { g_dialogHook = std::move(hook); }

std::unique_ptr<PageCanvas> openPrinter(QWidget* parent, const ReplaceTexts& texts)
{
    try {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        const char* pdf = std::getenv("SUITE_PRINT_TO_PDF");
        if (pdf && *pdf) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromLocal8Bit(pdf));
            // The named PDF is rewritten by every print of the run.
            if (!mayRewrite(pdf, pdf, texts)) return nullptr;
        } else if (g_dialogHook) {
            if (!g_dialogHook(*printer)) return nullptr;
            const std::string file = bytesOf(printer->outputFileName());
            if (!file.empty() && !mayReplace(file, file, texts)) return nullptr;
        } else {
            QPrintDialog dialog(printer.get(), parent);
            if (dialog.exec() != QDialog::Accepted) return nullptr;
            // "Print to File": the dialog itself asked before replacing an existing file.
            const std::string file = bytesOf(printer->outputFileName());
            if (!file.empty() && !mayReplaceAsked(file, file, texts)) return nullptr;
        }
        return std::make_unique<PrinterCanvas>(std::move(printer));
    } catch (...) {
        return nullptr;  // a dialog that fails prints nothing, as Cancel does
    }
}

}  // namespace platform
