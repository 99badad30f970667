// The suite's picture box (see picture_box.h).
#include "platform/picture_box.h"

#include "platform/flex_grid.h"
#include "platform/latin1.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

using platform::shown;

// Mouse buttons as the window system numbers them: 1 left, 2 right, 4 middle.
int vbButtons(Qt::MouseButtons b)
{
    int n = 0;
    if (b & Qt::LeftButton) n |= 1;
    if (b & Qt::RightButton) n |= 2;
    if (b & Qt::MiddleButton) n |= 4;
    return n;
}

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_ = QImage(QSize(1, 1), QImage::Format_RGB32);
    image_.fill(backColor_);
}

void PictureBox::setBorder(bool on)
{
    border_ = on;
    resizeEvent(nullptr);
    update();
}

QSize PictureBox::innerSize() const
{
    int b = borderPixels();
    return QSize(std::max(1, width() - 2 * b), std::max(1, height() - 2 * b));
}

// ---- scale ----

void PictureBox::setScale(double x1, double y1, double x2, double y2)
{
    userScale_ = true;
    sx1_ = x1;
    sy1_ = y1;
    sx2_ = x2;
    sy2_ = y2;
}

void PictureBox::resetScale() { userScale_ = false; }

double PictureBox::scaleLeft() const { return userScale_ ? sx1_ : 0.0; }
double PictureBox::scaleTop() const { return userScale_ ? sy1_ : 0.0; }
double PictureBox::scaleWidth() const
{
    return userScale_ ? sx2_ - sx1_ : innerSize().width() * double(kTwipsPerPixel);
}
double PictureBox::scaleHeight() const
{
    return userScale_ ? sy2_ - sy1_ : innerSize().height() * double(kTwipsPerPixel);
}

QPointF PictureBox::toPixels(double x, double y) const
{
    QSize s = innerSize();
    return QPointF((x - scaleLeft()) * s.width() / scaleWidth(), (y - scaleTop()) * s.height() / scaleHeight());
}

QPointF PictureBox::toScale(QPointF p) const
{
    QSize s = innerSize();
    return QPointF(scaleLeft() + p.x() * scaleWidth() / s.width(), scaleTop() + p.y() * scaleHeight() / s.height());
}

// ---- properties ----

void PictureBox::setBackColor(const QColor& c)
{
    backColor_ = c;
    cls();
}

void PictureBox::setDrawStyle(int style)
{
    if (style < vbSolid || style > vbInsideSolid) throw InvalidPropertyValue();
    drawStyle_ = style;
}

void PictureBox::setDrawMode(int mode)
{
    if (mode != vbInvert && mode != vbCopyPen) throw InvalidPropertyValue();
    drawMode_ = mode;
}

void PictureBox::setDrawWidth(int pixels)
{
    if (pixels < 1) throw InvalidPropertyValue();
    drawWidth_ = pixels;
}

QPen PictureBox::pen(const QColor& c) const
{
    QPen p(c.isValid() ? c : foreColor_);
    p.setWidth(drawWidth_);
    p.setCapStyle(Qt::FlatCap);
    // Dashed styles take effect on lines one pixel wide only.
    static constexpr Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
    Qt::PenStyle s = styles[drawStyle_];
    if (drawWidth_ > 1 && s != Qt::NoPen) s = Qt::SolidLine;
    p.setStyle(s);
    return p;
}

// ---- drawing ----

void PictureBox::cls()
{
    syncImage();
    image_.fill(backColor_);
    curX_ = scaleLeft();
    curY_ = scaleTop();
    update();
}

void PictureBox::line(double x1, double y1, double x2, double y2, QColor c)
{
    syncImage();
    QPainter p(&image_);
    p.setPen(pen(c));
    if (drawMode_ == vbInvert) p.setCompositionMode(QPainter::RasterOp_NotDestination);
    QPointF a = toPixels(x1, y1), b = toPixels(x2, y2);
    // Pixel centres, so that a line along an edge stays inside the drawing area.
    p.drawLine(QPointF(std::floor(a.x()) + 0.5, std::floor(a.y()) + 0.5),
               QPointF(std::floor(b.x()) + 0.5, std::floor(b.y()) + 0.5));
    curX_ = x2;
    curY_ = y2;
    update();
}

void PictureBox::lineTo(double x2, double y2, QColor c) { line(curX_, curY_, x2, y2, c); }

void PictureBox::box(double x1, double y1, double x2, double y2, QColor c, bool filled)
{
    syncImage();
    QPainter p(&image_);
    QPointF a = toPixels(x1, y1), b = toPixels(x2, y2);
    QRectF r(QPointF(std::floor(std::min(a.x(), b.x())) + 0.5, std::floor(std::min(a.y(), b.y())) + 0.5),
             QPointF(std::floor(std::max(a.x(), b.x())) + 0.5, std::floor(std::max(a.y(), b.y())) + 0.5));
    if (filled) {
        p.fillRect(r.adjusted(-0.5, -0.5, 0.5, 0.5), c.isValid() ? c : foreColor_);
    } else {
        p.setPen(pen(c));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
    curX_ = x2;
    curY_ = y2;
    update();
}

void PictureBox::filledBoxes(const std::vector<FilledBox>& boxes)
{
    if (boxes.empty()) return;
    syncImage();
    // The pixels a filled box covers, written straight into the 32-bit image.
    const int w = image_.width(), h = image_.height();
    const auto stride = static_cast<std::size_t>(image_.bytesPerLine() / 4);
    auto* bits = reinterpret_cast<QRgb*>(image_.bits());
    for (const FilledBox& f : boxes) {
        QPointF a = toPixels(f.x1, f.y1), b = toPixels(f.x2, f.y2);
        const double left = std::floor(std::min(a.x(), b.x())), right = std::floor(std::max(a.x(), b.x()));
        const double top = std::floor(std::min(a.y(), b.y())), bottom = std::floor(std::max(a.y(), b.y()));
        if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) continue;
        const int x0 = int(std::max(left, 0.0)), x1 = int(std::min(right, double(w - 1)));
        const int y0 = int(std::max(top, 0.0)), y1 = int(std::min(bottom, double(h - 1)));
        if (x0 > x1 || y0 > y1) continue;
        const QRgb colour = f.colour.rgb();
        for (int y = y0; y <= y1; ++y)
            std::fill(bits + std::size_t(y) * stride + x0, bits + std::size_t(y) * stride + x1 + 1, colour);
    }
    curX_ = boxes.back().x2;
    curY_ = boxes.back().y2;
    update();
}

void PictureBox::circle(double x, double y, double radius, QColor c)
{
    syncImage();
    QPainter p(&image_);
    p.setPen(pen(c));
    p.setBrush(Qt::NoBrush);
    QPointF centre = toPixels(x, y);
    double r = std::abs(radius * innerSize().width() / scaleWidth());
    p.drawEllipse(QPointF(std::floor(centre.x()) + 0.5, std::floor(centre.y()) + 0.5), r, r);
    curX_ = x;
    curY_ = y;
    update();
}

void PictureBox::pset(double x, double y, QColor c)
{
    syncImage();
    QPointF a = toPixels(x, y);
    int px = int(std::floor(a.x())), py = int(std::floor(a.y()));
    if (image_.rect().contains(px, py)) image_.setPixelColor(px, py, c.isValid() ? c : foreColor_);
    curX_ = x;
    curY_ = y;
    update();
}

void PictureBox::print(const std::string& text, bool newLine)
{
    syncImage();
    QPainter p(&image_);
    p.setFont(font());
    p.setPen(foreColor_);
    QPointF a = toPixels(curX_, curY_);
    QFontMetrics fm(font());
    QString t = shown(text);
    QPointF topLeft(std::floor(a.x()), std::floor(a.y()));
    if (!fontTransparent_) p.fillRect(QRectF(topLeft, QSizeF(fm.horizontalAdvance(t), fm.height())), backColor_);
    p.drawText(topLeft + QPointF(0, fm.ascent()), t);
    if (newLine) {
        curX_ = scaleLeft();
        curY_ += textHeight(text);
    } else {
        curX_ += textWidth(text);
    }
    update();
}

double PictureBox::textWidth(const std::string& text) const
{
    return QFontMetrics(font()).horizontalAdvance(shown(text)) * scaleWidth() / innerSize().width();
}

double PictureBox::textHeight(const std::string&) const
{
    return QFontMetrics(font()).height() * std::abs(scaleHeight()) / innerSize().height();
}

// ---- widget ----

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    int b = borderPixels();
    if (b) {
        QRect r = rect();
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(palette().color(QPalette::Shadow));
        p.drawLine(r.topLeft() + QPoint(1, 1), r.topRight() + QPoint(-1, 1));
        p.drawLine(r.topLeft() + QPoint(1, 1), r.bottomLeft() + QPoint(1, -1));
        p.setPen(palette().color(QPalette::Midlight));
        p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1));
        p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() + QPoint(-1, -1));
    }
    syncImage();
    p.drawImage(QPoint(b, b), image_);
}

void PictureBox::resizeEvent(QResizeEvent*) { syncImage(); }

const QImage& PictureBox::image() const
{
    syncImage();
    return image_;
}

void PictureBox::setImage(const QImage& drawing)
{
    syncImage();
    if (drawing.size() != image_.size()) return;
    image_ = drawing.format() == QImage::Format_RGB32 ? drawing : drawing.convertToFormat(QImage::Format_RGB32);
    update();
}

void PictureBox::syncImage() const
{
    QSize s = innerSize();
    if (s == image_.size()) return;
    // The drawing is kept; new area takes the back colour.
    QImage grown(s, QImage::Format_RGB32);
    grown.fill(backColor_);
    QPainter p(&grown);
    p.drawImage(QPoint(0, 0), image_);
    p.end();
    image_ = grown;
}

void PictureBox::emitMouse(int kind, QMouseEvent* e)
{
    int b = borderPixels();
    QPointF s = toScale(e->position() - QPointF(b, b));
    int buttons = vbButtons(kind == 1 ? e->buttons() : e->button());
    int shift = vbShiftState(e->modifiers());
    if (kind == 0) emit mouseDown(buttons, shift, s.x(), s.y());
    else if (kind == 1) emit mouseMove(buttons, shift, s.x(), s.y());
    else emit mouseUp(buttons, shift, s.x(), s.y());
}

void PictureBox::mousePressEvent(QMouseEvent* e) { emitMouse(0, e); }
void PictureBox::mouseMoveEvent(QMouseEvent* e) { emitMouse(1, e); }
void PictureBox::mouseReleaseEvent(QMouseEvent* e) { emitMouse(2, e); }

// ---- drops ----

void PictureBox::setAcceptFileDrops(bool on)
{
    acceptFiles_ = on;
    setAcceptDrops(acceptFiles_ || !dragFormat_.isEmpty());
}

void PictureBox::setAcceptedDragFormat(const QString& mimeType)
{
    dragFormat_ = mimeType;
    setAcceptDrops(acceptFiles_ || !dragFormat_.isEmpty());
}

bool PictureBox::dragAccepted(const QMimeData* m) const
{
    return (!dragFormat_.isEmpty() && m->hasFormat(dragFormat_)) || (acceptFiles_ && m->hasUrls());
}

void PictureBox::dragEnterEvent(QDragEnterEvent* e)
{
    if (!dragAccepted(e->mimeData())) return;
    e->acceptProposedAction();
    if (!dragFormat_.isEmpty() && e->mimeData()->hasFormat(dragFormat_)) emit dragOver(0);
}

void PictureBox::dragMoveEvent(QDragMoveEvent* e)
{
    if (!dragAccepted(e->mimeData())) return;
    e->acceptProposedAction();
    if (!dragFormat_.isEmpty() && e->mimeData()->hasFormat(dragFormat_)) emit dragOver(2);
}

void PictureBox::dragLeaveEvent(QDragLeaveEvent*)
{
    if (!dragFormat_.isEmpty()) emit dragOver(1);
}

void PictureBox::dropEvent(QDropEvent* e)
{
    const QMimeData* m = e->mimeData();
    if (!dragFormat_.isEmpty() && m->hasFormat(dragFormat_)) {
        e->acceptProposedAction();
        emit dragDropped(m->data(dragFormat_));
        return;
    }
    if (!acceptFiles_ || !m->hasUrls()) return;
    QStringList files;
    for (const QUrl& u : m->urls())
        if (u.isLocalFile()) files << u.toLocalFile();
    if (files.isEmpty()) return;
    e->acceptProposedAction();
    emit filesDropped(files);
}

}  // namespace platform
