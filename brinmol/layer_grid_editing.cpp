#include "brinmol/layer_grid_editing.h"

#include "brinmol/files/fit_numbers.h"
#include "brinmol/files/fit_ranges.h"
#include "brinmol/files/fit_setup.h"
#include "platform/grid_editing.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace brinmol {

namespace {

constexpr char CR = '\r';

bool isMarkColumn(int c) { return c == NbMarkColumn || c == ThicknessMarkColumn || c == RoughnessMarkColumn || c == SmoothnessColumn; }
bool isFitMarkColumn(int c) { return c == NbMarkColumn || c == ThicknessMarkColumn || c == RoughnessMarkColumn; }

std::string T(double x) { return generalText(x); }

size_t layerTypingLimit(int col)
{
    switch (col) {
    case Nb1Column:
    case ThicknessColumn:
    case RoughnessColumn: return 6;
    case AbsorptionColumn:
    case IncoherentColumn:
    case Nb2Column: return 7;
    default: return 0;
    }
}

std::string joinCR(std::initializer_list<std::string> parts)
{
    std::string out;
    bool first = true;
    for (const std::string& p : parts) {
        if (!first) out += CR;
        out += p;
        first = false;
    }
    return out;
}

}  // namespace

void LayerGridEditor::typeIntoRangeGrid(GridView& g, int character)
{
    if (g.row() < 1 || g.col() < 1) return;
    platform::typeIntoCell(g, g.row(), g.col(), character, 8);
}

void LayerGridEditor::typeIntoLayerGrid(int character)
{
    const int c = grid_.col();
    if (c == LabelColumn || isFitMarkColumn(c) || grid_.row() < 1) return;
    platform::typeIntoCell(grid_, grid_.row(), c, character, layerTypingLimit(c));
}

void LayerGridEditor::click()
{
    host_.processEvents();
    if (replaceColumn_ != 0) {
        host_.setReplaceButton(true, "Replace");
        const int row = grid_.row(), col = grid_.col();
        const std::string old = grid_.text(row, col);
        const std::string answer =
            platform::inputBox("Replacer " + old + "by :", "Replacement on the whole collumn", old,
                               host_.windowLeftTwips() + 500, host_.windowTopTwips() + 1500);
        if (!answer.empty()) {
            const double w = numericValue(old);
            for (int r = 1; r < grid_.rows(); ++r) {
                const double v = numericValue(grid_.text(r, col));
                const bool match = w == 0 ? v == 0 : std::fabs(v - w) / std::fabs(w) < 0.01;
                if (match) grid_.setText(r, col, answer);
            }
        }
        replaceColumn_ = 0;
        return;
    }
    const int row = grid_.row(), col = grid_.col();
    if (row == grid_.rowSel() && row >= 1 && col == grid_.colSel() && col >= 1 && isMarkColumn(col))
        grid_.setText(row, col, grid_.text(row, col) == "X" ? " " : "X");
    if (grid_.rowSel() - row == grid_.rows() - 2 && isMarkColumn(col)) {
        const std::string mark = grid_.text(row, col) == "X" ? " " : "X";
        for (int r = 1; r < grid_.rows(); ++r) grid_.setText(r, col, mark);
    }
    host_.processEvents();
    host_.showReplaceButton(grid_.colSel() >= 1 && grid_.colSel() == col && !isFitMarkColumn(col) &&
                            grid_.rowSel() - grid_.row() == grid_.rows() - 2);
    host_.showCopyButton(grid_.row() >= 1 && grid_.colSel() - grid_.col() == grid_.cols() - 2);
}

void LayerGridEditor::keyDown(int keyCode, int shift)
{
    if (keyCode == KeyControl && shift == kShiftControl) return;
    if (keyCode == KeyC && shift == kShiftControl) {
        clipboard_.clear();
        clipboard_.setText(grid_.clip());
        return;
    }
    if (keyCode == KeyV && shift == kShiftControl) {
        paste();
        return;
    }
    if (grid_.row() < 1) return;
    switch (keyCode) {
    case KeyEnter: click(); break;
    case KeyInsert:
        if (grid_.rowSel() != grid_.row()) break;
        if (copiedRowCount_ != 0) {
            const auto a = platform::msgBox("I insert above, the " + T(copiedRowCount_) + " layers which are in clipboard ?",
                                            platform::Buttons::YesNo);
            insertLayerRows(grid_.row(), a == platform::Answer::Yes);
        } else {
            insertLayerRows(grid_.row(), false);
        }
        break;
    case KeyDelete: {
        const int substrate = grid_.rows() - 1;
        if (grid_.row() >= substrate) break;
        // The substrate row stays, even when the selection reaches it.
        const int first = std::min(grid_.row(), grid_.rowSel());
        const int last = std::min(std::max(grid_.row(), grid_.rowSel()), substrate - 1);
        const int shownFrom = std::min(grid_.row(), substrate - 1), shownTo = std::min(grid_.rowSel(), substrate - 1);
        const auto a = platform::msgBox("I erase layers from " + T(shownFrom) + " to" + T(shownTo) + " ?",
                                        platform::Buttons::YesNo, "Erasing layers", platform::Icon::None, 2);
        if (a == platform::Answer::Yes) deleteLayerRows(first, last);
        break;
    }
    default: break;
    }
}

void LayerGridEditor::paste()
{
    if (!clipboard_.hasText()) return;
    const platform::ClipShape shape = platform::clipShape(clipboard_.text());
    const std::string& t = shape.text;
    const double lines = shape.lines, columns = shape.columns;
    const int selRows = platform::selectedRowCount(grid_);
    const int selCols = platform::selectedColumnCount(grid_);
    if (selCols != columns || selRows != lines) {
        platform::msgBox(joinCR({"Selection of a different size than clipboard", "                  lines  collumns",
                                 "Selection :" + T(selRows) + "      " + T(selCols),
                                 "Clipboard :" + T(lines) + "      " + T(columns), "", "          Paste impossible"}),
                         platform::Buttons::OK, "Warning");
        return;
    }
    platform::Answer a = platform::Answer::Yes;
    if (selCols > 1)
        a = platform::msgBox(joinCR({"More than 1 collumn selected", " You may have troubles with", " the selected fit", "",
                                     "     Continue ?"}),
                             platform::Buttons::YesNo, "Warning");
    else if (isFitMarkColumn(grid_.col()))
        a = platform::msgBox(joinCR({"You have selected a collumn for fit", "                You may have troubles", "",
                                     "Past clipboard there ?"}),
                             platform::Buttons::YesNo, "Warning");
    if (a == platform::Answer::Yes) grid_.setClip(t);
}

void LayerGridEditor::replacePressed()
{
    replaceColumn_ = grid_.col();
    host_.setReplaceButton(false, "Clic / Change");
}

void LayerGridEditor::copyPressed()
{
    copiedRowCount_ = std::abs(grid_.rowSel() - grid_.row()) + 1;
    copiedBlock_ = grid_.clip();
    host_.showViewClipboardButton(true);
}

void LayerGridEditor::viewClipboardPressed()
{
    platform::msgBox(copiedBlock_, platform::Buttons::OK, "Current clipboard");
}

std::string LayerGridEditor::newLayerCells(const std::string& label)
{
    return label + "\t1.0\t\t.000E+0\t.000E+0\t100.0\t\t10.0\t\t\t0";
}

void LayerGridEditor::ensureSubstrate()
{
    if (grid_.rows() >= 2) return;
    std::string cells = newLayerCells("Substrat");
    grid_.addItem(cells, grid_.rows());
}

void LayerGridEditor::showLayerCount() { host_.setLayerCountText(T(grid_.rows() - 2)); }

void LayerGridEditor::setLayerCount()
{
    const std::string text = host_.layerCountText();
    if (std::string why = layerCountRefusal(text); !why.empty()) {
        // The table stays as it is and the box keeps what was typed, to be mended: a count below
        // 0, above 200 or with a fraction deletes or invents no layer.
        platform::msgBox(why + "\r\nThe layers are kept.", platform::Buttons::OK, "Warning");
        return;
    }
    ensureSubstrate();
    const int64_t n = roundHalfEven(*typedNumber(text));
    const int current = grid_.rows() - 2;
    if (n == current) return;
    if (n > current) {
        const int firstRows = grid_.rows();
        for (int i = firstRows; i <= n + 1; ++i) grid_.addItem(newLayerCells("Layer" + T(i - 1)), i - 1);
    } else {
        grid_.setCurrentCell(1, 1);
        for (int i = grid_.rows(); i >= n + 3; --i) grid_.removeItem(i - 2);
    }
}

void LayerGridEditor::deleteLayerRows(int first, int last)
{
    last = std::min(last, grid_.rows() - 2);  // never the substrate
    if (first < 1 || last < first) return;
    for (int k = 0; k < last - first + 1; ++k) grid_.removeItem(first);
    for (int r = first; r <= grid_.rows() - 2; ++r) grid_.setText(r, LabelColumn, "Lay" + T(r));
    host_.processEvents();
    showLayerCount();
}

void LayerGridEditor::insertLayerRows(int row, bool useCopiedBlock)
{
    const int k = useCopiedBlock ? copiedRowCount_ : 1;
    if (k < 1 || row < 1) return;
    for (int i = row; i <= row + k - 1; ++i) grid_.addItem("Lay" + T(i), i);
    grid_.setCurrentCell(row, 1);
    grid_.setSelectionEnd(row + k - 1, grid_.cols() - 1);
    grid_.setClip(useCopiedBlock ? copiedBlock_ : std::string("1\t \t.000E+0\t.000E+0\t100\t \t10\t "));
    grid_.setCurrentCell(grid_.row(), 0);
    for (int r = row + k - 1; r <= grid_.rows() - 2; ++r) grid_.setText(r, LabelColumn, "Lay" + T(r));
    showLayerCount();
}

}  // namespace brinmol
