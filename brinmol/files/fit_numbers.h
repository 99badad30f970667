// The number texts the fitting program reads and writes: the numeric value of a typed text,
// the general text of a number, the Format patterns of the fit parameter file and of the
// layer grid, and the box and cell texts built from them. The texts themselves come from the
// suite's one number-text module; this file only names the forms the fitting window uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brinmol {

// Patterns of the fit parameter file: whole numbers, thicknesses, Nb values, imaginary terms.
inline constexpr std::string_view kPatternI = " 000000000; -00000000";
inline constexpr std::string_view kPatternF3 = " 00000.000; -0000.000";
inline constexpr std::string_view kPatternF6 = " 00.000000; -0.000000";
inline constexpr std::string_view kPatternE = " 0.000E+00; -0.00E+00";
// Display pattern of the absorption and incoherent cells of the layer grid.
inline constexpr std::string_view kPatternCellE = ".000E+0;-.00E+0";

// The number at the start of a text ("." decimal point, exponent allowed), 0 when none.
double numericValue(std::string_view text);

// A box or cell the user types a number into: its whole text as one number (blanks around it
// allowed), nothing for anything else ("", "abc", "5O0", "4,49"). The suite's one rule for
// typed numbers.
std::optional<double> typedNumber(std::string_view text);

// The window's words for a typed text that is not one number: the text and the box's caption.
std::string notANumber(std::string_view boxName, std::string_view text);

// The general text of a number: " .005", " 10", "-2.5".
std::string generalText(double value);

// A number in a Format pattern.
std::string formatPattern(double value, std::string_view pattern);

// Rounding to the nearest whole number, ties to the even one, in 64 bits.
int64_t roundHalfEven(double value);

// The cell text of a number: the general text without blanks, cut to its first 6 characters.
std::string cellText(double value);

// The rounded box text: value rounded to `decimals` decimals, its general text cut to
// `maxChars` characters.
std::string roundedBoxText(double value, int decimals, size_t maxChars);

// The mark text of a number: "X" when it is not 0, else the empty text.
std::string markText(double value);

// The mark of a layer-grid cell: 1 when the text is exactly "X", else 0.
int markOf(std::string_view cell);

}  // namespace brinmol
