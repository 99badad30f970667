// Acting on a modal dialog that the code under test opens and waits in (a print dialog, say):
// the action runs once the dialog is the application's active modal window, however long it
// takes to appear. Nothing runs after the object is gone.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace testsupport {

class OnModalDialog {
public:
    explicit OnModalDialog(std::function<void(QWidget* dialog)> act) : act_(std::move(act))
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            poll_.stop();
            act_(dialog);
        });
        poll_.start(10);
    }
    OnModalDialog(const OnModalDialog&) = delete;
    OnModalDialog& operator=(const OnModalDialog&) = delete;

private:
    std::function<void(QWidget*)> act_;
    QTimer poll_;
};

}  // namespace testsupport
