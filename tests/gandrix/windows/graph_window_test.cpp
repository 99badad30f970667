// The graph window: plotting, clearing, replotting, the limit boxes, the resize rule, the
// cursor read-out and the point reply, file drops.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "gandrix/form5.h"
#include "platform/flex_grid.h"
#include "platform/picture_box.h"
#include "viewer_fixture.h"

using namespace viewertest;
using testsupport::writeFile;

namespace {

// Tests the graph window of the viewer through its controls, the shared viewer state and the
// pixels of the graph box. The fixture writes two peak files and a gandri.par with two sets. Set 1
// draws in red and set 2 in blue, so pixel counts of those colours tell which sets are on the
// graph. Most tests click a button, then check the flags GraphClear, LimitsNeeded and AxesNeeded,
// the limit boxes, the legend grid and any message recorded by the scripted boxes. Those boxes are
// told how to answer before the click that shows one.
struct GraphWindow : ::testing::Test {
    ViewerTest v;
    std::unique_ptr<testsupport::ScriptedBoxes> boxes;
    std::string peak1, peak2;
    void SetUp() override
    {
        peak1 = v.work + "/peak1.txt";
        peak2 = v.work + "/peak2.txt";
        // The titles come back in legend column 2. Later checks tie peak1 to 41 loaded points with
        // an X extent ending at 40, and tie peak2 to an X limit of 60.
        writePeak(peak1, "TV0001.01 first", 41);
        writePeak(peak2, "TV0002.01 second", 61);
        gandrix::DataSet a = windowSet(2, peak1);
        gandrix::DataSet b = windowSet(3, peak2);
        // Set 1 reads peak1 and set 2 reads peak2.
        writeFile(v.work + "/gandri.par", configText({a, b}));
        boxes = std::make_unique<testsupport::ScriptedBoxes>();
        ASSERT_TRUE(v.start());
    }
    platform::FlexGrid* legend() { return v.find<platform::FlexGrid>("MSFlexGrid1"); }
    // Counts exact pixels of one colour in the graph box image; the tests read a large count as
    // drawn and 0 as not drawn.
    int pixels(const QColor& c) { return countColour(v.graph().graphBox()->image(), c); }
};

const QColor red(255, 0, 0), blue(0, 0, 255);

}  // namespace

TEST_F(GraphWindow, LegendAtLoad)
{
    // Row 0 is the header and rows 1 to 10 hold one set each, matching the ten sets the main
    // window allows.
    EXPECT_EQ(legend()->rows(), 11);
    EXPECT_EQ(legend()->cols(), 3);
    EXPECT_EQ(legend()->colWidth(2), 6385);
    EXPECT_EQ(legend()->textMatrix(0, 2), " First line in file ");
    EXPECT_EQ(legend()->textMatrix(9, 0), "9 Light gr");
    EXPECT_TRUE(v.find<QCheckBox>("Maxchk")->isChecked());
    // Auto scales is checked at load, which keeps the limit boxes disabled.
    EXPECT_FALSE(v.box("Xmintxt")->isEnabled());
}

TEST_F(GraphWindow, ControlsStandAtTheirTwipPlacesWithTheirCaptions)
{
    struct Place {
        const char* name;
        const char* caption;  // nullptr: a control without one
        int left, top, width, height;
    };
    // Places and sizes are in twips and are converted with twipsToPixels before the geometry is
    // compared.
    const Place places[] = {
        {"MSFlexGrid1", nullptr, 120, 0, 7935, 855},
        {"Curspic", nullptr, 120, 840, 1455, 735},
        {"Timpcmd", "Print", 1680, 840, 1275, 255},
        {"Bricmd", "Print  a draft", 2880, 840, 1395, 255},
        {"effcmd", "Clear graph", 4560, 840, 1755, 255},
        {"Ttrcmd", "Replot all", 6360, 840, 1635, 255},
        {"Tittxt", "Comment to put for print", 1680, 1200, 6375, 315},
        {"graphe", nullptr, 1680, 1560, 6375, 4815},
        {"Label4", "Ymax", 120, 1680, 495, 255},
        {"Ymaxtxt", "0.00E+00", 600, 1680, 975, 315},
        {"Label8", "dY", 120, 2040, 495, 255},
        {"ygritxt", "0.00E+00", 600, 2040, 975, 315},
        {"Label7", "Y0", 120, 2400, 495, 255},
        {"ygr0txt", "0.00E+00", 600, 2400, 975, 315},
        {"Label3", "Ymin", 120, 2760, 495, 255},
        {"Ymintxt", "0.00E+00", 600, 2760, 975, 315},
        {"Maxchk", "Auto scales", 120, 3120, 1455, 255},
        {"Label2", "Xmax", 120, 3480, 495, 255},
        {"Xmaxtxt", "0.00E+00", 600, 3480, 975, 315},
        {"Label6", "dX", 120, 3840, 495, 255},
        {"xgritxt", "0.00E+00", 600, 3840, 975, 315},
        {"Label5", "X0", 120, 4200, 495, 255},
        {"xgr0txt", "0.00E+00", 600, 4200, 975, 315},
        {"Label1", "Xmin", 120, 4560, 495, 255},
        {"Xmintxt", "0.00E+00", 600, 4560, 975, 315},
        {"Cmaxpic", nullptr, 120, 4800, 1455, 1575},
    };
    // A fresh window: the start-up's configuration reading has not written the limit boxes.
    gandrix::Form1 fresh;
    // The graph window owned by the fresh main window.
    gandrix::Form2& g = *fresh.form2();
    // The window's own size, 8145 by 6675 twips, is the same design size the resize rule starts
    // from.
    EXPECT_EQ(g.size(), QSize(platform::twipsToPixels(8145), platform::twipsToPixels(6675)));
    auto px = [](int twips) { return platform::twipsToPixels(twips); };
    for (const Place& p : places) {
        QWidget* w = g.findChild<QWidget*>(p.name);
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->geometry(), QRect(px(p.left), px(p.top), px(p.width), px(p.height))) << p.name;
        if (!p.caption) continue;
        QString shown;
        // The caption is read from whichever text-bearing widget type the control is; a control of
        // another type gives an empty text.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) shown = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w)) shown = e->text();
        EXPECT_EQ(shown.toStdString(), p.caption) << p.name;
    }
}

TEST_F(GraphWindow, ReplotAllDrawsEverySetThenClearKeepsColoursAndSymbols)
{
    // Makes set 2 current, so the replot must put it back afterwards.
    v.selectListPosition(1);
    v.click("Ttrcmd");
    EXPECT_EQ(v.state().CurrentSet, 2);  // restored
    EXPECT_GT(pixels(red), 50);
    EXPECT_GT(pixels(blue), 50);
    EXPECT_EQ(legend()->textMatrix(1, 0), "red");
    EXPECT_EQ(legend()->textMatrix(2, 2), "TV0002.01 second");
    // The limits came from the first set.
    EXPECT_EQ(v.text("Xmaxtxt"), "4.0000E+01");

    // Clear graph wipes the drawing and the legend titles but keeps the legend's colour column. It
    // raises the three flags that make the next plot redo the limits and axes.
    v.click("effcmd");
    EXPECT_EQ(pixels(red), 0);
    EXPECT_EQ(legend()->textMatrix(1, 0), "red");
    EXPECT_EQ(legend()->textMatrix(2, 2), " ");
    EXPECT_TRUE(v.state().GraphClear);
    EXPECT_TRUE(v.state().LimitsNeeded);
    EXPECT_TRUE(v.state().AxesNeeded);

    // Replot all right after a clear does not clear again and plots both sets.
    v.click("Ttrcmd");
    EXPECT_GT(pixels(red), 50);
    EXPECT_GT(pixels(blue), 50);
}

TEST_F(GraphWindow, PlotErrorIsShownAndTheProgramGoesOn)
{
    v.find<QComboBox>("Drawlbo")->setCurrentIndex(-1);  // no line style selected
    EXPECT_EQ(v.state().set(1).Style, -1);
    // Queues the OK that answers the error box before the click that shows it.
    boxes->answer(platform::Answer::OK);
    v.click("Command5");
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "Plot error : Invalid property value");
    EXPECT_TRUE(v.form->isEnabled());
    EXPECT_TRUE(v.graph().isEnabled());
    // The plot has ended: the viewer is no longer plotting and both windows are usable.
    EXPECT_FALSE(v.form->plotting());
    // With a style chosen again, the same set plots.
    v.find<QComboBox>("Drawlbo")->setCurrentIndex(0);
    v.click("Command5");
    EXPECT_GT(pixels(red), 50);
}

TEST_F(GraphWindow, LimitBoxRules)
{
    // Unchecking Auto scales enables all eight limit and graduation boxes.
    v.find<QCheckBox>("Maxchk")->setChecked(false);
    for (const char* name : {"Xmintxt", "Xmaxtxt", "Ymintxt", "Ymaxtxt", "xgr0txt", "xgritxt", "ygr0txt", "ygritxt"})
        EXPECT_TRUE(v.box(name)->isEnabled()) << name;
    v.type("Xmaxtxt", "1.0000E+01");
    // Cleared by hand, so the next checks show whether typing raises it.
    v.state().LimitsNeeded = 0;
    // Typing a limit copies Xmin into the origin and sets the step to a fifth of the span: (10 -
    // 2) / 5 gives 1.6, shown with a leading space.
    v.type("Xmintxt", "2");
    EXPECT_EQ(v.text("xgr0txt"), "2");
    EXPECT_EQ(v.text("xgritxt"), " 1.6");
    EXPECT_FALSE(v.state().LimitsNeeded);
    v.type("Ymaxtxt", "1");
    v.type("Ymintxt", "0");
    // (1 - 0) / 5 gives .2, written without a leading zero.
    EXPECT_EQ(v.text("ygritxt"), " .2");
    EXPECT_FALSE(v.state().LimitsNeeded);
    // A new Xmax raises LimitsNeeded, where changing Xmin and the Y limits did not.
    v.type("Xmaxtxt", "20");
    EXPECT_TRUE(v.state().LimitsNeeded);
    v.find<QCheckBox>("Maxchk")->setChecked(true);
    // Checking Auto scales again disables the boxes.
    EXPECT_FALSE(v.box("ygritxt")->isEnabled());
}

TEST_F(GraphWindow, TypedLimitsDrawTheSetWithinThem)
{
    v.find<QCheckBox>("Maxchk")->setChecked(false);
    v.type("Xmintxt", "0");
    v.type("Xmaxtxt", "20");
    v.type("Ymintxt", "0");
    v.type("Ymaxtxt", "200");
    v.click("Command5");
    // The typed Xmax is used, and the step is 20 / 5 = 4.
    EXPECT_EQ(v.state().limits.Xmax, 20.0);
    EXPECT_EQ(v.state().limits.dX, 4.0);
    EXPECT_GT(pixels(red), 20);
}

TEST_F(GraphWindow, ResizeRuleKeepsTheDesignSizeAndClearsADrawnGraph)
{
    gandrix::Form2& g = v.graph();
    // The arguments are the window size in twips. At the design size of 8145 by 6675, the graph
    // box keeps 6375 by 4815, so the margins are 1770 across and 1860 down.
    g.resizeRule(8145, 6675);
    EXPECT_EQ(g.keptWidth(), 6375);
    EXPECT_EQ(g.keptHeight(), 4815);
    v.click("Command5");
    ASSERT_FALSE(v.state().AxesNeeded);
    g.resizeRule(7000, 5000);  // below the design size: nothing changes, nothing cleared
    EXPECT_EQ(g.keptWidth(), 6375);
    EXPECT_FALSE(v.state().GraphClear);
    // The window is 1000 twips larger each way, and the box grows by the same amount: 6375 + 1000
    // = 7375 and 4815 + 1000 = 5815. The drawn graph is cleared.
    g.resizeRule(9145, 7675);
    EXPECT_EQ(g.keptWidth(), 7375);
    EXPECT_EQ(g.keptHeight(), 5815);
    EXPECT_EQ(g.graphBox()->width(), platform::twipsToPixels(7375));
    EXPECT_TRUE(v.state().GraphClear);
    EXPECT_EQ(pixels(red), 0);
    // After a clear (axes needed again) a new size does not clear again.
    v.state().GraphClear = 0;
    g.resizeRule(9645, 7675);
    EXPECT_FALSE(v.state().GraphClear);
}

TEST_F(GraphWindow, PointReplyOnlyWhileSendIsHidden)
{
    v.click("Command5");
    // Limits set by hand after the plot decide the values of the reply.
    gandrix::AxisLimits& l = v.state().limits;
    l.Xmin = 0.01;
    l.Xmax = 1;
    l.Ymin = -1;
    l.Ymax = 0;
    platform::PictureBox* g = v.graph().graphBox();
    v.form->show();
    // A press just inside the border, at the top-left corner, reads Xmin and Ymax: 0.01 and 0.
    QTest::mousePress(g, Qt::LeftButton, {}, QPoint(g->borderPixels(), g->borderPixels()));
    EXPECT_EQ(v.text("Plnktxt"), "1.0000E-02 0.000E+00");
    // Once Command3 is visible, a press no longer changes the reply.
    v.button("Command3")->show();
    QTest::mousePress(g, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(v.text("Plnktxt"), "1.0000E-02 0.000E+00");
}

TEST_F(GraphWindow, FileDroppedOnClearGraphShowsItAlone)
{
    v.click("Ttrcmd");
    ASSERT_GT(pixels(blue), 50);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(peak2)), QUrl::fromLocalFile("/nonexistent")});
    // Drops two names on set 1. Set 1 ends with the existing peak2, drawn alone in set 1's red,
    // with the limits redone from peak2's X range of 60.
    v.graph().dropFile({QString::fromStdString(peak2), "/nonexistent"}, 1);
    EXPECT_EQ(v.state().set(1).FileName, peak2);
    EXPECT_EQ(pixels(blue), 0);
    EXPECT_GT(pixels(red), 50);
    EXPECT_EQ(legend()->textMatrix(1, 2), "TV0002.01 second");
    EXPECT_EQ(v.text("Xmaxtxt"), "6.0000E+01");
}

TEST_F(GraphWindow, PlotTwoSetsAfterAClearDrawsAxesOnce)
{
    v.click("Command5");
    EXPECT_FALSE(v.state().AxesNeeded);
    // Black pixels show that the axes were drawn.
    EXPECT_GT(pixels(QColor(0, 0, 0)), 20);
    // The graduation labels are drawn on the window surface, so an unchanged surface image shows
    // that the second plot added none.
    const QImage labels = v.graph().windowSurface()->image();
    v.selectListPosition(1);
    v.click("Command5");
    EXPECT_TRUE(v.graph().windowSurface()->image() == labels);  // no second graduation
    EXPECT_EQ(v.state().extents.ExtXmax, 60.0f);  // the second set's extents
    EXPECT_EQ(v.state().limits.Xmax, 40.0);     // the first set's limits
}

TEST_F(GraphWindow, ConfigurationSlotsWriteAndReadBack)
{
    // The window that saves and reads configuration slots.
    gandrix::Form5& saver = *v.form->form5();
    auto* third = saver.findChild<QLineEdit*>("ConfigTitle(2)");
    ASSERT_NE(third, nullptr);
    saver.show();
    // Focusing a slot's title selects that slot's option button once the focus event is processed.
    third->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(saver.findChild<QRadioButton*>("Option1(2)")->isChecked());
    third->setText("two peaks");
    // Overwriting writes slot 2 to gandri3.par, puts the new title in refconfig.par (one title per
    // line, CRLF endings) and hides the window.
    saver.overwriteSelected();
    EXPECT_TRUE(saver.isHidden());
    // The saved file's first line holds 2, and reading it back later gives two sets.
    EXPECT_EQ(testsupport::readFile(v.work + "/gandri3.par").substr(0, 5), " 2 \r\n");
    EXPECT_EQ(testsupport::readFile(v.work + "/refconfig.par"),
              "Config 1\r\nConfig 2\r\ntwo peaks\r\nConfig 4\r\nConfig 5\r\n");

    // Suppress all leaves one set, so reading the slot must bring the second set back.
    v.click("Anncmd");
    EXPECT_EQ(v.state().SetCount, 1);
    saver.readSelected();
    EXPECT_EQ(v.state().SetCount, 2);
    EXPECT_EQ(v.find<QListWidget>("List1")->count(), 2);
    EXPECT_EQ(v.state().set(2).FileName, peak2);
}

TEST_F(GraphWindow, NoSecondLoadRunsOverASetBeingLoaded)
{
    // Writing the limit boxes during the load runs their handlers; a plot asked for from there
    // (as a timer or a drop could during a pass of the event loop) must not load another set
    // into the shared point arrays.
    bool nested = false;
    // textChanged fires while Command5 loads set 1 and writes the limit boxes; the nested flag
    // lets the handler act only once.
    QObject::connect(v.box("Xmaxtxt"), &QLineEdit::textChanged, [&] {
        if (nested) return;
        nested = true;
        gandrix::ViewerState& s = v.state();
        const int keep = s.CurrentSet;
        // Asks for set 2 from inside the running load, then restores the current set.
        s.CurrentSet = 2;
        v.form->PlotCurrentSet();
        s.CurrentSet = keep;
    });
    v.click("Command5");
    EXPECT_TRUE(nested);
    // The arrays still hold set 1's 41 points and its X extent of 40. Set 2's legend title stays
    // empty, and nothing blue is drawn.
    EXPECT_EQ(v.state().points.PointCount, 41);
    EXPECT_EQ(v.state().extents.ExtXmax, 40.0f);
    EXPECT_EQ(legend()->textMatrix(2, 2), "");
    EXPECT_GT(pixels(red), 50);
    EXPECT_EQ(pixels(blue), 0);
}

TEST_F(GraphWindow, MinimisingAWindowHidesTheGraph)
{
    v.form->show();
    ASSERT_TRUE(v.graph().isVisible());
    // Minimising the main window hides the graph window; restoring the main window shows it again.
    v.form->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(v.graph().isVisible());
    v.form->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(v.graph().isVisible());
    // Minimising the graph window minimises the main window instead.
    v.graph().setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(v.graph().isVisible());
    EXPECT_FALSE(v.graph().windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(v.form->windowState() & Qt::WindowMinimized);
}

TEST_F(GraphWindow, FileFromTheChooserKeepsTheColourCell)
{
    QMimeData data;
    // Data in the chooser's drag format, holding the path bytes and no URLs.
    data.setData(gandrix::ChooserDragFormat, QByteArray::fromStdString(peak2));
    platform::PictureBox* g = v.graph().graphBox();
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(g, &enter);
    // The graph box accepts the enter for this format.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(g, &drop);
    EXPECT_EQ(v.state().set(1).FileName, peak2);
    // The drop sets set 1's file, sets CloseChooser to 1 and plots the file.
    EXPECT_EQ(v.form->CloseChooser, 1);
    // The colour cell keeps its load-time text, while the title cell takes peak2's title.
    EXPECT_EQ(legend()->textMatrix(1, 0), "1 Black   ");
    EXPECT_EQ(legend()->textMatrix(1, 2), "TV0002.01 second");
    EXPECT_GT(pixels(red), 50);
}

TEST_F(GraphWindow, CursorReadOutFollowsTheMouse)
{
    v.click("Command5");
    auto* readOut = v.find<platform::PictureBox>("Curspic");
    const QImage before = readOut->image();
    platform::PictureBox* g = v.graph().graphBox();
    // A bare move with no button pressed, sent directly to the graph box.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 30), QPointF(30, 30), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(g, &move);
    EXPECT_FALSE(readOut->image() == before);
    EXPECT_GT(countColour(readOut->image(), platform::bgrColor(0x00FFFF)), 20);  // yellow text
}

// A number box holding a text that is not one number: Replot all (of either window), Plot this
// set and Print refuse with a message naming the box and the text; nothing is drawn or written,
// and the box keeps the text, also when another set was shown in between.
TEST_F(GraphWindow, TextsThatAreNotNumbersAreRefusedWhenTheyAreUsed)
{
    struct Case {
        const char* box;
        const char* text;
        const char* button;
        const char* message;
    };
    // Each case gives the box, the text it gets, the button that uses it and the exact message;
    // "curve 1" names set 1.
    const Case cases[] = {
        {"fmulytxt", "abc", "Command6", "Y Mult. by : \"abc\" is not a number (curve 1)"},
        {"fmulxtxt", "abc", "Ttrcmd", "X Mult.by : \"abc\" is not a number (curve 1)"},
        {"decxtxt", "4,49", "Command5", "X Dx : \"4,49\" is not a number (curve 1)"},
        {"decytxt", "", "Command6", "Y Dy : \"\" is not a number (curve 1)"},
        {"Text3", "5O0", "Command6", "X Power : \"5O0\" is not a number (curve 1)"},
        {"Text2", "1 5", "Ttrcmd", "Y Power : \"1 5\" is not a number (curve 1)"},
        {"Text4", "x", "Command6", "X shift : \"x\" is not a number (curve 1)"},
        {"Text5", "-", "Command5", "Y shift : \"-\" is not a number (curve 1)"},
        {"tettxt", "abc", "Command6", "Theta : \"abc\" is not a number (curve 1)"},
        {"fmulytxt", "abc", "Timpcmd", "Y Mult. by : \"abc\" is not a number (curve 1)"},
    };
    // The configuration file's bytes before any case, compared after each refusal.
    const std::string par = v.work + "/gandri.par";
    const std::string before = testsupport::readFile(par);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.button);
        v.selectListPosition(0);
        // The angle box is shown only for the sinus abscissa, so Akopt is selected before Theta is
        // typed.
        if (std::string(c.box) == "tettxt") v.find<QRadioButton>("Akopt")->setChecked(true);
        v.type(c.box, c.text);
        // One OK is queued for each refusal, and exactly one box must appear.
        boxes->answer(platform::Answer::OK);
        v.click(c.button);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].text, c.message);
        // Cleared, so the next click starts with no recorded messages.
        boxes->shown.clear();
        EXPECT_EQ(pixels(red), 0) << "nothing drawn";
        EXPECT_EQ(testsupport::readFile(par), before) << "nothing written";
        EXPECT_EQ(v.text(c.box), c.text) << "the box keeps the text";
        EXPECT_TRUE(v.form->isEnabled());
        EXPECT_TRUE(v.graph().isEnabled());
        // Set 2 is drawn from its own boxes; set 1 shows its text again.
        v.selectListPosition(1);
        v.click("Command5");
        EXPECT_TRUE(boxes->shown.empty());
        EXPECT_GT(pixels(blue), 50);
        v.click("effcmd");
        v.selectListPosition(0);
        EXPECT_EQ(v.text(c.box), c.text);
        // A number in its place is taken again.
        v.type(c.box, c.box == std::string("Text3") || c.box == std::string("Text2") ||
                              c.box == std::string("fmulxtxt") || c.box == std::string("fmulytxt")
                          ? " 1 "
                          : "0");
        // Back to the plain X abscissa before Command6 plots set 1 from the replacement number.
        // Multipliers and powers got " 1 " and the other boxes got "0".
        v.find<QRadioButton>("Axopt")->setChecked(true);
        v.click("Command6");
        EXPECT_TRUE(boxes->shown.empty());
        EXPECT_GT(pixels(red), 50);
        // This successful plot changes gandri.par, so the file is written back to keep the next
        // case's comparison valid.
        EXPECT_NE(testsupport::readFile(par), before);
        testsupport::writeFile(par, before);
        // Clears the graph so the next case starts with no red pixels.
        v.click("effcmd");
    }
}

// With "Auto scales" unchecked the limit and graduation boxes are used: a text that is not a
// number in one of them is refused and nothing is drawn or written.
TEST_F(GraphWindow, LimitBoxesThatAreNotNumbersAreRefused)
{
    const std::string par = v.work + "/gandri.par";
    const std::string before = testsupport::readFile(par);
    // With Auto scales unchecked, the limit boxes take part in the plot; Ymax gets a letter O in
    // place of zeros.
    v.find<QCheckBox>("Maxchk")->setChecked(false);
    v.type("Xmintxt", "0");
    v.type("Xmaxtxt", "20");
    v.type("Ymintxt", "0");
    v.type("Ymaxtxt", "2OO");
    // Each of the three plot buttons refuses with the same message, which carries no curve number.
    for (const char* button : {"Command6", "Ttrcmd", "Command5"}) {
        SCOPED_TRACE(button);
        boxes->answer(platform::Answer::OK);
        v.click(button);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].text, "Ymax : \"2OO\" is not a number");
        boxes->shown.clear();
        EXPECT_EQ(pixels(red), 0);
        EXPECT_EQ(testsupport::readFile(par), before);
        EXPECT_EQ(v.text("Ymaxtxt"), "2OO");
    }
    v.type("Ymaxtxt", "200");
    v.click("Command5");
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_GT(pixels(red), 20);
}

// A number that makes no sense where it is used is refused at the plot, naming its box and the
// range it takes; the box keeps what was typed and nothing is drawn or written.
TEST_F(GraphWindow, NumbersOutOfTheirRangeAreRefusedWhenTheyAreUsed)
{
    const std::string par = v.work + "/gandri.par";
    const std::string before = testsupport::readFile(par);
    struct Case {
        const char* box;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"fmulytxt", "1e39", "Y Mult. by : \"1e39\" is out of range: -3.4028235E+38 to 3.4028235E+38 (curve 1)"},
        {"tettxt", "0", "Theta : \"0\" is out of range: more than 0 to 90 degrees (curve 1)"},
        {"Text1", "5", "Symbol size : \"5\" is out of range: 10 to 200 (curve 1)"},
        {"Text1", "abc", "Symbol size : \"abc\" is not a number (curve 1)"},
        {"Ymaxtxt", "1e39", "Ymax : \"1e39\" is out of range: -3.4028235E+38 to 3.4028235E+38"},
        {"ygritxt", "1e39", "dY : \"1e39\" is out of range: -3.4028235E+38 to 3.4028235E+38"},
        {"Xmaxtxt", "-1", "Xmax : \"-1\" is out of range: above Xmin (0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.text);
        // Every case starts from valid limits of 0 to 20 and 0 to 200, with a Y step of 40.
        v.find<QCheckBox>("Maxchk")->setChecked(false);
        v.type("Xmintxt", "0");
        v.type("Xmaxtxt", "20");
        v.type("Ymintxt", "0");
        v.type("Ymaxtxt", "200");
        v.type("ygritxt", "40");
        if (std::string(c.box) == "tettxt") v.find<QRadioButton>("Akopt")->setChecked(true);
        // The bad text replaces the value in one box only.
        v.type(c.box, c.text);
        EXPECT_TRUE(boxes->shown.empty()) << "no message while typing";
        // Both plot buttons refuse alike, each with exactly one message.
        for (const char* button : {"Command5", "Command6"}) {
            boxes->answer(platform::Answer::OK);
            v.click(button);
            ASSERT_EQ(boxes->shown.size(), 1u) << button;
            EXPECT_EQ(boxes->shown[0].text, c.message);
            boxes->shown.clear();
        }
        EXPECT_EQ(pixels(red), 0) << "nothing drawn";
        EXPECT_EQ(testsupport::readFile(par), before) << "nothing written";
        EXPECT_EQ(v.text(c.box), c.text) << "the box keeps the text";
        // Restores the set boxes and options the cases change, so the next case starts from the
        // same settings.
        v.type("fmulytxt", "1.0");
        v.type("Text1", "25");
        v.find<QRadioButton>("Axopt")->setChecked(true);
        v.find<QCheckBox>("Maxchk")->setChecked(true);
    }
    // A limit that is not a number leaves the step as it was.
    v.find<QCheckBox>("Maxchk")->setChecked(false);
    // Xmax 10 with Xmin 0 gives a step of 10 / 5 = 2.
    v.type("Xmaxtxt", "10");
    v.type("Xmintxt", "0");
    EXPECT_EQ(v.text("xgritxt"), " 2");
    // A limit that is not a number is copied into the origin box as typed but gives no new step.
    v.type("Xmintxt", "5O0");
    EXPECT_EQ(v.text("xgritxt"), " 2");
    EXPECT_EQ(v.text("xgr0txt"), "5O0");
}
