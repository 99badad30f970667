// The two print commands of the graph window.
#include "print_commands.h"

#include "gandrix/core/load_set.h"
#include "platform/printer.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <ctime>

namespace gandrix {

namespace {
bool g_printing = false;

// Both windows disabled for the life of the command; enabled again, and the hourglass taken
// away if the command showed it, on every way out.
class CommandScope {
public:
    explicit CommandScope(const WindowLock& lock) : lock_(lock)
    {
        g_printing = true;
        if (lock_.disable) lock_.disable();
    }
    ~CommandScope()
    {
        if (hourglass_) QApplication::restoreOverrideCursor();
        if (lock_.enable) lock_.enable();
        g_printing = false;
    }
    void showHourglass()
    {
        if (hourglass_) return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        hourglass_ = true;
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    const WindowLock& lock_;
    bool hourglass_ = false;
};

void reportPrinterFailure(Messages* messages, const std::string& description)
{
    if (messages) messages->show("Printer error : " + description);
}

std::tm localNow()
{
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm when{};
    localtime_r(&now, &when);
    return when;
}
}  // namespace

bool printInProgress() { return g_printing; }

PrintContext viewerPrintContext(ViewerState& state, LimitBoxes& boxes, Messages& messages, const std::string& title)
{
    PrintContext ctx;
    ctx.state = &state;
    ctx.title = title;
    ctx.messages = &messages;
    ctx.loadSet = [&state, &boxes, &messages] { return LoadSet(state, boxes, messages); };
    ctx.processEvents = [] { QCoreApplication::processEvents(); };
    return ctx;
}

WindowLock lockOf(QWidget* graphWindow, QWidget* mainWindow)
{
    return {[graphWindow, mainWindow] {
                if (graphWindow) graphWindow->setEnabled(false);
                if (mainWindow) mainWindow->setEnabled(false);
            },
            [graphWindow, mainWindow] {
                if (graphWindow) graphWindow->setEnabled(true);
                if (mainWindow) mainWindow->setEnabled(true);
            }};
}

void printPlotCommand(QWidget* graphWindow, QWidget* mainWindow, PrintContext& context)
{
    printPlotCommand(graphWindow, lockOf(graphWindow, mainWindow), context);
}

void printDraftCommand(QWidget* graphWindow, QWidget* mainWindow, Messages* messages)
{
    printDraftCommand(graphWindow, lockOf(graphWindow, mainWindow), messages);
}

void printPlotCommand(QWidget* graphWindow, const WindowLock& lock, PrintContext& context)
{
    std::string failure;
    {
        CommandScope scope(lock);
        auto page = platform::openPrinter(graphWindow);
        if (!page) return;  // cancelled, or the dialog failed: nothing printed, nothing said

        PrintContext ctx = context;
        auto outer = context.hourglass;
        ctx.hourglass = [&scope, outer] {
            scope.showHourglass();
            if (outer) outer();
        };
        try {
            PlotPrinter(*page, ctx).PrintPage(localNow());
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    // Said once the windows answer again and the pointer is back.
    if (!failure.empty()) reportPrinterFailure(context.messages, failure);
}

void printDraftCommand(QWidget* graphWindow, const WindowLock& lock, Messages* messages)
{
    // The image as displayed, taken before the windows are disabled (which greys them).
    QImage image = graphWindow->grab().toImage();
    std::string failure;
    {
        CommandScope scope(lock);
        auto page = platform::openPrinter(graphWindow);
        if (!page) return;
        try {
            page->printImage(image, graphWindow->objectName().toStdString());
            page->endDoc();
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (!failure.empty()) reportPrinterFailure(messages, failure);
}

}  // namespace gandrix
