// The suite's picture box: a drawing surface that keeps what is drawn on it until it is cleared
// (a retained image), with a user scale, lines, boxes, circles and text printed at a current
// position, mouse events in scale units and file drops.
#pragma once

#include "platform/twips.h"

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <vector>

class QMimeData;

namespace platform {

// The run-time error a drawing property refuses a value with ("Invalid property value").
class InvalidPropertyValue : public std::invalid_argument {
public:
    InvalidPropertyValue() : std::invalid_argument("Invalid property value") {}
};

// Drawing modes of lines: copy the pen (the default) or invert the pixels under the line, so that
// drawing the same line twice restores the picture.
enum DrawMode { vbInvert = 6, vbCopyPen = 13 };

// Drawing styles 0..6: solid, dash, dot, dash-dot, dash-dot-dot, invisible, inside solid.
enum DrawStyle { vbSolid = 0, vbDash, vbDot, vbDashDot, vbDashDotDot, vbInvisible, vbInsideSolid };

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // A border of 2 pixels on each side (the sunken frame); the drawing area is inside it.
    void setBorder(bool on);
    bool border() const { return border_; }
    int borderPixels() const { return border_ ? 2 : 0; }

    // Outer size in twips, border included.
    double widthTwips() const { return width() * double(kTwipsPerPixel); }
    double heightTwips() const { return height() * double(kTwipsPerPixel); }

    // Scale: by default twips from the inner top-left corner (the scale follows the size);
    // setScale gives the inner corners user coordinates (x1, y1) top-left and (x2, y2) bottom-right.
    void setScale(double x1, double y1, double x2, double y2);
    void resetScale();
    double scaleLeft() const;
    double scaleTop() const;
    double scaleWidth() const;
    double scaleHeight() const;
    // Scale units to inner pixel coordinates and back.
    QPointF toPixels(double x, double y) const;
    QPointF toScale(QPointF innerPixels) const;

    QColor foreColor() const { return foreColor_; }
    void setForeColor(const QColor& c) { foreColor_ = c; }
    QColor backColor() const { return backColor_; }
    // Changing the back colour clears the drawing, as the window system does.
    void setBackColor(const QColor& c);
    int drawStyle() const { return drawStyle_; }
    // Throws InvalidPropertyValue outside 0..6.
    void setDrawStyle(int style);
    int drawWidth() const { return drawWidth_; }
    void setDrawWidth(int pixels);
    int drawMode() const { return drawMode_; }
    // Throws InvalidPropertyValue for a mode other than vbInvert and vbCopyPen.
    void setDrawMode(int mode);
    bool fontTransparent() const { return fontTransparent_; }
    void setFontTransparent(bool on) { fontTransparent_ = on; }

    double currentX() const { return curX_; }
    double currentY() const { return curY_; }
    void setCurrentX(double x) { curX_ = x; }
    void setCurrentY(double y) { curY_ = y; }

    // Erases the drawing to the back colour; the current position goes to the scale's origin.
    void cls();
    // A line from (x1, y1) to (x2, y2) in colour c (the fore colour when invalid) and the
    // drawing style; the current position becomes (x2, y2).
    void line(double x1, double y1, double x2, double y2, QColor c = {});
    // In vbInvert mode every pixel the line covers takes its inverse colour, whatever the pen.
    // A line from the current position.
    void lineTo(double x2, double y2, QColor c = {});
    // A box outline (or a filled box) with corners (x1, y1) and (x2, y2).
    void box(double x1, double y1, double x2, double y2, QColor c = {}, bool filled = false);
    // Many filled boxes at once, each as box(x1, y1, x2, y2, colour, true) draws it.
    struct FilledBox {
        double x1, y1, x2, y2;
        QColor colour;
    };
    void filledBoxes(const std::vector<FilledBox>& boxes);
    // A circle outline; the radius is in units of the x scale.
    void circle(double x, double y, double radius, QColor c = {});
    void pset(double x, double y, QColor c = {});
    // Prints text with its top-left corner at the current position in the fore colour and the
    // widget's font. newLine: the current position goes to the start of the next line;
    // otherwise it moves to the end of the text.
    void print(const std::string& text, bool newLine = true);
    double textWidth(const std::string& text) const;
    double textHeight(const std::string& text = "1") const;

    // The retained drawing (inner area).
    const QImage& image() const;
    // Replaces the retained drawing with `drawing`, of the inner area's size (a drawing computed
    // pixel by pixel from the image() it started from); another size is ignored.
    void setImage(const QImage& drawing);

    // Drops: files from the file manager (text/uri-list) and, when a format is named, drags of
    // that format from the program's own windows.
    void setAcceptFileDrops(bool on);
    void setAcceptedDragFormat(const QString& mimeType);

signals:
    void mouseDown(int button, int shift, double x, double y);
    void mouseMove(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);
    void filesDropped(const QStringList& files);
    // state: 0 entered, 1 left, 2 moved within.
    void dragOver(int state);
    void dragDropped(const QByteArray& data);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    QSize innerSize() const;
    QPen pen(const QColor& c) const;
    void emitMouse(int kind, QMouseEvent* e);
    bool dragAccepted(const QMimeData* m) const;

    // Follows the inner size (also before the widget is first shown).
    void syncImage() const;
    mutable QImage image_;
    bool border_ = true;
    bool userScale_ = false;
    double sx1_ = 0, sy1_ = 0, sx2_ = 0, sy2_ = 0;
    QColor foreColor_ = Qt::black;
    QColor backColor_ = Qt::white;
    int drawStyle_ = vbSolid;
    int drawWidth_ = 1;
    int drawMode_ = vbCopyPen;
    bool fontTransparent_ = true;
    double curX_ = 0, curY_ = 0;
    bool acceptFiles_ = false;
    QString dragFormat_;
};

}  // namespace platform
