// Setting a text box's text from the program as the window system does: the change event runs
// and the box shows the text from its start (a long text is not scrolled to its end).
#pragma once

#include <QLineEdit>

namespace platform {

inline void setBoxText(QLineEdit* box, const QString& text)
{
    box->setText(text);
    box->setCursorPosition(0);
}

}  // namespace platform
