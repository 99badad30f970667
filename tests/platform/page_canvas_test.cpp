// The printed page's rules (current position, pen, pages, documents) on the recording page,
// and real output through QPrinter into a PDF, with the dialog answered or cancelled.
#include "platform/printer.h"
#include "platform/recording_canvas.h"
#include "modal_dialog.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QWidget>

#include <cmath>

using platform::DrawnItem;
using platform::PenStyle;
using platform::PrintError;
using platform::RecordingCanvas;
using Kind = DrawnItem::Kind;

TEST(PageCanvas, PositionFollowsTextLinesAndDrawing)
{
    // printLine draws at the current position, then moves to x 0 and one text height down. line
    // and lineTo leave the position at their end point, box at its second corner and circle at its
    // centre. The five items are text, line, lineTo, box and circle.
    RecordingCanvas page;
    EXPECT_EQ(page.currentX(), 0);
    EXPECT_EQ(page.currentY(), 0);
    page.setFontSize(10);
    page.moveTo(500, 300);
    page.printLine("abc");
    EXPECT_EQ(page.currentX(), 0);
    EXPECT_DOUBLE_EQ(page.currentY(), 300 + page.textHeight("abc"));
    page.line(10, 20, 30, 40);
    EXPECT_EQ(page.currentX(), 30);
    EXPECT_EQ(page.currentY(), 40);
    page.lineTo(50, 60, platform::rgb(255, 0, 0));
    page.box(1, 2, 3, 4);
    EXPECT_EQ(page.currentX(), 3);
    page.circle(100, 200, 25);
    EXPECT_EQ(page.currentX(), 100);
    EXPECT_EQ(page.currentY(), 200);

    ASSERT_EQ(page.items.size(), 5u);
    EXPECT_EQ(page.items[0].kind, Kind::Text);
    EXPECT_EQ(page.items[0].x1, 500);
    EXPECT_EQ(page.items[0].y1, 300);
    EXPECT_EQ(page.items[2].x1, 30);  // lineTo starts where the line ended
    EXPECT_EQ(page.items[2].y1, 40);
    EXPECT_EQ(page.items[2].colour, 0x0000FFu);  // red as &H00BBGGRR
    EXPECT_EQ(page.items[1].colour, 0u);         // the fore colour
    EXPECT_EQ(page.items[4].radius, 25);
}

TEST(PageCanvas, PenAndColourGoWithEachItem)
{
    // Pen width, style and fore colour are copied into each item as it is drawn, so later changes
    // leave earlier items alone; style 1 is Dash. rgb(0, 0, 255) is stored as 0xFF0000 and rgb(0,
    // 128, 0) as 0x008000. A colour passed to circle is used for that item in place of the fore
    // colour.
    RecordingCanvas page;
    page.setPenWidth(3);
    page.setPenStyle(1);
    page.setForeColour(platform::rgb(0, 0, 255));
    page.line(0, 0, 1, 1);
    page.printLine("blue");
    page.setPenStyle(PenStyle::Solid);
    page.setPenWidth(1);
    page.circle(0, 0, 5, platform::rgb(0, 128, 0));
    ASSERT_EQ(page.items.size(), 3u);
    EXPECT_EQ(page.items[0].style, PenStyle::Dash);
    EXPECT_EQ(page.items[0].width, 3);
    EXPECT_EQ(page.items[0].colour, 0xFF0000u);
    EXPECT_EQ(page.items[1].colour, 0xFF0000u);
    EXPECT_EQ(page.items[2].style, PenStyle::Solid);
    EXPECT_EQ(page.items[2].width, 1);
    EXPECT_EQ(page.items[2].colour, 0x008000u);
}

TEST(PageCanvas, BadValuesAreErrorsNotDrawings)
{
    // Out-of-range styles, widths or sizes and non-finite coordinates throw PrintError, record
    // nothing and leave the pen as it was. An infinite coordinate's message is "Overflow".
    RecordingCanvas page;
    EXPECT_THROW(page.setPenStyle(7), PrintError);
    EXPECT_THROW(page.setPenStyle(-1), PrintError);
    EXPECT_THROW(page.setPenWidth(0), PrintError);
    EXPECT_THROW(page.setFontSize(0), PrintError);
    try {
        page.line(0, 0, INFINITY, 1);
        FAIL() << "an infinite coordinate was drawn";
    } catch (const PrintError& e) {
        EXPECT_STREQ(e.what(), "Overflow");
    }
    EXPECT_THROW(page.moveTo(NAN, 0), PrintError);
    EXPECT_TRUE(page.items.empty());
    EXPECT_EQ(page.penStyle(), PenStyle::Solid);
}

TEST(PageCanvas, FontSizeChangesTextMetrics)
{
    RecordingCanvas page;
    page.setFontSize(10);
    // A smaller font gives smaller metrics, and text items record the size in force when they are
    // drawn.
    double h10 = page.textHeight("text"), w10 = page.textWidth("wwww");
    page.setFontSize(8);
    EXPECT_LT(page.textHeight("text"), h10);
    EXPECT_LT(page.textWidth("wwww"), w10);
    page.printLine("small");
    EXPECT_EQ(page.items[0].fontSize, 8);
}

TEST(PageCanvas, PagesAndDocuments)
{
    // newPage and endDoc are recorded as items of their own, and text items carry the page they
    // landed on, counted from 1.
    RecordingCanvas page;
    page.endDoc();  // nothing drawn: nothing sent
    EXPECT_EQ(page.documentsEnded, 0);
    page.printLine("one");
    page.newPage();
    EXPECT_EQ(page.currentY(), 0);
    page.printLine("two");
    page.endDoc();
    EXPECT_EQ(page.documentsEnded, 1);
    EXPECT_FALSE(page.documentOpen());
    ASSERT_EQ(page.items.size(), 4u);
    EXPECT_EQ(page.items[0].page, 1);
    EXPECT_EQ(page.items[1].kind, Kind::NewPage);
    EXPECT_EQ(page.items[2].page, 2);
    EXPECT_EQ(page.items[3].kind, Kind::EndDoc);
}

TEST(PageCanvas, PrintZonesStandInColumns)
{
    // Characters of the recording page are 100 twips wide at 10 points: zones of 1400 twips.
    struct Case {
        std::vector<std::string> texts;
        std::vector<double> xs;
    };
    // Each text starts at the first zone edge past the end of the text before it. "Lay 1" ends at
    // 500 and moves the next text to 1400, while 14 characters end exactly at 1400 and push the
    // next text to 2800. Each printZones call ends its line: 240 twips a line, so 480 after two.
    const std::vector<Case> cases = {
        {{"Lay 1", " 4", " 0"}, {0, 1400, 2800}},
        {{"Lay 10", "-1.383", " 0"}, {0, 1400, 2800}},
        {{"", "x"}, {0, 1400}},                             // an empty first text still takes its zone
        {{"12345678901234", "x"}, {0, 2800}},               // a text ending on a zone edge: the next zone
        {{"1234567890123456789", "x", "y"}, {0, 2800, 4200}},  // a text running into the second zone
    };
    for (const Case& c : cases) {
        RecordingCanvas page;
        page.printZones(c.texts);
        page.printZones(c.texts);
        auto texts = page.all(Kind::Text);
        ASSERT_EQ(texts.size(), 2 * c.texts.size());
        for (std::size_t k = 0; k < c.texts.size(); ++k) {
            EXPECT_EQ(texts[k].text, c.texts[k]);
            EXPECT_DOUBLE_EQ(texts[k].x1, c.xs[k]) << c.texts[0] << " " << k;
            EXPECT_DOUBLE_EQ(texts[k].y1, 0);
            EXPECT_DOUBLE_EQ(texts[c.texts.size() + k].y1, 240);
        }
        EXPECT_DOUBLE_EQ(page.currentX(), 0);
        EXPECT_DOUBLE_EQ(page.currentY(), 480);
    }
    // A line that would pass the bottom starts the next page.
    RecordingCanvas page(10000, 500);
    for (int i = 0; i < 3; ++i) page.printZones({"a", "b"});
    auto texts = page.all(Kind::Text);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[4].page, 2);
    EXPECT_DOUBLE_EQ(texts[4].y1, 0);
    EXPECT_DOUBLE_EQ(texts[5].x1, 1400);
}

TEST(PageCanvas, LongTextRunsOnToTheNextPage)
{
    RecordingCanvas page(10000, 1000);  // four lines of 240 twips to a page
    // Nine lines fill pages of 4, 4 and 1 lines, because a fifth line would end at 1200, past
    // 1000. That records two NewPage items.
    for (int i = 0; i < 9; ++i) page.printLine("line " + std::to_string(i));
    page.endDoc();
    auto texts = page.all(Kind::Text);
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[3].page, 1);
    EXPECT_EQ(texts[4].page, 2);
    EXPECT_EQ(texts[4].y1, 0);
    EXPECT_EQ(texts[8].page, 3);
    EXPECT_EQ(page.all(Kind::NewPage).size(), 2u);
}

TEST(PageCanvas, WindowImageHasAPageOfItsOwn)
{
    // The image gets a page by itself. The text before it stays on page 1, the image goes on page
    // 2, and the next text goes on page 3 at its top-left corner.
    QWidget window;
    window.setObjectName("Form1");
    window.resize(200, 100);
    RecordingCanvas page;
    page.moveTo(700, 900);
    page.printLine("before");
    page.printWindowImage(window);
    page.printLine("after");
    EXPECT_EQ(page.items.back().y1, 0);  // the page after the image starts at its top
    EXPECT_EQ(page.items.back().x1, 0);
    page.endDoc();
    auto images = page.all(Kind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].text, "Form1");
    EXPECT_EQ(images[0].page, 2);
    EXPECT_DOUBLE_EQ(images[0].x2, 200 * 15.0);  // 15 twips per pixel
    EXPECT_DOUBLE_EQ(images[0].y2, 100 * 15.0);
    EXPECT_EQ(page.items.back().page, 3);

    // A window larger than the page is reduced to fit, keeping its proportions.
    window.resize(2000, 1000);
    // 2000 by 1000 pixels are 30000 by 15000 twips. The width needs a factor of 0.5 and the height
    // 1, and the smaller one is used, giving 15000 by 7500.
    RecordingCanvas small(15000, 15000);
    small.printWindowImage(window);
    auto big = small.all(Kind::Image);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_DOUBLE_EQ(big[0].x2, 15000);
    EXPECT_DOUBLE_EQ(big[0].y2, 7500);
}

namespace {
// Counts page objects in the PDF: each "/Type /Page" that does not begin "/Type /Pages", which is
// the page tree node.
int countPages(const std::string& pdf)
{
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

// Installs a print dialog hook for one test and clears it on exit, so later tests see no hook.
struct DialogHookGuard {
    explicit DialogHookGuard(platform::PrintDialogHook hook) { platform::setPrintDialogHook(std::move(hook)); }
    ~DialogHookGuard() { platform::setPrintDialogHook(nullptr); }
};
}  // namespace

TEST(Printer, PdfNamedByTheEnvironmentNeedsNoDialog)
{
    // When SUITE_PRINT_TO_PDF names a file, openPrinter writes a PDF there without calling the
    // dialog hook; the counter proves it. Sizes are in twips, 20 to the point and 1440 to the
    // inch.
    testsupport::TempFolder folder;
    std::string pdf = folder.file("page.pdf");
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", pdf.c_str());
    int dialogs = 0;
    DialogHookGuard guard([&](QPrinter&) { ++dialogs; return false; });

    auto page = platform::openPrinter();
    ASSERT_NE(page, nullptr);
    EXPECT_GT(page->pageWidth(), 8000);   // a paper page of some 6 inches and more
    EXPECT_GT(page->pageHeight(), page->pageWidth());
    page->setFontSize(10);
    double h = page->textHeight("text");
    EXPECT_GT(h, 150);  // 10 points are 200 twips; a line is about that high
    EXPECT_LT(h, 400);
    EXPECT_GT(page->textWidth("wwww"), page->textWidth("1"));
    page->printLine("                    Reflectivity curve");
    page->setPenWidth(3);
    page->box(1000, 1000, 5000, 4000);
    page->setPenStyle(PenStyle::DashDot);
    page->circle(3000, 2500, 500, platform::rgb(255, 0, 0));
    page->newPage();
    page->printLine("second page");
    page->endDoc();
    EXPECT_EQ(dialogs, 0);
    std::string bytes = testsupport::readFile(pdf);
    ASSERT_EQ(bytes.rfind("%PDF", 0), 0u);
    // Two pages, one on each side of newPage.
    EXPECT_EQ(countPages(bytes), 2);
}

TEST(Printer, CancelInTheDialogPrintsNothing)
{
    // The variable is unset so that openPrinter takes the dialog path.
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", nullptr);
    testsupport::TempFolder folder;
    int dialogs = 0;
    // The hook sets an output file and still cancels, so no file may appear.
    DialogHookGuard guard([&](QPrinter& printer) {
        ++dialogs;
        printer.setOutputFileName(QString::fromStdString(folder.file("cancelled.pdf")));
        return false;
    });
    EXPECT_EQ(platform::openPrinter(), nullptr);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.file("cancelled.pdf"))));
}

TEST(Printer, TheRealDialogCancelledPrintsNothing)
{
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", nullptr);
    bool closed = false;
    // OnModalDialog closes the real print dialog as soon as it appears, which counts as a cancel.
    testsupport::OnModalDialog cancel([&](QWidget* dialog) {
        closed = true;
        dialog->close();
    });
    EXPECT_EQ(platform::openPrinter(), nullptr);
    EXPECT_TRUE(closed);
}

TEST(Printer, DialogAcceptedPrintsToTheChosenPrinter)
{
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", nullptr);
    testsupport::TempFolder folder;
    std::string pdf = folder.file("chosen.pdf");
    // Accepting the dialog with a PDF format and file set makes the printer write that file. The
    // window image alone makes one page.
    DialogHookGuard guard([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    });
    auto page = platform::openPrinter();
    ASSERT_NE(page, nullptr);
    QWidget window;
    window.resize(300, 200);
    page->printWindowImage(window);
    page->endDoc();
    EXPECT_EQ(countPages(testsupport::readFile(pdf)), 1);
}

TEST(Printer, APrinterThatCannotPrintIsAnError)
{
    testsupport::TempFolder folder;
    // The folder does not exist. openPrinter still returns a page, and the failure comes with the
    // first drawing as PrintError, after which the document is closed.
    std::string pdf = folder.file("no such folder/page.pdf");
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", pdf.c_str());
    auto page = platform::openPrinter();
    ASSERT_NE(page, nullptr);
    EXPECT_THROW(page->printLine("header"), PrintError);
    EXPECT_FALSE(page->documentOpen());
}
