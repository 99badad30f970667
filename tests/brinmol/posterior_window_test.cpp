// The fitting window's "Posterior" button: what it says when there is no sampling of the last
// fit, and the window it opens (corner plot, traces, table, convergence line, print).
#include "brinmol/brinmol1.h"
#include "brinmol/posterior/posterior_plot.h"
#include "brinmol/posterior/posterior_window.h"

#include "box_script_guard.h"
#include "platform/flex_grid.h"
#include "posterior_fixtures.h"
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

TEST(PosteriorButton, SaysWhyWhenTheSummaryIsMissingOrOld)
{
    WindowFixture f;
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK).answer(Answer::OK);
    f.window->Command13->click();
    writeFile(f.folder.file("sepdrin35.chn"), chainText());
    writeFile(f.folder.file("sepdrin35.ou4"), kSummary);
    const auto written = std::filesystem::last_write_time(f.folder.file("sepdrin35.ou4"));
    std::filesystem::last_write_time(f.folder.file("sepdrin35.in"), written + std::chrono::seconds(1));
    f.window->Command13->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].title, "Posterior");
    EXPECT_NE(boxes.shown[0].text.find("is not there"), std::string::npos);
    EXPECT_NE(boxes.shown[1].text.find("is older than the fit parameter file"), std::string::npos);
    EXPECT_EQ(f.window->findChild<PosteriorWindow*>("Posterior"), nullptr);
}

TEST(PosteriorButton, OpensTheCornerPlotTheTracesAndTheTableAndPrintsThem)
{
    WindowFixture f;
    writeFile(f.folder.file("sepdrin35.chn"), chainText());
    writeFile(f.folder.file("sepdrin35.ou4"), kSummary);
    // The sampler writes its best sample to the fit result file after its summary.
    writeFile(f.folder.file("sepdrin35.ou2"), "result\r\n");
    const auto written = std::filesystem::last_write_time(f.folder.file("sepdrin35.ou4"));
    std::filesystem::last_write_time(f.folder.file("sepdrin35.in"), written - std::chrono::seconds(1));
    f.window->Command13->click();
    f.window->Command13->click();  // one window still
    ASSERT_EQ(f.window->findChildren<PosteriorWindow*>("Posterior").size(), 1);
    PosteriorWindow& p = *f.window->findChild<PosteriorWindow*>("Posterior");
    EXPECT_TRUE(p.isVisible());
    const std::string film = f.window->MSFlexGrid2->textMatrix(2, 0);
    platform::FlexGrid& g = *p.MSFlexGrid1;
    ASSERT_EQ(g.rows(), 3);
    EXPECT_EQ(g.textMatrix(1, 0), film + " Thic(A)");
    EXPECT_EQ(g.textMatrix(1, 1), "500.00");  // to the last decimal of its distances
    EXPECT_EQ(g.textMatrix(1, 2), "0.05");
    EXPECT_EQ(g.textMatrix(2, 0), film + " Nb(1)");
    EXPECT_EQ(g.textMatrix(2, 1), "9.4100");  // in the grid's unit
    EXPECT_EQ(g.textMatrix(1, 4), "1.3");
    EXPECT_EQ(g.textMatrix(2, 5), "14");
    EXPECT_EQ(p.Label1->text(), "4 walkers, 6 steps (burn 2, thin 1), 16 samples in the plot; acceptance fraction 0.412");
    EXPECT_EQ(p.Label2->text(), "Not converged: 59 more steps make the chain longer than 50 tau for every value");

    // The corner plot is the picture of the chain's counts, handed over once.
    PosteriorChain chain;
    ASSERT_EQ(readChainText(chainText(), chain), "");
    const QImage shown = p.Picture1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    const int bins = 10;
    const QImage expected = cornerImage(cornerCounts(chain, 2, bins), {film + " Thic(A)", film + " Nb(1)"}, {1, 100});
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(expected.width(), 16 + 2 * (kCornerCell + 6) + 10);
    // The pair below the diagonal holds blue; the cell above it stays white.
    const QColor lowerLeft = expected.pixelColor(16 + kCornerCell / 2, 30 + kCornerCell + 6 + kCornerCell / 2);
    EXPECT_FALSE(p.Picture2->pixmap().isNull());
    int blue = 0;
    for (int y = 30 + kCornerCell + 6; y < 30 + 2 * kCornerCell + 6; ++y)
        for (int x = 16; x < 16 + kCornerCell; ++x) {
            const QColor c = expected.pixelColor(x, y);
            if (c.blue() > c.red() + 40) ++blue;
        }
    EXPECT_GT(blue, 100);
    (void)lowerLeft;
    EXPECT_EQ(expected.pixelColor(16 + kCornerCell + 6 + kCornerCell / 2, 30 + kCornerCell / 2), QColor(Qt::white));

    const std::string pdf = f.folder.file("posterior.pdf");
    testsupport::ScopedEnv toPdf("SUITE_PRINT_TO_PDF", pdf.c_str());
    p.Command1->click();
    EXPECT_EQ(readFile(pdf).rfind("%PDF", 0), 0u);
    p.Command2->click();
}

namespace {

// The Posterior window opened on `summary` (and the fixture's chain) in a fresh folder.
struct ShownPosterior {
    explicit ShownPosterior(const std::string& summary)
    {
        writeFile(f.folder.file("sepdrin35.chn"), chainText());
        if (!summary.empty()) writeFile(f.folder.file("sepdrin35.ou4"), summary);
        const auto written = std::filesystem::last_write_time(f.folder.file("sepdrin35.chn"));
        std::filesystem::last_write_time(f.folder.file("sepdrin35.in"), written - std::chrono::seconds(1));
        f.window->Command13->click();
        window = f.window->findChild<PosteriorWindow*>("Posterior");
    }
    WindowFixture f;
    PosteriorWindow* window = nullptr;
};

}  // namespace

// The best sample's reduced cost is shown; a poor start is shown in the warning colour and the
// convergence line is then not green.
TEST(PosteriorButton, APoorStartIsShownAsAWarningNotAsConverged)
{
    std::string converged = kSummary;
    converged.replace(converged.find("Not converged"), std::string::npos,
                      "Converged: the chain is longer than 50 tau for every value\r\n");
    const std::string best = "Best sample: reduced cost  0.74118E+02 over 148 points and 2 values\r\n";
    const std::string poor = "Poor start: the best sample's reduced cost is far above what the data's errors allow; "
                             "the posterior describes a side minimum";
    const QColor green(0, 110, 0);
    {
        ShownPosterior p(converged + best + poor + "\r\n");
        ASSERT_NE(p.window, nullptr);
        EXPECT_EQ(p.window->Label3->text(), "Best sample: reduced cost 74.12 over 148 points and 2 values");
        EXPECT_FALSE(p.window->Label3->isHidden());
        EXPECT_EQ(p.window->Label4->text().toStdString(), poor);
        EXPECT_FALSE(p.window->Label4->isHidden());
        EXPECT_NE(p.window->Label2->palette().color(QPalette::WindowText), green);
        const QColor warning = p.window->Label4->palette().color(QPalette::WindowText);
        EXPECT_GT(warning.red(), warning.green() + 60);
    }
    {
        ShownPosterior p(converged + best);
        ASSERT_NE(p.window, nullptr);
        EXPECT_TRUE(p.window->Label4->isHidden());
        EXPECT_EQ(p.window->Label2->palette().color(QPalette::WindowText), green);
    }
    ShownPosterior old(converged);  // an older engine's summary
    ASSERT_NE(old.window, nullptr);
    EXPECT_TRUE(old.window->Label3->isHidden());
    EXPECT_EQ(old.window->Label2->palette().color(QPalette::WindowText), green);
}

// A sampling cut short before its summary (a full disk): the steps of its chain are shown, with
// a line saying that no summary was written.
TEST(PosteriorButton, TheStepsOfAChainWithoutSummaryAreShown)
{
    testsupport::ScriptedBoxes none;
    ShownPosterior p("");
    ASSERT_NE(p.window, nullptr);
    EXPECT_EQ(p.window->Label1->text(), "4 walkers, 6 steps written (thin 1), 24 samples in the plot");
    EXPECT_TRUE(p.window->Label2->text().startsWith("No summary was written (sepdrin35.ou4 is missing)"));
    ASSERT_EQ(p.window->MSFlexGrid1->rows(), 3);
    EXPECT_EQ(p.window->MSFlexGrid1->textMatrix(1, 1).substr(0, 3), "500");
    EXPECT_EQ(p.window->MSFlexGrid1->textMatrix(1, 4), "");
}

// A damaged chain that seems to need more memory than there is gives a box; the program goes on.
TEST(PosteriorButton, AChainTooLargeForTheMemoryIsRefused)
{
    WindowFixture f;
    std::string damaged = "# sepdrin35.chn walkers=4 values=10000 thin=1\r\n# step walker loglike";
    for (int j = 0; j < 10000; ++j) damaged += " v_" + std::to_string(j);
    damaged += "\r\n";
    while (damaged.size() < 4000000) damaged += "x\r\n";
    writeFile(f.folder.file("sepdrin35.chn"), damaged);
    writeFile(f.folder.file("sepdrin35.ou4"), kSummary);
    const auto written = std::filesystem::last_write_time(f.folder.file("sepdrin35.chn"));
    std::filesystem::last_write_time(f.folder.file("sepdrin35.in"), written - std::chrono::seconds(1));
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    f.window->Command13->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("line 3: \"x\" is not a sample of the chain"), std::string::npos);
    EXPECT_EQ(f.window->findChild<PosteriorWindow*>("Posterior"), nullptr);
}

// Each 2-D panel carries the numbers of both its axes: black text up its left edge (the row
// value's range) where only the density's blue and the frame's grey would be otherwise.
TEST(PosteriorPlot, ThePairPanelsCarryBothAxesNumbers)
{
    PosteriorChain chain;
    ASSERT_EQ(readChainText(chainText(), chain), "");
    const CornerCounts counts = cornerCounts(chain, 0, 10);
    const QImage image = cornerImage(counts, {"a", "b"}, {1, 100}).convertToFormat(QImage::Format_RGB32);
    const int left = 16, top = 30 + kCornerCell + 6;  // the pair's panel: row 1, column 0
    int black = 0;
    for (int y = top; y < top + kCornerCell; ++y)
        for (int x = left; x < left + 14; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 90 && c.green() < 90 && c.blue() < 90) ++black;
        }
    EXPECT_GT(black, 20);
}
