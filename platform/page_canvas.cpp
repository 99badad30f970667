// The state and rules of the printed page shared by every concrete page.
#include "page_canvas.h"

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
double finite(double v)
{
    if (!std::isfinite(v)) throw PrintError("Overflow");
    return v;
}
}  // namespace

PageCanvas::~PageCanvas() = default;

void PageCanvas::setCurrentX(double x) { x_ = finite(x); }
void PageCanvas::setCurrentY(double y) { y_ = finite(y); }
void PageCanvas::moveTo(double x, double y)
{
    setCurrentX(x);
    setCurrentY(y);
}

void PageCanvas::setFontSize(double points)
{
    if (!std::isfinite(points) || points <= 0 || points > 2048) throw PrintError("Invalid property value");
    fontSize_ = points;
    fontChanged();
}

void PageCanvas::setPenStyle(int drawStyle)
{
    if (drawStyle < 0 || drawStyle > 6) throw PrintError("Invalid property value");
    penStyle_ = static_cast<PenStyle>(drawStyle);
}

void PageCanvas::setPenWidth(int pixels)
{
    if (pixels < 1 || pixels > 32767) throw PrintError("Invalid property value");
    penWidth_ = pixels;
}

void PageCanvas::beforeOutput()
{
    if (!docOpen_) {
        openDocument();
        docOpen_ = true;
        pageUsed_ = false;
        imagePage_ = false;
    } else if (imagePage_) {
        startNewPage();
        imagePage_ = false;
        pageUsed_ = false;
        x_ = y_ = 0;
    }
    pageUsed_ = true;
}

void PageCanvas::printLine(const std::string& text)
{
    const double height = textHeight(text.empty() ? std::string(" ") : text);
    if (docOpen_ && pageUsed_ && !imagePage_ && y_ + height > pageHeight()) {
        // A line that would run past the bottom goes to the top of the next page.
        startNewPage();
        pageUsed_ = false;
        x_ = 0;
        y_ = 0;
    }
    beforeOutput();
    drawText(x_, y_, text, foreColour_);
    x_ = 0;
    y_ += height;
}

void PageCanvas::printZones(const std::vector<std::string>& texts)
{
    if (texts.empty()) {
        printLine(std::string());
        return;
    }
    std::string printable;
    for (char c = ' '; c <= '~'; ++c) printable += c;
    const double zone = 14 * textWidth(printable) / static_cast<double>(printable.size());
    const double height = textHeight(" ");
    if (docOpen_ && pageUsed_ && !imagePage_ && y_ + height > pageHeight()) {
        startNewPage();
        pageUsed_ = false;
        x_ = 0;
        y_ = 0;
    }
    beforeOutput();
    double x = x_;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        if (k > 0 && zone > 0) x = (std::floor(x / zone) + 1) * zone;
        drawText(x, y_, texts[k], foreColour_);
        x += textWidth(texts[k]);
    }
    x_ = 0;
    y_ += height;
}

void PageCanvas::line(double x1, double y1, double x2, double y2) { line(x1, y1, x2, y2, foreColour_); }

void PageCanvas::line(double x1, double y1, double x2, double y2, Rgb colour)
{
    finite(x1), finite(y1), finite(x2), finite(y2);
    beforeOutput();
    drawLine(x1, y1, x2, y2, pen(colour));
    x_ = x2;
    y_ = y2;
}

void PageCanvas::lineTo(double x, double y) { line(x_, y_, x, y, foreColour_); }
void PageCanvas::lineTo(double x, double y, Rgb colour) { line(x_, y_, x, y, colour); }

void PageCanvas::box(double x1, double y1, double x2, double y2) { box(x1, y1, x2, y2, foreColour_); }

void PageCanvas::box(double x1, double y1, double x2, double y2, Rgb colour)
{
    finite(x1), finite(y1), finite(x2), finite(y2);
    beforeOutput();
    drawBox(x1, y1, x2, y2, pen(colour));
    x_ = x2;
    y_ = y2;
}

void PageCanvas::circle(double cx, double cy, double radius) { circle(cx, cy, radius, foreColour_); }

void PageCanvas::circle(double cx, double cy, double radius, Rgb colour)
{
    finite(cx), finite(cy), finite(radius);
    beforeOutput();
    drawCircle(cx, cy, std::fabs(radius), pen(colour));
    x_ = cx;
    y_ = cy;
}

void PageCanvas::newPage()
{
    if (!docOpen_) {
        openDocument();
        docOpen_ = true;
    } else {
        startNewPage();
    }
    pageUsed_ = false;
    imagePage_ = false;
    x_ = y_ = 0;
}

void PageCanvas::endDoc()
{
    if (docOpen_) closeDocument();
    docOpen_ = false;
    pageUsed_ = false;
    imagePage_ = false;
    x_ = y_ = 0;
}

void PageCanvas::printWindowImage(QWidget& window)
{
    QImage image = window.grab().toImage();
    printImage(image, window.objectName().toStdString());
}

void PageCanvas::printImage(const QImage& image, const std::string& name)
{
    if (image.isNull()) throw PrintError("The window has no image to print");
    if (!docOpen_) {
        openDocument();
        docOpen_ = true;
    } else if (pageUsed_) {
        startNewPage();
    }
    double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    double w = image.width() / ratio * 15.0;
    double h = image.height() / ratio * 15.0;
    double fit = std::min({1.0, pageWidth() / w, pageHeight() / h});
    drawImage(image, name, w * fit, h * fit);
    pageUsed_ = true;
    imagePage_ = true;
}

}  // namespace platform
