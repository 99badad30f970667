// What the window programs' grid editing needs of a grid control, in the control's own terms:
// Rows, Cols, the current cell (Row, Col), the other corner of the selection (RowSel, ColSel),
// cell texts, the selection's clip text (cells by TAB, rows by CR), AddItem and RemoveItem; and
// the system clipboard as text. Editing rules written against these run without a window.
#pragma once

#include <string>

namespace platform {

class GridView {
public:
    virtual ~GridView() = default;
    virtual int rows() const = 0;
    virtual int cols() const = 0;
    virtual int row() const = 0;
    virtual int col() const = 0;
    virtual int rowSel() const = 0;
    virtual int colSel() const = 0;
    // Makes (row, col) the current cell and the selection that one cell.
    virtual void setCurrentCell(int row, int col) = 0;
    // Sets the other corner of the selection, the current cell staying.
    virtual void setSelectionEnd(int rowSel, int colSel) = 0;
    virtual std::string text(int row, int col) const = 0;
    virtual void setText(int row, int col, const std::string& text) = 0;
    // The selection's cells as clip text, and distributing a clip text over the selection.
    virtual std::string clip() const = 0;
    virtual void setClip(const std::string& text) = 0;
    // Adds a row at `index` whose cells are the TAB-separated parts of `cells`.
    virtual void addItem(const std::string& cells, int index) = 0;
    virtual void removeItem(int index) = 0;
};

// The system clipboard as text.
class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    virtual bool hasText() const = 0;
    virtual std::string text() const = 0;
    virtual void clear() = 0;
    virtual void setText(const std::string& text) = 0;
};

}  // namespace platform
