// Pieces several windows share: control colours written as the window system writes them
// (&H00BBGGRR) and the print of the window's image.
#pragma once

class QWidget;

namespace platform {

// Background (boxes, labels, frames, buttons) and, when `foreBgr` is not negative, text colour.
void setControlColours(QWidget* control, unsigned long backBgr, long foreBgr = -1);
// The system's own label colours (button face behind window text), kept when the control sits
// in a frame or window of another colour.
void setDefaultLabelColours(QWidget* control);
// The print dialog, then the window's image on one page; Cancel prints nothing and says
// nothing; a failure of the printing after the dialog shows the error's text in a box.
void printWindow(QWidget& window);

}  // namespace platform
