// The drag pointers, drawn once: 32 by 32 pixels, the figure centred on the pointer's hot spot.
#include "drag_pointers.h"

#include <QPainter>
#include <QPainterPath>

namespace gandrix {

namespace {

// A white page with a folded corner and three lines of text, in the upper left part.
void drawPage(QPainter& p)
{
    QPainterPath page;
    page.moveTo(4, 2);
    page.lineTo(15, 2);
    page.lineTo(20, 7);
    page.lineTo(20, 24);
    page.lineTo(4, 24);
    page.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.drawLine(QPointF(15, 2), QPointF(15, 7));
    p.drawLine(QPointF(15, 7), QPointF(20, 7));
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    for (int y : {11, 15, 19}) p.drawLine(7, y, 17, y);
}

QPixmap canvas()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

QPixmap dragPointerOverGraph()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawPage(p);
    // A green disc with a white plus, at the lower right of the page.
    p.setPen(QPen(QColor(0x00, 0x60, 0x00), 1));
    p.setBrush(QColor(0x00, 0xA0, 0x00));
    p.drawEllipse(QRectF(16, 16, 14, 14));
    p.setPen(QPen(Qt::white, 2.5));
    p.drawLine(QPointF(23, 19), QPointF(23, 27));
    p.drawLine(QPointF(19, 23), QPointF(27, 23));
    return pixmap;
}

QPixmap dragPointerOffGraph()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawPage(p);
    // A red barred circle on white, at the lower right of the page.
    p.setPen(QPen(QColor(0xD0, 0x00, 0x00), 2.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(17, 17, 12, 12));
    p.drawLine(QPointF(19, 19), QPointF(27, 27));
    return pixmap;
}

}  // namespace gandrix
