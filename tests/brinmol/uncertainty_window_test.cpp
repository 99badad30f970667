// The fitting window's "Uncertainties" button: where it stands, what it says when the file of the
// last fit is missing or old, and the window it opens (table, correlation picture, print).
#include "brinmol/brinmol1.h"
#include "brinmol/uncertainties/uncertainty_window.h"

#include "box_script_guard.h"
#include "platform/flex_grid.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <chrono>
#include <filesystem>

using namespace brinmol;
using namespace brinmol::test;
using platform::Answer;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const std::string kFile =
    "    60     2  0.98765E+00\r\n"
    "    2 thickness   500.123  0.47200E-01\r\n"
    "    2 Nb1        0.094100  0.11610E-03\r\n"
    "  1.000 -0.870\r\n"
    " -0.870  1.000\r\n";

}  // namespace

TEST(UncertaintiesButton, StandsWhereNoControlOfTheFormIs)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    ASSERT_NE(w.Command11, nullptr);
    EXPECT_EQ(w.Command11->objectName(), "Command11");
    EXPECT_EQ(w.Command11->text(), "Uncertainties");
    const QRect button = w.Command11->geometry();
    EXPECT_TRUE(w.rect().contains(button));
    for (QWidget* other : w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == w.Command11 || other->objectName().isEmpty()) continue;
        EXPECT_FALSE(other->geometry().intersects(button)) << other->objectName().toStdString();
    }
}

TEST(UncertaintiesButton, SaysWhyWhenTheFileIsMissingOrOld)
{
    WindowFixture f;
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK).answer(Answer::OK);
    f.window->Command11->click();
    writeFile(f.folder.file("sepdrin35.ou3"), kFile);
    writeFile(f.folder.file("sepdrin35.ou2"), "result\r\n");
    const auto written = std::filesystem::last_write_time(f.folder.file("sepdrin35.ou3"));
    std::filesystem::last_write_time(f.folder.file("sepdrin35.ou2"), written + std::chrono::seconds(1));
    f.window->Command11->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].title, "Uncertainties");
    EXPECT_NE(boxes.shown[0].text.find("is not there"), std::string::npos);
    EXPECT_NE(boxes.shown[1].text.find("is older than the fit result file"), std::string::npos);
    EXPECT_EQ(f.window->findChild<UncertaintyWindow*>("Uncertainties"), nullptr);
}

TEST(UncertaintiesButton, OpensTheTableAndTheCorrelationsAndPrintsThem)
{
    WindowFixture f;
    writeFile(f.folder.file("sepdrin35.ou2"), "result\r\n");
    writeFile(f.folder.file("sepdrin35.ou3"), kFile);
    f.window->Command11->click();
    f.window->Command11->click();  // a second click shows one window still
    ASSERT_EQ(f.window->findChildren<UncertaintyWindow*>("Uncertainties").size(), 1);
    UncertaintyWindow& u = *f.window->findChild<UncertaintyWindow*>("Uncertainties");
    EXPECT_TRUE(u.isVisible());
    EXPECT_EQ(u.windowTitle(), "Uncertainties");
    platform::FlexGrid& g = *u.MSFlexGrid1;
    ASSERT_EQ(g.rows(), 3);
    EXPECT_EQ(g.textMatrix(0, 2), "\xb1 sigma");
    EXPECT_EQ(g.textMatrix(1, 0), f.window->MSFlexGrid2->textMatrix(2, 0) + " Thic(A)");
    EXPECT_EQ(g.textMatrix(1, 2), ".0472");
    EXPECT_EQ(g.textMatrix(2, 0), f.window->MSFlexGrid2->textMatrix(2, 0) + " Nb(1)");
    EXPECT_EQ(g.textMatrix(2, 1), "9.41");

    // The picture: the square of thickness and Nb is blue (−0.87), the diagonal red.
    const QImage picture = u.Picture1->pixmap().toImage();
    ASSERT_FALSE(picture.isNull());
    const QImage expected = correlationImage(UncertaintyFile{60, 0.98765, {{2, "thickness", 500.123, true, 0.0472, false},
                                                                          {2, "Nb1", 0.0941, true, 0.0001161, false}},
                                                             {{1.0, -0.87}, {-0.87, 1.0}}});
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), expected);
    const QColor offDiagonal = expected.pixelColor(expected.width() - 6, expected.height() - 40 - 44);
    EXPECT_GT(offDiagonal.blue(), offDiagonal.red());

    const std::string pdf = f.folder.file("uncertainties.pdf");
    testsupport::ScopedEnv toPdf("SUITE_PRINT_TO_PDF", pdf.c_str());
    u.Command1->click();
    const std::string bytes = readFile(pdf);
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    u.Command2->click();
}

// The window names the fit its uncertainties belong to, and says when the fitting window shows
// other values (here the start values, "Final values" not selected).
TEST(UncertaintiesButton, TheWindowSaysWhichFitItBelongsTo)
{
    WindowFixture f;
    writeFile(f.folder.file("sepdrin35.ou2"), "  0.006000  1.000000 0.50823E+00        68\r\n");
    writeFile(f.folder.file("sepdrin35.ou3"), kFile);
    f.window->Command11->click();
    UncertaintyWindow* u = f.window->findChild<UncertaintyWindow*>("Uncertainties");
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(u->Label2->isVisible());
    EXPECT_EQ(u->Label2->text().toStdString(),
              "Fit of these uncertainties: Iter. # 68, Chi**2= .50823\n"
              "The fitting window shows other values than this fit's: \"Final values\" shows them.");
    EXPECT_GE(u->Command1->geometry().top(), u->Label2->geometry().bottom());
}
