// Decimal digits of a number shared by the display patterns and the fixed-width fields.
#include "common/decimal_digits.h"

#include <algorithm>
#include <charconv>

namespace common::detail {

void trimTrailingZeros(Decimal& dec)
{
    while (!dec.digits.empty() && dec.digits.back() == '0')
        dec.digits.pop_back();
    if (dec.digits.empty())
        dec.point = 0;
}

Decimal fromScientific(const char* begin, const char* end)
{
    Decimal dec;
    const char* p = begin;
    for (; p != end && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            dec.digits.push_back(*p);
    }
    int exponent = 0;
    if (p != end) {
        ++p;
        if (p != end && *p == '+')
            ++p;
        std::from_chars(p, end, exponent);
    }
    dec.point = exponent + 1;
    // Leading zeros only occur for the value 0.
    std::size_t first = dec.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        dec.digits.clear();
        dec.point = 0;
        return dec;
    }
    trimTrailingZeros(dec);
    return dec;
}

Decimal toDecimal(unsigned long long magnitude)
{
    Decimal dec;
    if (magnitude == 0)
        return dec;
    dec.digits = std::to_string(magnitude);
    dec.point = static_cast<int>(dec.digits.size());
    trimTrailingZeros(dec);
    return dec;
}

Decimal exactDecimal(double magnitude) { return toDecimal(magnitude, 60); }

void roundToDigits(Decimal& dec, int keep)
{
    if (dec.isZero() || keep >= static_cast<int>(dec.digits.size()))
        return;
    if (keep < 0) {
        dec.digits.clear();
        dec.point = 0;
        return;
    }
    bool up = dec.digits[static_cast<std::size_t>(keep)] >= '5';
    dec.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && dec.digits[static_cast<std::size_t>(i)] == '9') {
            dec.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++dec.digits[static_cast<std::size_t>(i)];
        } else {
            dec.digits.insert(dec.digits.begin(), '1');
            ++dec.point;
        }
    }
    trimTrailingZeros(dec);
}

std::string integerDigits(const Decimal& dec)
{
    if (dec.isZero() || dec.point <= 0)
        return {};
    std::string s = dec.digits.substr(0, std::min<std::size_t>(dec.digits.size(), static_cast<std::size_t>(dec.point)));
    s.append(static_cast<std::size_t>(dec.point) - s.size(), '0');
    return s;
}

std::string fractionDigits(const Decimal& dec, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) {
        int pos = dec.point + i;
        bool inside = !dec.isZero() && pos >= 0 && pos < static_cast<int>(dec.digits.size());
        s.push_back(inside ? dec.digits[static_cast<std::size_t>(pos)] : '0');
    }
    return s;
}

std::string padLeft(std::string s, std::size_t width, char fill)
{
    if (s.size() < width)
        s.insert(0, width - s.size(), fill);
    return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace common::detail
