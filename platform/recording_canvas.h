// A printed page that keeps what was drawn on it instead of printing, so tests can check
// the frame, the ticks, the labels and the curves a program prints. Text is measured with fixed
// metrics: each character half the font size wide, a line 1.2 times the font size high.
#pragma once

#include "page_canvas.h"

#include <string>
#include <vector>

namespace platform {

struct DrawnItem {
    enum class Kind { Line, Box, Circle, Text, Image, NewPage, EndDoc };
    Kind kind = Kind::Line;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Line, Box: the two corners; Circle: centre in x1, y1;
                                            // Text: top-left in x1, y1; Image: size in x2, y2
    double radius = 0;
    Rgb colour = 0;
    PenStyle style = PenStyle::Solid;
    int width = 1;
    double fontSize = 0;  // Text
    std::string text;     // Text; Image: the window's name
    int page = 1;
};

class RecordingCanvas : public PageCanvas {
public:
    // A page of the given printable size in twips (A4 less 1/4-inch margins by default).
    explicit RecordingCanvas(double widthTwips = 11186, double heightTwips = 16118);

    double pageWidth() const override { return width_; }
    double pageHeight() const override { return height_; }
    double textWidth(const std::string& text) const override;
    double textHeight(const std::string& text) const override;

    std::vector<DrawnItem> items;
    int documentsEnded = 0;
    // Items of one kind, in drawing order.
    std::vector<DrawnItem> all(DrawnItem::Kind kind) const;
    // The texts printed, in order.
    std::vector<std::string> texts() const;

protected:
    void openDocument() override {}
    void drawLine(double x1, double y1, double x2, double y2, const Pen& pen) override;
    void drawBox(double x1, double y1, double x2, double y2, const Pen& pen) override;
    void drawCircle(double cx, double cy, double r, const Pen& pen) override;
    void drawText(double x, double y, const std::string& text, Rgb colour) override;
    void drawImage(const QImage& image, const std::string& name, double widthTwips,
                   double heightTwips) override;
    void startNewPage() override;
    void closeDocument() override;

private:
    double width_, height_;
    int page_ = 1;
};

}  // namespace platform
