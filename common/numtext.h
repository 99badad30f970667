// Number texts of the suite: the numeric value of a typed or stored text, the general text of
// a number, the fixed display patterns ("0.0000E+00", ".0000E+00", "000000", "##0.000" ...),
// and the fixed-width fields of the calculation libraries' files (Fw.d, Ew.d, Gw.d, Iw, Iw.m on
// output; integer and real fields with implied decimals on input). The decimal point is "."
// whatever the user's locale.
#pragma once

#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// ---------------------------------------------------------------------------------------------
// Reading numbers from text
// ---------------------------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------------------
// General text of a number
// ---------------------------------------------------------------------------------------------

// General text of a number: a leading blank when it is not negative and a minus sign otherwise,
// the decimal digits rounded to 15 significant digits (double) or 7 (float) with trailing zeros
// dropped, no 0 before the point when the magnitude is below 1, no point for whole numbers, and
// an exponent form (mantissa, "E", sign, at least two digits) when the decimal exponent is below
// -4 or reaches the number of significant digits:
//   0.005 -> " .005", 10 -> " 10", -2.5 -> "-2.5", 0.00001 -> " 1E-05", 1e15 -> " 1E+15",
//   1/3 -> " .333333333333333" (double), 1.f/3 -> " .3333333" (float).
std::string generalText(double value);
std::string generalText(float value);
std::string generalTextOfInteger(long long value);
template <std::integral Integer>
std::string generalText(Integer value)
{
    return generalTextOfInteger(static_cast<long long>(value));
}

// ---------------------------------------------------------------------------------------------
// Display patterns
// ---------------------------------------------------------------------------------------------

// A number written with a display pattern of the window programs. Supported:
//   "0" digit or 0, "#" digit shown only when significant, "." decimal point (always written
//   when the pattern has one), "E+" "E-" "e+" "e-" exponent (the count of 0 after it is the
//   least number of exponent digits, at least one is written; "+" writes the exponent's sign
//   always, "-" only when negative), any other character is written as it stands ("\x" writes
//   x, "..." writes the quoted text), and up to three sections "positive;negative;zero"
//   (a negative value written with its own section shows no automatic minus sign).
// Fixed patterns round to the pattern's decimals, halves away from 0, pad the integer part
// with 0 to the count of "0" before the point, drop trailing fraction digits held by "#".
// Exponent patterns give the mantissa as many integer digits as the pattern has placeholders
// before the point (none: 0.1 <= |m| < 1). The value is first taken to 15 significant digits
// (double) or 7 (float), as the window programs do. Examples:
//   formatPattern(1234.4f, ".0000E+00") == ".1234E+04"   formatPattern(0., ".0000E+00") == ".0000E+00"
//   formatPattern(-0.5, "0.0000E+00") == "-5.0000E-01"   formatPattern(12.5, "0.000E+0") == "1.250E+1"
//   formatPattern(23.6, "00.0") == "23.6"                formatPattern(7, "000") == "007"
//   formatPattern(10., "###.##") == "10."                formatPattern(2./3, "##.###") == ".667"
//   formatPattern(-0.5, "  000000.0000; -000000.0000") == " -000000.5000"
std::string formatPattern(double value, std::string_view pattern);
std::string formatPattern(float value, std::string_view pattern);
std::string formatIntegerPattern(long long value, std::string_view pattern);
template <std::integral Integer>
std::string formatPattern(Integer value, std::string_view pattern)
{
    return formatIntegerPattern(static_cast<long long>(value), pattern);
}

// `text` padded on the left with blanks to `width` characters; a longer text is kept whole.
std::string rightAlign(std::string_view text, std::size_t width);

// One number of a curve row: the pattern ".0000E+00" right-aligned in 10 characters.
std::string curveField(float value);

// ---------------------------------------------------------------------------------------------
// Fixed-width fields of the calculation libraries (formatted output and input)
// ---------------------------------------------------------------------------------------------

// Fw.d: rounded to d decimals (halves away from 0), right-aligned in w; a 0 before the point
// when the field has room (0.0207 in F10.6 is "  0.020700"). Too wide: w asterisks.
std::string fortranF(double value, int w, int d);

// Ew.d (e == 0) or Ew.dEe: mantissa 0.ddd (first digit not 0 unless the value is 0), "E",
// exponent sign, two exponent digits (e digits with Ee), right-aligned in w; the 0 before the
// point is dropped when the field has no room for it; Ew.d with an exponent above 99 writes
// "+ddd" without the "E". Too wide: w asterisks. 0.0207 in E10.3 is " 0.207E-01", -0.05 is
// "-0.500E-01", 1.5 in E10.5 is ".15000E+01".
std::string fortranE(double value, int w, int d, int e = 0);

// Gw.d: fixed point with d significant digits in w-4 characters then 4 blanks for a magnitude
// from 0.1 up to 10^d (after rounding), 0 as F(w-4).(d-1) and 4 blanks, otherwise Ew.d.
std::string fortranG(double value, int w, int d);

// Iw and Iw.m (m >= 0: at least m digits, padded with 0). Too wide: w asterisks.
std::string fortranI(long long value, int w, int m = -1);

// The same four fields written by the plain decimal routine: every digit taken from the value's
// decimal expansion, rounded as a text. The fields above write the same characters straight from
// the binary value and leave to these only the values whose last digit they cannot decide (near
// a half, where they take their digits from std::to_chars) and the forms beyond their range (more
// than 19 decimals, Ew.d and Gw.d without decimals, fields over 60 characters). The tests compare
// the two.
std::string referenceFortranF(double value, int w, int d);
std::string referenceFortranE(double value, int w, int d, int e = 0);
std::string referenceFortranG(double value, int w, int d);
std::string referenceFortranI(long long value, int w, int m = -1);

// The field of `line` starting at 1-based column `firstColumn`, `width` characters, completed
// with blanks where the line is shorter.
std::string fixedField(std::string_view line, std::size_t firstColumn, std::size_t width);

// An Iw field: blanks ignored anywhere, all blank reads 0; an optionally signed whole number.
// nullopt for anything else (a point, letters, a sign alone).
std::optional<long long> readFortranInt(std::string_view field);

// An Fw.d / Ew.d field: blanks ignored anywhere, all blank reads 0; optional sign, digits with
// an optional point, optional exponent ("E", "D", "e", "d" with optional sign, or a bare sign,
// then digits). Without a point the last d digits are decimals ("    5" in F10.6 is 0.000005,
// "     12345" in E10.5 is 0.12345). nullopt when the field is not a number.
std::optional<double> readFortranReal(std::string_view field, int impliedDecimals);

// The same field read as a single-precision real, rounded once from its decimal text.
std::optional<float> readFortranSingle(std::string_view field, int impliedDecimals);

}  // namespace common
