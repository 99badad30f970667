// A printed page that records its drawing for tests.
#include "recording_canvas.h"

namespace platform {

RecordingCanvas::RecordingCanvas(double widthTwips, double heightTwips) : width_(widthTwips), height_(heightTwips) {}

double RecordingCanvas::textWidth(const std::string& text) const
{
    return static_cast<double>(text.size()) * fontSize() * 10.0;
}

double RecordingCanvas::textHeight(const std::string&) const { return fontSize() * 24.0; }

std::vector<DrawnItem> RecordingCanvas::all(DrawnItem::Kind kind) const
{
    std::vector<DrawnItem> out;
    for (const auto& item : items)
        if (item.kind == kind) out.push_back(item);
    return out;
}

std::vector<std::string> RecordingCanvas::texts() const
{
    std::vector<std::string> out;
    for (const auto& item : items)
        if (item.kind == DrawnItem::Kind::Text) out.push_back(item.text);
    return out;
}

void RecordingCanvas::drawLine(double x1, double y1, double x2, double y2, const Pen& pen)
{
    DrawnItem item;
    item.kind = DrawnItem::Kind::Line;
    item.x1 = x1, item.y1 = y1, item.x2 = x2, item.y2 = y2;
    item.colour = pen.colour, item.style = pen.style, item.width = pen.width, item.page = page_;
    items.push_back(item);
}

void RecordingCanvas::drawBox(double x1, double y1, double x2, double y2, const Pen& pen)
{
    DrawnItem item;
    item.kind = DrawnItem::Kind::Box;
    item.x1 = x1, item.y1 = y1, item.x2 = x2, item.y2 = y2;
    item.colour = pen.colour, item.style = pen.style, item.width = pen.width, item.page = page_;
    items.push_back(item);
}

void RecordingCanvas::drawCircle(double cx, double cy, double r, const Pen& pen)
{
    DrawnItem item;
    item.kind = DrawnItem::Kind::Circle;
    item.x1 = cx, item.y1 = cy, item.radius = r;
    item.colour = pen.colour, item.style = pen.style, item.width = pen.width, item.page = page_;
    items.push_back(item);
}

void RecordingCanvas::drawText(double x, double y, const std::string& text, Rgb colour)
{
    DrawnItem item;
    item.kind = DrawnItem::Kind::Text;
    item.x1 = x, item.y1 = y, item.colour = colour, item.fontSize = fontSize(), item.text = text;
    item.page = page_;
    items.push_back(item);
}

void RecordingCanvas::drawImage(const QImage&, const std::string& name, double widthTwips, double heightTwips)
{
    DrawnItem item;
    item.kind = DrawnItem::Kind::Image;
    item.x2 = widthTwips, item.y2 = heightTwips, item.text = name, item.page = page_;
    items.push_back(item);
}

void RecordingCanvas::startNewPage()
{
    DrawnItem item;
    item.kind = DrawnItem::Kind::NewPage;
    item.page = page_;
    items.push_back(item);
    ++page_;
}

void RecordingCanvas::closeDocument()
{
    DrawnItem item;
    item.kind = DrawnItem::Kind::EndDoc;
    item.page = page_;
    items.push_back(item);
    ++documentsEnded;
    page_ = 1;
}

}  // namespace platform
