/*
 * Checks the layer table editing in Quillan1: per-column typing limits, clipboard copy and paste,
 * erasing layers with Delete, and the Replace (Command5) and memory (Command6) buttons that follow
 * the selection. It also checks that Insert opens the insert window. Key 67 with modifier 2 copies
 * and key 86 with modifier 2 pastes. Each box answer is queued in ScriptedBoxes before the event
 * that shows the box. The cases show that layersFile(n) gives layer k the cells k, 0, 10k, 5, 0
 * above a substrate of Nb 2.07.
 */
#include "box_script_guard.h"
#include "quillan/quillan5.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>

using namespace quillan;
using namespace quillantest;
using platform::Answer;

namespace {

// Reads column c of every row below the heading, the substrate included.
std::vector<std::string> column(Quillan1& w, int c)
{
    std::vector<std::string> v;
    for (int r = 1; r < w.MSFlexGrid1->rows(); ++r) v.push_back(cell(w, r, c));
    return v;
}

}  // namespace

TEST(LayerTableEditing, TypingKeepsEachColumnsLimit)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(layersFile(2));
    Quillan1& w = *f.window;
    platform::FlexGrid& g = *w.MSFlexGrid1;
    // Columns 1 to 5 hold at most 9, 7, 11, 12 and 9 characters, so fifteen typed digits are cut
    // to these lengths.
    const std::size_t limits[] = {9, 7, 11, 12, 9};
    for (int c = 1; c <= 5; ++c) {
        g.setTextMatrix(1, c, "");
        select(g, 1, c, 1, c);
        for (int i = 0; i < 15; ++i) emit g.KeyPress('5');
        EXPECT_EQ(cell(w, 1, c), std::string(limits[c - 1], '5')) << c;
    }
    g.setTextMatrix(2, 3, " 7 ");
    select(g, 2, 3, 2, 3);
    // Backspace trims the cell's spaces before removing its last character: " 7 " becomes empty
    // and " 12.5 " becomes "12.".
    emit g.KeyPress(8);
    EXPECT_EQ(cell(w, 2, 3), "");
    g.setTextMatrix(2, 3, " 12.5 ");
    emit g.KeyPress(8);
    EXPECT_EQ(cell(w, 2, 3), "12.");
    // The control characters 3, 22 and 13 (Ctrl+C, Ctrl+V, Enter) leave the cell unchanged.
    for (int ch : {3, 22, 13}) emit g.KeyPress(ch);
    EXPECT_EQ(cell(w, 2, 3), "12.");
    // Nothing on the heading row or in the label column.
    select(g, 0, 2, 0, 2);
    emit g.KeyPress('1');
    EXPECT_EQ(cell(w, 0, 2), "Absorb");
    select(g, 1, 0, 1, 0);
    emit g.KeyPress('1');
    EXPECT_EQ(cell(w, 1, 0), "Lay 1");
}

TEST(LayerTableEditing, CopyAndPasteCompareSizes)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(layersFile(6));
    Quillan1& w = *f.window;
    platform::FlexGrid& g = *w.MSFlexGrid1;
    select(g, 2, 1, 3, 5);
    emit g.KeyDown(67, 2);
    // Copied cells are joined by tabs and rows by a lone CR, with no line end after the last row.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), " 2\t 0\t 20\t 5\t 0\r 3\t 0\t 30\t 5\t 0");

    // CRLF, LF and CR line ends all paste alike, and a trailing line end adds no row. A selection
    // drawn from (6,5) back to (5,1) is read as rows 5–6, columns 1–5. The corner cells are
    // restored after each paste.
    for (const char* text : {"a\tb\tc\td\te\r\nf\tg\th\ti\tj\r\n", "a\tb\tc\td\te\nf\tg\th\ti\tj\n", "a\tb\tc\td\te\rf\tg\th\ti\tj"}) {
        QGuiApplication::clipboard()->setText(text);
        select(g, 6, 5, 5, 1);  // drawn upwards and leftwards
        emit g.KeyDown(86, 2);
        EXPECT_EQ(cell(w, 5, 1), "a") << text;
        EXPECT_EQ(cell(w, 6, 5), "j") << text;
        g.setTextMatrix(5, 1, " 5");
        g.setTextMatrix(6, 5, " 0");
    }
    EXPECT_TRUE(boxes.shown.empty());

    struct Case {
        const char* text;
        int r1, r2;
        std::string message;
    };
    // The second text holds five cells over two lines, so the clipboard width is reported as 5/2 =
    // 2.5.
    const std::vector<Case> cases = {
        {"a\tb\tc\td\te\r\nf\tg\th\ti\tj\r\n", 5, 7,
         "Selection of a different size than in clipboard\r               lines collums\r"
         "Selection    : 3       5\rClipboard    : 2       5\r\r          Paste impossible"},
        {"1\t2\r3\t4\t5", 5, 6,
         "Selection of a different size than in clipboard\r               lines collums\r"
         "Selection    : 2       5\rClipboard    : 2       2.5\r\r          Paste impossible"},
    };
    for (const Case& c : cases) {
        boxes.answer(Answer::OK);
        QGuiApplication::clipboard()->setText(c.text);
        select(g, c.r1, 1, c.r2, 5);
        emit g.KeyDown(86, 2);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back().text, c.message);
        EXPECT_EQ(boxes.shown.back().title, "Warning");
        EXPECT_EQ(boxes.shown.back().buttons, platform::Buttons::OK);
        // A refused paste leaves the table untouched.
        EXPECT_EQ(cell(w, 5, 1), " 5");
    }
}

TEST(LayerTableEditing, DeleteErasesLayersButNeverTheSubstrate)
{
    for (bool upwards : {false, true}) {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::Yes);
        WindowFixture f(layersFile(5));
        Quillan1& w = *f.window;
        platform::FlexGrid& g = *w.MSFlexGrid1;
        if (upwards) select(g, 4, 1, 2, 5);
        else select(g, 2, 1, 4, 5);
        emit g.KeyDown(46, 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, upwards ? "Erase layers  4 to 2 ?" : "Erase layers  2 to 4 ?");
        EXPECT_EQ(boxes.shown[0].title, "Erasing layers");
        EXPECT_EQ(boxes.shown[0].buttons, platform::Buttons::YesNo);
        EXPECT_EQ(boxes.shown[0].defaultButton, 2);
        // Rows 2–4 are erased. The former layer 5 keeps its Nb 5 but is relabeled " 2", the count
        // becomes 2, and the cursor goes to column 0.
        EXPECT_EQ(column(w, 0), (std::vector<std::string>{"Lay 1", " 2", "Subst"}));
        EXPECT_EQ(column(w, 1), (std::vector<std::string>{" 1", " 5", " 2.07"}));
        EXPECT_EQ(w.Texte8->text(), " 2");
        EXPECT_EQ(g.col(), 0);
    }
    {
        // A selection down to the substrate erases and names the layers only.
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::Yes);
        WindowFixture f(layersFile(3));
        Quillan1& w = *f.window;
        select(*w.MSFlexGrid1, 2, 1, 4, 5);
        emit w.MSFlexGrid1->KeyDown(46, 0);
        // Row 4 is the substrate, so the box names only layers 2 to 3 and the substrate stays.
        EXPECT_EQ(boxes.shown[0].text, "Erase layers  2 to 3 ?");
        EXPECT_EQ(column(w, 0), (std::vector<std::string>{"Lay 1", "Subst"}));
        EXPECT_EQ(column(w, 1), (std::vector<std::string>{" 1", " 2.07"}));
        EXPECT_EQ(w.Texte8->text(), " 1");
    }
    {
        // No erases nothing; Delete on the substrate row asks nothing; the count stays at 0 or more.
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::No);
        WindowFixture f(layersFile(3));
        Quillan1& w = *f.window;
        select(*w.MSFlexGrid1, 1, 1, 1, 1);
        emit w.MSFlexGrid1->KeyDown(46, 0);
        // After No, all rows remain. Delete on the substrate row alone shows no box, so one box
        // has been shown in all.
        EXPECT_EQ(w.MSFlexGrid1->rows(), 5);
        select(*w.MSFlexGrid1, 4, 1, 4, 1);
        emit w.MSFlexGrid1->KeyDown(46, 0);
        EXPECT_EQ(boxes.shown.size(), 1u);
        w.Texte8->setText("1");
        // Erasing two rows from a count of 1 stops the count at 0.
        w.tableEditor().eraseRows(1, 2);
        EXPECT_EQ(w.Texte8->text(), " 0");
    }
}

TEST(LayerTableEditing, ButtonsFollowTheSelection)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(layersFile(4));
    Quillan1& w = *f.window;
    platform::FlexGrid& g = *w.MSFlexGrid1;
    select(g, 1, 3, 5, 3);  // a whole value column
    // Replace shows for one value column selected from row 1 to the substrate; memory shows for
    // whole rows across all five values.
    EXPECT_FALSE(w.Command5->isHidden());
    EXPECT_TRUE(w.Command6->isHidden());
    select(g, 2, 1, 3, 5);  // rows 2 and 3, all five values
    EXPECT_TRUE(w.Command5->isHidden());
    EXPECT_FALSE(w.Command6->isHidden());
    select(g, 2, 2, 2, 2);
    EXPECT_TRUE(w.Command5->isHidden());
    EXPECT_TRUE(w.Command6->isHidden());
    select(g, 1, 0, 5, 0);  // the label column is no value column
    EXPECT_TRUE(w.Command5->isHidden());
}

TEST(LayerTableEditing, ColumnReplace)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(layersFile(3));
    Quillan1& w = *f.window;
    // Moving the window off the origin tests the box position: frame pixels × 15, plus 500 and
    // 1500 twips.
    w.move(200, 100);
    platform::FlexGrid& g = *w.MSFlexGrid1;
    // The values 100.005 and " 99.995" are replaced along with 100, but 50 is not.
    for (auto [r, v] : {std::pair{1, "100"}, {2, "100.005"}, {3, "50"}, {4, " 99.995"}}) g.setTextMatrix(r, 3, v);
    select(g, 1, 3, 4, 3);
    // The first click arms Replace on column 3, and the button stays disabled until a cell is
    // chosen.
    w.Command5->click();
    EXPECT_EQ(w.Command5->text(), "Clic / Change");
    EXPECT_FALSE(w.Command5->isEnabled());
    EXPECT_EQ(w.tableEditor().replaceColumn(), 3);

    // The answer 80 is queued before Enter shows the input box, which offers the chosen cell's
    // value as its default.
    boxes.type("80");
    select(g, 1, 3, 1, 3);
    emit g.KeyDown(13, 0);  // Enter acts as a click
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].input);
    EXPECT_EQ(boxes.shown[0].text, "Remplace on all the collumn");
    EXPECT_EQ(boxes.shown[0].title, "Replace 100by :");
    EXPECT_EQ(boxes.shown[0].defaultText, "100");
    EXPECT_EQ(boxes.shown[0].xTwips, w.frameGeometry().left() * 15 + 500);
    EXPECT_EQ(boxes.shown[0].yTwips, w.frameGeometry().top() * 15 + 1500);
    EXPECT_EQ(column(w, 3), (std::vector<std::string>{"80", "80", "50", "80"}));
    EXPECT_EQ(w.Command5->text(), "Replace");
    EXPECT_TRUE(w.Command5->isEnabled());
    EXPECT_EQ(w.tableEditor().replaceColumn(), 0);

    // Cancel disarms and changes nothing.
    w.Command5->click();
    boxes.cancel();
    emit g.Click();
    EXPECT_EQ(w.tableEditor().replaceColumn(), 0);
    EXPECT_EQ(column(w, 3), (std::vector<std::string>{"80", "80", "50", "80"}));

    // Idle, a click with the heading row current extends the selection to the last row.
    select(g, 0, 2, 0, 2);
    emit g.Click();
    EXPECT_EQ(g.rowSel(), 4);
    // That idle click shows no box: the two boxes counted are the replace box and the cancelled
    // one.
    EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST(LayerTableEditing, LayerMemoryEnablesTheInsertWindowsOption)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(layersFile(5));
    Quillan1& w = *f.window;
    EXPECT_EQ(w.insertWindow(), nullptr);
    // The block drawn from row 5 up to row 3 is stored top-down in clipboard form. Storing it
    // creates the insert window, hidden, with Option2 enabled.
    select(*w.MSFlexGrid1, 5, 1, 3, 5);
    w.Command6->click();
    EXPECT_EQ(w.tableEditor().memoryCount(), 3);
    EXPECT_EQ(w.tableEditor().memoryText(), " 3\t 0\t 30\t 5\t 0\r 4\t 0\t 40\t 5\t 0\r 5\t 0\t 50\t 5\t 0");
    ASSERT_NE(w.insertWindow(), nullptr);
    EXPECT_TRUE(w.insertWindow()->isHidden());
    EXPECT_TRUE(w.insertWindow()->Option2->isEnabled());
}

TEST(LayerTableEditing, InsertKeyOpensTheInsertWindowForOneRow)
{
    testsupport::ScriptedBoxes boxes;
    WindowFixture f(layersFile(3));
    Quillan1& w = *f.window;
    int opened = 0;
    // Swapped in so the test counts openings instead of running the window, checking that it is
    // modal and titled.
    w.runInsertWindow = [&](Quillan5& window) {
        ++opened;
        EXPECT_EQ(window.windowTitle(), "Insert layers");
        EXPECT_TRUE(window.isModal());
    };
    select(*w.MSFlexGrid1, 2, 1, 3, 1);
    // Insert opens the window only for a single-row selection and only with no modifier.
    emit w.MSFlexGrid1->KeyDown(45, 0);
    EXPECT_EQ(opened, 0);
    select(*w.MSFlexGrid1, 2, 1, 2, 1);
    emit w.MSFlexGrid1->KeyDown(45, 2);
    EXPECT_EQ(opened, 0);
    emit w.MSFlexGrid1->KeyDown(45, 0);
    EXPECT_EQ(opened, 1);
}
