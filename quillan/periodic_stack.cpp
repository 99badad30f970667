#include "quillan/periodic_stack.h"

#include "common/number_reading.h"
#include "platform/grid_editing.h"
#include "platform/msgbox.h"
#include "quillan/layer_table_editing.h"
#include "quillan/typed_numbers.h"

#include <cmath>

namespace quillan {

void PeriodicStack::adjustRows()
{
    // A text that is not one number (a slip, or a number half typed) leaves the rows as they
    // are; Valid refuses it. An empty box is put back to 2.
    const std::string typed = host_.stackCountText();
    if (typed.find_first_not_of(" \t") != std::string::npos && !boxNumber(typed)) return;
    if (common::numericValue(host_.stackCountText()) < kMinStackRows) host_.setStackCountText(std::to_string(kMinStackRows));
    if (common::numericValue(host_.stackCountText()) > kMaxStackRows) host_.setStackCountText(std::to_string(kMaxStackRows));
    const double n = common::numericValue(host_.stackCountText());
    const int r = stack_.rows();
    if (n == r - 1) return;
    if (n > r - 1) {
        for (int j = r; j <= n; ++j) {
            RowCells cells = defaultLayerRow();
            if (table_.rows() > j) {
                for (int c = 1; c <= 5; ++c) cells[c - 1] = table_.text(j, c);
                table_.setCurrentCell(j, 5);
            }
            stack_.addItem(rowItem(label(j), cells), j);
        }
    } else {
        for (int j = r; j >= n + 2; --j) stack_.removeItem(j - 1);
    }
}

std::string PeriodicStack::valid()
{
    const std::optional<double> typedK = boxNumber(host_.stackCountText());
    if (!typedK) return notANumberMessage(kStackCountCaption, host_.stackCountText());
    const std::optional<double> typedN = boxNumber(host_.repetitionsText());
    if (!typedN) return notANumberMessage(kRepetitionsCaption, host_.repetitionsText());
    const double k = *typedK, n = *typedN;
    if (k < 0 || std::floor(k) != k)
        return "The number of different layers must be a whole number, not " + host_.stackCountText() + ".";
    if (n < 0 || std::floor(n) != n)
        return "The number of repetitions must be a whole number from 0 up, not " + host_.repetitionsText() + ".";
    if (k * n > kMaxLayers)
        return "The layer table holds at most " + std::to_string(kMaxLayers) + " layers: " + blankSigned(k) + " layers" +
               blankSigned(n) + " times are" + blankSigned(k * n) + ".";
    const int layers = static_cast<int>(k), repetitions = static_cast<int>(n);
    for (int j = 1; j <= layers && j < stack_.rows(); ++j)
        for (int c = 1; c <= 5; ++c) {
            const std::optional<double> value = cellNumber(stack_.text(j, c), c);
            if (!value) return cellNotANumberMessage(stack_.text(j, c), label(j), stack_.text(0, c));
            // A negative thickness, roughness or absorption goes no further than the stack.
            if (!common::inRange(*value, cellRange(c)))
                return cellOutOfRangeMessage(stack_.text(j, c), label(j), stack_.text(0, c), cellRange(c));
        }
    layerCount_.setLayerCountText(blankSigned(k * n));
    host_.processEvents();
    adjustLayerRows(table_, layerCount_);
    int m = 0;
    for (int i = 1; i <= repetitions; ++i)
        for (int j = 1; j <= layers && j < stack_.rows(); ++j) {
            ++m;
            for (int c = 1; c <= 5; ++c) table_.setText(m, c, stack_.text(j, c));
        }
    return {};
}

void PeriodicStack::keyDown(int keyCode)
{
    const int row = stack_.row();
    if (row < 1) return;
    if (keyCode == KeyInsert) {
        if (platform::msgBox("Insert a layer above the selected one ?", platform::Buttons::YesNo, "Insert layers",
                             platform::Icon::None, 2) == platform::Answer::Yes)
            insertRow(row);
    } else if (keyCode == KeyDelete && row != stack_.rows() - 1) {
        if (platform::msgBox("Erase selected layer ?", platform::Buttons::YesNo, "Erasing layers", platform::Icon::None,
                             2) == platform::Answer::Yes)
            eraseRow(row);
    }
}

void PeriodicStack::keyPress(int character)
{
    if (stack_.row() < 1 || stack_.col() < 1) return;
    platform::typeIntoCell(stack_, stack_.row(), stack_.col(), character, typingLimit(stack_.col()));
}

double PeriodicStack::stackCount() const
{
    if (const std::optional<double> typed = boxNumber(host_.stackCountText())) return *typed;
    return stack_.rows() - 1;
}

void PeriodicStack::eraseRow(int row)
{
    stack_.removeItem(row);
    for (int j = row; j < stack_.rows(); ++j) stack_.setText(j, 0, label(j));
    host_.processEvents();
    host_.setStackCountText(blankSigned(stackCount() - 1));
}

void PeriodicStack::insertRow(int row)
{
    host_.setStackCountText(blankSigned(stackCount() + 1));
    adjustRows();
    for (int c = 1; c <= 5; ++c)
        for (int i = stack_.rows() - 2; i >= row; --i) {
            const std::string upper = stack_.text(i, c);
            stack_.setText(i, c, stack_.text(i + 1, c));
            stack_.setText(i + 1, c, upper);
            host_.processEvents();
        }
}

}  // namespace quillan
