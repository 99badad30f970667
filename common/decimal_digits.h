// Decimal digits of a number shared by the display patterns and the fixed-width fields: the
// decimal expansion of a value, rounding to a count of digits, and its integer and fraction parts.
#pragma once

#include <charconv>
#include <string>

namespace common::detail {

// A non-negative decimal number 0.d1d2d3... x 10^point; no digits for 0, no trailing zeros.
struct Decimal {
    std::string digits;
    int point = 0;
    bool isZero() const { return digits.empty(); }
};

void trimTrailingZeros(Decimal& dec);

// Parses "d.ddde[+-]xx" as to_chars writes it.
Decimal fromScientific(const char* begin, const char* end);

template <typename Real>
Decimal toDecimal(Real magnitude, int significant)
{
    char buffer[128];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                                significant - 1);
    return fromScientific(buffer, result.ptr);
}

Decimal toDecimal(unsigned long long magnitude);

// Exact decimal expansion of a double (enough digits that halves are decided on the true value).
Decimal exactDecimal(double magnitude);

// Keeps the first `keep` digits, rounding the rest half away from zero.
void roundToDigits(Decimal& dec, int keep);

// Digits of the integer part (no leading zeros; empty when below 1).
std::string integerDigits(const Decimal& dec);

// The first `count` digits after the point.
std::string fractionDigits(const Decimal& dec, int count);

std::string padLeft(std::string s, std::size_t width, char fill);

bool isDigit(char c);

}  // namespace common::detail
