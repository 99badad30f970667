#include "platform/flex_grid.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

using platform::FlexGrid;

namespace {

// A 4 x 4 grid with one fixed row and column, cell (r, c) holding "rc".
struct Grid4 : ::testing::Test {
    FlexGrid g;
    void SetUp() override
    {
        g.setRows(4);
        g.setCols(4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) g.setTextMatrix(r, c, std::to_string(r) + std::to_string(c));
        g.resize(400, 200);
        g.show();
    }
    QPoint cellCentre(int r, int c)
    {
        return g.visualRect(g.model()->index(r - 1, c - 1)).center();
    }
};

}  // namespace

TEST(FlexGrid, StartsAsTheGridControlDoes)
{
    FlexGrid g;
    EXPECT_EQ(g.rows(), 2);
    EXPECT_EQ(g.cols(), 2);
    EXPECT_EQ(g.fixedRows(), 1);
    EXPECT_EQ(g.fixedCols(), 1);
    EXPECT_EQ(g.row(), 1);
    EXPECT_EQ(g.col(), 1);
    EXPECT_EQ(g.editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(Grid4, HeaderCellsShowInTheHeaders)
{
    EXPECT_EQ(g.horizontalHeaderItem(1)->text(), "02");
    EXPECT_EQ(g.verticalHeaderItem(2)->text(), "30");
    EXPECT_EQ(g.item(0, 0)->text(), "11");
    g.setFixedRows(0);
    EXPECT_TRUE(g.horizontalHeader()->isHidden());
    EXPECT_EQ(g.item(0, 0)->text(), "01");
    EXPECT_EQ(g.textMatrix(0, 1), "01");
    g.setFixedRows(1);
    EXPECT_EQ(g.item(0, 0)->text(), "11");
}

TEST_F(Grid4, SettingRowOrColResetsTheSelection)
{
    QSignalSpy sel(&g, &FlexGrid::SelChange);
    g.setRow(1);
    g.setCol(1);
    g.setRowSel(3);
    g.setColSel(2);
    EXPECT_EQ(g.clip(), "11\t12\r21\t22\r31\t32");
    g.setRow(2);
    EXPECT_EQ(g.rowSel(), 2);
    EXPECT_EQ(g.colSel(), 1);
    EXPECT_EQ(g.text(), "21");
    EXPECT_GE(sel.count(), 3);
}

TEST_F(Grid4, ClipFillsTheBlockRowByRow)
{
    struct Case {
        const char* clip;
        const char* after;  // the 2 x 2 block at (1,1) afterwards
    } cases[] = {
        {"a\tb\rc\td", "a\tb\rc\td"},
        {"a\rc", "a\t12\rc\t22"},               // fewer cells: the rest keep theirs
        {"a\tb\tX\rc\td\tY\rZ", "a\tb\rc\td"},  // more: dropped
        {"", "\t12\r21\t22"},                   // an empty text empties the first cell
    };
    for (const auto& tc : cases) {
        SetUp();
        g.setRow(1);
        g.setCol(1);
        g.setRowSel(2);
        g.setColSel(2);
        g.setClip(tc.clip);
        EXPECT_EQ(g.clip(), tc.after) << tc.clip;
        EXPECT_EQ(g.textMatrix(3, 3), "33");
    }
}

TEST_F(Grid4, ReversedSelectionGivesTheSameBlock)
{
    g.setRow(3);
    g.setCol(3);
    g.setRowSel(2);
    g.setColSel(1);
    EXPECT_EQ(g.clip(), "21\t22\t23\r31\t32\t33");
}

TEST_F(Grid4, AddItemAndRemoveItem)
{
    g.addItem("a\tb\tc", 2);
    EXPECT_EQ(g.rows(), 5);
    EXPECT_EQ(g.textMatrix(2, 0), "a");
    EXPECT_EQ(g.textMatrix(2, 2), "c");
    EXPECT_EQ(g.textMatrix(2, 3), "");
    EXPECT_EQ(g.textMatrix(3, 1), "21");
    EXPECT_EQ(g.verticalHeaderItem(1)->text(), "a");
    g.addItem("end");
    EXPECT_EQ(g.textMatrix(5, 0), "end");

    EXPECT_FALSE(g.removeItem(0));  // the fixed row stays
    EXPECT_TRUE(g.removeItem(2));
    EXPECT_EQ(g.textMatrix(2, 1), "21");
    EXPECT_EQ(g.item(1, 0)->text(), "21");
    g.setRow(4);
    EXPECT_TRUE(g.removeItem(4));
    EXPECT_EQ(g.row(), 3);
    EXPECT_EQ(g.rows(), 4);
    // Down to the header row only, as a grid opened with its header does.
    while (g.rows() > 1) ASSERT_TRUE(g.removeItem(g.rows() - 1));
    EXPECT_EQ(g.rowCount(), 0);
    g.addItem("Layer 1\t1.0");
    EXPECT_EQ(g.textMatrix(1, 1), "1.0");
}

TEST_F(Grid4, WidthsInTwipsAndAlignment)
{
    g.setColWidth(0, 1050);
    g.setColWidth(2, 250);
    EXPECT_EQ(g.colWidth(2), 250);
    EXPECT_EQ(g.columnWidth(1), 17);
    EXPECT_EQ(g.verticalHeader()->width(), 70);
    g.setTextMatrix(1, 1, " 1.5");
    g.setTextMatrix(1, 2, "Lay");
    EXPECT_TRUE(g.item(0, 0)->textAlignment() & Qt::AlignRight);
    EXPECT_TRUE(g.item(0, 1)->textAlignment() & Qt::AlignLeft);
    g.setColAlignment(1, platform::flexAlignLeftCenter);
    EXPECT_TRUE(g.item(0, 0)->textAlignment() & Qt::AlignLeft);
}

TEST_F(Grid4, ClickOnACellSelectsItThenClicks)
{
    QSignalSpy click(&g, &FlexGrid::Click);
    QSignalSpy sel(&g, &FlexGrid::SelChange);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(2, 3));
    EXPECT_EQ(g.row(), 2);
    EXPECT_EQ(g.col(), 3);
    EXPECT_EQ(g.rowSel(), 2);
    EXPECT_EQ(g.colSel(), 3);
    EXPECT_EQ(click.count(), 1);
    EXPECT_EQ(sel.count(), 1);
    // Shift+click extends the block from the current cell.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(3, 1));
    EXPECT_EQ(g.clip(), "21\t22\t23\r31\t32\t33");
    EXPECT_EQ(g.textMatrix(2, 3), "23");  // nothing edited
}

TEST_F(Grid4, ClickOnAFixedCellSelectsTheWholeColumnOrRow)
{
    QSignalSpy click(&g, &FlexGrid::Click);
    auto* h = g.horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(1) + 3, h->height() / 2));
    EXPECT_EQ(g.row(), 1);
    EXPECT_EQ(g.rowSel(), 3);
    EXPECT_EQ(g.col(), 2);
    EXPECT_EQ(g.colSel(), 2);
    EXPECT_EQ(click.count(), 1);

    auto* v = g.verticalHeader();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                      QPoint(v->width() / 2, v->sectionViewportPosition(1) + 3));
    EXPECT_EQ(g.row(), 2);
    EXPECT_EQ(g.rowSel(), 2);
    EXPECT_EQ(g.col(), 1);
    EXPECT_EQ(g.colSel(), 3);
    EXPECT_EQ(click.count(), 2);
    EXPECT_EQ(g.clip(), "21\t22\t23");
}

TEST_F(Grid4, KeysGiveKeyDownAndKeyPressCodes)
{
    QSignalSpy down(&g, &FlexGrid::KeyDown);
    QSignalSpy press(&g, &FlexGrid::KeyPress);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
        int code, shift, ascii;  // ascii 0: no KeyPress
    } cases[] = {
        {Qt::Key_C, Qt::ControlModifier, "\x03", 67, 2, 3},
        {Qt::Key_V, Qt::ControlModifier, "\x16", 86, 2, 22},
        {Qt::Key_A, Qt::NoModifier, "a", 65, 0, 97},
        {Qt::Key_5, Qt::NoModifier, "5", 53, 0, 53},
        {Qt::Key_Period, Qt::NoModifier, ".", 190, 0, 46},
        {Qt::Key_Return, Qt::NoModifier, "\r", 13, 0, 13},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", 8, 0, 8},
        {Qt::Key_Insert, Qt::NoModifier, "", 45, 0, 0},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", 46, 0, 0},  // the text X11 gives it
        {Qt::Key_Control, Qt::ControlModifier, "", 17, 2, 0},
    };
    for (const auto& tc : cases) {
        down.clear();
        press.clear();
        QKeyEvent e(QEvent::KeyPress, tc.key, tc.mods, QString::fromLatin1(tc.text));
        QApplication::sendEvent(&g, &e);
        ASSERT_EQ(down.count(), 1) << tc.code;
        EXPECT_EQ(down[0][0].toInt(), tc.code);
        EXPECT_EQ(down[0][1].toInt(), tc.shift);
        if (tc.ascii) {
            ASSERT_EQ(press.count(), 1) << tc.code;
            EXPECT_EQ(press[0][0].toInt(), tc.ascii);
        } else {
            EXPECT_EQ(press.count(), 0) << tc.code;
        }
    }
    EXPECT_EQ(g.textMatrix(1, 1), "11");
}

TEST_F(Grid4, ArrowsMoveWithinTheScrollableCells)
{
    g.setRow(1);
    g.setCol(1);
    QTest::keyClick(&g, Qt::Key_Up);
    QTest::keyClick(&g, Qt::Key_Left);
    EXPECT_EQ(g.row(), 1);
    EXPECT_EQ(g.col(), 1);
    QTest::keyClick(&g, Qt::Key_Down);
    QTest::keyClick(&g, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(g.row(), 2);
    EXPECT_EQ(g.col(), 1);
    EXPECT_EQ(g.colSel(), 2);
}

// The fixed cell where the fixed row meets the fixed column shows its text, as every fixed cell.
TEST_F(Grid4, TheCornerCellShowsItsText)
{
    auto* corner = g.findChild<QAbstractButton*>();
    ASSERT_NE(corner, nullptr);
    g.setTextMatrix(0, 0, "");
    QImage blank = corner->grab().toImage();
    g.setTextMatrix(0, 0, "File");
    EXPECT_EQ(g.textMatrix(0, 0), "File");
    EXPECT_NE(corner->grab().toImage(), blank);
}
