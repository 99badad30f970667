// Numbers the simulation program takes from what the user typed: every box and table cell whose
// number goes into the simulation parameter file, the depth profile or the layer table must
// hold one number and nothing else (blanks around it allowed), and the messages that refuse one,
// naming the box or the cell and what it holds.
#pragma once

#include "common/numtext.h"

#include <optional>
#include <string>

namespace quillan {

// The number a box holds, or nothing for any other text ("", "abc", "5O0", "0,5", "1 5").
std::optional<double> boxNumber(const std::string& text);

// The whole number a box holds as the calculation library reads its line (a free-form integer,
// no point and no exponent) when the window reads the same number from the box; nothing
// otherwise ("2.5", "250.0", "2.5e2", "1 000", "abc").
std::optional<int> wholeBoxNumber(const std::string& text);

// The number of a value cell of column `column` (1 to 5). An empty delta Nb cell (column 5),
// which a parabolic interface leaves so, is 0; every other cell must hold one number.
std::optional<double> cellNumber(const std::string& text, int column);

// "The box "caption" must hold one number, not "text"." and its whole-number form.
std::string notANumberMessage(const std::string& caption, const std::string& text);
std::string notAWholeNumberMessage(const std::string& caption, const std::string& text);

// "The value "text" of row rowName, column heading, is not a number."
std::string cellNotANumberMessage(const std::string& text, const std::string& rowName, const std::string& heading);

// The layer count box's caption, and its refusal when it does not hold one whole number from 0
// to 500 (empty when it does).
inline constexpr const char* kLayerCountCaption = "Number of layers (without substrat):";
std::string layerCountRefusal(const std::string& text);

// "The box "caption" must hold a number above 0 up to 90, not "text"." and, for a cell, "The value
// "text" of row rowName, column heading, is out of range: it takes from 0 to below 1000000."
std::string boxOutOfRangeMessage(const std::string& caption, const std::string& text, const common::NumberRange& range,
                                 std::string_view lowName = {}, std::string_view highName = {});
std::string cellOutOfRangeMessage(const std::string& text, const std::string& rowName, const std::string& heading,
                                  const common::NumberRange& range);

// The range a value cell of column `column` (1 to 5) takes: thickness, roughness and absorption
// from 0; Nb and delta Nb, which may be negative, within their field.
common::NumberRange cellRange(int column);

// Headings of the layer table's value columns 1 to 5.
const char* layerColumnHeading(int column);

// The name of row `row` (from 1) of a layer table of `rows` rows under its heading, as the
// messages give it: "Lay 1" ... for the layers, "Subst" for the last row.
std::string layerRowName(int row, int rows);

}  // namespace quillan
