// Editing rules that the window programs' grids share: typing into a cell, which only grows
// or shortens its text at its end, and the sizes compared before a paste (the clipboard's
// lines and columns, the selection's rows and columns).
#pragma once

#include "platform/grid_view.h"
#include "platform/trim.h"

#include <cstddef>
#include <string>

namespace platform {

// One KeyPress in cell (row, col): Backspace (8) drops the last character of the trimmed text
// (a text of one character or less becomes empty); Ctrl+C (3), Ctrl+V (22) and Enter (13) do
// nothing here; any other character is appended while the text is shorter than `limit`.
void typeIntoCell(GridView& grid, int row, int col, int character, std::size_t limit);

// A clipboard text as clip text (CR LF, and a bare LF as other systems write, become CR; a
// last line end is dropped) with its line count and its column count: the Tabs of the whole
// text divided by the lines, plus one, a fraction when the lines hold different cell counts.
struct ClipShape {
    std::string text;
    double lines = 1;
    double columns = 1;
};
ClipShape clipShape(const std::string& clipboardText);

// Rows and columns of the selection, whichever way it was drawn.
int selectedRowCount(const GridView& grid);
int selectedColumnCount(const GridView& grid);

}  // namespace platform
