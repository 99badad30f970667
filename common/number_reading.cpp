// Reading number texts: numeric value, whole-text, typed and single-precision numbers, ranges.
#include "common/number_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "common/decimal_digits.h"
#include "common/number_display.h"

namespace common {

using detail::isDigit;

namespace {

// Carriage returns are not in this set, so a number is never read across one; the whole-text
// readers below accept '\r' separately, and only after the number.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The power of ten of the first significant digit of "[-]ddd[.ddd][e[-]ddd]", counted so that
// a magnitude from 1 to below 10 gives 1 and one from 0.1 to below 1 gives 0: the sign of a
// number too large or too small for a double.
long long decimalExponent(const std::string& clean)
{
    const std::size_t e = clean.find('e');
    const std::string mantissa = clean.substr(0, e);
    // Without a point, find gives npos, and the minimum then makes every mantissa digit count as
    // lying before the point.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    long long exponent = 0;
    bool found = false;
    for (std::size_t i = 0; i < mantissa.size() && !found; ++i) {
        if (mantissa[i] >= '1' && mantissa[i] <= '9') {
            // The first digit from 1 to 9 fixes the power: in "0.05e3" the 5 stands two places
            // after the point, giving -1, and the exponent 3 then makes 2, the same as for 50.
            exponent = i < point ? static_cast<long long>(point - i) : -static_cast<long long>(i - point - 1);
            found = true;
        }
    }
    // An all-zero mantissa gives 0, and a text without "e" has no exponent to add.
    if (!found || e == std::string::npos)
        return exponent;
    long long power = 0;
    bool negative = false;
    for (std::size_t i = e + 1; i < clean.size(); ++i) {
        if (clean[i] == '-')
            negative = true;
        else if (power < 100000000)  // far beyond any double; keeps the sum in range
            power = power * 10 + (clean[i] - '0');
    }
    // leadingNumber uses only the sign: above 0 the out-of-range text was too large, otherwise too
    // small.
    return exponent + (negative ? -power : power);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::optional<LeadingNumber> leadingNumber(std::string_view text)
{
    std::size_t n = text.size();
    std::size_t i = 0;
    auto skip = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    // The number is rebuilt here in the form from_chars reads: a sign only when negative, digits
    // and point without blanks, and 'e' for any exponent letter.
    std::string clean;
    skip();
    // The plus sign is dropped because from_chars does not accept a leading '+'.
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            clean += '-';
        ++i;
    }
    std::size_t mantissaDigits = 0;
    // One past the last character of the number. Blanks before it are counted and blanks after its
    // last digit are not, so "  12  " gives 4 and the whole-text readers must check the tail
    // themselves.
    std::size_t end = i;
    auto digits = [&](std::size_t& count) {
        for (;;) {
            skip();
            if (i < n && isDigit(text[i])) {
                clean += text[i];
                ++i;
                ++count;
                end = i;
            } else {
                break;
            }
        }
    };
    digits(mantissaDigits);
    skip();
    if (i < n && text[i] == '.') {
        clean += '.';
        ++i;
        // The point counts toward the length even when no digit follows it: "5." is the number 5
        // with length 2.
        end = i;
        digits(mantissaDigits);
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    skip();
    // The exponent is taken only when digits follow it. Otherwise the state saved here is
    // restored, so "1e" and "1e+" read as 1 with length 1.
    if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        std::size_t save = i;
        std::size_t saveEnd = end;
        std::string exponentText = "e";
        ++i;
        skip();
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            if (text[i] == '-')
                exponentText += '-';
            ++i;
        }
        std::size_t expDigits = 0;
        std::string before = clean;
        // clean is emptied so that the digits lambda collects only the exponent digits. They are
        // joined to the saved mantissa only when there are some.
        clean.clear();
        digits(expDigits);
        if (expDigits > 0) {
            clean = before + exponentText + clean;
        } else {
            clean = before;
            i = save;
            end = saveEnd;
        }
    }
    double value = 0.0;
    auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    bool overflow = false;
    if (result.ec != std::errc()) {
        // from_chars reports out of range both for "1e400" and for "1e-400". decimalExponent tells
        // them apart: the first sets overflow, and the second reads as 0 without it.
        overflow = result.ec == std::errc::result_out_of_range && decimalExponent(clean) > 0;
        value = 0.0;
    }
    return LeadingNumber{value, end, overflow};
}

double numericValue(std::string_view text)
{
    std::optional<LeadingNumber> number = leadingNumber(text);
    return number ? number->value : 0.0;
}

std::optional<double> parseNumber(std::string_view text)
{
    std::optional<LeadingNumber> number = leadingNumber(text);
    if (!number)
        return std::nullopt;
    // Only blanks, tabs, line feeds and carriage returns may follow the number: "12 \r\n" gives
    // 12, while "12x" gives nullopt.
    for (std::size_t i = number->length; i < text.size(); ++i) {
        if (!isBlank(text[i]) && text[i] != '\r')
            return std::nullopt;
    }
    return number->value;
}

std::optional<double> typedNumber(std::string_view text)
{
    auto around = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && around(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && around(text.back()))
        text.remove_suffix(1);
    // The text is trimmed first and then any inner blank refuses it. This keeps out "1 5", which
    // leadingNumber would read as 15.
    if (text.empty() || std::any_of(text.begin(), text.end(), around))
        return std::nullopt;
    std::optional<LeadingNumber> number = leadingNumber(text);
    // A length short of the trimmed text means characters follow the number, as in "12abc". A
    // number too small for a double passes as 0, because overflow marks only large magnitudes.
    if (!number || number->length != text.size() || number->overflow || !std::isfinite(number->value))
        return std::nullopt;
    return number->value;
}

namespace {

// Halfway between the largest single and 2^128: below it a double rounds to a finite single.
constexpr double kSingleMidpoint = 340282356779733661637539395458142568448.0;

// The single nearest the number written at the start of `text` (its first `length` characters),
// whose value as a double is `value`; nullopt when it rounds beyond the single range. Only a
// double at the midpoint itself leaves the text to decide: a text just below the midpoint may
// round up to it as a double, while as a single it is the largest.
std::optional<float> nearestSingle(std::string_view text, std::size_t length, double value)
{
    if (fitsSingle(value))
        return toSingle(value);
    // Above the midpoint the single would be infinite. Only a double equal to the midpoint can
    // come from a text on either side of it, so that text is read again as a float.
    if (std::fabs(value) != kSingleMidpoint)
        return std::nullopt;
    std::string clean;
    // The text is reduced to what from_chars accepts: 'd' and 'D' become 'e', and blanks and plus
    // signs are dropped.
    for (char c : text.substr(0, length)) {
        if (c == 'd' || c == 'D')
            clean += 'e';
        else if (!isBlank(c) && c != '+')
            clean += c;
    }
    float single = 0;
    const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), single);
    // A float that is out of range or not finite gives nullopt.
    if (result.ec != std::errc() || !std::isfinite(single))
        return std::nullopt;
    return single;
}

// True when nothing but blanks and line ends follows the first `length` characters of `text`.
bool onlyBlanksAfter(std::string_view text, std::size_t length)
{
    for (std::size_t i = length; i < text.size(); ++i) {
        if (!isBlank(text[i]) && text[i] != '\r')
            return false;
    }
    return true;
}

}  // namespace

std::optional<float> typedSingle(std::string_view text)
{
    if (!typedNumber(text))
        return std::nullopt;
    // typedNumber worked on the trimmed text. leadingNumber runs again on the text as given, to
    // get the length that nearestSingle needs to reread it.
    const std::optional<LeadingNumber> number = leadingNumber(text);
    return nearestSingle(text, number->length, number->value);
}

bool inRange(double value, const NumberRange& range)
{
    // NaN fails every comparison and is refused first. With `whole`, 2.5 is refused because floor
    // gives 2.
    if (std::isnan(value) || (range.whole && value != std::floor(value)))
        return false;
    // The default ends are infinite and excluded, so an absent end admits every finite value.
    bool aboveLow = range.lowIncluded ? value >= range.low : value > range.low;
    bool belowHigh = range.highIncluded ? value <= range.high : value < range.high;
    return aboveLow && belowHigh;
}

std::string rangeText(const NumberRange& range, std::string_view lowName, std::string_view highName)
{
    auto number = [](double v, std::string_view name) {
        std::string text = generalText(v);
        // generalText leaves a blank where a minus would stand. It is removed so that "above 0"
        // has no double space.
        if (text.starts_with(' ')) text.erase(0, 1);
        return name.empty() ? text : text + " (" + std::string(name) + ")";
    };
    bool low = std::isfinite(range.low), high = std::isfinite(range.high);
    std::string words = range.whole ? "a whole number " : "";
    // Two ends with the low one included read as one span, "from 0 to below 2". With the low end
    // excluded the ends are written apart: low 0 excluded and high 90 included give "above 0 and
    // up to 90".
    if (low && high && range.lowIncluded)
        return words + "from " + number(range.low, lowName) + (range.highIncluded ? " to " : " to below ") +
               number(range.high, highName);
    if (low)
        words += range.lowIncluded ? number(range.low, lowName) + " or more" : "above " + number(range.low, lowName);
    if (low && high)
        words += " and ";
    if (high)
        words += (range.highIncluded ? "up to " : "below ") + number(range.high, highName);
    if (!low && !high)
        words += "any number";
    return words;
}

bool fitsSingle(double value)
{
    return std::isfinite(value) && std::fabs(value) < kSingleMidpoint;
}

float toSingle(double value)
{
    // Magnitudes from the largest single up to the midpoint are set to it directly. Converting a
    // double outside the float range is undefined in C++, so only values within that range reach
    // the cast.
    constexpr float largest = std::numeric_limits<float>::max();
    if (std::fabs(value) > static_cast<double>(largest))
        return value < 0 ? -largest : largest;
    return static_cast<float>(value);
}

std::optional<float> singleValue(std::string_view text)
{
    std::optional<LeadingNumber> number = leadingNumber(text);
    // No number at the start reads as 0, as numericValue gives. A number too small for a double
    // also reads as 0, while one too large gives nullopt.
    if (!number)
        return 0.0f;
    if (number->overflow)
        return std::nullopt;
    return nearestSingle(text, number->length, number->value);
}

std::optional<float> parseSingle(std::string_view text)
{
    std::optional<LeadingNumber> number = leadingNumber(text);
    if (!number || number->overflow)
        return std::nullopt;
    const std::optional<float> single = nearestSingle(text, number->length, number->value);
    // The tail after the number is checked as parseNumber checks it, so "1.5 x" is refused.
    if (!single || !onlyBlanksAfter(text, number->length))
        return std::nullopt;
    return single;
}

}  // namespace common
