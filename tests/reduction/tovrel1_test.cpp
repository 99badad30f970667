// The reduction program's windows, offscreen, with scripted boxes and dialogs.
#include "reduction/tovrel1.h"

#include "box_script_guard.h"
#include "wait_for.h"
#include "common/number_display.h"
#include "platform/close_request.h"
#include "platform/flex_grid.h"
#include "platform/picture_box.h"
#include "platform/printer.h"
#include "platform/save_dialog.h"
#include "platform/system.h"
#include "platform/trim.h"
#include "reduction/dialogs.h"
#include "reduction/run_names.h"
#include "reduction_fixture.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <xcb/xcb.h>

using namespace reduction;
using platform::Answer;
using testfixture::RawSpec;

namespace {

std::string installed(const std::string& name)
{
    return testsupport::readFile(std::string(REDUCTION_SOURCE_DIR) + "/" + name);
}

std::string txt(const QLineEdit* box)
{
    return box->text().toStdString();
}

// A parameter file: the installed defaults with some lines replaced (1-based line numbers)
// and the five beam boxes given.
std::string parameterFile(std::map<int, std::string> lines, const std::vector<std::string>& boxes = {})
{
    std::string all = installed("tovrel.par");
    std::vector<std::string> l;
    for (std::size_t a = 0, b; (b = all.find("\r\n", a)) != std::string::npos; a = b + 2)
        l.push_back(all.substr(a, b - a));
    for (auto& [n, text] : lines)
        l[n - 1] = text;
    if (!boxes.empty()) {
        l.resize(45);
        for (const std::string& box : boxes) {
            if (box.empty()) {
                l.push_back("");
                l.push_back("");
            } else {
                l.push_back(" 1 ");
                l.push_back(box);
            }
        }
    }
    std::string out;
    for (const std::string& s : l)
        out += s + "\r\n";
    return out;
}

struct Window {
    explicit Window(const std::string& parameters = installed("tovrel.par"), int expectedBoxes = 0)
    {
        if (!parameters.empty())
            testsupport::writeFile(folder.file("tovrel.par"), parameters);
        for (int i = 0; i < expectedBoxes; ++i)
            boxes.answer(Answer::OK);
        window = std::make_unique<Tovrel1>(folder.path());
        window->endProgram = [this] { ++ended; };
    }
    ~Window()
    {
        platform::setSaveDialogHook(nullptr);
        window.reset();
    }
    Tovrel4* plot() { return window->existingPlotWindow(); }
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    std::string raw(const std::string& name, std::vector<std::uint16_t> counts, std::string duration = "003600")
    {
        std::string path = folder.file(name);
        std::string n = std::to_string(counts.size());
        testfixture::writeRaw(path, RawSpec{.duration = duration,
                                            .channels = std::string(3 - n.size(), '0') + n,
                                            .counts = counts});
        return path;
    }
    void setBeams(const std::string& reflected, const std::string& direct)
    {
        window->Text16->setText(reflected);
        window->Text14->setText(direct);
        window->Text20->setText("");
        window->Text15->setText("");
        window->Text17->setText("");
    }

    testsupport::TempFolder folder;
    testsupport::ScriptedBoxes boxes;
    std::unique_ptr<Tovrel1> window;
    int ended = 0;
};

std::vector<std::uint16_t> ramp(int n, int base)
{
    std::vector<std::uint16_t> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(static_cast<std::uint16_t>(base + 10 * i));
    return v;
}

// ---------------------------------------------------------------------------------------------
// Start-up and exit
// ---------------------------------------------------------------------------------------------

TEST(Tovrel1Start, FirstStartWithoutParameterFile)
{
    Window w("", 1);
    ASSERT_EQ(w.boxes.shown.size(), 1u);
    EXPECT_EQ(w.boxes.shown[0].text, "Error at file opening : " + w.folder.path() + "/tovrel.par (file not found)");
    EXPECT_EQ(w.boxes.shown[0].title, "Warning");
    EXPECT_EQ(w.boxes.shown[0].icon, platform::Icon::Critical);
    Tovrel1& t = *w.window;
    EXPECT_EQ(t.windowTitle(), "Bin->ASCII PV2 DV6");
    EXPECT_EQ(txt(t.Text5), "3.98");
    EXPECT_EQ(txt(t.Text1), "1371.25");
    EXPECT_EQ(txt(t.Text13), "22");
    EXPECT_EQ(txt(t.RefStepDeg), "0.3");
    EXPECT_TRUE(t.Option1->isChecked());
    EXPECT_FALSE(t.Text22->isEnabled());
    EXPECT_TRUE(t.cadre2->isVisibleTo(&t));
    EXPECT_FALSE(t.cadre1->isVisibleTo(&t));
    EXPECT_FALSE(t.Label14->isVisibleTo(&t));
    Tovrel4* plot = w.plot();
    ASSERT_NE(plot, nullptr);
    EXPECT_FALSE(plot->isVisible());
    EXPECT_FALSE(plot->Check1->isChecked());
    EXPECT_FALSE(plot->Check2->isChecked());
    for (QRadioButton* o : {plot->Option1, plot->Option2, plot->Option3, plot->Option4})
        EXPECT_FALSE(o->isChecked());
    EXPECT_EQ(plot->Text1->text(), "");
}

TEST(Tovrel1Start, ChannelNumbersDisableGravityAndTimeOfFlight)
{
    Window w(parameterFile({{26, " 1 "}}));
    Tovrel1& t = *w.window;
    EXPECT_FALSE(t.Frame4->isEnabled());
    EXPECT_FALSE(t.cadre3->isEnabled());
    EXPECT_FALSE(t.Text4->isEnabled());
    EXPECT_FALSE(t.Text9->isEnabled());
    EXPECT_TRUE(w.plot()->Option3->isChecked());
    t.Check3->setChecked(false);
    EXPECT_TRUE(t.Frame4->isEnabled());
    EXPECT_TRUE(t.Text4->isEnabled());
}

TEST(Tovrel1Start, AngleCorrectionAloneKeepsTheAperturesEnabled)
{
    Window w(parameterFile({{24, " 1 "}}));
    Tovrel1& t = *w.window;
    EXPECT_TRUE(t.Text5->isEnabled());
    EXPECT_TRUE(t.Text9->isEnabled());
    t.Check2->setChecked(true);
    t.Check2->setChecked(false);
    EXPECT_FALSE(t.Text9->isEnabled());
    EXPECT_TRUE(t.Text5->isEnabled());
    t.Check1->setChecked(false);
    EXPECT_FALSE(t.Text5->isEnabled());
}

TEST(Tovrel1Exit, ExitAfterReadingSlotThreeWritesTovrelPar)
{
    Window w;
    for (int i = 1; i <= 5; ++i)
        testsupport::writeFile(w.folder.file("tovrel" + std::to_string(i) + ".par"),
                               installed("tovrel" + std::to_string(i) + ".par"));
    std::vector<std::string> listed;
    w.window->chooserHook = [&](Tovrel2& chooser) {
        for (int i = 0; i < 5; ++i)
            listed.push_back(chooser.List1->item(i)->text().toStdString());
        return 3;
    };
    w.click(w.window->Command1);
    EXPECT_EQ(listed[2], "Configuration 3");
    EXPECT_EQ(txt(w.window->Text8), "Configuration 3");
    EXPECT_EQ(w.window->record.parameterFileName, "tovrel3.par");
    w.window->close();
    EXPECT_EQ(w.ended, 1);
    EXPECT_EQ(testsupport::readFile(w.folder.file("tovrel.par")), installed("tovrel3.par"));
    EXPECT_EQ(testsupport::readFile(w.folder.file("tovrel3.par")), installed("tovrel3.par"));
}

// tovrel.par that cannot be written at exit (a folder of that name holds its place): the
// opening failure's box, and nothing in the working folder changed.
TEST(Tovrel1Exit, AParameterFileThatCannotBeWrittenIsAnOpeningFailure)
{
    Window w;
    std::filesystem::remove(w.folder.file("tovrel.par"));
    std::filesystem::create_directory(w.folder.file("tovrel.par"));
    w.boxes.answer(Answer::OK);
    w.window->close();
    EXPECT_EQ(w.ended, 1);
    ASSERT_EQ(w.boxes.shown.size(), 1u);
    EXPECT_EQ(w.boxes.shown[0].text, "Error at file opening : " + w.folder.path() + "/tovrel.par (is a folder)");
    EXPECT_EQ(w.boxes.shown[0].title, "Warning");
    EXPECT_EQ(w.boxes.shown[0].icon, platform::Icon::Critical);
    EXPECT_TRUE(std::filesystem::is_directory(w.folder.file("tovrel.par")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(w.folder.path()), std::filesystem::directory_iterator()), 1);
}

// A delay typed with a double quote at its start comes back at the next start with every later
// item in its place.
TEST(Tovrel1Exit, ABoxTextBeginningWithAQuoteKeepsEveryLaterItemInPlace)
{
    std::string written;
    {
        Window w;
        w.window->Text1->setText("\"15\"00");
        w.window->Text2->setText("\"220");
        w.boxes.answer(Answer::Yes);   // save the settings as they are
        w.window->close();
        written = testsupport::readFile(w.folder.file("tovrel.par"));
    }
    Window again(written);
    EXPECT_TRUE(again.boxes.shown.empty());
    EXPECT_EQ(txt(again.window->Text1), "'15'00");
    EXPECT_EQ(txt(again.window->Text2), "'220");
    EXPECT_EQ(txt(again.window->Text3), "6.25");
    EXPECT_EQ(txt(again.window->Text13), "22");
    EXPECT_EQ(txt(again.window->DiscChopDist), "0.508");
    EXPECT_EQ(again.window->Text17->text(), "m:\\data\\tv1234.dat\r\n");
}

TEST(Tovrel1Exit, SaveAConfigWithCancelWritesNothing)
{
    Window w;
    w.window->chooserHook = [](Tovrel2&) { return 0; };
    w.click(w.window->Command2);
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(std::filesystem::exists(w.folder.file("tovrel" + std::to_string(i) + ".par")));
    w.window->chooserHook = [](Tovrel2&) { return 2; };
    w.window->Text8->setText("Mine");
    w.click(w.window->Command2);
    EXPECT_EQ(testsupport::readFile(w.folder.file("tovrel2.par")).substr(0, 6), "Mine\r\n");
}

// Settings holding a box that no reduction takes ("1e400", "xyz", "4,49", "abc", "5O0", a "Norm."
// of 0): "Save a config." names the box and writes no slot, without opening the chooser.
TEST(Tovrel1Exit, SaveAConfigRefusesABoxNoReductionTakes)
{
    struct Case {
        const char* box;
        const char* typed;
        std::string message;
    };
    const Case cases[] = {
        {"Text5", "1e400", "Slits 1 to 2 distance (m) : \"1e400\" is not a number"},
        {"Text1", "xyz", "Delay(mus) : \"xyz\" is not a number"},
        {"Text4", "4,49", "Angle : \"4,49\" is not a number"},
        {"RefRep", "abc", "Repeat : \"abc\" is not a number"},
        {"Text18", "5O0", "Norm. : \"5O0\" is not a number"},
        {"Text18", "0", "Norm. : \"0\" is out of range (1E-20 or more)"},
        {"Text12", "-75", "Sample size (mm) : \"-75\" is out of range (above 0)"},
        {"Text4", "91", "Angle : \"91\" is out of range (from 1E-06 to 90)"},
        {"RefRep", "2.5", "Repeat : \"2.5\" is out of range (a whole number from 1 to 32767)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Window w;
        w.window->findChild<QLineEdit*>(c.box)->setText(c.typed);
        bool chooserOpened = false;
        w.window->chooserHook = [&](Tovrel2&) {
            chooserOpened = true;
            return 2;
        };
        w.boxes.answer(Answer::OK);
        w.click(w.window->Command2);
        ASSERT_EQ(w.boxes.shown.size(), 1u);
        EXPECT_EQ(w.boxes.shown[0].text, c.message);
        EXPECT_EQ(w.boxes.shown[0].title, "Warning");
        EXPECT_FALSE(chooserOpened);
        EXPECT_FALSE(std::filesystem::exists(w.folder.file("tovrel2.par")));
    }
    // An angle of 0 (a beam measured straight) and empty plot limits are settings to keep.
    Window w;
    w.window->Text4->setText("0");
    w.window->chooserHook = [](Tovrel2&) { return 2; };
    w.click(w.window->Command2);
    EXPECT_TRUE(w.boxes.shown.empty());
    EXPECT_TRUE(std::filesystem::exists(w.folder.file("tovrel2.par")));
}

// At exit such settings are saved only when the user says so: Cancel keeps the window open, No
// ends without writing tovrel.par, Yes writes them as typed.
TEST(Tovrel1Exit, ExitAsksBeforeSavingABoxNoReductionTakes)
{
    for (Answer answer : {Answer::Cancel, Answer::No, Answer::Yes}) {
        Window w;
        const std::string before = testsupport::readFile(w.folder.file("tovrel.par"));
        w.window->Text18->setText("abc");
        w.boxes.answer(answer);
        w.window->close();
        ASSERT_EQ(w.boxes.shown.size(), 1u);
        EXPECT_EQ(w.boxes.shown[0].text, "Norm. : \"abc\" is not a number\r\nSave the settings as they are ?");
        EXPECT_EQ(w.boxes.shown[0].buttons, platform::Buttons::YesNoCancel);
        EXPECT_EQ(w.ended, answer == Answer::Cancel ? 0 : 1);
        const std::string after = testsupport::readFile(w.folder.file("tovrel.par"));
        if (answer == Answer::Yes)
            EXPECT_NE(after.find("\r\nabc\r\n"), std::string::npos);
        else
            EXPECT_EQ(after, before);
    }
}

TEST(Tovrel1Exit, PlotOptionsOfTheClosedWindowAreSaved)
{
    Window w;
    Tovrel4* plot = w.window->plotWindow();
    plot->Option2->setChecked(true);
    plot->close();
    w.window->close();
    std::string file = testsupport::readFile(w.folder.file("tovrel.par"));
    EXPECT_NE(file.find("\r\n 1 \r\n 1 \r\n 0 \r\n-1 \r\n-1 \r\n 0 \r\n"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Calc. and the plot window
// ---------------------------------------------------------------------------------------------

// A box of the window that is not one number: Calc., Q save and a View name it and what was
// typed, then draw, ask and write nothing; the box keeps the text.
TEST(Tovrel1Calc, ABoxThatIsNotOneNumberIsNamedAndNothingIsDone)
{
    struct Case {
        const char* caption;
        QLineEdit* Tovrel1::*box;
        QPushButton* Tovrel1::*button;
    };
    const Case cases[] = {{"Angle", &Tovrel1::Text4, &Tovrel1::Command3},
                          {"Angle", &Tovrel1::Text4, &Tovrel1::Command10},
                          {"Tof base length (m)", &Tovrel1::Text3, &Tovrel1::Command3},
                          {"Delay(mus)", &Tovrel1::Text1, &Tovrel1::Command16},
                          {"Norm.", &Tovrel1::Text18, &Tovrel1::Command4},
                          {"Norm.", &Tovrel1::Text18, &Tovrel1::Command14}};
    for (const Case& c : cases) {
        for (const char* typed : {"abc", ""}) {
            SCOPED_TRACE(std::string(c.caption) + " [" + typed + "]");
            Window w;
            w.setBeams(w.raw("tv01000.dat", ramp(30, 100)), w.raw("tv01001.dat", ramp(30, 2000)));
            bool asked = false;
            platform::setSaveDialogHook([&](const platform::SaveDialogRequest&) -> std::optional<std::string> {
                asked = true;
                return w.folder.file("out.dat");
            });
            (w.window.get()->*c.box)->setText(typed);
            w.boxes.answer(Answer::OK);
            w.click(w.window.get()->*c.button);
            ASSERT_EQ(w.boxes.shown.size(), 1u);
            EXPECT_EQ(w.boxes.shown[0].text, std::string(c.caption) + " : \"" + typed + "\" is not a number");
            EXPECT_EQ(w.boxes.shown[0].title, "Warning");
            EXPECT_EQ(w.boxes.shown[0].icon, platform::Icon::Exclamation);
            EXPECT_FALSE(asked);
            EXPECT_FALSE(std::filesystem::exists(w.folder.file("out.dat")));
            EXPECT_FALSE(w.window->plotWindow()->isVisible());
            EXPECT_EQ(w.window->record.PlotShown, 0);
            EXPECT_EQ(txt(w.window.get()->*c.box), typed);
        }
    }
}

// A beam box naming a curve file that holds a value beyond single precision: the reader's
// message, and no reduction (it used to plot to Ymax = inf).
TEST(Tovrel1Calc, ACurveFileBeyondSinglePrecisionInABeamBoxReducesNothing)
{
    Window w;
    w.setBeams(w.raw("tv01000.dat", ramp(30, 100)), w.raw("tv01001.dat", ramp(30, 2000)));
    std::string curve = w.folder.file("beam-curve-1e40.txt");
    testsupport::writeFile(curve, "TV0001 beam\r\n .4000E-02  .1000E+01  .3000E-01\r\n"
                                  " .6000E-02  .9997E+40  .2999E-01\r\n");
    w.window->Text17->setText(curve);
    w.boxes.answer(Answer::OK);
    w.click(w.window->Command3);
    ASSERT_EQ(w.boxes.shown.size(), 1u);
    EXPECT_EQ(w.boxes.shown[0].text, "Error while reading " + platform::lowerCaseLatin1(curve));
    EXPECT_EQ(w.boxes.shown[0].title, "Warning");
    EXPECT_FALSE(w.window->plotWindow()->isVisible());
    EXPECT_EQ(w.window->record.NbPoints, 0);
}

// Calc. under Q fills Xmin/Xmax with the Q limits drawn, as Replot does (each in its pattern).
TEST(Tovrel1Calc, CalcUnderQWritesTheQLimits)
{
    Window w;
    w.setBeams(w.raw("tv01000.dat", ramp(30, 100)), w.raw("tv01001.dat", ramp(30, 2000)));
    Tovrel4* plot = w.window->plotWindow();
    plot->Check1->setChecked(true);
    plot->Option4->setChecked(true);
    w.click(w.window->Command3);
    ASSERT_TRUE(plot->isVisible());
    const WorkingRecord& r = w.window->record;
    double q = std::sin(1.5 * 0.0174533) * 6.2831854;
    EXPECT_EQ(txt(plot->Text1), common::formatPattern(q / r.PlotXMax, "0.000e+00"));
    EXPECT_EQ(txt(plot->Text2), common::formatPattern(q / r.PlotXMin, "0.000e+00"));
    EXPECT_EQ(txt(plot->Text3), common::formatPattern(r.PlotYMin, "0.000e+00"));
    plot->Option3->setChecked(true);
    EXPECT_EQ(txt(plot->Text1), common::formatPattern(r.PlotXMin, "0.000E+00"));
    plot->Option4->setChecked(true);
    EXPECT_EQ(txt(plot->Text1), common::formatPattern(q / r.PlotXMax, "0.000E+00"));
    EXPECT_EQ(txt(plot->Text2), common::formatPattern(q / r.PlotXMin, "0.000E+00"));
    // A view under Q as well.
    w.click(w.window->Command16);
    EXPECT_EQ(txt(plot->Text1), common::formatPattern(q / r.PlotXMax, "0.000e+00"));
    EXPECT_TRUE(w.boxes.shown.empty());
}

TEST(Tovrel1Calc, RawRunsDrawTheReflectivity)
{
    Window w;
    w.setBeams(w.raw("tv01000.dat", ramp(256, 100)), w.raw("tv01001.dat", ramp(256, 2000)));
    w.click(w.window->Command3);
    Tovrel4* plot = w.plot();
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->isVisible());
    EXPECT_EQ(w.window->record.PlotContent, 5);
    EXPECT_EQ(w.window->record.PlotShown, 1);
    EXPECT_EQ(plot->Text5->text(), " 256 p.");
    EXPECT_EQ(plot->Text6->text(), "dt=0.00e+00   f.n.=1.00e+00");
    EXPECT_EQ(plot->Label1->text(), "Reflectivity");
    EXPECT_EQ(txt(plot->Text1), common::formatPattern(w.window->record.PlotXMin, "0.000e+00"));
    EXPECT_EQ(txt(plot->Text4), common::formatPattern(w.window->record.PlotYMax, "0.000e+00"));
    EXPECT_FALSE(plot->Label5->isVisible());
    EXPECT_NE(w.window->Text24->toPlainText().toStdString().find("\n 6.2"), std::string::npos);
    EXPECT_TRUE(w.boxes.shown.empty());
}

TEST(Tovrel1Calc, NexusOfAnotherWidthSetsTheChannelWidth)
{
    Window w;
    testfixture::ReductionRun run;
    run.channelWidth = 320;
    run.rows = {std::vector<float>(40, 500.0f)};
    testfixture::writeReductionRun(w.folder.file("r.nxs"), run);
    run.rows = {std::vector<float>(40, 5000.0f)};
    testfixture::writeReductionRun(w.folder.file("d.nxs"), run);
    w.setBeams(w.folder.file("r.nxs"), w.folder.file("d.nxs"));
    w.click(w.window->Command3);
    EXPECT_EQ(txt(w.window->Text2), " 32");
    EXPECT_TRUE(w.window->Label14->isVisibleTo(w.window.get()));
    EXPECT_TRUE(w.window->cadre3->isVisibleTo(w.window.get()));
    EXPECT_FALSE(w.window->cadre2->isVisibleTo(w.window.get()));
    EXPECT_TRUE(w.plot()->isVisible());
    EXPECT_EQ(w.plot()->Text5->text(), " 40 p.");
}

TEST(Tovrel1Calc, RefusedReductionShowsNoPlot)
{
    Window w;
    w.boxes.answer(Answer::OK).answer(Answer::OK);
    w.setBeams(w.raw("r.dat", ramp(20, 100)), w.raw("d.dat", ramp(10, 100)));
    w.click(w.window->Command3);
    ASSERT_EQ(w.boxes.shown.size(), 2u);
    EXPECT_EQ(w.boxes.shown[0].text, "Nb of data different in direct and reflected beam");
    EXPECT_EQ(w.boxes.shown[1].text, "No data read");
    EXPECT_FALSE(w.plot()->isVisible());
    EXPECT_EQ(w.window->record.PlotShown, 0);
}

struct PlotWindowTest : ::testing::Test {
    void SetUp() override
    {
        w.setBeams(w.raw("tv01000.dat", ramp(30, 100)), w.raw("tv01001.dat", ramp(30, 2000)));
        w.click(w.window->Command3);
        plot = w.plot();
        ASSERT_NE(plot, nullptr);
    }
    int countColour(QRgb rgb)
    {
        const QImage& image = plot->Picture1->image();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF))
                    ++n;
        return n;
    }
    Window w;
    Tovrel4* plot = nullptr;
};

TEST_F(PlotWindowTest, RedCurveAndBlueBars)
{
    EXPECT_GT(countColour(qRgb(255, 0, 0)), 30);
    EXPECT_GT(countColour(qRgb(0, 0, 255)), 0);
    plot->Check2->setChecked(false);
    EXPECT_EQ(countColour(qRgb(0, 0, 255)), 0);
}

TEST_F(PlotWindowTest, TypedLimitsAndTheirMessages)
{
    plot->Check1->setChecked(false);
    EXPECT_TRUE(plot->Text1->isEnabled());
    plot->Text1->setText("2");
    EXPECT_TRUE(plot->Label5->isVisible());
    EXPECT_TRUE(plot->Command2->isVisible());
    plot->Text2->setText("2");
    w.boxes.answer(Answer::OK);
    w.click(plot->Command2);
    ASSERT_EQ(w.boxes.shown.size(), 1u);
    EXPECT_EQ(w.boxes.shown[0].text, "Xmax < Xmin");
    EXPECT_EQ(w.boxes.shown[0].title, "Plot impossible");
    plot->Text2->setText("20");
    plot->Text3->setText("5");
    plot->Text4->setText("1");
    w.boxes.answer(Answer::OK);
    w.click(plot->Command2);
    EXPECT_EQ(w.boxes.shown.back().text, "Ymax < Ymin");
    // the abscissa options write their design limits (and replot: the typed y limits refuse)
    w.boxes.answer(Answer::OK);
    plot->Option4->setChecked(true);
    EXPECT_EQ(plot->Text1->text(), "0");
    EXPECT_EQ(plot->Text2->text(), "0.05");
    w.boxes.answer(Answer::OK);
    plot->Option3->setChecked(true);
    EXPECT_EQ(plot->Text2->text(), "25.0");
}

TEST_F(PlotWindowTest, ReplotUnderQWritesQLimits)
{
    plot->Option4->setChecked(true);
    WorkingRecord& r = w.window->record;
    double q = std::sin(1.5 * 0.0174533) * 6.2831854;
    EXPECT_EQ(txt(plot->Text1), common::formatPattern(q / r.PlotXMax, "0.000E+00"));
    EXPECT_EQ(txt(plot->Text2), common::formatPattern(q / r.PlotXMin, "0.000E+00"));
    EXPECT_EQ(txt(plot->Text3), common::formatPattern(r.PlotYMin, "0.000E+00"));
}

TEST_F(PlotWindowTest, ResizeKeepsTheMinimumPicture)
{
    plot->resize(800, 600);
    ASSERT_TRUE(testsupport::waitFor([&] { return plot->size() == QSize(800, 600); }));
    EXPECT_EQ(plot->Picture1->width(), 800 - platform::twipsToPixels(1440));
    EXPECT_EQ(plot->Picture1->height(), 600 - platform::twipsToPixels(1665));
    EXPECT_GT(countColour(qRgb(255, 0, 0)), 30);
    plot->resize(300, 200);
    ASSERT_TRUE(testsupport::waitFor([&] { return plot->size() == QSize(300, 200); }));
    EXPECT_EQ(plot->Picture1->width(), platform::twipsToPixels(6135));
    EXPECT_EQ(plot->Picture1->height(), platform::twipsToPixels(3975));
    EXPECT_GT(countColour(qRgb(255, 0, 0)), 30);
}

TEST_F(PlotWindowTest, ClosedWindowComesBackWithItsDesignValues)
{
    plot->Option2->setChecked(true);
    plot->close();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.plot() == nullptr; }));
    EXPECT_EQ(w.window->record.plotOptions.log, -1);
    w.click(w.window->Command3);
    Tovrel4* again = w.plot();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->Check1->isChecked());
    EXPECT_TRUE(again->Option1->isChecked());
    EXPECT_TRUE(again->Option3->isChecked());
    EXPECT_TRUE(again->isVisible());
}

TEST(PlotWindow, EmptyCurveDrawsNothing)
{
    Window w;
    Tovrel4* plot = w.window->plotWindow();
    plot->Check1->setChecked(true);
    plot->Option4->setChecked(true);
    plot->PlotCurve();
    plot->Replot();
    EXPECT_EQ(plot->Text5->text(), " 0 p.");
}

// ---------------------------------------------------------------------------------------------
// Beam boxes, tabs, views, listings, repeats
// ---------------------------------------------------------------------------------------------

TEST(Tovrel1Boxes, DropsAppendPathsWithLineEnds)
{
    Window w;
    BeamBox* box = w.window->Text17;
    box->setText("");
    box->dropFiles({"/a/x.dat", "/a/y.dat"});
    EXPECT_EQ(box->text(), "/a/x.dat\r\n/a/y.dat\r\n");
    box->setText("z.dat");
    box->dropFiles({"/b.dat"});
    EXPECT_EQ(box->text(), "z.dat/b.dat\r\n");
}

TEST(Tovrel1Boxes, ChangesMarkTheirPlotStale)
{
    Window w;
    w.setBeams(w.raw("r.dat", ramp(20, 100)), w.raw("d.dat", ramp(20, 2000)));
    w.window->Text20->setText(w.folder.file("d.dat"));
    w.click(w.window->Command11);   // view of the high-flux beam: code 1
    Tovrel4* plot = w.plot();
    EXPECT_EQ(w.window->record.PlotContent, 1);
    EXPECT_EQ(plot->Label1->text(), "Direct beam high intensity");
    w.window->Text16->setText("other");
    EXPECT_FALSE(plot->Label5->isVisible());
    w.window->Text14->setText("other");
    EXPECT_TRUE(plot->Label5->isVisible());
    w.window->Label14->setVisible(true);
    w.window->Text2->setText("32");
    EXPECT_FALSE(w.window->Label14->isVisible());
    w.window->Text19->setText("11");
    EXPECT_EQ(txt(w.window->Text23), " ");
    w.window->Text21->setText("6");
    EXPECT_EQ(txt(w.window->Text22), " ");
}

TEST(Tovrel1Tabs, ClickShowsItsPageInBlueShades)
{
    Window w;
    Tovrel1& t = *w.window;
    QTest::mouseClick(t.titre1, Qt::LeftButton);
    EXPECT_TRUE(t.cadre1->isVisibleTo(&t));
    EXPECT_FALSE(t.cadre2->isVisibleTo(&t));
    EXPECT_EQ(t.titre1->palette().color(QPalette::Window), QColor(128, 128, 255));
    EXPECT_EQ(t.titre2->palette().color(QPalette::Window), QColor(192, 192, 255));
    EXPECT_EQ(t.titre2->palette().color(QPalette::WindowText), QColor(128, 128, 128));
}

TEST(Tovrel1Listing, BeamAndReflectivityListings)
{
    Window w;
    w.setBeams(w.raw("r.dat", ramp(20, 100)), w.raw("d.dat", ramp(20, 2000)));
    std::vector<ListingContent> shown;
    w.window->listingHook = [&](Tovrel5& listing) {
        ListingContent c;
        c.title = listing.Label1->text().toStdString();
        c.fileName = listing.Text1->text().toStdString();
        c.heading = listing.Text4->text().toStdString();
        c.readOut = listing.Text5->text().toStdString();
        c.rows = listing.Text3->toPlainText().toStdString();
        c.fields[3].second = listing.MSFlexGrid1->textMatrix(3, 1);
        shown.push_back(c);
    };
    w.click(w.window->Command8);
    w.click(w.window->Command5);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Reflected beam");
    EXPECT_EQ(shown[0].fileName, platform::lowerCaseLatin1(w.folder.file("r.dat")));
    EXPECT_EQ(shown[0].heading, "       X          Y           Z    ( 20 p.)");
    EXPECT_EQ(shown[0].readOut, "");
    EXPECT_EQ(shown[0].fields[3].second, "003600");
    EXPECT_EQ(shown[0].rows.substr(shown[0].rows.find("   ") + 3, 8), "1.100E+2");
    EXPECT_EQ(shown[1].title, "Reflectivity");
    EXPECT_EQ(shown[1].readOut, "dt=0.00e+00   f.n.=1.00e+00");
    // an empty beam: "No point read"
    w.boxes.answer(Answer::OK);
    w.click(w.window->Command9);
    EXPECT_EQ(w.boxes.shown.back().text, "No point read");
    EXPECT_EQ(w.boxes.shown.back().title, "Edit impossible");
    EXPECT_EQ(shown.size(), 2u);
}

TEST(Tovrel1Views, ViewMessages)
{
    Window w;
    w.window->Text15->setText("");
    w.boxes.answer(Answer::OK);
    w.click(w.window->Command15);
    EXPECT_EQ(w.boxes.shown.back().text, "No data read");
    EXPECT_EQ(w.boxes.shown.back().title, "Plot impossible");
    EXPECT_EQ(w.plot()->Label1->text(), "Background direct beam");
    EXPECT_FALSE(w.plot()->isVisible());
}

TEST(Tovrel1Repeat, AClickDuringARepeatIsIgnored)
{
    Window w;
    w.setBeams(w.raw("tv01000.dat", ramp(20, 100)), w.raw("d.dat", ramp(20, 2000)));
    std::string out = w.folder.path() + "/out";
    std::filesystem::create_directory(out);
    platform::setSaveDialogHook([&](const platform::SaveDialogRequest& r) -> std::optional<std::string> {
        EXPECT_EQ(r.proposedName, "tv01000");
        return out + "/x.dat";
    });
    w.window->RefRep->setText("2");
    w.window->RefStep->setText("1");
    bool clicked = false, dropped = true;
    QTimer::singleShot(0, w.window.get(), [&] {
        clicked = true;
        w.click(w.window->Command3);
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile("/d/b.dat")});
        dropped = w.window->Text17->drop(&files);
        QTest::mouseClick(w.window->titre1, Qt::LeftButton);
        w.window->close();
    });
    w.click(w.window->CalcRef);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(dropped);
    EXPECT_FALSE(w.window->cadre1->isVisibleTo(w.window.get()));
    EXPECT_FALSE(w.plot()->isVisible());
    // The close stops the series in the step under way (its beam was being read), then ends
    // the program.
    EXPECT_EQ(w.ended, 0);
    EXPECT_FALSE(std::filesystem::exists(out + "/tv01000.dat"));
    EXPECT_FALSE(std::filesystem::exists(out + "/tv01001.dat"));
    EXPECT_FALSE(w.window->Label23->isVisible());
    EXPECT_EQ(w.window->record.RunOffset, 0);
    EXPECT_TRUE(testsupport::waitFor([&] { return w.ended == 1; }));
    EXPECT_TRUE(std::filesystem::exists(w.folder.file("tovrel.par")));
}

// The window manager asks to close `window`, as its close button does: on X11 a WM_DELETE_WINDOW
// message, which Qt passes over while a modal box blocks the window.
void windowManagerCloses(QWidget& window)
{
    constexpr std::uint32_t protocols = 301, deleteWindow = 302;
    platform::CloseRequestWatch::setAtoms({protocols, deleteWindow});
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &message, &result);
}

// Closing the window during a long series stops it in the step under way and ends the program,
// wherever the close comes: in the output-name dialog (where the window manager's close reaches
// the window only through its message, the dialog blocking it), at the first step, after some
// steps. Every step writes a curve file and its ORSO file.
TEST(Tovrel1Repeat, ACloseStopsALongSeriesAndEndsTheProgramWhereverItComes)
{
    constexpr int kRuns = 40;
    enum class InDialog { No, Close, WindowManager, WindowManagerOverModalDialog };
    struct Moment {
        const char* when;
        InDialog inDialog;
        int filesWritten;  // the close comes once the output folder holds this many files
    };
    const Moment moments[] = {{"closed in the dialog", InDialog::Close, 0},
                              {"window manager's close in the dialog", InDialog::WindowManager, 0},
                              {"window manager's close over a modal dialog", InDialog::WindowManagerOverModalDialog, 0},
                              {"at the first step", InDialog::No, 0},
                              {"after one step", InDialog::No, 2},
                              {"after five steps", InDialog::No, 10},
                              {"after twenty steps", InDialog::No, 40}};
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.when);
        Window w;
        for (int run = 1000; run < 1000 + kRuns; ++run)
            w.raw("tv0" + std::to_string(run) + ".dat", ramp(20, 100));
        w.setBeams(w.folder.file("tv01000.dat"), w.raw("d.dat", ramp(20, 2000)));
        const std::string out = w.folder.path() + "/out";
        std::filesystem::create_directory(out);
        auto written = [&] {
            return std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator());
        };
        bool closed = false;
        auto closeOnce = [&] {
            if (closed)
                return;
            closed = true;
            w.window->close();
        };
        platform::setSaveDialogHook([&](const platform::SaveDialogRequest&) -> std::optional<std::string> {
            switch (m.inDialog) {
            case InDialog::No:
                break;
            case InDialog::Close:
                closeOnce();
                break;
            case InDialog::WindowManager:
                closed = true;
                windowManagerCloses(*w.window);
                break;
            case InDialog::WindowManagerOverModalDialog: {
                // A dialog that blocks the window until it is answered; the close dismisses it.
                QDialog dialog(w.window.get());
                QTimer::singleShot(0, &dialog, [&] {
                    closed = true;
                    windowManagerCloses(*w.window);
                });
                // Queued after the close: a dialog still open was not dismissed by it.
                bool stillOpen = false;
                QTimer::singleShot(0, &dialog, [&] {
                    stillOpen = dialog.isVisible();
                    if (stillOpen)
                        dialog.accept();
                });
                const int answer = dialog.exec();
                EXPECT_FALSE(stillOpen) << "the close dismisses the dialog";
                if (answer != QDialog::Accepted)
                    return std::nullopt;
                break;
            }
            }
            return out + "/x.dat";
        });
        w.window->RefRep->setText(QString::number(kRuns));
        w.window->RefStep->setText("1");
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (m.inDialog == InDialog::No && written() >= m.filesWritten)
                closeOnce();
        });
        watch.start();
        w.click(w.window->CalcRef);
        watch.stop();
        EXPECT_TRUE(closed);
        // The step under way when the window closed is the last one; a dialog the close
        // dismissed writes nothing.
        EXPECT_LE(written(), m.inDialog == InDialog::WindowManagerOverModalDialog ? 0 : m.filesWritten + 2);
        EXPECT_FALSE(w.window->Label23->isVisible());
        EXPECT_EQ(w.window->record.RunOffset, 0);
        EXPECT_TRUE(testsupport::waitFor([&] { return w.ended == 1; }));
        EXPECT_EQ(w.ended, 1);
        EXPECT_TRUE(std::filesystem::exists(w.folder.file("tovrel.par")));
    }
}

TEST(Tovrel1Saturation, ABoxThatIsNotOneNumberKeepsTheWindowOpen)
{
    struct Case {
        const char* box;
        const char* typed;
        std::string message;
    };
    const Case cases[] = {
        {"Coefx2", "abc", "Coefx2 : \"abc\" is not a number"},
        {"Coefx2", "", "Coefx2 : \"\" is not a number"},
        {"Coefx2", "-8,5", "Coefx2 : \"-8,5\" is not a number"},
        {"Coefx", "1e39",
         "Coefx : \"1e39\" is out of range (from -3.40282346638529E+38 to 3.40282346638529E+38)"},
        {"Coefx2", "-1e39",
         "Coefx2 : \"-1e39\" is out of range (from -3.40282346638529E+38 to 3.40282346638529E+38)"},
        {"aux236", "-1", "aux236 : \"-1\" is out of range (from 0 to 3.40282346638529E+38)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string box = c.box;
        const char* typed = c.typed;
        Window w;
        bool stillOpen = false;
        w.window->saturationHook = [&](Saturation& s) {
            QLineEdit* edited = box == "Coefx" ? s.Text1 : box == "Coefx2" ? s.Text2 : s.Text3;
            edited->setText(typed);
            w.boxes.answer(Answer::OK);
            s.done(0);
            stillOpen = s.result() == 0 && edited->text() == typed;
        };
        w.boxes.answer(Answer::OK);
        w.click(w.window->Command13);
        ASSERT_EQ(w.boxes.shown.size(), 2u) << typed;
        EXPECT_EQ(w.boxes.shown[0].text, c.message);
        EXPECT_EQ(w.boxes.shown[0].title, "Warning");
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(w.window->record.coefx, -8.5724f) << typed;
        EXPECT_EQ(w.window->record.coefx2, -31.229f) << typed;
        EXPECT_EQ(w.window->record.aux236, 1.0f) << typed;
    }
    // An exponent of 0 turns the correction off.
    Window w;
    w.window->saturationHook = [](Saturation& s) { s.Text3->setText("0"); };
    w.click(w.window->Command13);
    EXPECT_TRUE(w.boxes.shown.empty());
    EXPECT_EQ(w.window->record.aux236, 0.0f);
}

TEST(Tovrel1Saturation, ValuesAreStoredOnClosing)
{
    Window w;
    w.window->saturationHook = [](Saturation& s) {
        EXPECT_EQ(s.Text1->text(), "-8.5724");
        EXPECT_EQ(s.Text3->text(), "1");
        s.Text1->setText("-2.5");
    };
    w.click(w.window->Command13);
    EXPECT_EQ(w.window->record.coefx, -2.5f);
    EXPECT_EQ(w.window->record.coefx2, -31.229f);
}

}  // namespace

namespace {

TEST(Tovrel1Files, InstalledDefaultsReadAndWriteBackUnchanged)
{
    Window w;
    EXPECT_TRUE(w.boxes.shown.empty());
    EXPECT_EQ(txt(w.window->Text8), "TALP 25/8/94");
    EXPECT_EQ(w.window->Text16->text(), "m:\\data\\tv1234.dat\r\n");
    w.window->close();
    EXPECT_EQ(testsupport::readFile(w.folder.file("tovrel.par")), installed("tovrel.par"));
    EXPECT_EQ(installed("tovrel.cnf"),
              "6\r\nmaster\r\ntovrel.par\r\ntovrel1.par\r\ntovrel2.par\r\ntovrel3.par\r\ntovrel4.par\r\ntovrel5.par\r\n");
}

TEST_F(PlotWindowTest, SaveButtonsWriteTheCurveAsItIs)
{
    std::string chosen = w.folder.file("plot.dat");
    platform::SaveDialogRequest asked;
    platform::setSaveDialogHook([&](const platform::SaveDialogRequest& r) -> std::optional<std::string> {
        asked = r;
        return chosen;
    });
    w.click(plot->Command4);
    EXPECT_EQ(asked.proposedName, "tv01000");
    EXPECT_EQ(asked.filters.substr(0, 16), "*.dat|*.dat|*.00");
    std::string file = testsupport::readFile(chosen);
    EXPECT_EQ(file.substr(0, 8), "plot.dat");
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 31);
    EXPECT_EQ(w.window->record.SaveFolder, w.folder.path());
}

TEST_F(PlotWindowTest, PrintCancelledOrToPdf)
{
    {
        testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", nullptr);
        platform::setPrintDialogHook([](QPrinter&) { return false; });
        w.click(plot->Command1);
        platform::setPrintDialogHook(nullptr);
    }
    std::string pdf = w.folder.file("plot.pdf");
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", pdf.c_str());
    w.click(plot->Command1);
    EXPECT_TRUE(std::filesystem::exists(pdf));
    EXPECT_TRUE(w.boxes.shown.empty());
}

TEST_F(PlotWindowTest, CursorReadOut)
{
    plot->Option2->setChecked(true);
    QPoint middle(plot->Picture1->width() / 2, plot->Picture1->height() / 2);
    QTest::mouseMove(plot->Picture1, middle);
    QMouseEvent move(QEvent::MouseMove, QPointF(middle), plot->Picture1->mapToGlobal(QPointF(middle)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(plot->Picture1, &move);
    EXPECT_FALSE(plot->Text9->text().isEmpty());
    EXPECT_NE(plot->Text10->text().toStdString().find("e"), std::string::npos);
}

TEST(Tovrel1Calc, FootprintFactorIsPrintedALineLowerEachTime)
{
    Window w;
    w.setBeams(w.raw("tv01000.dat", ramp(40, 100)), w.raw("tv01001.dat", ramp(40, 2000)));
    w.window->Check2->setChecked(true);
    w.click(w.window->Command3);
    w.click(w.window->Command3);
    ASSERT_EQ(w.window->printedLines().size(), 2u);
    EXPECT_EQ(w.plot()->Text6->text().toStdString().substr(0, 19), "dt=0.00e+00   f.n.=");
}

}  // namespace

namespace {

TEST(Tovrel1Boxes, DroppedTextIsIgnoredAndFilesAreAppended)
{
    Window w;
    BeamBox* box = w.window->Text15;
    box->setText("a.dat\r\n");
    QMimeData text;
    text.setText("not a file list");
    EXPECT_FALSE(box->drop(&text));
    EXPECT_EQ(box->text(), "a.dat\r\n");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/d/b.dat"), QUrl::fromLocalFile("/d/c.dat")});
    EXPECT_TRUE(box->drop(&files));
    EXPECT_EQ(box->text(), "a.dat\r\n/d/b.dat\r\n/d/c.dat\r\n");
}

TEST(Tovrel1Boxes, AfterAReductionEveryBoxMarksThePlotStale)
{
    for (int which = 0; which < 5; ++which) {
        Window w;
        w.setBeams(w.raw("r.dat", ramp(20, 100)), w.raw("d.dat", ramp(20, 2000)));
        w.click(w.window->Command3);
        ASSERT_EQ(w.window->record.PlotContent, 5);
        BeamBox* boxes[] = {w.window->Text14, w.window->Text15, w.window->Text16, w.window->Text17, w.window->Text20};
        EXPECT_FALSE(w.plot()->Label5->isVisible());
        boxes[which]->setText("changed");
        EXPECT_TRUE(w.plot()->Label5->isVisible()) << which;
    }
}

}  // namespace

namespace {

// The Tab key moves on from a beam box or the log, as from every other box of the window: a
// typed Tab character would end up in a file name.
TEST(Tovrel1Boxes, TabKeyTypesNoTabCharacter)
{
    Window w;
    Tovrel1& t = *w.window;
    const std::pair<const char*, QPlainTextEdit*> boxes[] = {{"Text14", t.Text14}, {"Text20", t.Text20},
                                                             {"Text15", t.Text15}, {"Text16", t.Text16},
                                                             {"Text17", t.Text17}, {"Text24", t.Text24}};
    for (const auto& [name, box] : boxes) {
        std::string before = box->toPlainText().toStdString();
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->toPlainText().toStdString(), before) << name;
    }
}

}  // namespace

namespace {

// The width a line edit gives its text.
int textRoom(const QLineEdit* box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    QRect r = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    QMargins m = box->textMargins();
    return r.width() - m.left() - m.right() - 2 * 2;
}

// The cursor read-out boxes show a whole read-out, sign and exponent included.
TEST(PlotWindow, CursorReadOutFitsItsBoxes)
{
    Window w;
    Tovrel4* plot = w.window->plotWindow();
    for (const char* text : {"-6.449e-2", "-1.024e+3", "6.500e+4", "1.000e-8"})
        for (QLineEdit* box : {plot->Text9, plot->Text10})
            EXPECT_LE(box->fontMetrics().horizontalAdvance(text), textRoom(box)) << box->objectName().toStdString()
                                                                                 << " " << text;
}

}  // namespace

namespace {

// The listing's grid shows its ten header fields without scrolling.
TEST(Tovrel1Listing, GridShowsEveryFieldWithoutScrolling)
{
    Window w;
    w.setBeams(w.raw("r.dat", ramp(20, 100)), w.raw("d.dat", ramp(20, 2000)));
    int hiddenRows = -1;
    w.window->listingHook = [&](Tovrel5& listing) {
        listing.show();
        ASSERT_TRUE(testsupport::waitFor([&] { return listing.MSFlexGrid1->isVisible(); }));
        hiddenRows = listing.MSFlexGrid1->verticalScrollBar()->maximum();
        listing.close();
    };
    w.click(w.window->Command8);
    EXPECT_EQ(hiddenRows, 0);
}

}  // namespace

namespace {

// The chooser's slot numbers stand level with their entries.
TEST(Tovrel2Chooser, NumbersStandLevelWithTheirEntries)
{
    Tovrel2 chooser({"Configuration 1", "Configuration 2", "Configuration 3", "Configuration 4", "Configuration 5"});
    chooser.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return chooser.List1->isVisible(); }));
    QTextBlock block = chooser.Text1->document()->firstBlock();
    for (int i = 0; i < 5; ++i, block = block.next()) {
        ASSERT_TRUE(block.isValid());
        QTextCursor cursor(block);
        int number = chooser.Text1->viewport()->mapTo(&chooser, chooser.Text1->cursorRect(cursor).center()).y();
        QRect row = chooser.List1->visualItemRect(chooser.List1->item(i));
        int entry = chooser.List1->viewport()->mapTo(&chooser, row.center()).y();
        EXPECT_LE(std::abs(number - entry), 2) << "slot " << i + 1;
    }
}

}  // namespace

namespace {

// Closing the plot window while it draws (its events run once the curve is drawn) closes it
// once the drawing ends, with its options kept; the drawing does not go on in a closed window.
TEST_F(PlotWindowTest, CloseDuringItsOwnDrawingWaitsForTheDrawing)
{
    const std::pair<const char*, std::function<void()>> redraws[] = {
        {"Log", [this] { plot->Option2->setChecked(true); }},
        {"Replot", [this] { plot->Replot(); }},
        {"PlotCurve", [this] { plot->PlotCurve(); }},
    };
    for (const auto& [name, redraw] : redraws) {
        if (!w.plot())
            w.click(w.window->Command3);
        plot = w.plot();
        ASSERT_NE(plot, nullptr) << name;
        bool closedWhileDrawing = false;
        QTimer::singleShot(0, plot, [&] { closedWhileDrawing = !plot->close(); });
        redraw();
        EXPECT_TRUE(closedWhileDrawing) << name;
        EXPECT_TRUE(testsupport::waitFor([&] { return w.plot() == nullptr; })) << name;
        EXPECT_EQ(w.window->record.plotOptions.log, std::string(name) == "Log" ? -1 : 0) << name;
    }
}

// While an operation of the reduction window runs, closing the plot window is refused too.
TEST(Tovrel1Repeat, ClosingThePlotWindowDuringARepeatIsRefused)
{
    Window w;
    w.setBeams(w.raw("tv01000.dat", ramp(20, 100)), w.raw("d.dat", ramp(20, 2000)));
    w.click(w.window->Command3);
    Tovrel4* plot = w.plot();
    ASSERT_TRUE(plot && plot->isVisible());
    std::string out = w.folder.path() + "/out";
    std::filesystem::create_directory(out);
    platform::setSaveDialogHook(
        [&](const platform::SaveDialogRequest&) -> std::optional<std::string> { return out + "/x.dat"; });
    bool refused = false;
    QTimer::singleShot(0, w.window.get(), [&] { refused = !plot->close(); });
    w.click(w.window->CalcRef);
    EXPECT_TRUE(refused);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.plot() && w.plot()->isVisible());
}

}  // namespace

namespace {

// Closing the reduction window while the plot window draws ends the program after the drawing,
// with the options the plot window then shows.
TEST_F(PlotWindowTest, ClosingTheReductionWindowDuringADrawing)
{
    QTimer::singleShot(0, w.window.get(), [&] { w.window->close(); });
    plot->Option2->setChecked(true);
    EXPECT_EQ(w.ended, 1);
    EXPECT_FALSE(plot->isVisible());
    std::string file = testsupport::readFile(w.folder.file("tovrel.par"));
    EXPECT_NE(file.find("\r\n 1 \r\n 1 \r\n 0 \r\n-1 \r\n-1 \r\n 0 \r\n"), std::string::npos);
}

}  // namespace

namespace {

// While an operation of the reduction window runs, the plot window's check boxes and options
// take no click: nothing is redrawn from a working record that is being filled.
TEST(Tovrel1Repeat, PlotOptionsTakeNoClickDuringARepeat)
{
    Window w;
    w.setBeams(w.raw("tv01000.dat", ramp(20, 100)), w.raw("d.dat", ramp(20, 2000)));
    w.click(w.window->Command3);
    Tovrel4* plot = w.plot();
    ASSERT_TRUE(plot && plot->isVisible());
    std::string out = w.folder.path() + "/out";
    std::filesystem::create_directory(out);
    platform::setSaveDialogHook(
        [&](const platform::SaveDialogRequest&) -> std::optional<std::string> { return out + "/x.dat"; });
    std::vector<std::string> changed;
    QTimer::singleShot(0, w.window.get(), [&] {
        const std::pair<const char*, QAbstractButton*> controls[] = {
            {"Auto scale", plot->Check1}, {"Error bars", plot->Check2}, {"Log", plot->Option2}, {"Q", plot->Option4}};
        for (const auto& [name, control] : controls) {
            bool before = control->isChecked();
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(5, control->height() / 2));
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Space);
            if (control->isChecked() != before)
                changed.push_back(name);
        }
    });
    w.click(w.window->CalcRef);
    EXPECT_TRUE(changed.empty()) << changed.front();
    // afterwards they take clicks again
    QTest::mouseClick(plot->Option2, Qt::LeftButton, {}, QPoint(5, plot->Option2->height() / 2));
    EXPECT_TRUE(plot->Option2->isChecked());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The example run set of examples/, reduced as the walk-through of docs/walkthroughs.md does it
// ---------------------------------------------------------------------------------------------

TEST(Tovrel1Examples, ReductionOfTheExampleRunsGivesTheFilmReflectivity)
{
    // 500 A of nickel on silicon: below the critical edge of nickel (k = 0.0109 A-1) the film
    // reflects everything; beyond it the reflectivity falls by decades.
    const std::string examples = SUITE_EXAMPLES_DIR;
    struct Case {
        const char* reflected;
        const char* angle;
        const char* ending;  // raw count files or NeXus runs
    };
    const Case cases[] = {
        {"tv0101", "0.5", ".dat"}, {"tv0101", "0.5", ".nxs"}, {"tv0102", "1.5", ".dat"}, {"tv0102", "1.5", ".nxs"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reflected) + c.ending);
        Window w;
        Tovrel1& t = *w.window;
        t.Text16->setText(examples + "/" + c.reflected + c.ending);
        t.Text17->setText(examples + "/tv0103" + c.ending);
        t.Text14->setText(examples + "/tv0100" + c.ending);
        t.Text20->setText("");
        t.Text15->setText(examples + "/tv0103" + c.ending);
        t.Text4->setText(c.angle);
        w.click(t.Command3);
        EXPECT_TRUE(w.boxes.shown.empty());
        EXPECT_FALSE(t.Label14->isVisibleTo(&t));
        const WorkingRecord& r = t.record;
        ASSERT_GT(r.NbPoints, 200);
        const double sinTheta = std::sin(std::stod(c.angle) * 3.1415926 / 180);
        int belowEdge = 0, positive = 0;
        float highest = 0;
        for (int i = 1; i <= r.NbPoints; ++i) {
            if (r.YData[i] > 0)
                ++positive;
            highest = std::max(highest, r.YData[i]);
            const double k = 2 * 3.1415926 * sinTheta / r.XData[i];
            if (k < 0.009 && r.XData[i] > 2 && r.XData[i] < 8) {
                ++belowEdge;
                EXPECT_NEAR(r.YData[i], 1.0, 0.15) << "lambda " << r.XData[i];
            }
        }
        EXPECT_GT(positive, r.NbPoints / 2);
        EXPECT_GT(highest, 0.01f);
        if (std::string(c.angle) == "0.5") {
            EXPECT_GT(belowEdge, 20);
        }
        EXPECT_TRUE(w.plot()->isVisible());
    }
}

namespace {

// Every way of closing the program's windows while a "Repeat" series runs ends the series in
// the step under way: the reduction window's close, a close of the plot window (also by the
// window manager while a box of the series blocks it), Qt's close of every window (as at the end
// of a desktop session) and the application's quit. Qt hands the close of every window (which
// the quit does too) to the windows in an order of its own, which changes with the windows: those
// ways are tried many times, each time with windows of their own.
TEST(Tovrel1Repeat, EveryWayOfClosingEndsTheSeries)
{
    constexpr int kRuns = 12;
    enum class Way { ReductionWindow, PlotWindow, PlotWindowOverADialog, EveryWindow, Quit };
    struct Case {
        const char* label;
        Way way;
        int tries;
    };
    const Case cases[] = {{"the reduction window's close", Way::ReductionWindow, 1},
                          {"the plot window's close", Way::PlotWindow, 1},
                          {"the window manager's close of the plot window over a dialog", Way::PlotWindowOverADialog, 1},
                          {"Qt's close of every window", Way::EveryWindow, 12},
                          {"the application's quit", Way::Quit, 12}};
    for (const Case& c : cases) {
        for (int attempt = 1; attempt <= c.tries; ++attempt) {
            SCOPED_TRACE(std::string(c.label) + ", try " + std::to_string(attempt));
            Window w;
            w.window->show();
            for (int run = 1000; run < 1000 + kRuns; ++run)
                w.raw("tv0" + std::to_string(run) + ".dat", ramp(20, 100));
            w.setBeams(w.folder.file("tv01000.dat"), w.raw("d.dat", ramp(20, 2000)));
            w.click(w.window->Command3);
            ASSERT_TRUE(w.plot() && w.plot()->isVisible());
            const std::string out = w.folder.path() + "/out";
            std::filesystem::create_directory(out);
            auto written = [&] {
                return std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator());
            };
            bool closed = false;
            auto close = [&] {
                closed = true;
                switch (c.way) {
                case Way::ReductionWindow: w.window->close(); break;
                case Way::PlotWindow: w.plot()->close(); break;
                case Way::PlotWindowOverADialog: windowManagerCloses(*w.plot()); break;
                case Way::EveryWindow: QApplication::closeAllWindows(); break;
                case Way::Quit: {
                    // What QCoreApplication::quit() sends within the application's event loop.
                    QEvent quit(QEvent::Quit);
                    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
                    break;
                }
                }
            };
            platform::setSaveDialogHook([&](const platform::SaveDialogRequest&) -> std::optional<std::string> {
                if (c.way != Way::PlotWindowOverADialog)
                    return out + "/x.dat";
                // A dialog that blocks the windows until it is answered; one the close left
                // open is answered after it, and the series would go on.
                QDialog dialog(w.window.get());
                QTimer::singleShot(0, &dialog, close);
                QTimer::singleShot(0, &dialog, [&] {
                    if (dialog.isVisible())
                        dialog.accept();
                });
                if (dialog.exec() != QDialog::Accepted)
                    return std::nullopt;
                return out + "/x.dat";
            });
            w.window->RefRep->setText(QString::number(kRuns));
            w.window->RefStep->setText("1");
            // Otherwise the close comes once the first step has written its curve and ORSO files.
            QTimer watch;
            watch.setInterval(0);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (!closed && c.way != Way::PlotWindowOverADialog && written() >= 2)
                    close();
            });
            watch.start();
            w.click(w.window->CalcRef);
            watch.stop();
            ASSERT_TRUE(closed);
            EXPECT_LE(written(), 4) << "the series ran on";
            EXPECT_FALSE(w.window->Label23->isVisible());
            // The window that heard the close closes once the series has ended; Qt's close of
            // every window reaches the reduction window or only the plot window.
            switch (c.way) {
            case Way::PlotWindow:
            case Way::PlotWindowOverADialog:
                EXPECT_TRUE(testsupport::waitFor([&] { return !w.plot(); }));
                EXPECT_EQ(w.ended, 0);
                break;
            case Way::EveryWindow: EXPECT_TRUE(testsupport::waitFor([&] { return w.ended == 1 || !w.plot(); })); break;
            default: EXPECT_TRUE(testsupport::waitFor([&] { return w.ended == 1; })); break;
            }
        }
    }
}

}  // namespace
