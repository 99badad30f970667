#include "quillan/layer_table_editing.h"

#include "common/numtext.h"
#include "platform/grid_editing.h"
#include "platform/msgbox.h"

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
    for (int k = 0; k < removed; ++k) table_.removeItem(first);
    for (int j = first; j <= table_.rows() - 2; ++j) table_.setText(j, 0, blankSigned(j));
    host_.processEvents();
    const double count = common::numericValue(host_.layerCountText()) - removed;
    host_.setLayerCountText(blankSigned(std::max(count, 0.0)));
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
    const int col = table_.col();
    const std::string v = table_.text(table_.row(), col);
    const std::string answer = platform::inputBox("Remplace on all the collumn", "Replace " + v + "by :", v,
                                                  host_.windowLeftTwips() + 500, host_.windowTopTwips() + 1500);
    if (!answer.empty()) {
        const double old = common::numericValue(v);
        for (int r = 1; r < table_.rows(); ++r)
            if (std::fabs(old - common::numericValue(table_.text(r, col))) < 0.01) table_.setText(r, col, answer);
    }
    replaceColumn_ = 0;
}

void LayerTableEditor::putInMemory()
{
    memoryCount_ = platform::selectedRowCount(table_);
    memoryText_ = table_.clip();
    host_.enableMemoryInsertion();
}

}  // namespace quillan
