// The suite's grid control: rows and columns of text cells with fixed header rows and columns,
// a current cell and a selection block, the clip text of the block, and the events the windows
// handle (Click, KeyDown, KeyPress, SelChange). It edits nothing by itself.
#pragma once

#include <QTableWidget>

#include <string>
#include <vector>

namespace platform {

// Column alignment settings of the grid control (0..9).
enum FlexAlign {
    flexAlignLeftTop = 0,
    flexAlignLeftCenter = 1,
    flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3,
    flexAlignCenterCenter = 4,
    flexAlignCenterBottom = 5,
    flexAlignRightTop = 6,
    flexAlignRightCenter = 7,
    flexAlignRightBottom = 8,
    flexAlignGeneral = 9,  // text to the left, numbers to the right
};

// Key codes of KeyDown (as the window system numbers keys) and shift states.
namespace vbkey {
constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27,
              Space = 32, PageUp = 33, PageDown = 34, End = 35, Home = 36, Left = 37, Up = 38,
              Right = 39, Down = 40, Insert = 45, Delete = 46, F1 = 112;
constexpr int ShiftMask = 1, CtrlMask = 2, AltMask = 4;
}  // namespace vbkey

// Maps a Qt key event to the window system's key code (0 when it has none) and shift state.
int vbKeyCode(int qtKey);
int vbShiftState(Qt::KeyboardModifiers modifiers);

// Cell texts are bytes shown as Latin-1. Rows and columns count from 0 and include the fixed ones.
// The first fixed row is shown as the column header and the first fixed column as the row
// header, so they stay in view when the grid scrolls.
class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);

    int rows() const { return static_cast<int>(cells_.size()); }
    void setRows(int n);
    int cols() const { return cols_; }
    void setCols(int n);
    int fixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    int fixedCols() const { return fixedCols_; }
    void setFixedCols(int n);

    // Current cell. Setting Row or Col also resets the selection to the current cell.
    int row() const { return row_; }
    void setRow(int r);
    int col() const { return col_; }
    void setCol(int c);
    // Other corner of the selection block.
    int rowSel() const { return rowSel_; }
    void setRowSel(int r);
    int colSel() const { return colSel_; }
    void setColSel(int c);

    // Text of the current cell.
    std::string text() const;
    void setText(const std::string& t);
    std::string textMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const std::string& t);

    // The selection block as text: cells separated by TAB, rows by CR. Setting it fills the
    // block row by row from the text; cells beyond the text keep theirs, text beyond the
    // block is dropped.
    std::string clip() const;
    void setClip(const std::string& t);

    // Widths and heights in twips (15 twips a pixel).
    int colWidth(int c) const;
    void setColWidth(int c, int twips);
    int rowHeight(int r) const;
    void setRowHeight(int r, int twips);
    int colAlignment(int c) const;
    void setColAlignment(int c, int alignment);

    // First scrollable row shown at the top.
    int topRow() const;
    void setTopRow(int r);

    // Adds a row at index (at the end when index < 0); the text fills its cells from column 0,
    // cells separated by TAB.
    void addItem(const std::string& item, int index = -1);
    // Removes a non-fixed row. Returns false (and removes nothing) for a fixed or missing row.
    bool removeItem(int index);
    // Empties every cell (the counts stay).
    void clear();

signals:
    void Click();
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii);
    void SelChange();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    // Grid cell to the cell of the view; -1 when the cell is shown in a header.
    int viewRow(int r) const { return r - headerRows(); }
    int viewCol(int c) const { return c - headerCols(); }
    int headerRows() const { return fixedRows_ > 0 ? 1 : 0; }
    int headerCols() const { return fixedCols_ > 0 ? 1 : 0; }
    void rebuildView();
    void showCell(int r, int c);
    void showSelection();
    void applyWidths();
    Qt::Alignment alignmentOf(int r, int c) const;
    void setSelection(int r, int c, int rs, int cs, bool notify = true);
    void pressAt(int r, int c, bool extend);
    void dragTo(int r, int c);
    void navigate(int key, bool extend);

    std::vector<std::vector<std::string>> cells_;
    int cols_ = 2;
    int fixedRows_ = 1, fixedCols_ = 1;
    int row_ = 1, col_ = 1, rowSel_ = 1, colSel_ = 1;
    std::vector<int> colWidths_;   // twips, -1 default
    std::vector<int> rowHeights_;  // twips, -1 default
    std::vector<int> colAlign_;
    // Mouse selection in progress: 1 cells, 2 whole columns, 3 whole rows;
    // -2: no press pending, -1: a press outside the cells, 0: the corner.
    int dragging_ = -2;
    bool updating_ = false;
};

}  // namespace platform
