// Reading number texts: the numeric value of a typed or stored text, whole-text and typed numbers
// in double and single precision, and the ranges a typed number may take. The decimal point is "."
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// Numeric value of a text: the number at its start, 0 when the text does not begin with one.
// Blanks, tabs and line feeds are skipped wherever they stand inside the number ("- 1 2" is
// -12); then an optional sign, digits with an optional "." and an optional exponent ("E", "e",
// "D" or "d", optional sign, digits). Reading stops at the first other character: "12abc" is 12,
// "1,5" is 1, "abc" is 0, "." is 0, "1e" is 1. A number beyond the range of a double gives 0.
double numericValue(std::string_view text);

// The number at the start of `text` as numericValue reads it, with the count of characters it
// took (blanks before it included); nullopt when the text does not begin with a number.
// `overflow` marks a number whose magnitude lies beyond the range of a double (value 0).
struct LeadingNumber {
    double value = 0.0;
    std::size_t length = 0;
    bool overflow = false;
};
std::optional<LeadingNumber> leadingNumber(std::string_view text);

// A whole text as one number (blanks around it allowed, nothing else): nullopt otherwise.
std::optional<double> parseNumber(std::string_view text);

// A value a single-precision real holds once rounded to it: finite, with a magnitude below
// 3.4028235677973366E+38, halfway between the largest single (3.4028235E+38) and the power of
// two above it. The magnitudes from the largest single up to that midpoint round to it.
bool fitsSingle(double value);

// The single-precision real nearest a value that fitsSingle holds: the magnitudes between the
// largest single and the midpoint give +-3.4028235E+38.
float toSingle(double value);

// The numeric value of a text, as numericValue reads it, as a single-precision real; nullopt
// when the number at its start lies beyond the range of single precision (or of a double). A
// number that rounds to the largest single is taken as it: "3.4028235E+38" and the 15-digit
// " 3.40282346638529E+38" that generalText writes for it are both 3.4028235E+38. The three
// readers of single-precision texts below follow the same rule.
std::optional<float> singleValue(std::string_view text);

// A whole text as one number, as parseNumber reads it, that a single-precision real holds;
// nullopt for anything else.
std::optional<float> parseSingle(std::string_view text);

// A number typed into a box that feeds a computation, a file or a plot: the whole text is one
// number (blanks, tabs and line ends around it allowed, none inside it), within the range of a
// double. nullopt for anything else: an empty box, "abc", "5O0", "4,49", "1 5", "1e", "1e400".
// Each program refuses such a text in its own words, naming the box and what was typed.
std::optional<double> typedNumber(std::string_view text);

// The same, for a box whose number is kept in single precision: nullopt also beyond its range.
std::optional<float> typedSingle(std::string_view text);

// The range a typed number takes where it is used, to refuse a number that makes no sense
// there: each end included, excluded or absent (infinite), whole numbers only when `whole`.
// rangeText gives it in words for the refusal: "above 0", "0 or more", "up to 90", "below 2",
// "above 0 and up to 90", "from 0 to below 2", "from 0 to 999999", "a whole number from 1 to
// 32767"; an end taken from another box is followed by that box's name: "above .09 (Fit from)
// and below 100".
struct NumberRange {
    double low = -std::numeric_limits<double>::infinity();
    bool lowIncluded = false;
    double high = std::numeric_limits<double>::infinity();
    bool highIncluded = false;
    bool whole = false;
};
bool inRange(double value, const NumberRange& range);
std::string rangeText(const NumberRange& range, std::string_view lowName = {}, std::string_view highName = {});

}  // namespace common
