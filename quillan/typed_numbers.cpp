/*
 * Turns the texts of boxes and layer-table cells into numbers, and builds the refusal messages
 * that name the box or cell and what it holds. Box and cell readings go through
 * common::typedNumber. A whole-number box must also give a value through common::firstInteger on
 * its one-line text, and both readings must agree. layerCountRefusal chains that whole-number
 * check with a range check from 0 to kMaxLayers. The range, heading and row-name helpers supply
 * the words that the cell messages put together.
 */
#include "quillan/typed_numbers.h"

#include "common/free_form.h"
#include "common/number_reading.h"
#include "common/param_list.h"
#include "quillan/simulation_file.h"

namespace quillan {

std::optional<double> boxNumber(const std::string& text) { return common::typedNumber(text); }

// Both readings must succeed and be equal, so a text whose full number differs from its integer
// reading is refused even if the integer reading alone would pass.
std::optional<int> wholeBoxNumber(const std::string& text)
{
    const std::optional<int> read = common::firstInteger(common::oneLineText(text));
    const std::optional<double> value = common::typedNumber(text);
    if (!read || !value || *value != *read)
        return std::nullopt;
    return read;
}

std::optional<double> cellNumber(const std::string& text, int column)
{
    // Only column 5 takes a blank cell (empty, or spaces and tabs only) as 0; in every other
    // column that text goes to typedNumber like any other.
    if (column == 5 && text.find_first_not_of(" \t") == std::string::npos) return 0.0;
    return common::typedNumber(text);
}

std::string notANumberMessage(const std::string& caption, const std::string& text)
{
    return "The box \"" + caption + "\" must hold one number, not \"" + text + "\".";
}

std::string notAWholeNumberMessage(const std::string& caption, const std::string& text)
{
    return "The box \"" + caption + "\" must hold a whole number, not \"" + text + "\".";
}

std::string cellNotANumberMessage(const std::string& text, const std::string& rowName, const std::string& heading)
{
    return "The value \"" + text + "\" of row " + rowName + ", column " + heading + ", is not a number.";
}

std::string layerCountRefusal(const std::string& text)
{
    const std::optional<int> count = wholeBoxNumber(text);
    // A text that is no whole number gets the whole-number message before any range check, so the
    // range message only ever quotes a count that was read.
    if (!count) return notAWholeNumberMessage(kLayerCountCaption, text);
    // -1 taken as 0 would delete every layer typed, 1e39 taken as 500 would invent them.
    const common::NumberRange range{.low = 0, .lowIncluded = true, .high = double(kMaxLayers), .highIncluded = true, .whole = true};
    // With both bounds included and whole set, 0 and 500 pass, while 501 or -1 get the
    // out-of-range message.
    return common::inRange(*count, range) ? std::string() : boxOutOfRangeMessage(kLayerCountCaption, text, range);
}

std::string boxOutOfRangeMessage(const std::string& caption, const std::string& text, const common::NumberRange& range,
                                 std::string_view lowName, std::string_view highName)
{
    const std::string words = common::rangeText(range, lowName, highName);
    // For a whole range the range words follow "must hold" directly; otherwise "a number " is put
    // before them.
    return "The box \"" + caption + "\" must hold " + (range.whole ? "" : "a number ") + words + ", not \"" + text +
           "\".";
}

std::string cellOutOfRangeMessage(const std::string& text, const std::string& rowName, const std::string& heading,
                                  const common::NumberRange& range)
{
    return "The value \"" + text + "\" of row " + rowName + ", column " + heading + ", is out of range: it takes " +
           common::rangeText(range) + ".";
}

common::NumberRange cellRange(int column)
{
    // The row field of the simulation parameter file holds magnitudes below 999999.99995.
    constexpr double kField = 999999.99995;
    // Columns 2 to 4 set only low, lowIncluded and high, so the other fields keep their defaults;
    // columns 1, 5 and any other column get kField on both sides.
    if (column == 2 || column == 3 || column == 4) return {.low = 0, .lowIncluded = true, .high = kField};
    return {.low = -kField, .high = kField};
}

const char* layerColumnHeading(int column)
{
    static const char* const headings[] = {"", "Nb(10-6)", "Absorb", "Thickness(A)", "Rough(A)", "DeltaNb"};
    // Any column outside 1 to 5, 0 included, gives an empty heading instead of indexing past the
    // table.
    return column >= 1 && column <= 5 ? headings[column] : "";
}

std::string layerRowName(int row, int rows)
{
    // Rows before the last are "Lay" plus the blank-signed number, so row 1 of 3 gives "Lay 1";
    // row 3 of 3, or any row not below `rows`, gives "Subst".
    return row < rows ? "Lay" + blankSigned(row) : std::string("Subst");
}

}  // namespace quillan
