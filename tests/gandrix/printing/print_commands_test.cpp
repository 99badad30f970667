// "Print" and "Print  a draft" with their windows: the dialog cancelled, a PDF, a printer that
// fails; both windows usable again and the pointer back every time.
#include "gandrix/printing/print_commands.h"
#include "common/curve_file.h"
#include "gandrix/core/limit_boxes.h"
#include "platform/printer.h"
#include "modal_dialog.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace gandrix;

namespace {

int countPages(const std::string& pdf)
{
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

struct DialogHookGuard {
    explicit DialogHookGuard(platform::PrintDialogHook hook) { platform::setPrintDialogHook(std::move(hook)); }
    ~DialogHookGuard() { platform::setPrintDialogHook(nullptr); }
};

// A viewer of one reflectivity-like set and its two windows.
struct Windows {
    QWidget main, graph;
    ViewerState state;
    RecordedMessages messages;
    PrintContext context;
    bool disabledWhilePrinting = false;
    int loads = 0;

    Windows()
    {
        main.setObjectName("Form1");
        graph.setObjectName("Form2");
        graph.resize(543, 445);
        auto* label = new QLabel("Graph window", &graph);
        label->move(20, 20);
        state.SetCount = 1;
        state.CurrentSet = 1;
        DataSet& s = state.set(1);
        s.Defined = 1;
        s.FirstLine = "TV1234.00 Ni on Si";
        s.Colour = ColourTable[2];
        s.Symbol = 3;
        s.Bars = 1;
        s.SymbolSize = 40;
        state.limits = AxisLimits{0, 0.1, -6, 0, 0, 0.02, -6, 1};
        context.state = &state;
        context.title = "Comment to put for print";
        context.messages = &messages;
        context.loadSet = [this] {
            ++loads;
            disabledWhilePrinting = !main.isEnabled() && !graph.isEnabled() && printInProgress();
            SetPoints& p = state.points;
            p.PointCount = 40;
            for (int i = 1; i <= 40; ++i) {
                float k = 0.0025f * static_cast<float>(i);
                float y = k < 0.02f ? 0.0f : -4.0f * (k - 0.02f) / 0.08f - 0.3f * static_cast<float>(i % 2);
                p.PlotX[i] = k;
                p.PlotY[i] = y;
                p.BarHigh[i] = y + 0.15f;
                p.BarLow[i] = y - 0.15f;
            }
            return true;
        };
    }

    void expectUsableAgain()
    {
        EXPECT_TRUE(main.isEnabled());
        EXPECT_TRUE(graph.isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(printInProgress());
    }
};

}  // namespace

TEST(PrintCommands, CancelPrintsNothingAndSaysNothing)
{
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", nullptr);
    int dialogs = 0;
    DialogHookGuard hook([&](QPrinter&) { ++dialogs; return false; });
    Windows w;
    printPlotCommand(&w.graph, &w.main, w.context);
    printDraftCommand(&w.graph, &w.main, &w.messages);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(w.loads, 0);
    EXPECT_TRUE(w.messages.shown.empty());
    w.expectUsableAgain();
}

TEST(PrintCommands, PrintWritesOnePageToThePdf)
{
    testsupport::TempFolder folder;
    std::string pdf = folder.file("plot.pdf");
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", pdf.c_str());
    Windows w;
    printPlotCommand(&w.graph, &w.main, w.context);
    EXPECT_EQ(w.loads, 1);
    EXPECT_TRUE(w.disabledWhilePrinting);
    EXPECT_TRUE(w.messages.shown.empty());
    w.expectUsableAgain();
    std::string bytes = testsupport::readFile(pdf);
    EXPECT_EQ(countPages(bytes), 1);
    if (const char* keep = std::getenv("SUITE_KEEP_PRINT")) testsupport::writeFile(keep, bytes);
}

TEST(PrintCommands, DraftPrintsTheGraphWindowOnOnePage)
{
    testsupport::TempFolder folder;
    std::string pdf = folder.file("draft.pdf");
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", pdf.c_str());
    Windows w;
    w.graph.show();
    printDraftCommand(&w.graph, &w.main, &w.messages);
    EXPECT_EQ(w.loads, 0);  // the sets are not loaded again
    EXPECT_TRUE(w.messages.shown.empty());
    w.expectUsableAgain();
    EXPECT_EQ(countPages(testsupport::readFile(pdf)), 1);
}

TEST(PrintCommands, APrinterThatFailsIsReportedAndTheWindowsComeBack)
{
    testsupport::TempFolder folder;
    std::string pdf = folder.file("missing folder/plot.pdf");
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", pdf.c_str());
    Windows w;
    struct CheckedMessages : Messages {
        Windows* w;
        bool usable = true;
        void show(const std::string& text) override
        {
            usable = usable && w->main.isEnabled() && w->graph.isEnabled() && !QApplication::overrideCursor();
            w->messages.show(text);
        }
    } checked;
    checked.w = &w;
    w.context.messages = &checked;
    printPlotCommand(&w.graph, &w.main, w.context);
    EXPECT_TRUE(checked.usable);  // the message comes once the windows answer again
    ASSERT_EQ(w.messages.shown.size(), 1u);
    EXPECT_EQ(w.messages.shown[0].rfind("Printer error : ", 0), 0u);
    EXPECT_EQ(w.loads, 0);
    w.expectUsableAgain();

    printDraftCommand(&w.graph, &w.main, &w.messages);
    EXPECT_EQ(w.messages.shown.size(), 2u);
    w.expectUsableAgain();
    EXPECT_EQ(w.state.CurrentSet, 1);
}

TEST(PrintCommands, APlottedCurveFileOnOnePage)
{
    testsupport::TempFolder folder;
    std::vector<float> x, y, dy;
    for (int i = 0; i < 60; ++i) {
        float k = 0.005f + 0.0025f * static_cast<float>(i);
        x.push_back(k);
        y.push_back(1000.0f * std::exp(-std::pow((k - 0.08f) / 0.02f, 2.0f)) + 20.0f);
        dy.push_back(std::sqrt(y.back()));
    }
    ASSERT_TRUE(common::writeCurveFile(folder.file("tv1234.00"), "TV1234.00 Gaussian peak", x, y, dy));
    std::string pdf = folder.file("plot.pdf");
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", pdf.c_str());

    Windows w;
    w.state = ViewerState{};
    LimitBoxTexts boxes{&w.state};
    for (int k = 1; k <= 2; ++k) {
        DataSet& s = w.state.set(k);
        s.Defined = 1;
        s.XMult = s.YMult = s.XPower = s.YPower = 1;
        s.Colour = ColourTable[static_cast<size_t>(k + 2)];
        s.Symbol = 1;
        s.Bars = k == 1 ? 1 : 0;
    }
    w.state.set(1).FileName = folder.file("tv1234.00");
    w.state.set(2).FileName = folder.file("tv9999.99");  // not there
    w.state.SetCount = 2;
    w.state.CurrentSet = 1;
    PrintContext context = viewerPrintContext(w.state, boxes, w.messages, "Gaussian peak, printed");
    printPlotCommand(&w.graph, &w.main, context);

    ASSERT_EQ(w.messages.shown.size(), 1u);  // the reader's message for set 2
    EXPECT_NE(w.messages.shown[0].find("tv9999.99"), std::string::npos);
    EXPECT_EQ(w.state.LimitsNeeded, 0);  // limits taken from the data of set 1
    EXPECT_EQ(w.state.set(1).FirstLine, "TV1234.00 Gaussian peak");
    std::string bytes = testsupport::readFile(pdf);
    EXPECT_EQ(countPages(bytes), 1);
    if (const char* keep = std::getenv("SUITE_KEEP_PRINT")) testsupport::writeFile(keep, bytes);
    w.expectUsableAgain();
}

TEST(PrintCommands, TheDialogAnswersWhileTheWindowsAreDisabled)
{
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", nullptr);
    Windows w;
    w.graph.show();
    bool dialogEnabled = false, shown = false;
    testsupport::OnModalDialog answer([&](QWidget* dialog) {
        shown = true;
        dialogEnabled = dialog->isEnabled() && !w.graph.isEnabled();
        dialog->close();
    });
    printPlotCommand(&w.graph, &w.main, w.context);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogEnabled);
    EXPECT_EQ(w.loads, 0);
    w.expectUsableAgain();
}
