// Modal message and input boxes over Qt dialogs, or answered by a BoxScript.
#include "msgbox.h"

#include "latin1.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace platform {

namespace {
BoxScript* g_script = nullptr;
std::string g_title;

QString toDisplay(const std::string& bytes)
{
    // CR alone or CR LF breaks the line as LF does.
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            text += bytes[i];
        }
    }
    return shown(text);
}

Answer refusalFor(Buttons b)
{
    switch (b) {
    case Buttons::OK: return Answer::OK;
    case Buttons::YesNo: return Answer::No;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    default: return Answer::Cancel;
    }
}
}  // namespace

BoxScript& BoxScript::answer(Answer a)
{
    queue_.push_back({a, {}});
    return *this;
}

BoxScript& BoxScript::type(std::string text)
{
    queue_.push_back({Answer::OK, std::move(text)});
    return *this;
}

BoxScript& BoxScript::cancel()
{
    queue_.push_back({Answer::Cancel, {}});
    return *this;
}

ScriptedAnswer BoxScript::take(const ShownBox& box)
{
    shown.push_back(box);
    if (next_ >= queue_.size()) {
        unexpected.push_back(box);
        return {box.input ? Answer::Cancel : refusalFor(box.buttons), {}};
    }
    return queue_[next_++];
}

void setBoxScript(BoxScript* script) { g_script = script; }
BoxScript* boxScript() { return g_script; }

void setProgramTitle(const std::string& title) { g_title = title; }
const std::string& programTitle() { return g_title; }

Answer msgBox(const std::string& text, Buttons buttons, const std::string& title, Icon icon,
              int defaultButton)
{
    ShownBox box;
    box.text = text;
    box.title = title.empty() ? g_title : title;
    box.buttons = buttons;
    box.icon = icon;
    box.defaultButton = defaultButton;
    if (g_script) return g_script->take(box).answer;

    QMessageBox mb;
    mb.setWindowTitle(toDisplay(box.title));
    mb.setText(toDisplay(text));
    // The system's boxes keep each line whole up to about four fifths of the screen's width;
    // Qt would wrap them at a narrower width. Qt's box is never wider than the screen less 480
    // pixels nor than 1000 (the whole screen when it is 1024 wide or less), and a label wider than
    // the box would be cut: a longer line wraps within that width, less room for margins and icon.
    if (QLabel* label = mb.findChild<QLabel*>("qt_msgbox_label")) {
        label->setWordWrap(false);
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int longest = label->sizeHint().width();
        int limit = longest;
        if (screen) {
            const int screenWidth = screen->availableGeometry().width();
            const int boxLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
            limit = std::min(screenWidth * 4 / 5, boxLimit - 100);
        }
        label->setMinimumWidth(std::min(longest, limit));
    }
    switch (icon) {
    case Icon::None: mb.setIcon(QMessageBox::NoIcon); break;
    case Icon::Critical: mb.setIcon(QMessageBox::Critical); break;
    case Icon::Question: mb.setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: mb.setIcon(QMessageBox::Warning); break;
    case Icon::Information: mb.setIcon(QMessageBox::Information); break;
    }
    std::vector<std::pair<QMessageBox::StandardButton, Answer>> order;
    switch (buttons) {
    case Buttons::OK: order = {{QMessageBox::Ok, Answer::OK}}; break;
    case Buttons::OKCancel: order = {{QMessageBox::Ok, Answer::OK}, {QMessageBox::Cancel, Answer::Cancel}}; break;
    case Buttons::YesNo: order = {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}}; break;
    case Buttons::YesNoCancel:
        order = {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}, {QMessageBox::Cancel, Answer::Cancel}};
        break;
    case Buttons::RetryCancel: order = {{QMessageBox::Retry, Answer::Retry}, {QMessageBox::Cancel, Answer::Cancel}}; break;
    case Buttons::AbortRetryIgnore:
        order = {{QMessageBox::Abort, Answer::Abort}, {QMessageBox::Retry, Answer::Retry}, {QMessageBox::Ignore, Answer::Ignore}};
        break;
    }
    for (auto& [sb, a] : order) mb.addButton(sb);
    int d = defaultButton >= 1 && defaultButton <= static_cast<int>(order.size()) ? defaultButton - 1 : 0;
    mb.setDefaultButton(order[static_cast<size_t>(d)].first);
    int result = mb.exec();
    for (auto& [sb, a] : order)
        if (result == sb) return a;
    return refusalFor(buttons);
}

std::string inputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                     int xTwips, int yTwips)
{
    ShownBox box;
    box.input = true;
    box.text = prompt;
    box.title = title.empty() ? g_title : title;
    box.defaultText = defaultText;
    box.xTwips = xTwips;
    box.yTwips = yTwips;
    if (g_script) {
        ScriptedAnswer a = g_script->take(box);
        return a.answer == Answer::OK ? a.typed : std::string();
    }

    QInputDialog dlg;
    dlg.setWindowTitle(toDisplay(box.title));
    dlg.setLabelText(toDisplay(prompt));
    dlg.setTextValue(toDisplay(defaultText));
    if (xTwips >= 0 && yTwips >= 0) {
        QPoint origin;
        if (QScreen* s = QGuiApplication::primaryScreen()) origin = s->geometry().topLeft();
        dlg.move(origin + QPoint(xTwips / 15, yTwips / 15));
    }
    if (dlg.exec() != QDialog::Accepted) return {};
    return bytesOf(dlg.textValue());
}

}  // namespace platform
