// Writing numbers for display: the general text of a number and the fixed display patterns
// ("0.0000E+00", ".0000E+00", "000000", "##0.000" ...) of the window programs and curve rows.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace common {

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

}  // namespace common
