#include "quillan/layer_table_editing.h"

#include "common/numtext.h"
#include "platform/grid_editing.h"
#include "platform/msgbox.h"
#include "quillan/typed_numbers.h"

#include <algorithm>
#include <cmath>

namespace quillan {

std::size_t typingLimit(int col)
{
    static const std::size_t limits[] = {0, 9, 7, 11, 12, 9};
    return col >= 1 && col <= 5 ? limits[col] : 0;
}

void LayerTableEditor::keyPress(int character)
{
    if (table_.row() < 1 || table_.col() < 1) return;
    platform::typeIntoCell(table_, table_.row(), table_.col(), character, typingLimit(table_.col()));
}

void LayerTableEditor::keyDown(int keyCode, int shift)
{
    if (keyCode == KeyControl && shift == kShiftControl) return;
    if (keyCode == KeyC && shift == kShiftControl) {
        clipboard_.clear();
        clipboard_.setText(table_.clip());
        return;
    }
    if (keyCode == KeyV && shift == kShiftControl) {
        paste();
        return;
    }
    if (table_.row() < 1) return;
    switch (keyCode) {
    case KeyEnter: click(); break;
    case KeyInsert:
        if (shift != kShiftControl && table_.rowSel() == table_.row()) host_.openInsertWindow();
        break;
    case KeyDelete: {
        const int substrate = table_.rows() - 1;
        if (table_.row() >= substrate) break;
        // The substrate row stays, also when the selection reaches it.
        const int end = std::min(table_.rowSel(), substrate - 1);
        const auto a = platform::msgBox("Erase layers " + blankSigned(table_.row()) + " to" + blankSigned(end) + " ?",
                                        platform::Buttons::YesNo, "Erasing layers", platform::Icon::None, 2);
        if (a == platform::Answer::Yes) eraseRows(table_.row(), end);
        break;
    }
    default: break;
    }
}

void LayerTableEditor::paste()
{
    if (!clipboard_.hasText()) return;
    const platform::ClipShape shape = platform::clipShape(clipboard_.text());
    const int rows = platform::selectedRowCount(table_);
    const int cols = platform::selectedColumnCount(table_);
    if (rows == shape.lines && cols == shape.columns) {
        table_.setClip(shape.text);
        return;
    }
    const std::string CR = "\r";
    platform::msgBox("Selection of a different size than in clipboard" + CR + "               lines collums" + CR +
                         "Selection    :" + blankSigned(rows) + "      " + blankSigned(cols) + CR +
                         "Clipboard    :" + blankSigned(shape.lines) + "      " + blankSigned(shape.columns) + CR + CR +
                         "          Paste impossible",
                     platform::Buttons::OK, "Warning");
}

void LayerTableEditor::eraseRows(int a, int b)
{
    const int first = std::max(std::min(a, b), 1);
    const int last = std::min(std::max(a, b), table_.rows() - 2);
    if (last < first) return;
    const int removed = last - first + 1;
    const double before = layerCountBase(table_, host_);
    for (int k = 0; k < removed; ++k) table_.removeItem(first);
    for (int j = first; j <= table_.rows() - 2; ++j) table_.setText(j, 0, blankSigned(j));
    host_.processEvents();
    host_.setLayerCountText(blankSigned(std::max(before - removed, 0.0)));
    table_.setCurrentCell(std::min(table_.row(), table_.rows() - 1), 0);
}

void LayerTableEditor::selChange()
{
    const int rows = table_.rows(), cols = table_.cols();
    host_.showReplaceButton(table_.rowSel() - table_.row() == rows - 2 && table_.colSel() == table_.col() &&
                            table_.col() >= 1);
    host_.showMemoryButton(table_.colSel() - table_.col() == cols - 2 && table_.rowSel() - table_.row() != rows - 1);
}

void LayerTableEditor::replacePressed()
{
    replaceColumn_ = table_.col();
    host_.setReplaceButton(false, "Clic / Change");
}

void LayerTableEditor::click()
{
    if (replaceColumn_ == 0) {
        if (table_.row() == 0) table_.setSelectionEnd(table_.rows() - 1, table_.colSel());
        return;
    }
    host_.setReplaceButton(true, "Replace");
    replaceColumn_ = 0;
    const int col = table_.col();
    const int row = table_.row();
    const std::string v = table_.text(row, col);
    if (row < 1 || col < 1) {
        platform::msgBox("The cell \"" + v + "\" is a heading, not a value to replace.", platform::Buttons::OK);
        return;
    }
    const std::optional<double> old = cellNumber(v, col);
    if (!old) {
        platform::msgBox(cellNotANumberMessage(v, layerRowName(row, table_.rows() - 1), layerColumnHeading(col)),
                         platform::Buttons::OK);
        return;
    }
    const std::string title = "Replace " + v + "by :";
    std::string answer = v;
    for (;;) {
        answer = platform::inputBox("Remplace on all the collumn", title, answer, host_.windowLeftTwips() + 500,
                                    host_.windowTopTwips() + 1500);
        if (answer.empty()) return;
        if (boxNumber(answer)) break;
        // Asked again with what was typed.
        platform::msgBox(notANumberMessage(title, answer), platform::Buttons::OK);
    }
    // Cells that hold no number are not the value replaced: they stay as they are.
    for (int r = 1; r < table_.rows(); ++r) {
        const std::optional<double> value = cellNumber(table_.text(r, col), col);
        if (value && std::fabs(*old - *value) < 0.01) table_.setText(r, col, answer);
    }
}

void LayerTableEditor::putInMemory()
{
    memoryCount_ = platform::selectedRowCount(table_);
    memoryText_ = table_.clip();
    host_.enableMemoryInsertion();
}

}  // namespace quillan
