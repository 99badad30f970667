/*
 * Tests the editing of the layer grid in the fitting window. Each test builds a WindowFixture and
 * drives the Brinmol1 widgets as a user would: the Text16 box, the MSFlexGrid2 layer grid,
 * MSFlexGrid1 and the Command7 to Command9 buttons, by emitting their signals. It then checks the
 * grid's text and row count, which buttons are shown or enabled, and the message boxes.
 * ScriptedBoxes records each box shown and supplies the answers queued on it in order.
 */
#include "brinmol/layer_grid_editing.h"

#include "box_script_guard.h"
#include "platform/flex_grid.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace brinmol;
using namespace brinmol::test;
using platform::Answer;

namespace {

// Sets the current cell, then the far corner of the selection; select(g, 1, 6, g.rows() - 1, 6)
// covers column 6 from row 1 to the last row.
void select(platform::FlexGrid& g, int row, int col, int rowSel, int colSel)
{
    g.setRow(row);
    g.setCol(col);
    g.setRowSel(rowSel);
    g.setColSel(colSel);
}

// Sets the box's text and then emits returnPressed, as Enter would; the tests rely on this
// emission to have the count applied.
void typeLayerCount(Brinmol1& w, const char* text)
{
    w.Text16->setText(text);
    emit w.Text16->returnPressed();
}

}  // namespace

TEST(LayerGridEditing, LayerCountFrom0To200)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    platform::FlexGrid& g = *w.MSFlexGrid2;
    typeLayerCount(w, "5");
    // The grid holds the count plus two rows, a header row 0 and a last "Substrat" row: 5 gives 7,
    // 200 gives 202 and 0 gives 2.
    ASSERT_EQ(g.rows(), 7);
    EXPECT_EQ(g.textMatrix(4, 0), "Layer 4");
    EXPECT_EQ(g.textMatrix(5, 0), "Layer 5");
    EXPECT_EQ(g.textMatrix(5, 1), "1.0");
    EXPECT_EQ(g.textMatrix(5, 5), "100.0");
    EXPECT_EQ(g.textMatrix(5, 10), "0");
    EXPECT_EQ(g.textMatrix(6, 0), "Substrat");
    typeLayerCount(w, "200");
    EXPECT_EQ(g.rows(), 202);
    typeLayerCount(w, "1");
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.textMatrix(1, 0), "Layer 1");
    EXPECT_EQ(g.textMatrix(2, 0), "Substrat");
    typeLayerCount(w, "0");
    EXPECT_EQ(g.rows(), 2);
    EXPECT_EQ(g.textMatrix(1, 0), "Substrat");
    typeLayerCount(w, "4");
    EXPECT_EQ(w.Text16->text(), "4");
    EXPECT_EQ(g.rows(), 6);
}

// A count outside 0 to 200, or with a fraction, deletes or invents no layer: it is refused,
// naming the range, and the box keeps the slip to be mended (-1 was taken as 0, 1e39 as 200).
TEST(LayerGridEditing, ALayerCountOutOfRangeKeepsTheLayers)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    platform::FlexGrid& g = *w.MSFlexGrid2;
    // Recorded so that each refused count can be shown to leave this cell unchanged.
    const std::string secondLayer = g.textMatrix(2, 5);
    for (const char* typed : {"-1", "-3", "201", "250", "1e39", "2.6", "-0.5"}) {
        SCOPED_TRACE(typed);
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        typeLayerCount(w, typed);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, std::string("\"") + typed +
                                           "\" in \"Nb of layers :\" is out of range: it takes a whole number from 0 "
                                           "to 200.\r\nThe layers are kept.");
        EXPECT_EQ(boxes.shown[0].title, "Warning");
        // The fixture starts with 5 rows, that is 3 layers, and a refused count keeps them.
        EXPECT_EQ(g.rows(), 5);
        EXPECT_EQ(g.textMatrix(2, 5), secondLayer);
        // The slip stays in the box as typed, so the user can mend it.
        EXPECT_EQ(w.Text16->text().toStdString(), typed);
    }
}

// A count that is not one number deletes nothing: the layers stay, the box keeps the slip.
TEST(LayerGridEditing, ALayerCountThatIsNotANumberKeepsTheLayers)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    platform::FlexGrid& g = *w.MSFlexGrid2;
    const std::string secondLayer = g.textMatrix(2, 5);
    for (const char* typed : {"none", "abc", "", " ", "5O", "2,5", "1 0", "1e"}) {
        SCOPED_TRACE(typed);
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        typeLayerCount(w, typed);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  std::string("\"") + typed + "\" in \"Nb of layers :\" is not a number.\r\nThe layers are kept.");
        EXPECT_EQ(boxes.shown[0].title, "Warning");
        EXPECT_EQ(g.rows(), 5);
        EXPECT_EQ(g.textMatrix(2, 5), secondLayer);
        EXPECT_EQ(w.Text16->text().toStdString(), typed);
    }
    // Blanks around a number are accepted: " 2 " gives 2 layers, so 4 rows.
    typeLayerCount(w, " 2 ");  // blanks around are no slip
    EXPECT_EQ(g.rows(), 4);
}

TEST(LayerGridEditing, TypingRespectsTheColumnLimits)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    platform::FlexGrid& g = *w.MSFlexGrid2;
    g.setRow(2);
    g.setCol(5);  // "100" + "456" fills 6, then nothing more
    // '7' is refused because the cell already holds 6 characters.
    for (char c : std::string("4567")) emit g.KeyPress(c);
    EXPECT_EQ(g.textMatrix(2, 5), "100456");
    // Key code 8 is backspace, which drops the last character.
    emit g.KeyPress(8);
    EXPECT_EQ(g.textMatrix(2, 5), "10045");
    g.setCol(6);
    // Column 6 is a mark column: a digit key sets "X" there rather than the digit.
    emit g.KeyPress('1');
    EXPECT_EQ(g.textMatrix(2, 6), "X");
    g.setCol(9);
    // Column 9 takes no typed digit and stays empty.
    emit g.KeyPress('1');
    EXPECT_EQ(g.textMatrix(2, 9), "");
    platform::FlexGrid& range = *w.MSFlexGrid1;
    range.setRow(1);
    range.setCol(2);
    for (char c : std::string("123456789")) emit range.KeyPress(c);
    // Only "123" of the nine digits lands in the range grid; the rest are dropped at the cell's
    // limit.
    EXPECT_EQ(range.textMatrix(1, 2), " 1000123");
}

TEST(LayerGridEditing, MarksToggleByCellAndByColumn)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    platform::FlexGrid& g = *w.MSFlexGrid2;
    // A click on a single mark cell toggles it from "X" to " ", and a second click toggles it
    // back.
    select(g, 3, 2, 3, 2);
    emit g.Click();
    EXPECT_EQ(g.textMatrix(3, 2), " ");
    emit g.Click();
    EXPECT_EQ(g.textMatrix(3, 2), "X");
    // the whole column 6, from a first row reading "X" after the toggle of step one
    g.setTextMatrix(1, 6, "X");
    select(g, 1, 6, g.rows() - 1, 6);
    emit g.Click();
    for (int r = 1; r < g.rows(); ++r) EXPECT_EQ(g.textMatrix(r, 6), " ") << r;
    // The header row is left out of a column toggle.
    EXPECT_EQ(g.textMatrix(0, 6), "");
    EXPECT_TRUE(w.Command7->isHidden());  // not for a fit mark column
    // Selecting the thickness column 5 shows Command7, which a mark column leaves hidden.
    select(g, 1, 5, g.rows() - 1, 5);
    emit g.Click();
    EXPECT_FALSE(w.Command7->isHidden());
    // A block of rows and columns shows Command8, which copies the rows.
    select(g, 2, 1, 3, 10);
    emit g.Click();
    EXPECT_FALSE(w.Command8->isHidden());
}

TEST(LayerGridEditing, ReplaceOverTheWholeColumn)
{
    FitSetup s = exampleSetup();
    // Row 1 gets "100.5" and row 3 gets "101"; after the replacement row 1 also reads "120", while
    // row 3 keeps "101".
    s.layers[0][ThicknessColumn] = "100.5";
    s.layers[2][ThicknessColumn] = "101";
    WindowFixture f(s);
    Brinmol1& w = *f.window;
    platform::FlexGrid& g = *w.MSFlexGrid2;
    select(g, 2, 5, 2, 5);
    // The click puts Command7 into a waiting state, disabled and captioned "Clic / Change", and
    // the next grid click asks for the replacement value.
    w.Command7->click();
    EXPECT_FALSE(w.Command7->isEnabled());
    EXPECT_EQ(w.Command7->text(), "Clic / Change");
    testsupport::ScriptedBoxes boxes;
    boxes.type("120");
    emit g.Click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Replacer 100by :");
    EXPECT_EQ(boxes.shown[0].title, "Replacement on the whole collumn");
    EXPECT_EQ(boxes.shown[0].defaultText, "100");
    EXPECT_EQ(g.textMatrix(1, 5), "120");
    EXPECT_EQ(g.textMatrix(2, 5), "120");
    EXPECT_EQ(g.textMatrix(3, 5), "101");
    EXPECT_TRUE(w.Command7->isEnabled());
    EXPECT_EQ(w.Command7->text(), "Replace");
    // The editor leaves the replace mode once the replacement is done.
    EXPECT_EQ(w.layerGridEditor().replaceColumn(), 0);
}

TEST(LayerGridEditing, PasteChecksTheSizeOfTheSelection)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    platform::FlexGrid& g = *w.MSFlexGrid2;
    // A 2 by 2 block: cells separated by tabs, rows ended by CRLF.
    QGuiApplication::clipboard()->setText("7\t8\r\n9\t10\r\n");
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK).answer(Answer::Yes);
    // 2 rows by 3 columns against the clipboard's 2 by 2: the warning refuses the paste and the
    // cell keeps its text.
    select(g, 1, 3, 2, 5);
    // Key 86 ('V') with shift state 2 is Ctrl+V, as 67 with 2 is Ctrl+C below.
    emit g.KeyDown(86, 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Warning");
    EXPECT_EQ(boxes.shown[0].text,
              "Selection of a different size than clipboard\r                  lines  collumns\r"
              "Selection : 2       3\rClipboard : 2       2\r\r          Paste impossible");
    EXPECT_EQ(g.textMatrix(1, 3), ".000E+0");
    // The sizes now match; the "More than 1 collumn" box is answered Yes and the paste goes
    // through.
    select(g, 1, 3, 2, 4);
    emit g.KeyDown(86, 2);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text.rfind("More than 1 collumn selected\r", 0), 0u);
    EXPECT_EQ(g.textMatrix(1, 3), "7");
    EXPECT_EQ(g.textMatrix(2, 4), "10");
    // Ctrl+C puts the selection on the system clipboard
    select(g, 2, 5, 3, 5);
    emit g.KeyDown(67, 2);
    // The copied cells of one column are joined by "\r", with no trailing separator.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "100\r50");
}

TEST(LayerGridEditing, InsertCopyAndDeleteKeepTheSubstrate)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    platform::FlexGrid& g = *w.MSFlexGrid2;
    select(g, 3, 1, 3, 1);
    emit g.KeyDown(45, 0);  // one default row above row 3
    ASSERT_EQ(g.rows(), 6);
    EXPECT_EQ(g.textMatrix(3, 0), "Lay 3");
    EXPECT_EQ(g.textMatrix(4, 0), "Lay 4");
    EXPECT_EQ(g.textMatrix(3, 1), "1");
    EXPECT_EQ(g.textMatrix(3, 5), "100");
    EXPECT_EQ(g.textMatrix(5, 0), "Substrat");
    // The layer count box follows the insert, written with a leading blank.
    EXPECT_EQ(w.Text16->text(), " 4");

    // copy rows 1 and 2, insert them above row 2
    select(g, 1, 1, 2, 10);
    w.Command8->click();
    EXPECT_FALSE(w.Command9->isHidden());
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK).answer(Answer::Yes).answer(Answer::Yes);
    // Command9 shows the clipboard in a box, answered OK.
    w.Command9->click();
    EXPECT_EQ(boxes.shown[0].title, "Current clipboard");
    select(g, 2, 1, 2, 1);
    // With rows held by Command8, Insert asks whether to insert them; the answer Yes adds 2 rows,
    // taking 6 rows to 8.
    emit g.KeyDown(45, 0);
    EXPECT_EQ(boxes.shown[1].text, "I insert above, the  2 layers which are in clipboard ?");
    ASSERT_EQ(g.rows(), 8);
    EXPECT_EQ(g.textMatrix(3, 1), "2.07");
    EXPECT_EQ(w.Text16->text(), " 6");

    // a selection that reaches the substrate deletes the layers above it only
    select(g, 5, 1, 7, 1);
    // Key 46 is Delete; rows 5 to 7 reach the substrate row 7, so only rows 5 and 6 go, taking 8
    // rows to 6.
    emit g.KeyDown(46, 0);
    EXPECT_EQ(boxes.shown[2].text, "I erase layers from  5 to 6 ?");
    // The confirmation box has its default on button 2.
    EXPECT_EQ(boxes.shown[2].defaultButton, 2);
    ASSERT_EQ(g.rows(), 6);
    EXPECT_EQ(g.textMatrix(5, 0), "Substrat");
    EXPECT_EQ(g.textMatrix(5, 1), "2.07");
    EXPECT_EQ(w.Text16->text(), " 4");
}
