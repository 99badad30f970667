#include "brinmol/brinmol1.h"

#include "box_script_guard.h"
#include "common/file_io.h"
#include "platform/flex_grid.h"
#include "platform/picture_box.h"
#include "platform/printer.h"
#include "platform/recording_canvas.h"
#include "platform/system.h"
#include "platform/twips.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace brinmol;
using namespace brinmol::test;
using platform::Answer;
using testsupport::readFile;
using testsupport::writeFile;

TEST(FittingWindow, ControlsCarryTheirNamesCaptionsAndDefaults)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    EXPECT_EQ(w.windowTitle(), "Fit Ref PV4 DV4");
    for (const char* name :
         {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8", "Text9", "Text10", "Text11", "Text12",
          "Text13", "Text14", "Text15", "Text16", "Text17", "Text18", "Text19", "Text20", "Text21", "Command1",
          "Command2", "Command3", "Command4", "Command5", "Command6", "Command7", "Command8", "Command9", "Command10",
          "Check1", "Check2", "Check3", "Check4", "Check5", "Check6", "Check7", "Option1", "Option2", "Option3",
          "Option4", "Combo1", "Label5", "Label7", "Label8", "Label14", "MSFlexGrid1", "MSFlexGrid2", "Picture1(0)",
          "Picture1(1)"})
        EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(w.Command1->text(), "Start Fit");
    EXPECT_EQ(w.Label14->text(), "Fit running");
    EXPECT_TRUE(w.Label14->isHidden());
    EXPECT_TRUE(w.Command7->isHidden() && w.Command8->isHidden() && w.Command9->isHidden());
    EXPECT_TRUE(w.Text17->isHidden());
    EXPECT_EQ(w.Combo1->count(), 4);
    EXPECT_EQ(w.Combo1->itemText(3), "Theta");
    EXPECT_TRUE(w.Option1->isChecked());

    const int rangeWidths[] = {1000, 860, 860, 860};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(w.MSFlexGrid1->colWidth(c), rangeWidths[c]);
    EXPECT_EQ(w.MSFlexGrid1->textMatrix(3, 0), "Nb(10-6)");
    EXPECT_EQ(w.MSFlexGrid1->textMatrix(0, 3), "Step");
    const int layerWidths[] = {1050, 700, 250, 900, 900, 800, 250, 750, 250, 300, 700};
    for (int c = 0; c < 11; ++c) EXPECT_EQ(w.MSFlexGrid2->colWidth(c), layerWidths[c]);
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(0, 5), "Thic(A)");
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(0, 9), "M");
    EXPECT_EQ(w.MSFlexGrid2->fixedRows(), 1);

    // the file filled the window
    EXPECT_EQ(w.MSFlexGrid2->rows(), 5);
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(1, 0), "Layer 1");
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(4, 0), "Substrat");
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(2, 1), "2.07");
    EXPECT_EQ(w.Text16->text(), " 3");
    EXPECT_EQ(w.Text9->text(), " .006");

    // the sketches are drawn in blue once the window shows
    w.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    for (auto* picture : w.Picture1) {
        const QImage image = picture->image();
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) blue += image.pixelColor(x, y) == QColor(Qt::blue);
        EXPECT_GT(blue, 50);
    }
}

TEST(FittingWindow, CellTextsAsReadBackFitTheirColumns)
{
    // The reading cuts Nb, thickness and roughness to 6 characters and writes the imaginary
    // terms in 7: in the window's font such texts show whole in their columns.
    WindowFixture f;
    Brinmol1& w = *f.window;
    const QFontMetrics metrics(w.MSFlexGrid2->font());
    const std::pair<int, const char*> widest[] = {{1, "-9.409"}, {3, "-.50E+1"}, {4, ".123E-2"},
                                                  {5, "1234.5"}, {7, "123.45"},  {10, "-9.409"}};
    for (auto [column, text] : widest) {
        const int columnPixels = w.MSFlexGrid2->colWidth(column) / platform::kTwipsPerPixel;
        EXPECT_LE(metrics.horizontalAdvance(text) + 8, columnPixels) << "column " << column << ": " << text;
    }
}

TEST(FittingWindow, GeometryOptionsAndTheWavelengthSpreadLabel)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    w.Option4->click();
    EXPECT_FALSE(w.Text5->isHidden());
    EXPECT_TRUE(w.Text8->isHidden());
    EXPECT_EQ(w.Check1->checkState(), Qt::Checked);
    EXPECT_FALSE(w.Check1->isEnabled());
    EXPECT_EQ(w.Label7->text(), "Dlamd/lamd :");
    w.Option3->click();
    EXPECT_TRUE(w.Check1->isEnabled());
    EXPECT_EQ(w.Check1->checkState(), Qt::Checked);
    w.Check1->click();
    EXPECT_EQ(w.Label7->text(), "Delt lambda:");
}

TEST(FittingWindow, AGreyCheckBoxFromTheFileTurnsPlainWhenClicked)
{
    FitSetup s = exampleSetup();
    s.fitCoef = 2;  // "Fit d(%):" grey: the engine fits the coefficient only for 1
    WindowFixture f(s);
    Brinmol1& w = *f.window;
    EXPECT_EQ(w.Check4->checkState(), Qt::PartiallyChecked);
    for (Qt::CheckState expected : {Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}) {
        w.Check4->click();
        EXPECT_EQ(w.Check4->checkState(), expected);
    }
}

TEST(FittingWindow, StartFitWritesTheFileAndRunsTheChosenEntryPoint)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    const std::string original = readFile(f.folder.file("sepdrin35.in"));
    testsupport::CurrentFolder elsewhere("/");
    const std::pair<bool, bool> choices[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (auto [mc, bf] : choices) {
        w.Check5->setChecked(mc);
        w.Check7->setChecked(bf);
        w.Command1->click();
    }
    EXPECT_EQ(f.engine->calls, (std::vector<EntryPoint>{EntryPoint::sepdrin35, EntryPoint::sepdrin36,
                                                         EntryPoint::sepdrin37, EntryPoint::sepdrin38}));
    EXPECT_EQ(readFile(f.folder.file("sepdrin35.in")), original);  // read then written: the same file
    EXPECT_EQ(platform::currentDirectory(), f.folder.path());
    EXPECT_TRUE(w.Label14->isHidden());
}

TEST(FittingWindow, AnEngineStopIsReportedAndTheWindowStays)
{
    WindowFixture f;
    f.engine->finishes = false;
    f.engine->listing = " Fit of 2 layers\r\n Incorrect angle of incidence :  0.000\r\n";
    testsupport::CurrentFolder keep("/");
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    f.window->Command1->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("stopped"), std::string::npos);
    // The line the engine stopped with, and where its listing is, in the same box.
    EXPECT_NE(boxes.shown[0].text.find("\r\n Incorrect angle of incidence :  0.000\r\n"), std::string::npos);
    EXPECT_NE(boxes.shown[0].text.find(f.folder.file("sepdrin35.out")), std::string::npos);
    EXPECT_EQ(readFile(f.folder.file("sepdrin35.ou1")), "0\r\n");
    EXPECT_TRUE(f.window->Label14->isHidden());
}

// The calculated curve named as the file to fit: one message naming the file, the fit parameter
// file left as it was and no engine call.
TEST(FittingWindow, ACalculatedCurveNamedAsTheFileToFitStartsNothing)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    const std::string original = readFile(f.folder.file("sepdrin35.in"));
    w.Text2->setText(w.Text1->text());
    testsupport::CurrentFolder keep("/");
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    w.Command1->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Warning");
    EXPECT_NE(boxes.shown[0].text.find("\r\nm:\\data\\tv1234.05\r\n"), std::string::npos) << boxes.shown[0].text;
    EXPECT_TRUE(f.engine->calls.empty());
    EXPECT_EQ(readFile(f.folder.file("sepdrin35.in")), original);
    EXPECT_EQ(w.Text2->text(), "m:\\data\\tv1234.05");
}

// The files the engine writes, named by "Calculated ref :" and "Profile file :", are rewritten by
// every fit: an existing file is asked about once, before the first write; a file read in this
// run and the program's own files are refused, naming them, and nothing is started.
TEST(FittingWindow, TheResultBoxesAskOnceAndNeverNameAFileReadOrOfTheProgram)
{
    const std::string ask = " already exists.\r\nDo you want to replace it?";
    const std::string read = " was read by this program and is not replaced: nothing is computed or written";
    const std::string own = " is a file of this program and is not replaced: nothing is computed or written";
    struct Case {
        const char* box;
        const char* name;
        std::vector<Answer> answers;
        std::string shown;  // after the name; empty: no box
        bool started;
    };
    const Case cases[] = {
        {"Text2", "new.dat", {}, "", true},
        {"Text2", "substrate.txt", {Answer::No}, ask, false},
        {"Text2", "substrate.txt", {Answer::Yes}, ask, true},
        {"Text3", "substrate.txt", {Answer::Yes}, ask, true},
        {"Text2", "measured.dat", {Answer::OK}, read, false},
        {"Text3", "measured.dat", {Answer::OK}, read, false},
        {"Text2", "brinmol.cnf", {Answer::OK}, own, false},
        {"Text3", "sepdrin35.in", {Answer::OK}, own, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.name);
        WindowFixture f;
        for (const char* name : {"substrate.txt", "measured.dat", "brinmol.cnf"}) writeFile(f.folder.file(name), "kept\r\n");
        std::string bytes;
        ASSERT_TRUE(common::readWholeFile(f.folder.file("measured.dat"), bytes));
        const std::string parameters = readFile(f.folder.file("sepdrin35.in"));
        f.window->findChild<QLineEdit*>(c.box)->setText(c.name);
        testsupport::CurrentFolder keep("/");
        {
            testsupport::ScriptedBoxes boxes;
            for (Answer a : c.answers) boxes.answer(a);
            f.window->Command1->click();
            ASSERT_EQ(boxes.shown.size(), c.shown.empty() ? 0u : 1u);
            if (!c.shown.empty()) {
                EXPECT_EQ(boxes.shown[0].text, c.name + c.shown);
            }
        }
        EXPECT_EQ(f.engine->calls.size(), c.started ? 1u : 0u);
        if (!c.started) {
            EXPECT_EQ(readFile(f.folder.file("sepdrin35.in")), parameters);
        }
        for (const char* name : {"substrate.txt", "measured.dat", "brinmol.cnf"})
            if (!c.started) {
                EXPECT_EQ(readFile(f.folder.file(name)), "kept\r\n");
            }
        if (c.started) {
            // The engine writes the box's file (the stand-in does not): the next fits rewrite it
            // without a question.
            ASSERT_TRUE(common::replaceFile(f.folder.file(c.name), "result\r\n"));
            testsupport::ScriptedBoxes none;
            f.window->Command1->click();
            EXPECT_EQ(f.engine->calls.size(), 2u);
        }
    }
}

TEST(FittingWindow, TooWideValuesRefuseTheFit)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    w.MSFlexGrid2->setTextMatrix(3, 5, "123456");
    testsupport::CurrentFolder keep("/");
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    w.Command1->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("Thic(A) of Layer 3"), std::string::npos);
    EXPECT_TRUE(f.engine->calls.empty());
}

// A slip in a box or a cell of the window: one message naming it and what was typed, the fit
// parameter file left as it was, no engine call, and the typed text still there to mend.
TEST(FittingWindow, ATypedTextThatIsNotANumberStartsNothing)
{
    struct Case {
        const char* box;  // a box's object name, or a layer-grid cell "row,column"
        const char* typed;
        const char* named;
    };
    const Case cases[] = {
        {"Text10", "1O", "Max iterations:"}, {"Text4", "abc", "Fit from"},   {"Text11", "", "to"},
        {"Text8", "1,25", "Theta(\xb0):"}, {"Text9", "0.006 ", nullptr},    {"Text12", "1x", "N.F.:"},
        {"Text13", "5%", "d(%)"},             {"Text6", "1e", "Fit d: step"}, {"Text18", "-", "Constrain :"},
        {"Text7", "?", "Delt lambda:"},       {"3,5", "5O", "Thic(A) of Layer 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        WindowFixture f;
        Brinmol1& w = *f.window;
        const std::string original = readFile(f.folder.file("sepdrin35.in"));
        int row = 0, col = 0;
        QLineEdit* box = w.findChild<QLineEdit*>(c.box);
        if (box) box->setText(c.typed);
        else {
            ASSERT_EQ(std::sscanf(c.box, "%d,%d", &row, &col), 2);
            w.MSFlexGrid2->setTextMatrix(row, col, c.typed);
        }
        testsupport::CurrentFolder keep("/");
        testsupport::ScriptedBoxes boxes;
        if (c.named) boxes.answer(Answer::OK);
        w.Command1->click();
        if (!c.named) {  // blanks around a number: the fit runs
            EXPECT_EQ(f.engine->calls.size(), 1u);
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, std::string("\"") + c.typed + "\" in \"" + c.named +
                                           "\" is not a number.\r\nFit not started.");
        EXPECT_TRUE(f.engine->calls.empty());
        EXPECT_EQ(readFile(f.folder.file("sepdrin35.in")), original);
        EXPECT_EQ(box ? box->text().toStdString() : w.MSFlexGrid2->textMatrix(row, col), c.typed);
    }
}

// The sketches and the print read the count box: a slip there is named, and nothing is drawn
// or printed.
TEST(FittingWindow, ACountThatIsNotANumberDrawsAndPrintsNothing)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    w.Text16->setText("3a");
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK).answer(Answer::OK);
    w.drawProfileSketch(0);
    const std::string pdf = f.folder.file("print.pdf");
    testsupport::ScopedEnv toPdf("SUITE_PRINT_TO_PDF", pdf.c_str());
    w.Command3->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "\"3a\" in \"Nb of layers :\" is not a number.\r\nThe profile is not drawn.");
    EXPECT_EQ(boxes.shown[1].text, "\"3a\" in \"Nb of layers :\" is not a number.\r\nNothing printed.");
    EXPECT_FALSE(std::ifstream(pdf).good());
    EXPECT_EQ(w.Text16->text(), "3a");
}

TEST(FittingWindow, FinalValuesFillTheGridAndInitialValuesComeBack)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    writeFile(f.folder.file("sepdrin35.ou2"),
              "  0.003000  1.050000 0.12345E+02         3\r\n"
              "  0.001000  0.002000 0.000E+00 0.000E+00     0.000     0.000\r\n"
              "  0.031234  0.020700-0.500E-01 0.000E+00   123.457    10.500\r\n");
    w.MSFlexGrid2->setRow(3);
    w.MSFlexGrid2->setCol(7);
    w.Option2->click();
    EXPECT_EQ(w.MSFlexGrid2->row(), 3);  // the current cell stays
    EXPECT_EQ(w.MSFlexGrid2->col(), 7);
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(1, 1), ".1");
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(1, 10), ".2");
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(2, 1), "3.1234");
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(2, 3), "-.50E+1");
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(2, 5), "123.45");
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(2, 6), "X");
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(3, 1), "4.5");  // no line for it: kept
    EXPECT_EQ(w.Text9->text(), " .003");
    EXPECT_EQ(w.Text12->text(), " 1.05");
    EXPECT_EQ(w.Text14->text(), " 12.345");
    EXPECT_EQ(w.Text15->text(), " 3");
    w.Command2->click();  // "Relire" reads the result file again
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(2, 1), "3.1234");
    w.Option1->click();
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(2, 1), "2.07");
    EXPECT_EQ(w.MSFlexGrid2->rows(), 5);
}

// "Initial values" and "Final values" replace values from a file. Typed values that no file
// holds yet are not dropped without a question: No keeps them, and the option of the values
// shown; values read from a file, or written by "Start Fit", go without one.
TEST(FittingWindow, ReadingValuesBackAsksBeforeTypedWorkIsDropped)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    platform::FlexGrid& g = *w.MSFlexGrid2;
    writeFile(f.folder.file("sepdrin35.ou1"), "2\r\n");
    writeFile(f.folder.file("sepdrin35.ou2"),
              "  0.003000  1.050000 0.12345E+02         3\r\n"
              "  0.001000  0.002000 0.000E+00 0.000E+00     0.000     0.000\r\n"
              "  0.031234  0.020700 0.000E+00 0.000E+00   123.457    10.500\r\n");
    {
        testsupport::ScriptedBoxes none;  // nothing typed: no question either way
        w.Option2->click();
        EXPECT_EQ(g.textMatrix(2, 5), "123.45");
        w.Option1->click();
        EXPECT_EQ(g.textMatrix(2, 5), "100");
    }
    // Typed after "Final values": "Initial values" asks, and No keeps them.
    w.Option2->click();
    w.Text4->setText("0.01");
    g.setTextMatrix(3, 5, "75");
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::No);
        w.Option1->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Typed values that no file holds yet: Fit from, Thic(A) of Layer 3.\r\n"
                                       "\"Initial values\" replaces them with the values of\r\n" +
                                           f.folder.file("sepdrin35.in") + "\r\nReplace them ?");
        EXPECT_EQ(boxes.shown[0].buttons, platform::Buttons::YesNo);
        EXPECT_EQ(boxes.shown[0].defaultButton, 2);
        EXPECT_EQ(w.Text4->text(), "0.01");
        EXPECT_EQ(g.textMatrix(3, 5), "75");
        EXPECT_EQ(g.textMatrix(2, 5), "123.45");
        EXPECT_TRUE(w.Option2->isChecked());
        // "Final values" again would replace only the cell it reads: it asks for that one.
        boxes.answer(Answer::No);
        g.setTextMatrix(2, 5, "90");
        w.Command2->click();
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_NE(boxes.shown[1].text.find("yet: Thic(A) of Layer 2.\r\n\"Final values\""), std::string::npos);
        EXPECT_EQ(g.textMatrix(2, 5), "90");
        // Yes replaces them.
        boxes.answer(Answer::Yes);
        w.Option1->click();
        ASSERT_EQ(boxes.shown.size(), 3u);
        EXPECT_EQ(w.Text4->text(), " .005");
        EXPECT_EQ(g.textMatrix(3, 5), "50");
        EXPECT_TRUE(w.Option1->isChecked());
    }
    // Written by "Start Fit": nothing typed is lost, so no question.
    g.setTextMatrix(3, 5, "60");
    testsupport::CurrentFolder keep("/");
    testsupport::ScriptedBoxes none;
    w.Command1->click();
    w.Option1->click();
    EXPECT_EQ(g.textMatrix(3, 5), "60");
}

// "Final values" with no fit yet (or a result file read in part) shows nothing new for the
// values it could not read: they stay typed work, and "Initial values" asks before dropping them.
TEST(FittingWindow, TypedWorkStaysTypedAfterFinalValuesCannotBeRead)
{
    struct Case {
        const char* resultFile;  // nullptr: no result file
        const char* why;
    };
    const Case cases[] = {{nullptr, "no fit yet"},
                          {"  0.003000  1.050000 0.12345E+02         3\r\n"
                           "  0.001000  0.002000 0.000E+00 0.000E+00     0.000     0.000\r\n"
                           "  0.0312xx  0.020700 0.000E+00 0.000E+00   123.457    10.500\r\n",
                           "a result line that is not a number"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WindowFixture f;
        Brinmol1& w = *f.window;
        if (c.resultFile) writeFile(f.folder.file("sepdrin35.ou2"), c.resultFile);
        w.Text4->setText("0.01");
        w.MSFlexGrid2->setTextMatrix(3, 5, "75");
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK).answer(Answer::No);
        w.Option2->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find("cannot be read whole"), std::string::npos);
        w.Option1->click();
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, "Typed values that no file holds yet: Fit from, Thic(A) of Layer 3.\r\n"
                                       "\"Initial values\" replaces them with the values of\r\n" +
                                           f.folder.file("sepdrin35.in") + "\r\nReplace them ?");
        EXPECT_EQ(w.Text4->text(), "0.01");
        EXPECT_EQ(w.MSFlexGrid2->textMatrix(3, 5), "75");
    }
}

// A fit that stopped before its first result leaves the status "0": the result file is an
// earlier fit's, and "Final values" does not show it as this one's.
TEST(FittingWindow, FinalValuesAfterAFitThatFoundNothingShowNoEarlierFit)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    writeFile(f.folder.file("sepdrin35.ou2"),
              "  0.003000  1.050000 0.12345E+02         3\r\n"
              "  0.001000  0.002000 0.000E+00 0.000E+00     0.000     0.000\r\n"
              "  0.031234  0.020700 0.000E+00 0.000E+00   123.457    10.500\r\n");
    f.engine->finishes = false;
    f.engine->listing = " Cannot open data file : m:\\data\\tv1234.05\r\n";
    testsupport::CurrentFolder keep("/");
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK).answer(Answer::OK);
    w.Command1->click();
    w.Option2->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "The last fit stopped before it found any value (the fit status file sepdrin35.ou1 "
                                   "reads 0).\r\nThe fit result file holds an earlier fit and is not shown:\r\n" +
                                       f.folder.file("sepdrin35.ou2"));
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(2, 5), "100");
    EXPECT_EQ(w.Text14->text(), "1.23546");
    EXPECT_TRUE(w.Option1->isChecked());
    // A status of "1" (stopped after a result of this fit) or "2" shows the file.
    writeFile(f.folder.file("sepdrin35.ou1"), "1\r\n");
    w.Option2->click();
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(2, 5), "123.45");
}

TEST(FittingWindow, MissingOrBrokenFilesGiveAMessageAndKeepTheWindow)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK).answer(Answer::OK).answer(Answer::OK);
    WindowFixture f(exampleSetup(), false);
    Brinmol1& w = *f.window;
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("sepdrin35.in"), std::string::npos);
    EXPECT_EQ(w.MSFlexGrid2->rows(), 2);  // the substrate row
    EXPECT_EQ(w.MSFlexGrid2->textMatrix(1, 0), "Substrat");
    EXPECT_EQ(w.Text16->text(), " 0");
    EXPECT_EQ(w.Text1->text(), "m:\\data\\tv1234.05");

    writeFile(f.folder.file("sepdrin35.in"), "only\r\none line\r\n");
    w.Option1->click();
    w.Option2->click();  // no result file
    EXPECT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(w.Text1->text(), "only");
    EXPECT_EQ(w.MSFlexGrid2->rows(), 2);
}

TEST(FittingWindow, InfoShowsTheUnits)
{
    WindowFixture f;
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    f.window->Command10->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Information");
    EXPECT_EQ(boxes.shown[0].text.rfind("Nb(re)=scattering length density (10-6A-2),  \r\nNb(iabs)=", 0), 0u);
    EXPECT_NE(boxes.shown[0].text.find("Thickness in Angstroems,  \r\n"), std::string::npos);
}

TEST(FittingWindow, PrintGivesTheWindowAndTheFileWhenTheLayerListIsLong)
{
    for (const int layers : {8, 9}) {
        FitSetup s = exampleSetup();
        while (s.layers.size() < size_t(layers) + 1) s.layers.insert(s.layers.begin() + 1, s.layers[1]);
        WindowFixture f(s);
        const std::string pdf = f.folder.file("print.pdf");
        testsupport::ScopedEnv toPdf("SUITE_PRINT_TO_PDF", pdf.c_str());
        f.window->Command3->click();
        const std::string bytes = readFile(pdf);
        size_t pages = 0;
        for (size_t at = bytes.find("/Type /Page\n"); at != std::string::npos; at = bytes.find("/Type /Page\n", at + 1)) ++pages;
        EXPECT_EQ(pages, layers > 8 ? 2u : 1u) << layers << " layers";
    }
}

TEST(FittingWindow, PrintedFileLinesStayOnThePaper)
{
    const std::string layerLine =
        " 000000000 000000001 00.090000 00.090000 0.000E+00 0.000E+00 000000001 00470.000 000000001 00008.000";
    const std::vector<std::string> lines = {"tv0001.01", layerLine, layerLine};
    // 100 characters at 10 points are 10000 twips on the recording page: too wide for 9000.
    platform::RecordingCanvas narrow(9000, 16118);
    printFileLines(narrow, lines);
    EXPECT_EQ(narrow.texts(), lines);
    for (const auto& text : narrow.all(platform::DrawnItem::Kind::Text))
        EXPECT_LE(text.fontSize * 10 * text.text.size(), 9000) << text.fontSize;
    platform::RecordingCanvas wide;
    printFileLines(wide, lines);
    EXPECT_EQ(wide.all(platform::DrawnItem::Kind::Text)[1].fontSize, 10);  // fits: the font stays
}
