// Numbers typed into the simulation program's boxes and table cells: a text that is not wholly
// one number is refused with a message naming the box or the cell and what it holds, and
// nothing is computed, drawn, written or changed; what was typed stays.
#include "box_script_guard.h"
#include "platform/picture_box.h"
#include "quillan/quillan4.h"
#include "quillan/quillan5.h"
#include "temp_folder.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <filesystem>

using namespace quillan;
using namespace quillantest;
using platform::Answer;
using testsupport::readFile;

namespace {

// Two layers (Nb 1 and 2, thickness 10 and 20) on Si.
const std::string kTwoLayers = header("c:\\data\\tv1.00", "250", "2") + rowLine(1, 10, 5) + rowLine(2, 20, 5) + kSi;

std::vector<std::string> tableTexts(Quillan1& w)
{
    std::vector<std::string> texts;
    for (int r = 0; r < w.MSFlexGrid1->rows(); ++r)
        for (int c = 0; c < 6; ++c) texts.push_back(cell(w, r, c));
    return texts;
}

}  // namespace

// Enter in "Number of layers (without substrat):" with a text that is not one whole number
// keeps every typed layer and the text; a whole number still adjusts the table.
TEST(TypedNumbers, TheLayerCountBoxRefusesATextThatIsNotOneWholeNumber)
{
    for (const char* typed : {"abc", "", "2O", "3 0", "2.5", "1e0", "4,0", "-"}) {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        WindowFixture f(kTwoLayers);
        Quillan1& w = *f.window;
        w.MSFlexGrid1->setTextMatrix(2, 3, "250");  // a layer typed by the user
        const std::vector<std::string> before = tableTexts(w);
        w.Texte8->setText(typed);
        pressEnter(w.Texte8);
        ASSERT_EQ(boxes.shown.size(), 1u) << typed;
        EXPECT_EQ(boxes.shown[0].text, std::string("The box \"Number of layers (without substrat):\" must hold a whole "
                                                   "number, not \"") + typed + "\".");
        EXPECT_EQ(boxes.shown[0].buttons, platform::Buttons::OK);
        EXPECT_EQ(tableTexts(w), before) << typed;
        EXPECT_EQ(w.Texte8->text(), typed);
    }
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(kTwoLayers);
    Quillan1& w = *f.window;
    w.Texte8->setText(" 1 ");
    pressEnter(w.Texte8);
    EXPECT_EQ(w.MSFlexGrid1->rows(), 3);
    EXPECT_EQ(cell(w, 2, 0), "Subst");
}

// "CalcRef" with a cell that holds no number writes nothing and calls nothing ("5O0" with a
// letter O was computed as 5 A).
TEST(TypedNumbers, CalcRefRefusesACellThatIsNotOneNumber)
{
    struct Case {
        int row, col;
        const char* text;
        std::string message;
    };
    const Case cases[] = {
        {1, 3, "5O0", "The value \"5O0\" of row Lay 1, column Thickness(A), is not a number."},
        {2, 1, "", "The value \"\" of row Lay 2, column Nb(10-6), is not a number."},
        {3, 4, "3A", "The value \"3A\" of row Subst, column Rough(A), is not a number."},
        {2, 2, "1 e-3", "The value \"1 e-3\" of row Lay 2, column Absorb, is not a number."},
    };
    for (const Case& c : cases) {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        WindowFixture f(kTwoLayers);
        const std::string before = readFile(f.folder.file("quillan.par"));
        f.window->MSFlexGrid1->setTextMatrix(c.row, c.col, c.text);
        f.window->calcRef();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.message);
        EXPECT_EQ(readFile(f.folder.file("quillan.par")), before);
        EXPECT_TRUE(f.calls().empty());
        EXPECT_EQ(cell(*f.window, c.row, c.col), c.text);
    }
    // An empty delta Nb, as a parabolic interface leaves it, is 0.
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(kTwoLayers);
    f.window->MSFlexGrid1->setTextMatrix(1, 5, "");
    f.window->calcRef();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(f.calls().size(), 1u);
}

// "CalcRef" with a number that makes no sense where the calculation uses it writes nothing and
// calls nothing, naming the box or cell and the range it takes (lambda min 1e39 wrote an x
// column of asterisks, an absorption of -1 gave R above 1). A negative Nb or delta Nb is taken.
TEST(TypedNumbers, CalcRefRefusesANumberOutOfItsRange)
{
    struct Case {
        int row, col;      // row 0: the box named by col (3 to 9: Texte3 to Texte9)
        const char* text;
        std::string message;  // empty: the calculation runs
    };
    const std::string box = "The box \"";
    const Case cases[] = {
        {0, 3, "0", box + "Theta (degre):\" must hold a number above 0 and up to 90, not \"0\"."},
        {0, 3, "91", box + "Theta (degre):\" must hold a number above 0 and up to 90, not \"91\"."},
        {0, 4, "-1", box + "delta Theta   :\" must hold a number from 0 to .5 (Theta (degre):), not \"-1\"."},
        {0, 4, "1e39", box + "delta Theta   :\" must hold a number from 0 to .5 (Theta (degre):), not \"1e39\"."},
        {0, 5, "1e39", box + "From this lambda min :\" must hold a number from 1E-10 to below 1000000000, not \"1e39\"."},
        {0, 5, "0", box + "From this lambda min :\" must hold a number from 1E-10 to below 1000000000, not \"0\"."},
        {0, 6, "2", box + "Up to this lambda max\" must hold a number above 2.5 (From this lambda min :) and below "
                          "1000000000, not \"2\"."},
        {0, 7, "1e39", box + "Delta lambda:\" must hold a number from 0 to 2.5 (From this lambda min :), not \"1e39\"."},
        {0, 7, "-0.1", box + "Delta lambda:\" must hold a number from 0 to 2.5 (From this lambda min :), not \"-0.1\"."},
        {0, 9, "1", box + "Nb. of points:\" must hold a whole number from 2 to 300, not \"1\"."},
        {0, 9, "301", box + "Nb. of points:\" must hold a whole number from 2 to 300, not \"301\"."},
        {1, 2, "-1", "The value \"-1\" of row Lay 1, column Absorb, is out of range: it takes from 0 to below "
                     "999999.99995."},
        {2, 3, "-1", "The value \"-1\" of row Lay 2, column Thickness(A), is out of range: it takes from 0 to below "
                     "999999.99995."},
        {3, 4, "-3", "The value \"-3\" of row Subst, column Rough(A), is out of range: it takes from 0 to below "
                     "999999.99995."},
        {1, 1, "-0.56", ""},
        {2, 5, "-1.5", ""},
        {0, 4, "0", ""},
        {0, 7, "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::ScriptedBoxes boxes;
        if (!c.message.empty()) boxes.answer(Answer::OK);
        WindowFixture f(kTwoLayers);
        Quillan1& w = *f.window;
        const std::string before = readFile(f.folder.file("quillan.par"));
        if (c.row == 0) {
            QLineEdit* edit = w.findChild<QLineEdit*>(QString("Texte%1").arg(c.col));
            ASSERT_NE(edit, nullptr);
            edit->setText(c.text);
        } else {
            w.MSFlexGrid1->setTextMatrix(c.row, c.col, c.text);
        }
        w.calcRef();
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_EQ(f.calls().size(), 1u);
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.message);
        EXPECT_EQ(readFile(f.folder.file("quillan.par")), before);
        EXPECT_TRUE(f.calls().empty());
    }
}

// The profile is drawn only from numbers: a click on the picture with a cell the drawing uses,
// or a count, that holds no number leaves the last drawing and says why; "Print parameters"
// then prints nothing.
TEST(TypedNumbers, TheProfileAndThePrintRefuseWhatIsNotANumber)
{
    struct Case {
        int row, col;  // row 0: the count box
        const char* text;
        std::string message;
    };
    const Case cases[] = {
        {1, 3, "1O", "The value \"1O\" of row Lay 1, column Thickness(A), is not a number."},
        {2, 1, "x", "The value \"x\" of row Lay 2, column Nb(10-6), is not a number."},
        {3, 4, "", "The value \"\" of row Subst, column Rough(A), is not a number."},
        {0, 0, "2x", "The box \"Number of layers (without substrat):\" must hold a whole number, not \"2x\"."},
    };
    for (const Case& c : cases) {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK).answer(Answer::OK);
        testsupport::TempFolder out;
        WindowFixture f(kTwoLayers);
        Quillan1& w = *f.window;
        const QImage before = w.Picture1->image();
        if (c.row == 0) w.Texte8->setText(c.text);
        else w.MSFlexGrid1->setTextMatrix(c.row, c.col, c.text);
        emit w.Picture1->mouseUp(1, 0, 0, 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.message);
        EXPECT_TRUE(w.Picture1->image() == before);

        const std::string pdf = out.file("print.pdf");
        ::setenv("SUITE_PRINT_TO_PDF", pdf.c_str(), 1);
        w.printParameters();
        ::unsetenv("SUITE_PRINT_TO_PDF");
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, c.message);
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
    // Cells the drawing does not use (absorption, delta Nb, the substrate's thickness) are not
    // looked at.
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(kTwoLayers);
    Quillan1& w = *f.window;
    const QImage before = w.Picture1->image();
    w.MSFlexGrid1->setTextMatrix(1, 2, "a");
    w.MSFlexGrid1->setTextMatrix(1, 5, "b");
    w.MSFlexGrid1->setTextMatrix(3, 3, "c");
    w.MSFlexGrid1->setTextMatrix(1, 1, "5");
    emit w.Picture1->mouseUp(1, 0, 0, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(w.Picture1->image() == before);
}

// The column replace: the answer must be one number (asked again with what was typed), the
// clicked cell must hold one, and cells holding none are not taken for the value replaced.
TEST(TypedNumbers, TheColumnReplaceTakesOnlyNumbers)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(layersFile(3));
    Quillan1& w = *f.window;
    platform::FlexGrid& g = *w.MSFlexGrid1;
    for (auto [r, v] : {std::pair{1, "100"}, {2, "100abc"}, {3, ""}, {4, "100"}}) g.setTextMatrix(r, 3, v);
    select(g, 1, 3, 4, 3);
    w.Command5->click();
    boxes.type("8O").answer(Answer::OK).type("80");
    select(g, 1, 3, 1, 3);
    emit g.Click();
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[1].text, "The box \"Replace 100by :\" must hold one number, not \"8O\".");
    EXPECT_TRUE(boxes.shown[2].input);
    EXPECT_EQ(boxes.shown[2].defaultText, "8O");
    EXPECT_EQ(std::vector<std::string>({cell(w, 1, 3), cell(w, 2, 3), cell(w, 3, 3), cell(w, 4, 3)}),
              (std::vector<std::string>{"80", "100abc", "", "80"}));
    EXPECT_EQ(w.tableEditor().replaceColumn(), 0);

    // A clicked cell that holds no number has no value to replace.
    w.Command5->click();
    boxes.answer(Answer::OK);
    select(g, 2, 3, 2, 3);
    emit g.Click();
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(boxes.shown[3].text, "The value \"100abc\" of row Lay 2, column Thickness(A), is not a number.");
    EXPECT_EQ(cell(w, 2, 3), "100abc");
    EXPECT_EQ(w.tableEditor().replaceColumn(), 0);
    EXPECT_TRUE(w.Command5->isEnabled());
}

// An insertion or an erasure with a count box that holds no number (typed without Enter)
// counts the table's layers.
TEST(TypedNumbers, InsertAndEraseCountTheTableWhenTheBoxHoldsNoNumber)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(layersFile(3));
    Quillan1& w = *f.window;
    w.Texte8->setText("abc");
    boxes.answer(Answer::Yes);
    select(*w.MSFlexGrid1, 2, 1, 2, 1);
    emit w.MSFlexGrid1->KeyDown(46, 0);
    EXPECT_EQ(w.MSFlexGrid1->rows(), 4);
    EXPECT_EQ(w.Texte8->text(), " 2");

    w.runInsertWindow = [](Quillan5& window) { window.show(); };
    w.Texte8->setText("x");
    emit w.MSFlexGrid1->KeyDown(45, 0);
    w.insertWindow()->Command1->click();
    EXPECT_EQ(w.MSFlexGrid1->rows(), 5);
    EXPECT_EQ(w.Texte8->text(), " 3");
}

// A graded interface from a row whose Nb holds no number is refused in the insert window's
// own box; nothing is inserted.
TEST(TypedNumbers, AGradedInterfaceNeedsTheNbOfBothRows)
{
    for (int bad : {1, 2}) {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        WindowFixture f(kTwoLayers);
        Quillan1& w = *f.window;
        w.MSFlexGrid1->setTextMatrix(bad, 1, "4,5");
        w.runInsertWindow = [](Quillan5& window) { window.show(); };
        select(*w.MSFlexGrid1, 2, 1, 2, 1);
        emit w.MSFlexGrid1->KeyDown(45, 0);
        Quillan5& q = *w.insertWindow();
        q.Option3->click();
        q.Command1->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "The value \"4,5\" of row Lay " + std::to_string(bad) +
                                           ", column Nb(10-6), is not a number.");
        EXPECT_EQ(boxes.shown[0].title, "ERROR");
        EXPECT_EQ(w.MSFlexGrid1->rows(), 4);
        EXPECT_FALSE(q.isHidden());
    }
}

// The periodic stack window: N and k must each hold one number, and every stack cell too,
// before the layer table is replaced; a k that is not a number (yet) leaves the stack's rows.
TEST(TypedNumbers, ThePeriodicStackRefusesWhatIsNotANumber)
{
    struct Case {
        const char* k;
        const char* n;
        int row, col;  // a stack cell set to "5O0" (row 0: none)
        std::string message;
    };
    const Case cases[] = {
        {"2", "abc", 0, 0, "The box \"How many time these layers :\" must hold one number, not \"abc\"."},
        {"2", "", 0, 0, "The box \"How many time these layers :\" must hold one number, not \"\"."},
        {"2", "1O", 0, 0, "The box \"How many time these layers :\" must hold one number, not \"1O\"."},
        {"2x", "3", 0, 0, "The box \"Number of different layers :\" must hold one number, not \"2x\"."},
        {"2", "3", 2, 3, "The value \"5O0\" of row L  2, column Thickness (A), is not a number."},
    };
    for (const Case& c : cases) {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        WindowFixture f(kTwoLayers);
        Quillan1& w = *f.window;
        w.Option2->click();
        Quillan4& q = w.stackWindow();
        if (c.row) q.MSFlexGrid1->setTextMatrix(c.row, c.col, "5O0");
        q.Text1->setText(c.n);
        q.Texte8->setText(c.k);
        EXPECT_EQ(q.Texte8->text(), c.k);
        EXPECT_EQ(q.MSFlexGrid1->rows(), 3);
        const std::vector<std::string> before = tableTexts(w);
        q.Command1->click();
        ASSERT_EQ(boxes.shown.size(), 1u) << c.message;
        EXPECT_EQ(boxes.shown[0].text, c.message);
        EXPECT_EQ(tableTexts(w), before);
        EXPECT_EQ(w.Texte8->text(), "2");
        EXPECT_TRUE(q.isVisible());
    }
    // Insert in the stack table while k holds no number counts the stack's rows.
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(kTwoLayers);
    Quillan1& w = *f.window;
    w.Option2->click();
    Quillan4& q = w.stackWindow();
    q.Texte8->setText("3");
    q.Texte8->setText("3a");
    boxes.answer(Answer::Yes);
    select(*q.MSFlexGrid1, 1, 1, 1, 1);
    emit q.MSFlexGrid1->KeyDown(45, 0);
    EXPECT_EQ(q.Texte8->text(), " 4");
    EXPECT_EQ(q.MSFlexGrid1->rows(), 5);
}
