/*
 * Tests the periodic stack window that the main simulation window opens. Its grid follows the
 * typed count of distinct layers. Valid (Command1) either repeats the stack a given number of
 * times into the main layer table or refuses through a message box. Key codes 45 and 46 insert or
 * delete a stack row after a Yes. Each test creates ScriptedBoxes first, so every box shown while
 * StackFixture loads a one-layer file and shows the stack window is recorded and answered from its
 * queue.
 */
#include "box_script_guard.h"
#include "quillan/quillan4.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>

using namespace quillan;
using namespace quillantest;
using platform::Answer;

namespace {

// Reads column c from row 1 to the last row, skipping heading row 0, so a two-row stack gives two
// strings and tests can compare a whole column at once.
std::vector<std::string> stackColumn(Quillan4& q, int c)
{
    std::vector<std::string> v;
    for (int r = 1; r < q.MSFlexGrid1->rows(); ++r) v.push_back(q.MSFlexGrid1->textMatrix(r, c));
    return v;
}

// One Ni layer on Si, the stack window shown.
struct StackFixture {
    // The file holds one Ni layer and the Si substrate. Clicking Option2 here shows the stack
    // window, so every test starts with it visible.
    StackFixture() : f(header("x", "250", "1") + kNi + kSi)
    {
        f.window->Option2->click();
    }
    Quillan1& w() { return *f.window; }
    // Both accessors return objects owned by f, so the references stay valid only while the
    // fixture lives.
    Quillan4& q() { return f.window->stackWindow(); }
    WindowFixture f;
};

}  // namespace

// With the default count of 2, row 1 copies layer 1 of the main table and row 2 copies the
// substrate. Growing the count keeps typed cells and fills new rows with design values.
TEST(PeriodicStack, RowsFollowTheCountAndTakeTheLayerTablesValues)
{
    testsupport::ScriptedBoxes boxes;
    StackFixture x;
    Quillan4& q = x.q();
    EXPECT_TRUE(q.isVisible());
    EXPECT_EQ(stackColumn(q, 0), (std::vector<std::string>{"L  1", "L  2"}));
    EXPECT_EQ(stackColumn(q, 1), (std::vector<std::string>{" 9.4", " 2.07"}));  // layer 1, then the substrate
    EXPECT_EQ(stackColumn(q, 3), (std::vector<std::string>{" 200", " 0"}));
    // The cell is edited before the count changes, to show that existing rows keep typed text
    // instead of being refilled from the layer table.
    q.MSFlexGrid1->setTextMatrix(1, 1, "7");
    q.Texte8->setText("3");
    EXPECT_EQ(stackColumn(q, 1), (std::vector<std::string>{"7", " 2.07", "1.0"}));
    EXPECT_EQ(q.MSFlexGrid1->textMatrix(3, 3), "100.0");
    // Empty, 0 and 1 are each corrected to 2 in the box itself, so the grid keeps its heading plus
    // two rows.
    for (const char* typed : {"", "0", "1"}) {
        q.Texte8->setText(typed);
        EXPECT_EQ(q.Texte8->text(), "2") << typed;
        EXPECT_EQ(q.MSFlexGrid1->rows(), 3) << typed;
    }
    // 35 is clamped to 20, giving 21 rows; the new last row is labelled "L  20" and holds "0" in
    // column 5.
    q.Texte8->setText("35");
    EXPECT_EQ(q.Texte8->text(), "20");
    EXPECT_EQ(q.MSFlexGrid1->rows(), 21);
    EXPECT_EQ(q.MSFlexGrid1->textMatrix(20, 0), "L  20");
    EXPECT_EQ(q.MSFlexGrid1->textMatrix(20, 5), "0");
}

// Three distinct layers repeated 4 times become 12 main-table layers: heading, 12 rows and
// substrate make 14 rows. The first row label is "Lay 1", later ones are bare numbers and the last
// is "Subst".
TEST(PeriodicStack, ValidRepeatsTheStackIntoTheLayerTable)
{
    testsupport::ScriptedBoxes boxes;
    StackFixture x;
    Quillan1& w = x.w();
    Quillan4& q = x.q();
    q.Texte8->setText("3");
    // Cell (j, c) holds 10*j+c, so every copied cell shows its source. Main row m takes stack row
    // (m-1)%3+1; for example m=4 gives stack row 1, cells "11" to "15".
    for (int j = 1; j <= 3; ++j)
        for (int c = 1; c <= 5; ++c) q.MSFlexGrid1->setTextMatrix(j, c, std::to_string(10 * j + c));
    q.Text1->setText("4");
    q.Command1->click();
    EXPECT_TRUE(q.isHidden());
    EXPECT_EQ(w.Texte8->text(), " 12");
    ASSERT_EQ(w.MSFlexGrid1->rows(), 14);
    for (int m = 1; m <= 12; ++m)
        for (int c = 1; c <= 5; ++c) EXPECT_EQ(cell(w, m, c), std::to_string(10 * ((m - 1) % 3 + 1) + c)) << m;
    EXPECT_EQ(cell(w, 1, 0), "Lay 1");
    EXPECT_EQ(cell(w, 12, 0), " 12");
    EXPECT_EQ(cell(w, 13, 0), "Subst");
    EXPECT_EQ(cell(w, 13, 1), " 2.07");
    EXPECT_EQ(w.MSFlexGrid1->row(), 13);  // the profile was drawn

    // A repeat count of 0 is accepted and leaves only the substrate row with count " 0"; neither
    // Valid shows a box.
    q.show();
    q.Text1->setText("0");
    q.Command1->click();
    EXPECT_EQ(w.Texte8->text(), " 0");
    ASSERT_EQ(w.MSFlexGrid1->rows(), 2);
    EXPECT_EQ(cell(w, 1, 0), "Subst");
    EXPECT_TRUE(boxes.shown.empty());
}

// 167 repeats of 3 layers would give 501, and the box names 500. "1.5" and "-1" are refused as not
// whole numbers.
TEST(PeriodicStack, ValidRefusesCountsItCannotHonour)
{
    for (const char* n : {"167", "1.5", "-1"}) {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::OK);
        StackFixture x;
        x.q().Texte8->setText("3");
        x.q().Text1->setText(n);
        x.q().Command1->click();
        ASSERT_EQ(boxes.shown.size(), 1u) << n;
        EXPECT_NE(boxes.shown[0].text.find(std::string(n) == "167" ? "500" : "whole number"), std::string::npos)
            << boxes.shown[0].text;
        // After each refusal the main table is untouched (count "1", three rows) and the stack
        // window stays open for correction.
        EXPECT_EQ(x.w().Texte8->text(), "1");
        EXPECT_EQ(x.w().MSFlexGrid1->rows(), 3);
        EXPECT_TRUE(x.q().isVisible());
    }
}

// A stack cell out of its range (a negative thickness, roughness or absorption) goes no further
// than the stack: named with its range, and the layer table stays.
TEST(PeriodicStack, ValidRefusesACellOutOfItsRange)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    StackFixture x;
    x.q().Texte8->setText("1");
    x.q().Text1->setText("2");
    // Column 3 is the thickness column (" 200" in the first test). The message must quote "-10"
    // and give its range.
    x.q().MSFlexGrid1->setTextMatrix(1, 3, "-10");
    x.q().Command1->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("\"-10\""), std::string::npos) << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find("is out of range: it takes from 0 to below 999999.99995."), std::string::npos)
        << boxes.shown[0].text;
    EXPECT_EQ(x.w().Texte8->text(), "1");
    EXPECT_EQ(x.w().MSFlexGrid1->rows(), 3);
}

// 2.5 is not applied to the grid, which keeps three rows. Valid then refuses it as not whole, and
// the main table stays as it was.
TEST(PeriodicStack, AFractionalNumberOfDifferentLayersIsRefused)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::OK);
    StackFixture x;
    x.q().Texte8->setText("2.5");
    EXPECT_EQ(x.q().MSFlexGrid1->rows(), 3);
    x.q().Text1->setText("2");
    x.q().Command1->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("whole number"), std::string::npos);
    EXPECT_EQ(x.w().MSFlexGrid1->rows(), 3);
}

// At the maximum count of 20, inserting above row 5 moves the last row's values there and shifts
// rows 5 to 19 down one, so the count stays 20.
TEST(PeriodicStack, InsertMovesTheLastRowAboveTheSelectedOne)
{
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::Yes);
        StackFixture x;
        Quillan4& q = x.q();
        q.Texte8->setText("20");
        for (int j = 1; j <= 20; ++j) q.MSFlexGrid1->setTextMatrix(j, 3, "t" + std::to_string(j));
        select(*q.MSFlexGrid1, 5, 3, 5, 3);
        emit q.MSFlexGrid1->KeyDown(45, 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Insert a layer above the selected one ?");
        EXPECT_EQ(boxes.shown[0].title, "Insert layers");
        EXPECT_EQ(boxes.shown[0].buttons, platform::Buttons::YesNo);
        EXPECT_EQ(boxes.shown[0].defaultButton, 2);
        EXPECT_EQ(q.Texte8->text(), "20");
        ASSERT_EQ(q.MSFlexGrid1->rows(), 21);
        std::vector<std::string> expected;
        for (int j : {1, 2, 3, 4, 20, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19})
            expected.push_back("t" + std::to_string(j));
        EXPECT_EQ(stackColumn(q, 3), expected);
        // Row labels are rewritten after the move, so row 5 reads "L  5" although it now holds
        // t20.
        EXPECT_EQ(q.MSFlexGrid1->textMatrix(5, 0), "L  5");
    }
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::Yes);
        StackFixture x;
        Quillan4& q = x.q();
        q.Texte8->setText("3");
        select(*q.MSFlexGrid1, 2, 1, 2, 1);
        emit q.MSFlexGrid1->KeyDown(45, 0);
        // Below the maximum an insert adds a row instead: the count becomes " 4", a design row
        // with "1.0" appears at row 2, and the substrate-derived row moves to row 3.
        EXPECT_EQ(q.Texte8->text(), " 4");
        EXPECT_EQ(stackColumn(q, 1), (std::vector<std::string>{" 9.4", "1.0", " 2.07", "1.0"}));
        EXPECT_EQ(stackColumn(q, 0), (std::vector<std::string>{"L  1", "L  2", "L  3", "L  4"}));
    }
}

TEST(PeriodicStack, DeleteAtTwoRowsKeepsTwo)
{
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::Yes);
    StackFixture x;
    Quillan4& q = x.q();
    q.MSFlexGrid1->setTextMatrix(2, 1, "B");
    select(*q.MSFlexGrid1, 2, 1, 2, 1);
    emit q.MSFlexGrid1->KeyDown(46, 0);  // the last row: nothing
    EXPECT_TRUE(boxes.shown.empty());
    select(*q.MSFlexGrid1, 1, 1, 1, 1);
    // Deleting row 1 of two asks first; after Yes, "B" moves up and row 2 is refilled from the
    // substrate (" 2.07"), so the stack keeps two rows.
    emit q.MSFlexGrid1->KeyDown(46, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Erase selected layer ?");
    EXPECT_EQ(boxes.shown[0].title, "Erasing layers");
    EXPECT_EQ(boxes.shown[0].defaultButton, 2);
    EXPECT_EQ(q.Texte8->text(), "2");
    EXPECT_EQ(stackColumn(q, 1), (std::vector<std::string>{"B", " 2.07"}));
    EXPECT_EQ(stackColumn(q, 0), (std::vector<std::string>{"L  1", "L  2"}));

    // Typing follows the layer table's limits; nothing on the heading row.
    select(*q.MSFlexGrid1, 1, 2, 1, 2);
    q.MSFlexGrid1->setTextMatrix(1, 2, "");
    // Ten presses of '9' into an emptied cell stop at seven characters.
    for (int i = 0; i < 10; ++i) emit q.MSFlexGrid1->KeyPress('9');
    EXPECT_EQ(q.MSFlexGrid1->textMatrix(1, 2), "9999999");
    q.MSFlexGrid1->setTextMatrix(1, 2, " 7 ");
    // Key code 8 on " 7 " leaves the cell empty.
    emit q.MSFlexGrid1->KeyPress(8);
    EXPECT_EQ(q.MSFlexGrid1->textMatrix(1, 2), "");
    // On heading row 0 neither a keypress nor key code 45 changes "Absorb." or shows another box,
    // so the count of shown boxes stays at 1.
    select(*q.MSFlexGrid1, 0, 2, 0, 2);
    emit q.MSFlexGrid1->KeyPress('9');
    emit q.MSFlexGrid1->KeyDown(45, 0);
    EXPECT_EQ(q.MSFlexGrid1->textMatrix(0, 2), "Absorb.");
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// Minimising the stack window hides it and minimises the main window instead. Closing the stack
// window ends the program once, as counted in f.ended. The test polls with waitFor because these
// changes are not immediate.
TEST(PeriodicStack, MinimiseHidesItAndMinimisesTheMainWindowCloseEndsTheProgram)
{
    testsupport::ScriptedBoxes boxes;
    StackFixture x;
    x.w().show();
    x.q().showMinimized();
    ASSERT_TRUE(waitFor([&] { return x.q().isHidden(); }));
    ASSERT_TRUE(waitFor([&] { return x.w().isMinimized(); }));
    EXPECT_FALSE(x.q().isMinimized());
    x.q().close();
    EXPECT_EQ(x.f.ended, 1);
}
