// Window measures of the suite: positions and sizes in twips (15 twips a pixel) and colours
// written as the window system writes them, &H00BBGGRR.
#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace platform {

constexpr int kTwipsPerPixel = 15;
inline int twipsToPixels(double twips) { return static_cast<int>(twips / kTwipsPerPixel + (twips < 0 ? -0.5 : 0.5)); }
// Places a control by its left, top, width and height in twips.
void setTwipsGeometry(QWidget* w, int left, int top, int width, int height);
// A new control of type W in parent, with its own name as object name, placed in twips.
template <class W>
W* makeControl(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    setTwipsGeometry(w, left, top, width, height);
    return w;
}
// The same, for a control with a caption or text (label, text box, button, check box, option).
template <class W>
W* makeControl(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height)
{
    auto* w = makeControl<W>(parent, name, left, top, width, height);
    w->setText(text);
    return w;
}
// A colour given as &H00BBGGRR (red in the low byte).
QColor bgrColor(unsigned long bgr);

}  // namespace platform
