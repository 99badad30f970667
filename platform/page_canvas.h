// The printed page as the programs draw on it: twips from the top-left corner of the printable
// area, y downwards, with a current position, a font size, a fore colour and a pen, as the
// Windows printer object offered them. PrinterCanvas renders it through QPrinter,
// RecordingCanvas keeps what was drawn for tests.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class QImage;
class QWidget;

namespace platform {

// A colour as the suite stores it: a Windows RGB value &H00BBGGRR.
using Rgb = std::uint32_t;
constexpr Rgb rgb(int r, int g, int b)
{
    return static_cast<Rgb>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// The Windows drawing styles, by number.
enum class PenStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Invisible = 5, InsideSolid = 6 };

// A failure of the printer or of a drawing call (an unusable printer, a coordinate that is not
// a finite number, a pen style outside 0 to 6). what() is the error's description.
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PageCanvas {
public:
    virtual ~PageCanvas();
    PageCanvas(const PageCanvas&) = delete;
    PageCanvas& operator=(const PageCanvas&) = delete;

    // Printable width and height of the page, in twips.
    virtual double pageWidth() const = 0;
    virtual double pageHeight() const = 0;

    // Current position. Lines, boxes and circles move it: a line or a box to its second corner,
    // a circle to its centre; a text line to x = 0 one text height lower.
    double currentX() const { return x_; }
    double currentY() const { return y_; }
    void setCurrentX(double x);
    void setCurrentY(double y);
    void moveTo(double x, double y);

    // Font size in points. The page starts with the printer's own font.
    double fontSize() const { return fontSize_; }
    void setFontSize(double points);
    // Width and height of a text in the current font, in twips.
    virtual double textWidth(const std::string& text) const = 0;
    virtual double textHeight(const std::string& text) const = 0;

    // The fore colour: colour of text, and of lines, boxes and circles drawn without a colour.
    Rgb foreColour() const { return foreColour_; }
    void setForeColour(Rgb colour) { foreColour_ = colour; }

    // Pen style (a drawing-style number 0..6; any other throws PrintError) and pen width in
    // device pixels (at least 1).
    PenStyle penStyle() const { return penStyle_; }
    void setPenStyle(PenStyle style) { penStyle_ = style; }
    void setPenStyle(int drawStyle);
    int penWidth() const { return penWidth_; }
    void setPenWidth(int pixels);

    // Prints one line of text (bytes, Latin-1) with its top-left corner at the current position,
    // then goes to x = 0 one text height lower. A line that would pass the bottom of the page
    // starts the next page at its top.
    void printLine(const std::string& text);
    // Prints texts on one line as the items of a print statement separated by commas: the first
    // at the current position, each next one at the start of the next print zone after the end
    // of the one before. A zone is 14 columns of the font's average character width, so the
    // texts of successive lines stand in columns whatever their own widths. Then, as printLine,
    // goes to x = 0 one text height lower, starting the next page when the line would pass the
    // bottom.
    void printZones(const std::vector<std::string>& texts);

    void line(double x1, double y1, double x2, double y2);
    void line(double x1, double y1, double x2, double y2, Rgb colour);
    // A line from the current position.
    void lineTo(double x, double y);
    void lineTo(double x, double y, Rgb colour);
    // The outline of a rectangle with corners (x1, y1) and (x2, y2).
    void box(double x1, double y1, double x2, double y2);
    void box(double x1, double y1, double x2, double y2, Rgb colour);
    void circle(double cx, double cy, double radius);
    void circle(double cx, double cy, double radius, Rgb colour);

    // Ends the page; the next output goes on a fresh page at (0, 0).
    void newPage();
    // Ends the document and sends it. Later output starts a new document.
    void endDoc();

    // Prints the image of a window, as displayed, on a page of its own (15 twips per pixel,
    // reduced to fit the page). Output after it goes on a new page.
    void printWindowImage(QWidget& window);
    void printImage(const QImage& image, const std::string& name = {});

    // True once something has been drawn on the open document.
    bool documentOpen() const { return docOpen_; }

protected:
    PageCanvas() = default;

    struct Pen {
        PenStyle style;
        int width;
        Rgb colour;
    };
    // What a concrete page does. Coordinates are twips, already checked to be finite.
    virtual void openDocument() = 0;                   // before the first output of a document
    virtual void drawLine(double x1, double y1, double x2, double y2, const Pen& pen) = 0;
    virtual void drawBox(double x1, double y1, double x2, double y2, const Pen& pen) = 0;
    virtual void drawCircle(double cx, double cy, double r, const Pen& pen) = 0;
    virtual void drawText(double x, double y, const std::string& text, Rgb colour) = 0;
    virtual void drawImage(const QImage& image, const std::string& name, double widthTwips,
                           double heightTwips) = 0;
    virtual void startNewPage() = 0;
    virtual void closeDocument() = 0;
    // A concrete page applies a font size change here (the base keeps the number).
    virtual void fontChanged() {}

private:
    void beforeOutput();
    Pen pen(Rgb colour) const { return {penStyle_, penWidth_, colour}; }

    double x_ = 0, y_ = 0;
    double fontSize_ = 10;
    Rgb foreColour_ = 0;
    PenStyle penStyle_ = PenStyle::Solid;
    int penWidth_ = 1;
    bool docOpen_ = false;
    bool pageUsed_ = false;
    bool imagePage_ = false;
};

}  // namespace platform
