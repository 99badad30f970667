// The viewer with its printing and file chooser attached: "Print" and "Print  a draft" from the
// graph window into a PDF or cancelled, and the chooser's OK and double click.
#include "gandrix/chooser/form3.h"
#include "gandrix/printing/viewer_attach.h"
#include "platform/flex_grid.h"
#include "platform/printer.h"
#include "../windows/viewer_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QPrinter>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace viewertest;
using testsupport::writeFile;

namespace {

// Drives the viewer and its graph window, with printing and the file chooser attached, through
// simulated clicks, mouse events and drag events. Print and draft output goes to a PDF named by
// the SUITE_PRINT_TO_PDF variable, and each test checks that PDF's page count. A print dialog hook
// answers as a user cancelling. The chooser tests poll with waitFor until the chooser's file list
// holds the file. They then pick it by double click, by OK or by a drag onto the graph box, and
// check the current set, the legend and whether the chooser is visible.
int countPages(const std::string& pdf)
{
    int pages = 0;
    // Counts page objects by searching again one byte past each "/Type /Page" hit; a hit that
    // reads "/Type /Pages" over 12 characters is the page tree node, not a page, so a file with
    // one /Pages node and one /Page gives 1.
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

bool waitFor(const std::function<bool()>& done)
{
    // Polls done for at most 10 seconds, running queued events for up to 20 ms on each pass, so
    // work that finishes through the event loop, such as filling the chooser's list, can complete.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Checks once more after the loop, so a condition that turns true right at the deadline still
    // counts as success.
    return done();
}

struct ViewerPrinting : ::testing::Test {
    ViewerTest v;
    std::unique_ptr<testsupport::ScriptedBoxes> boxes;
    gandrix::Form3* chooser = nullptr;
    std::string data;
    // Writes two peak files under the temp c/data directory and a gandri.par whose one set points
    // at tv1234.00. It then starts the viewer, attaches printing and the chooser, and shows both
    // windows so the focus and visibility checks have real windows.
    void SetUp() override
    {
        data = v.temp.file("c/data");
        writePeak(data + "/tv1234.00", "TV1234.00 first peak", 41);
        writePeak(data + "/tv1235.00", "TV1235.00 second peak", 61);
        writeFile(v.work + "/gandri.par", configText({windowSet(2, data + "/tv1234.00")}));
        boxes = std::make_unique<testsupport::ScriptedBoxes>();
        ASSERT_TRUE(v.start());
        // The chooser is kept for the tests; the Find button shows it.
        chooser = gandrix::attachPrintingAndChooser(*v.form);
        v.form->show();
        v.graph().show();
    }
    platform::FlexGrid* legend() { return v.find<platform::FlexGrid>("MSFlexGrid1"); }
    // Checked after every print or cancel: both windows must be enabled again and no override
    // cursor may be left set.
    void expectUsable()
    {
        EXPECT_TRUE(v.form->isEnabled());
        EXPECT_TRUE(v.graph().isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
};

}  // namespace

TEST_F(ViewerPrinting, PrintAndDraftGoToThePdf)
{
    // Replot all first, so the graph holds the set before it is printed.
    v.click("Ttrcmd");
    std::string pdf = v.temp.file("plot.pdf");
    // While env lives, Print writes to this file instead of asking for a printer.
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", pdf.c_str());
    v.click("Timpcmd");
    expectUsable();
    std::string bytes = testsupport::readFile(pdf);
    EXPECT_EQ(countPages(bytes), 1);
    // Setting SUITE_KEEP_PRINT copies the PDF bytes out so they can be inspected.
    if (const char* keep = std::getenv("SUITE_KEEP_PRINT")) writeFile(keep, bytes);
    // Printing leaves set 1 as the current set.
    EXPECT_EQ(v.state().CurrentSet, 1);

    std::string draft = v.temp.file("draft.pdf");
    // A second scoped setting points the draft at its own file while env is still alive.
    testsupport::ScopedEnv env2("SUITE_PRINT_TO_PDF", draft.c_str());
    v.click("Bricmd");
    expectUsable();
    EXPECT_EQ(countPages(testsupport::readFile(draft)), 1);
}

TEST_F(ViewerPrinting, CancelPrintsNothing)
{
    // With the variable unset, printing goes through the print dialog, which the hook answers.
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", nullptr);
    int dialogs = 0;
    // Returning false cancels the dialog; the counter proves that both Print and Print a draft
    // asked for it.
    platform::setPrintDialogHook([&](QPrinter&) { ++dialogs; return false; });
    v.click("Timpcmd");
    v.click("Bricmd");
    // Reset, so later tests get the normal dialog.
    platform::setPrintDialogHook(nullptr);
    EXPECT_EQ(dialogs, 2);
    expectUsable();
}

TEST_F(ViewerPrinting, FindThenDoubleClickPlotsTheFileAndHidesTheChooser)
{
    v.click("Command2");  // "Find"
    ASSERT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->dirPath(), data);  // the viewer starts in c:\data
    // selectFile fails until the chooser's list holds the file, hence the polling.
    ASSERT_TRUE(waitFor([&] { return chooser->selectFile("tv1235.00"); }));
    auto* list = chooser->findChild<QListView*>("Filelistbox");
    // Waits until the selected row has a laid-out rectangle, so the clicks land on it.
    ASSERT_TRUE(waitFor([&] { return list->visualRect(list->currentIndex()).isValid(); }));
    QPoint at = list->visualRect(list->currentIndex()).center();
    // A single click first, then the double click at the same point on the same row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);

    EXPECT_EQ(v.state().current().FileName, data + "/tv1235.00");
    EXPECT_EQ(legend()->textMatrix(v.state().CurrentSet, 2), "TV1235.00 second peak");
    // After the plot CloseChooser is 1 and the chooser is hidden.
    EXPECT_EQ(v.form->CloseChooser, 1);
    EXPECT_FALSE(chooser->isVisible());
}

TEST_F(ViewerPrinting, OkMakesTheFileTheCurrentSetsWithoutDrawing)
{
    v.click("Command2");
    ASSERT_TRUE(waitFor([&] { return chooser->selectFile("tv1235.00"); }));
    chooser->findChild<QPushButton*>("Filokcmd")->click();
    EXPECT_EQ(v.text("fnomtxt"), data + "/tv1235.00");
    EXPECT_EQ(v.state().current().FileName, data + "/tv1235.00");
    EXPECT_NE(legend()->textMatrix(v.state().CurrentSet, 2), "TV1235.00 second peak");  // not drawn
    EXPECT_FALSE(chooser->isVisible());
}

TEST_F(ViewerPrinting, AFileDraggedFromTheChooserOntoTheGraphIsPlotted)
{
    v.click("Command2");
    ASSERT_TRUE(waitFor([&] { return chooser->selectFile("tv1235.00"); }));
    auto* list = chooser->findChild<QListView*>("Filelistbox");
    // The drag data comes from the list's own model, so the graph box receives the same format
    // that a drag out of the chooser carries.
    std::unique_ptr<QMimeData> dragged(list->model()->mimeData({list->currentIndex()}));
    ASSERT_NE(dragged, nullptr);
    QWidget* graphBox = v.graph().findChild<QWidget*>("graphe");
    ASSERT_NE(graphBox, nullptr);
    // The drag enters the graph box, then is dropped there.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    // The events go straight to the box, with no drag loop; the enter comes before the drop.
    QApplication::sendEvent(graphBox, &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(graphBox, &drop);
    EXPECT_EQ(v.state().current().FileName, data + "/tv1235.00");
    EXPECT_EQ(legend()->textMatrix(v.state().CurrentSet, 2), "TV1235.00 second peak");
}

TEST_F(ViewerPrinting, AClickInAPictureBoxOfTheGraphWindowHidesTheChooser)
{
    auto* legendGrid = legend();
    for (const char* name : {"graphe", "Cmaxpic", "Curspic"}) {
        SCOPED_TRACE(name);
        // The legend grid had the focus last in the graph window; the chooser is shown.
        v.graph().activateWindow();
        // activateWindow takes effect through the event loop, so the test waits until the graph
        // window is really active.
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &v.graph(); }));
        legendGrid->setFocus(Qt::MouseFocusReason);
        v.click("Command2");  // "Find"
        ASSERT_TRUE(chooser->isVisible());
        // Back in the graph window the grid has the focus again, which keeps the chooser.
        v.graph().activateWindow();
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &v.graph(); }));
        ASSERT_TRUE(chooser->isVisible());
        // A click in the picture box gives it the focus: the chooser hides.
        auto* box = v.graph().findChild<QWidget*>(name);
        ASSERT_NE(box, nullptr);
        // Clicks near the box's top-left corner.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(waitFor([&] { return !chooser->isVisible(); }));
        // The clicked box itself ends up with the focus.
        EXPECT_EQ(QApplication::focusWidget(), box);
    }
}
