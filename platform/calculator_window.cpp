// Colours and printing of the small calculator windows.
#include "platform/calculator_window.h"

#include "platform/msgbox.h"
#include "platform/printer.h"
#include "platform/twips.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <exception>

namespace platform {

void setControlColours(QWidget* control, unsigned long backBgr, long foreBgr)
{
    QPalette p = control->palette();
    const QColor back = bgrColor(backBgr);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, back);
        p.setColor(group, QPalette::Window, back);
        p.setColor(group, QPalette::Button, back);
        if (foreBgr >= 0) {
            const QColor fore = bgrColor(static_cast<unsigned long>(foreBgr));
            p.setColor(group, QPalette::Text, fore);
            p.setColor(group, QPalette::WindowText, fore);
        }
    }
    control->setPalette(p);
    control->setAutoFillBackground(true);
}

void setDefaultLabelColours(QWidget* control)
{
    const QPalette system = QApplication::palette();
    QPalette p = control->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, system.color(group, QPalette::Window));
        p.setColor(group, QPalette::WindowText, system.color(group, QPalette::WindowText));
    }
    control->setPalette(p);
    control->setAutoFillBackground(true);
}

void printWindow(QWidget& window)
{
    try {
        std::unique_ptr<PageCanvas> page = openPrinter(&window);
        if (!page) return;
        page->printWindowImage(window);
        page->endDoc();
    } catch (const std::exception& e) {
        msgBox(e.what(), Buttons::OK);
    }
}

}  // namespace platform
