#include "platform/grid_editing.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

void typeIntoCell(GridView& g, int row, int col, int character, std::size_t limit)
{
    if (character == 3 || character == 22 || character == 13) return;
    const std::string text = g.text(row, col);
    if (character == 8) {
        const std::string t = trimBlanks(text);
        g.setText(row, col, t.size() > 1 ? t.substr(0, t.size() - 1) : std::string());
        return;
    }
    if (text.size() < limit) g.setText(row, col, text + static_cast<char>(character));
}

ClipShape clipShape(const std::string& raw)
{
    ClipShape shape;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;  // CR LF becomes CR
        shape.text += raw[i] == '\n' ? '\r' : raw[i];
    }
    if (!shape.text.empty() && shape.text.back() == '\r') shape.text.pop_back();
    shape.lines = double(std::count(shape.text.begin(), shape.text.end(), '\r')) + 1;
    shape.columns = double(std::count(shape.text.begin(), shape.text.end(), '\t')) / shape.lines + 1;
    return shape;
}

int selectedRowCount(const GridView& g) { return std::abs(g.rowSel() - g.row()) + 1; }
int selectedColumnCount(const GridView& g) { return std::abs(g.colSel() - g.col()) + 1; }

}  // namespace platform
