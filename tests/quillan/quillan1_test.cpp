/*
 * Tests the main simulation window through WindowFixture. The fixture starts the window from the
 * given parameter bytes in a temporary folder, optionally with a library path. It also records the
 * folder of each library call in calls() and the program endings in ended. Tests cover start-up
 * layout and loading, fallback on faulty files, layer counts applied on Enter, and CalcRef writing
 * quillan.par before calling the library. Further tests cover checks on the result file name,
 * printing, the stack window following minimise, restore and resize, and the busy label. Answers
 * for message boxes are queued in ScriptedBoxes before each action, and the recorded text, title
 * and buttons are checked afterwards.
 */
#include "quillan/quillan1.h"
#include "quillan/quillan4.h"

#include "box_script_guard.h"
#include "common/file_io.h"
#include "platform/trim.h"
#include "platform/flex_grid.h"
#include "platform/picture_box.h"
#include "platform/recording_canvas.h"
#include "platform/system.h"
#include "temp_folder.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>

using namespace quillan;
using platform::Answer;
using testsupport::readFile;
using testsupport::writeFile;
using namespace quillantest;


// Loading three layers and the substrate must create every named control, show the design labels
// and options, and build a grid of 6 columns and 5 rows: heading, three layers and substrate.
TEST(SimulationWindow, ControlsAndStartUp)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(header("c:\\data\\tv9999.00", "250", "3") + kNi + kTi + kNi + kSi);
    Quillan1& w = *f.window;
    EXPECT_EQ(w.windowTitle(), "Simulate reflectivity curves PV2 DV2");
    for (const char* name : {"Etiquette1", "Texte2", "Etiquette8", "Texte1", "Etiquette10", "Cadre1", "Etiquette2",
                             "Texte3", "Etiquette3", "Texte4", "Etiquette4", "Texte5", "Etiquette5", "Texte6",
                             "Etiquette6", "Texte7", "Etiquette11", "Texte9", "Etiquette7", "Texte8", "MSFlexGrid1",
                             "Picture1", "Option1", "Option2", "Command1", "Command2", "Command5", "Command6",
                             "Etiquette9"})
        EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(w.Etiquette2->text(), "Theta (degre):");
    EXPECT_EQ(w.Etiquette7->text(), "Number of layers (without substrat):");
    EXPECT_EQ(w.Command1->text(), "CalcRef");
    EXPECT_EQ(w.Command2->text(), "Print parameters");
    EXPECT_TRUE(w.Option1->isChecked());
    EXPECT_TRUE(w.Command5->isHidden());
    EXPECT_TRUE(w.Command6->isHidden());
    EXPECT_TRUE(w.Etiquette9->isHidden());
    // The date label is checked by shape only: one or two digits for day and month, a two-digit
    // year, then hours and minutes, so any current date passes.
    EXPECT_TRUE(QRegularExpression("^Date:\\d{1,2}/\\d{1,2}/\\d\\d \\d{1,2}:\\d\\d$")
                    .match(w.Etiquette10->text())
                    .hasMatch())
        << w.Etiquette10->text().toStdString();

    platform::FlexGrid& g = *w.MSFlexGrid1;
    EXPECT_EQ(g.cols(), 6);
    EXPECT_EQ(g.rows(), 5);
    const int widths[] = {700, 1000, 800, 1200, 900, 1000};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(g.colWidth(c), widths[c]);
    EXPECT_EQ(cell(w, 0, 1), "Nb(10-6)");
    EXPECT_EQ(cell(w, 0, 5), "DeltaNb");
    EXPECT_EQ(g.colAlignment(3), platform::flexAlignLeftCenter);
    EXPECT_EQ(cell(w, 1, 0), "Lay 1");
    EXPECT_EQ(cell(w, 3, 0), "Lay 3");
    EXPECT_EQ(cell(w, 4, 0), "Subst");
    EXPECT_EQ(cell(w, 1, 3), " 200");
    EXPECT_EQ(cell(w, 2, 1), "-1.95");
    EXPECT_EQ(cell(w, 4, 1), " 2.07");
    EXPECT_EQ(w.Texte8->text(), "3");
    EXPECT_EQ(w.Texte1->text(), "MY SIMULATION");
    // The profile was drawn: the last cell it read stays current.
    EXPECT_EQ(g.row(), 4);
    EXPECT_EQ(g.col(), 1);

    // The periodic stack window is loaded hidden, its table laid out.
    Quillan4& q = w.stackWindow();
    EXPECT_TRUE(q.isHidden());
    EXPECT_EQ(q.windowTitle(), "Monochromator");
    // Before it is shown, the stack grid holds only its heading row; its count box defaults to 2
    // and its repeat box to 1.
    EXPECT_EQ(q.MSFlexGrid1->rows(), 1);
    EXPECT_EQ(q.MSFlexGrid1->colWidth(0), 600);
    EXPECT_EQ(q.MSFlexGrid1->colWidth(4), 1300);
    EXPECT_EQ(q.MSFlexGrid1->textMatrix(0, 4), "Rough(A 2*sg)");
    EXPECT_EQ(q.MSFlexGrid1->colAlignment(1), platform::flexAlignLeftBottom);
    EXPECT_EQ(q.Texte8->text(), "2");
    EXPECT_EQ(q.Text1->text(), "1");
}

// Three faulty files are tried: 600 layers, a count of 2 followed by one layer block, and empty
// bytes. Each shows one box naming quillan.par's path. The window then falls back to design
// values: count 0 and only a substrate row of thickness "100.0".
TEST(SimulationWindow, AFaultyFileIsToldAndTheDesignValuesShow)
{
    for (const std::string& bytes : {header("x", "250", "600") + kSi, header("x", "250", "2") + kNi, std::string()}) {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        WindowFixture f(bytes);
        Quillan1& w = *f.window;
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find(f.folder.file("quillan.par")), std::string::npos) << boxes.shown[0].text;
        EXPECT_EQ(w.Texte2->text(), "c:\\data\\tv9999.00");
        EXPECT_EQ(w.Texte1->text(), QString::fromUtf8("Simulation de courbe de réflectivité"));
        EXPECT_EQ(w.Texte9->text(), "250");
        EXPECT_EQ(w.Texte8->text(), "0");
        ASSERT_EQ(w.MSFlexGrid1->rows(), 2);
        EXPECT_EQ(cell(w, 1, 0), "Subst");
        EXPECT_EQ(cell(w, 1, 3), "100.0");
    }
}

// Typing alone changes nothing. Enter applies the count: layer 1 is kept, new rows get design
// values and bare-number labels, and the substrate row keeps its values. 500 is accepted (502
// rows), and 0 leaves only the substrate.
TEST(SimulationWindow, EnterInTheCountBoxAdjustsTheTable)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(header("x", "250", "1") + kNi + kSi);
    Quillan1& w = *f.window;
    w.Texte8->setText("3");
    EXPECT_EQ(w.MSFlexGrid1->rows(), 3);  // typing alone changes nothing
    pressEnter(w.Texte8);
    ASSERT_EQ(w.MSFlexGrid1->rows(), 5);
    EXPECT_EQ(cell(w, 1, 0), "Lay 1");
    EXPECT_EQ(cell(w, 2, 0), " 2");
    EXPECT_EQ(cell(w, 3, 0), " 3");
    for (int r : {2, 3})
        for (int c = 1; c <= 5; ++c) EXPECT_EQ(cell(w, r, c), (std::array<std::string, 5>{"1.0", "0.0", "100.0", "10.0", "0"}[c - 1]));
    EXPECT_EQ(cell(w, 4, 0), "Subst");
    EXPECT_EQ(cell(w, 4, 1), " 2.07");

    w.Texte8->setText("500");
    pressEnter(w.Texte8);
    EXPECT_EQ(w.MSFlexGrid1->rows(), 502);
    EXPECT_EQ(cell(w, 501, 0), "Subst");

    w.Texte8->setText("0");
    pressEnter(w.Texte8);
    ASSERT_EQ(w.MSFlexGrid1->rows(), 2);
    EXPECT_EQ(cell(w, 1, 0), "Subst");
    EXPECT_EQ(cell(w, 1, 1), " 2.07");
}

// A count outside 0 to 500 deletes or invents no layer (-1 was taken as 0, deleting every
// layer, and 700 as 500): it is refused naming the range, and the box keeps the slip.
TEST(SimulationWindow, ALayerCountOutOfRangeKeepsTheTable)
{
    for (const char* typed : {"-1", "-4", "501", "700"}) {
        SCOPED_TRACE(typed);
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        WindowFixture f(header("x", "250", "1") + kNi + kSi);
        Quillan1& w = *f.window;
        // A typed thickness shows whether the table is kept after the refusal rather than rebuilt.
        w.MSFlexGrid1->setTextMatrix(1, 3, "250");  // a layer typed by the user
        w.Texte8->setText(typed);
        pressEnter(w.Texte8);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, std::string("The box \"Number of layers (without substrat):\" must hold a whole "
                                                   "number from 0 to 500, not \"") + typed + "\".");
        EXPECT_EQ(w.MSFlexGrid1->rows(), 3);
        EXPECT_EQ(cell(w, 1, 3), "250");
        // The box keeps the typed slip so the user sees what was refused.
        EXPECT_EQ(w.Texte8->text(), typed);
    }
}

// CalcRef writes quillan.par with CRLF lines: the result path, the upper-cased title, the
// parameter boxes and the count. Next comes one line of five fixed-width fields per layer, with "
// 12 " trimmed to 12, and then the substrate lines. It makes one library call in the working
// folder, which also becomes the current directory.
TEST(SimulationWindow, CalcRefWritesTheFileAndCallsTheLibraryInTheWorkingFolder)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(header("c:\\data\\tv9999.00", "250", "1") + kNi + kSi);
    Quillan1& w = *f.window;
    w.Texte2->setText("c:\\data\\tv1234.05");
    w.Texte1->setText(QString::fromUtf8("Réflectivité"));
    w.MSFlexGrid1->setTextMatrix(1, 2, " 12 ");
    w.calcRef();
    EXPECT_EQ(readFile(f.folder.file("quillan.par")),
              "c:\\data\\tv1234.05\r\nR\xC9" "FLECTIVIT\xC9\r\n0.5\r\n0.05\r\n2.5\r\n20\r\n0.1\r\n250\r\n \r\n \r\n1\r\n"
              "  000009.4000  000012.0000  000200.0000  000005.0000  000000.0000\r\n" +
                  kSi);
    // Paths are compared in canonical form, so symbolic links or differing spellings of the
    // temporary folder do not matter.
    EXPECT_EQ(f.calls(), std::vector<std::string>{std::filesystem::canonical(f.folder.path()).string()});
    EXPECT_EQ(platform::currentDirectory(), std::filesystem::canonical(f.folder.path()).string());
    EXPECT_TRUE(w.Etiquette9->isHidden());
    EXPECT_TRUE(boxes.shown.empty());

    // A restart shows what was written.
    WindowFixture again(readFile(f.folder.file("quillan.par")));
    EXPECT_EQ(again.window->Texte2->text(), "c:\\data\\tv1234.05");
    EXPECT_EQ(again.window->Texte1->text(), QString::fromUtf8("RÉFLECTIVITÉ"));
    EXPECT_EQ(cell(*again.window, 1, 2), " 12");
}

// Each case changes one box. CalcRef must then show exactly one OK box containing the given text,
// leave quillan.par byte for byte as it was and make no library call.
TEST(SimulationWindow, CalcRefRefusesBeforeWritingAnything)
{
    struct Case {
        void (*change)(Quillan1&);
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](Quillan1& w) { w.Texte2->setText("x"); }, "Give a file for saving the results"},
        {[](Quillan1& w) { w.Texte2->setText("  y "); }, "Give a file for saving the results"},
        {[](Quillan1& w) { w.Texte3->setText("0,5"); }, "\"Theta (degre):\""},
        {[](Quillan1& w) { w.Texte9->setText("abc"); }, "\"Nb. of points:\""},
        {[](Quillan1& w) { w.Texte9->setText("250.0"); }, "\"Nb. of points:\" must hold a whole number"},
        {[](Quillan1& w) { w.Texte9->setText("2.5e2"); }, "\"Nb. of points:\" must hold a whole number"},
        {[](Quillan1& w) { w.Texte8->setText("1.0"); }, "\"Number of layers (without substrat):\" must hold"},
        {[](Quillan1& w) { w.Texte8->setText("2"); }, "reads 2 but the layer table holds 1 layers"},
        {[](Quillan1& w) { w.MSFlexGrid1->setTextMatrix(2, 4, "1234567"); }, "row Subst, column Rough(A)"},
        // The curve written over the file it is calculated from.
        {[](Quillan1& w) { w.Texte2->setText("quillan.par"); }, "\"Save result in :\" names quillan.par, a file the program reads"},
        {[](Quillan1& w) { w.Texte2->setText(" QUILLAN.PAR"); }, "\"Save result in :\" names QUILLAN.PAR, a file the program reads"},
    };
    for (const Case& c : cases) {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        WindowFixture f(header("c:\\data\\tv9999.00", "250", "1") + kNi + kSi);
        // The file is read before the change so the comparison proves the refusal came before any
        // write.
        const std::string before = readFile(f.folder.file("quillan.par"));
        c.change(*f.window);
        f.window->calcRef();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find(c.message), std::string::npos) << boxes.shown[0].text;
        EXPECT_EQ(boxes.shown[0].buttons, platform::Buttons::OK);
        EXPECT_EQ(readFile(f.folder.file("quillan.par")), before);
        EXPECT_TRUE(f.calls().empty());
    }
}

// "Save result in :" naming a folder, with no file name: refused as such before anything is
// written, whether the folder exists or not, with or without its closing separator.
TEST(SimulationWindow, CalcRefRefusesAFolderNamedAsTheResult)
{
    // With SUITE_DRIVE_C set, "c:" names this temporary folder, as the last real-library check
    // shows with its resolved path. Here only c:\data is created, so c:\nothere stands for a
    // folder that is absent.
    testsupport::TempFolder drive;
    testsupport::ScopedEnv driveC("SUITE_DRIVE_C", drive.path().c_str());
    std::filesystem::create_directory(drive.file("data"));
    for (const char* name : {"c:\\data\\", "c:\\data", " c:/data/ ", "c:\\nothere\\"}) {
        SCOPED_TRACE(name);
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        WindowFixture f(header("c:\\data\\tv9999.00", "250", "1") + kNi + kSi);
        const std::string before = readFile(f.folder.file("quillan.par"));
        f.window->Texte2->setText(name);
        f.window->calcRef();
        ASSERT_EQ(boxes.shown.size(), 1u);
        // The message quotes the name trimmed of blanks, so " c:/data/ " appears as "c:/data/".
        EXPECT_EQ(boxes.shown[0].text, "\"Save result in :\" names the folder " + platform::trimBlanks(name) +
                                           " and no file.\r\nGive a file for saving the results");
        EXPECT_EQ(readFile(f.folder.file("quillan.par")), before);
        EXPECT_TRUE(f.calls().empty());
        EXPECT_TRUE(std::filesystem::is_empty(drive.file("data")));
    }
}

// "Save result in :" names a file every run rewrites: an existing file is asked about once, before
// the first write; a file read in this run and the program's own files are refused, naming them.
TEST(SimulationWindow, TheResultBoxAsksOnceAndNeverNamesAFileReadOrOfTheProgram)
{
    // These are message tails; each box must show the trimmed name from the result box directly
    // followed by one of them.
    const std::string ask = " already exists.\r\nDo you want to replace it?";
    const std::string read = " was read by this program and is not replaced: nothing is computed or written";
    const std::string own = " is a file of this program and is not replaced: nothing is computed or written";
    struct Case {
        const char* box;
        std::vector<Answer> answers;  // to the boxes of the first CalcRef
        std::string shown;            // after the name; empty: no box
        bool called;
    };
    // A new file runs without a question. An existing file is asked about once: No stops the run
    // and Yes lets it run. measured.dat, read in this run, and quillan1.cnf are refused with OK.
    const Case cases[] = {
        {"new.dat", {}, "", true},
        {"reflectivity.txt", {Answer::No}, ask, false},
        {" reflectivity.txt ", {Answer::Yes}, ask, true},
        {"measured.dat", {Answer::OK}, read, false},
        {"quillan1.cnf", {Answer::OK}, own, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        WindowFixture f(header("c:\\data\\tv9999.00", "250", "1") + kNi + kSi);
        for (const char* name : {"reflectivity.txt", "measured.dat", "quillan1.cnf"}) writeFile(f.folder.file(name), "kept\r\n");
        std::string bytes;
        // Reading measured.dat through common::readWholeFile is what makes that case count as a
        // file read in this run.
        ASSERT_TRUE(common::readWholeFile(f.folder.file("measured.dat"), bytes));
        const std::string before = readFile(f.folder.file("quillan.par"));
        f.window->Texte2->setText(c.box);
        {
            testsupport::ScriptedBoxes boxes;
            for (Answer a : c.answers) boxes.answer(a);
            f.window->calcRef();
            // A case with an empty tail must show no box; otherwise exactly one box shows the
            // trimmed name followed by the tail.
            ASSERT_EQ(boxes.shown.size(), c.shown.empty() ? 0u : 1u);
            if (!c.shown.empty()) {
                EXPECT_EQ(boxes.shown[0].text, platform::trimBlanks(c.box) + c.shown);
            }
        }
        EXPECT_EQ(f.calls().size(), c.called ? 1u : 0u);
        if (!c.called) {
            EXPECT_EQ(readFile(f.folder.file("quillan.par")), before);
        }
        for (const char* name : {"reflectivity.txt", "measured.dat", "quillan1.cnf"})
            if (!c.called) {
                EXPECT_EQ(readFile(f.folder.file(name)), "kept\r\n");
            }
        if (c.called) {
            // The library writes the box's file (the stand-in does not): the next runs rewrite
            // it without a question.
            ASSERT_TRUE(common::replaceFile(f.folder.file(platform::trimBlanks(c.box)), "result\r\n"));
            // No answers are queued for the second run, which must still reach the library and
            // bring the call count to two.
            testsupport::ScriptedBoxes none;
            f.window->calcRef();
            EXPECT_EQ(f.calls().size(), 2u);
        }
    }
}

// Three failures are checked. A folder holding vostane_mode.txt with "problem" still gets its call
// made, and a box quotes vostane.pb and its points line. A library path that does not exist is
// told as "cannot be run", with the busy label left hidden. A folder in place of quillan.par is
// told as "cannot be written" and no call is made.
TEST(SimulationWindow, FailuresOfTheCallAreTold)
{
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        WindowFixture f(header("c:\\data\\tv9999.00", "250", "0") + kSi);
        writeFile(f.folder.file("vostane_mode.txt"), "problem");
        f.window->calcRef();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find("vostane.pb"), std::string::npos);
        EXPECT_NE(boxes.shown[0].text.find(" Pb points.gt.300 : 301"), std::string::npos);
        EXPECT_EQ(f.calls().size(), 1u);
    }
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        WindowFixture f(header("c:\\data\\tv9999.00", "250", "0") + kSi, "/nonexistent/libvostane.so");
        f.window->calcRef();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find("vostane"), std::string::npos);
        EXPECT_NE(boxes.shown[0].text.find("cannot be run"), std::string::npos);
        EXPECT_TRUE(f.window->Etiquette9->isHidden());
    }
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        WindowFixture f(header("c:\\data\\tv9999.00", "250", "0") + kSi);
        std::filesystem::remove(f.folder.file("quillan.par"));
        std::filesystem::create_directory(f.folder.file("quillan.par"));  // a folder of the file's name
        f.window->calcRef();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find("cannot be written"), std::string::npos) << boxes.shown[0].text;
        EXPECT_TRUE(f.calls().empty());
    }
}

#ifdef QUILLAN_REAL_VOSTANE
// With the library named by QUILLAN_REAL_VOSTANE, the curve lands at c:\data\tv9999.00 under the
// mapped drive. It starts with the upper-cased name and title and has 251 line ends for 250
// points.
TEST(SimulationWindow, TheRealLibraryWritesTheCurveAtTheTypedPath)
{
    testsupport::ScriptedBoxes boxes;
    testsupport::TempFolder data;
    testsupport::ScopedEnv drive("SUITE_DRIVE_C", data.path().c_str());
    std::filesystem::create_directory(data.file("data"));
    WindowFixture f(header("c:\\data\\tv9999.00", "250", "1") + kNi + kSi, QUILLAN_REAL_VOSTANE);
    f.window->Texte1->setText("Simulation of Ni");
    f.window->calcRef();
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_TRUE(std::filesystem::exists(data.file("data/tv9999.00")));
    const std::string curve = readFile(data.file("data/tv9999.00"));
    EXPECT_EQ(curve.substr(0, 27), "TV9999.00,SIMULATION OF NI ");
    EXPECT_EQ(std::count(curve.begin(), curve.end(), '\n'), 251);

    // 301 points, more than the calculation holds: refused before anything is written.
    f.window->Texte9->setText("301");
    f.window->Texte2->setText("c:\\data\\tv9999.01");
    boxes.answer(Answer::OK);
    f.window->calcRef();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The box \"Nb. of points:\" must hold a whole number from 2 to 300, not \"301\".");
    EXPECT_FALSE(std::filesystem::exists(data.file("data/tv9999.01")));

    // Into a folder the drive lacks: the box names the folder the name stands for.
    f.window->Texte9->setText("250");
    f.window->Texte2->setText("c:\\missing\\tv9999.02");
    boxes.answer(Answer::OK);
    f.window->calcRef();
    // Both runs use the same boxes, so the recorded list holds two entries and index 1 is the box
    // from this run.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_NE(boxes.shown[1].text.find("Pb cannot create : c:\\missing\\tv9999.02 (" + data.path() +
                                       "/missing/tv9999.02: folder not found)"),
              std::string::npos)
        << boxes.shown[1].text;
}
#endif

TEST(SimulationWindow, PrintListsTheLayersAboveEight)
{
    // Eight layers print only the image and no texts, while nine layers print a text listing of
    // every layer.
    for (int layers : {8, 9}) {
        testsupport::ScriptedBoxes boxes;
        std::string bytes = header("x", "250", std::to_string(layers));
        for (int i = 0; i < layers; ++i) bytes += kNi;
        WindowFixture f(bytes + kSi);
        platform::RecordingCanvas page;
        f.window->printParameters(page);
        EXPECT_EQ(page.all(platform::DrawnItem::Kind::Image).size(), 1u);
        EXPECT_EQ(page.documentsEnded, 1);
        const std::vector<platform::DrawnItem> texts = page.all(platform::DrawnItem::Kind::Text);
        if (layers == 8) {
            EXPECT_TRUE(texts.empty());
        } else {
            // Nine lines of six texts, each text at the start of its print zone of 14 average
            // character widths (the recording page's characters are all 100 twips wide), so that
            // the columns line up whatever the widths of the texts before them.
            ASSERT_EQ(texts.size(), 9u * 6u);
            // The first line repeats layer 1 of kNi as the grid shows it, blanks and all.
            const std::vector<std::string> first = {"Lay 1", " 9.4", " 0", " 200", " 5", " 0"};
            for (std::size_t k = 0; k < 6; ++k) {
                EXPECT_EQ(texts[k].text, first[k]) << k;
                EXPECT_DOUBLE_EQ(texts[k].x1, 1400.0 * k) << k;
                EXPECT_DOUBLE_EQ(texts[k].y1, texts[0].y1) << k;
                EXPECT_DOUBLE_EQ(texts[48 + k].x1, 1400.0 * k) << k;
            }
            // Text 48 is the first of the ninth line (8 lines of 6 before it); it must read "Lay
            // 9" and lie below the eighth line's first text, text 42.
            EXPECT_EQ(texts[48].text, "Lay 9");
            EXPECT_GT(texts[48].y1, texts[42].y1);
        }
    }
}

// While Option2 is selected, minimising the main window hides the stack window and restoring shows
// it again. After Option1 it stays hidden through minimise and restore.
TEST(SimulationWindow, OptionsMinimiseRestoreAndClose)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(header("x", "250", "0") + kSi);
    Quillan1& w = *f.window;
    w.show();
    Quillan4& q = w.stackWindow();
    w.Option2->click();
    EXPECT_TRUE(q.isVisible());
    w.showMinimized();
    ASSERT_TRUE(waitFor([&] { return q.isHidden(); }));
    w.showNormal();
    ASSERT_TRUE(waitFor([&] { return q.isVisible(); }));
    w.Option1->click();
    EXPECT_TRUE(q.isHidden());
    w.showMinimized();
    w.showNormal();
    ASSERT_TRUE(waitFor([&] { return !w.isMinimized(); }));
    EXPECT_TRUE(q.isHidden());

    const auto before = std::filesystem::last_write_time(f.folder.file("quillan.par"));
    const std::string bytes = readFile(f.folder.file("quillan.par"));
    w.Texte1->setText("changed");
    // Closing ends the program once without rewriting quillan.par, whose bytes and write time are
    // unchanged even though the title box changed. The folder still holds that single file.
    w.close();
    EXPECT_EQ(f.ended, 1);
    EXPECT_EQ(readFile(f.folder.file("quillan.par")), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(f.folder.file("quillan.par")), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.folder.path()), std::filesystem::directory_iterator()), 1);
}

// A resize shows the stack window again under Option2, even after Valid hid it. Under Option1 a
// resize leaves it hidden.
TEST(SimulationWindow, ResizingShowsTheStackWindowAgainUnderMonochromator)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(header("x", "250", "0") + kSi);
    Quillan1& w = *f.window;
    w.show();
    Quillan4& q = w.stackWindow();
    w.Option2->click();
    q.Command1->click();  // Valid hides the stack window; "Monochromator" stays selected
    ASSERT_TRUE(q.isHidden());
    w.resize(w.width() + 40, w.height() + 20);
    ASSERT_TRUE(waitFor([&] { return q.isVisible(); }));

    w.Option1->click();
    ASSERT_TRUE(q.isHidden());
    const QSize grown = w.size() + QSize(30, 10);
    w.resize(grown);
    ASSERT_TRUE(waitFor([&] { return w.size() == grown; }));
    // Events are processed once more after the new size is reached, so any pending show would run
    // before the check that the window stays hidden.
    QCoreApplication::processEvents();
    EXPECT_TRUE(q.isHidden());
}

TEST(SimulationWindow, InstalledParameterFileHoldsTheDesignTexts)
{
    testsupport::ScriptedBoxes boxes;
    // The installed parameter file must load without any box and show the design path, title,
    // count 0 and substrate row.
    WindowFixture f(readFile(QUILLAN_DEFAULT_PARAMETERS));
    Quillan1& w = *f.window;
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(w.Texte2->text(), "c:\\data\\tv9999.00");
    EXPECT_EQ(w.Texte1->text(), QString::fromUtf8("SIMULATION DE COURBE DE RÉFLECTIVITÉ"));
    EXPECT_EQ(w.Texte8->text(), "0");
    EXPECT_EQ(cell(w, 1, 0), "Subst");
}

namespace {

// Records what the busy label says each time it comes into sight.
struct ShownTexts : QObject {
    // Texts the label held at each Show event, in order.
    std::vector<QString> texts;
    // Returns false so the label still handles every event as usual; the filter only records.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show) texts.push_back(static_cast<QLabel*>(watched)->text());
        return false;
    }
};

}  // namespace

// From a fresh start the user sets one layer, types -5 into its absorption and presses CalcRef:
// after the refusal the busy label is as it is when no calculation runs (hidden, saying nothing),
// and it says "Running" only while the library runs.
TEST(SimulationWindow, TheBusyLabelSaysRunningOnlyWhileTheCalculationRuns)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(readFile(QUILLAN_DEFAULT_PARAMETERS));
    Quillan1& w = *f.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ShownTexts shown;
    w.Etiquette9->installEventFilter(&shown);
    auto expectIdle = [&](const char* when) {
        EXPECT_TRUE(w.Etiquette9->isHidden()) << when;
        EXPECT_EQ(w.Etiquette9->text().toStdString(), "") << when;
    };
    expectIdle("at start");

    // Typing 1 and pressing Enter sets one layer, giving three rows.
    w.Texte8->selectAll();
    QTest::keyClicks(w.Texte8, "1");
    pressEnter(w.Texte8);
    ASSERT_EQ(w.MSFlexGrid1->rows(), 3);
    platform::FlexGrid& g = *w.MSFlexGrid1;
    // Clicking the centre of model index (0, 1) must leave the current cell on row 1, column 2,
    // the absorption column.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(0, 1)).center());
    ASSERT_EQ(g.row(), 1);
    ASSERT_EQ(g.col(), 2);
    // "-5" typed into the absorption makes CalcRef refuse, naming column Absorb. No call is made
    // and the label is never shown.
    QTest::keyClicks(&g, "-5");
    boxes.answer(Answer::OK);
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("column Absorb"), std::string::npos) << boxes.shown[0].text;
    EXPECT_TRUE(f.calls().empty());
    EXPECT_TRUE(shown.texts.empty());
    expectIdle("after the refusal");

    // With a valid absorption the call runs; the label is shown exactly once, saying "Running",
    // and is idle again afterwards.
    g.setTextMatrix(1, 2, "5");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(f.calls().size(), 1u);
    EXPECT_EQ(shown.texts, std::vector<QString>{"Running"});
    expectIdle("after the calculation");
}
