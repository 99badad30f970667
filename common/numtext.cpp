// Number texts: numeric value, general text, display patterns and fixed-width fields.
#include "common/numtext.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <vector>

namespace common {

namespace {

// A non-negative decimal number 0.d1d2d3... x 10^point; no digits for 0, no trailing zeros.
struct Decimal {
    // Significant digits only, the first and the last never '0': 123.4 is "1234" and 0.05 is "5".
    std::string digits;
    // The value is 0.digits x 10^point, so 123.4 has point 3 and 0.05 has point -1. Zero has no
    // digits and point 0.
    int point = 0;
    bool isZero() const { return digits.empty(); }
};

// Resetting point when the digits empty out keeps one form for zero, which isZero and the
// formatters rely on.
void trimTrailingZeros(Decimal& dec)
{
    while (!dec.digits.empty() && dec.digits.back() == '0')
        dec.digits.pop_back();
    if (dec.digits.empty())
        dec.point = 0;
}

// Parses "d.ddde[+-]xx" as to_chars writes it.
Decimal fromScientific(const char* begin, const char* end)
{
    Decimal dec;
    const char* p = begin;
    // Collects the digits before 'e' and passes over the '.'.
    for (; p != end && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            dec.digits.push_back(*p);
    }
    int exponent = 0;
    if (p != end) {
        ++p;
        // from_chars for integers does not accept '+', so the plus is skipped first.
        if (p != end && *p == '+')
            ++p;
        std::from_chars(p, end, exponent);
    }
    // d.ddd x 10^x equals 0.dddd x 10^(x+1): "1.250000e+01" gives digits "125" and point 2, that
    // is 12.5.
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

template <typename Real>
Decimal toDecimal(Real magnitude, int significant)
{
    char buffer[128];
    // A precision of significant-1 after the point gives `significant` digits in all, rounded by
    // to_chars as printf rounds. The buffer holds the 60 digits that exactDecimal asks for.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                                significant - 1);
    return fromScientific(buffer, result.ptr);
}

Decimal toDecimal(unsigned long long magnitude)
{
    Decimal dec;
    if (magnitude == 0)
        return dec;
    dec.digits = std::to_string(magnitude);
    // point equals the digit count before trailing zeros go: 1200 becomes "12" with point 4.
    dec.point = static_cast<int>(dec.digits.size());
    trimTrailingZeros(dec);
    return dec;
}

// Exact decimal expansion of a double (enough digits that halves are decided on the true value).
Decimal exactDecimal(double magnitude) { return toDecimal(magnitude, 60); }

// Keeps the first `keep` digits, rounding the rest half away from zero.
void roundToDigits(Decimal& dec, int keep)
{
    // Keeping as many digits as there are, or more, changes nothing.
    if (dec.isZero() || keep >= static_cast<int>(dec.digits.size()))
        return;
    // A negative count puts the first digit at least two places past the last one kept, so the
    // value is below half a unit there and becomes 0. For example, 0.0004 rounded to 2 decimals
    // has keep -3 + 2 = -1.
    if (keep < 0) {
        dec.digits.clear();
        dec.point = 0;
        return;
    }
    // Halves go away from 0 by looking only at the first dropped digit: 5 or more means at least
    // half a unit.
    bool up = dec.digits[static_cast<std::size_t>(keep)] >= '5';
    dec.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        // The carry runs left over nines: "1995" kept to 3 digits becomes "200", which the trim
        // then makes "2".
        int i = keep - 1;
        while (i >= 0 && dec.digits[static_cast<std::size_t>(i)] == '9') {
            dec.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++dec.digits[static_cast<std::size_t>(i)];
        } else {
            // When every kept digit was 9 the carry adds a digit: "999" at point 0 kept to 2
            // becomes "1" at point 1, so 0.999 gives 1.
            dec.digits.insert(dec.digits.begin(), '1');
            ++dec.point;
        }
    }
    trimTrailingZeros(dec);
}

// Digits of the integer part (no leading zeros; empty when below 1).
std::string integerDigits(const Decimal& dec)
{
    if (dec.isZero() || dec.point <= 0)
        return {};
    // A point beyond the digits fills in zeros: digits "12" with point 4 give "1200".
    std::string s = dec.digits.substr(0, std::min<std::size_t>(dec.digits.size(), static_cast<std::size_t>(dec.point)));
    s.append(static_cast<std::size_t>(dec.point) - s.size(), '0');
    return s;
}

// The first `count` digits after the point.
std::string fractionDigits(const Decimal& dec, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) {
        int pos = dec.point + i;
        // Positions before the first digit or after the last read as '0': digits "5" with point -1
        // and count 3 give "050", the decimals of 0.05.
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

std::string generalTextOf(bool negative, Decimal dec, int significant)
{
    // Zero is " 0" whatever the sign flag says.
    if (dec.isZero())
        return " 0";
    std::string text = negative ? "-" : " ";
    // The power of the first digit in d.ddd form, one below point.
    int exponent = dec.point - 1;
    // 0.00001 has point -4 and exponent -5, so it takes the E form " 1E-05". A double of 1e15 has
    // exponent 15, which reaches 15 digits, and gives " 1E+15".
    if (exponent < -4 || exponent >= significant) {
        text += dec.digits[0];
        if (dec.digits.size() > 1) {
            text += '.';
            text += dec.digits.substr(1);
        }
        text += 'E';
        text += exponent < 0 ? '-' : '+';
        // The exponent has at least two digits and more where needed, as in E+100.
        text += padLeft(std::to_string(std::abs(exponent)), 2, '0');
        return text;
    }
    // Below 1 no 0 comes before the point: 0.005 has point -2 and gives " .005".
    if (dec.point <= 0) {
        text += '.';
        text.append(static_cast<std::size_t>(-dec.point), '0');
        text += dec.digits;
        return text;
    }
    text += integerDigits(dec);
    // Digits past the point become the fraction: 2.5 is "25" with point 1, written "2" and then
    // ".5".
    if (static_cast<int>(dec.digits.size()) > dec.point) {
        text += '.';
        text += dec.digits.substr(static_cast<std::size_t>(dec.point));
    }
    return text;
}

// ----- display patterns -----

enum class Kind { Zero, Hash, Point, Exponent, Literal };

struct Token {
    Kind kind;
    std::string text;   // literal text
    // expLetter keeps the pattern's case of 'E' or 'e'. expSign is '+' when the sign is always
    // written and '-' when it is written only for a negative exponent.
    char expLetter = 'E';
    char expSign = '+';
};

// Splits at ';' except inside quotes or right after a backslash. The result always has at least
// one section, which is empty for an empty pattern.
std::vector<std::string_view> splitSections(std::string_view pattern)
{
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '\\') {
            // Steps over the escaped character, so "\;" does not split.
            ++i;
        } else if (c == ';') {
            sections.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(pattern.substr(start));
    return sections;
}

std::vector<Token> tokenize(std::string_view section)
{
    std::vector<Token> tokens;
    // Only the first '.' before any exponent is the decimal point; a later '.' falls through to a
    // literal.
    bool havePoint = false;
    bool haveExponent = false;
    // Neighbouring literal characters are merged into one token.
    auto literal = [&](std::string text) {
        if (!tokens.empty() && tokens.back().kind == Kind::Literal)
            tokens.back().text += text;
        else
            tokens.push_back({Kind::Literal, std::move(text)});
    };
    for (std::size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (c == '0') {
            tokens.push_back({Kind::Zero, {}});
        } else if (c == '#') {
            tokens.push_back({Kind::Hash, {}});
        } else if (c == '.' && !havePoint && !haveExponent) {
            havePoint = true;
            tokens.push_back({Kind::Point, {}});
        } else if ((c == 'E' || c == 'e') && !haveExponent && i + 1 < section.size()
                   && (section[i + 1] == '+' || section[i + 1] == '-')) {
            haveExponent = true;
            Token t{Kind::Exponent, {}};
            t.expLetter = c;
            t.expSign = section[i + 1];
            tokens.push_back(t);
            ++i;
        } else if (c == '\\' && i + 1 < section.size()) {
            literal(std::string(1, section[i + 1]));
            ++i;
        } else if (c == '"') {
            // An unclosed quote takes the rest of the section as literal text.
            std::size_t close = section.find('"', i + 1);
            if (close == std::string_view::npos)
                close = section.size();
            literal(std::string(section.substr(i + 1, close - i - 1)));
            i = close;
        } else {
            literal(std::string(1, c));
        }
    }
    return tokens;
}

bool isDigitToken(const Token& t) { return t.kind == Kind::Zero || t.kind == Kind::Hash; }

std::string formatSection(std::string_view section, Decimal dec, bool minus)
{
    std::vector<Token> tokens = tokenize(section);
    // An index of tokens.size() marks that the section has no point, or no exponent.
    std::size_t pointAt = tokens.size();
    std::size_t exponentAt = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Kind::Point)
            pointAt = i;
        if (tokens[i].kind == Kind::Exponent)
            exponentAt = i;
    }
    // Digit placeholders before the point (or before the exponent when there is no point) hold the
    // integer part. Those after it up to the exponent hold the fraction, and those after the
    // exponent hold its digits. So ".0000E+00" has no integer placeholder, four fraction zeros and
    // two exponent zeros.
    std::size_t integerEnd = std::min(pointAt, exponentAt);
    int intTotal = 0, intZeros = 0, fracTotal = 0, fracZeros = 0, expZeros = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!isDigitToken(tokens[i]))
            continue;
        bool zero = tokens[i].kind == Kind::Zero;
        if (i < integerEnd) {
            ++intTotal;
            intZeros += zero;
        } else if (i < exponentAt) {
            ++fracTotal;
            fracZeros += zero;
        } else {
            expZeros += zero;
        }
    }

    std::string intText;
    std::string fracText;
    int exponent = 0;
    bool scientific = exponentAt < tokens.size();
    if (scientific) {
        if (!dec.isZero()) {
            // The mantissa keeps as many significant digits as the pattern has placeholders before
            // the exponent.
            roundToDigits(dec, intTotal + fracTotal);
            if (dec.isZero()) {   // no mantissa digits at all: the value still shows its exponent
                dec.digits = "1";
            }
            // The mantissa gets intTotal integer digits and the exponent takes the rest. 1234.4f
            // with ".0000E+00" has digits "1234", point 4 and intTotal 0, giving ".1234E+04". 12.5
            // with "0.000E+0" has point 2 and intTotal 1, giving "1.250E+1".
            exponent = dec.point - intTotal;
            Decimal mantissa = dec;
            mantissa.point = intTotal;
            intText = integerDigits(mantissa);
            fracText = fractionDigits(mantissa, fracTotal);
        } else {
            // Zero keeps exponent 0 and shows a zero in each fraction place, as in ".0000E+00".
            fracText.assign(static_cast<std::size_t>(fracTotal), '0');
        }
    } else {
        // Rounding at point + fracTotal digits rounds at the pattern's last decimal: 2/3 with
        // "##.###" keeps "667" and is written ".667".
        roundToDigits(dec, dec.point + fracTotal);
        intText = integerDigits(dec);
        fracText = fractionDigits(dec, fracTotal);
    }
    // 7 with "000" becomes "007".
    intText = padLeft(intText, static_cast<std::size_t>(intZeros), '0');
    // Trailing zeros are dropped only down to the count of "0" placeholders in the fraction, so
    // "#" places show no trailing 0: 10 with "###.##" gives "10.".
    while (static_cast<int>(fracText.size()) > fracZeros && !fracText.empty() && fracText.back() == '0')
        fracText.pop_back();

    // Where the value has its own negative section, formatDecimal passes minus as false, so no
    // automatic sign is written.
    std::string out = minus ? "-" : "";
    // Positive when the integer has more digits than placeholders; the extra leading digits are
    // then written together at the first placeholder, so 1234 with "00.0" gives "1234.0". Negative
    // when placeholders are spare; those positions below 0 write nothing.
    int overflow = static_cast<int>(intText.size()) - intTotal;   // digits beyond the placeholders
    bool integerWritten = false;
    int intIndex = 0;
    int fracIndex = 0;
    // With no integer placeholders, the integer digits are written once, just before the first
    // token at or after the point or exponent, or at the very end. So 23.6 with ".0" gives "23.6".
    auto writeIntegerRest = [&] {
        if (!integerWritten && intTotal == 0)
            out += intText;
        integerWritten = true;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (i < integerEnd && isDigitToken(t)) {
            int pos = overflow + intIndex;
            if (intIndex == 0 && overflow > 0)
                out += intText.substr(0, static_cast<std::size_t>(overflow));
            if (pos >= 0)
                out += intText[static_cast<std::size_t>(pos)];
            ++intIndex;
            integerWritten = true;
            continue;
        }
        if (i >= integerEnd)
            writeIntegerRest();
        switch (t.kind) {
        case Kind::Literal:
            out += t.text;
            break;
        case Kind::Point:
            out += '.';
            break;
        case Kind::Exponent:
            out += t.expLetter;
            // A negative exponent always shows '-'. '+' appears only with "E+" or "e+".
            if (exponent < 0)
                out += '-';
            else if (t.expSign == '+')
                out += '+';
            // At least one exponent digit is written, even when the pattern has no "0" after the
            // sign.
            out += padLeft(std::to_string(std::abs(exponent)), static_cast<std::size_t>(std::max(expZeros, 1)), '0');
            break;
        case Kind::Zero:
        case Kind::Hash:
            // Placeholders after the exponent are written by the Exponent case, so they are
            // skipped here. Fraction places past the kept fraction digits write nothing.
            if (i < exponentAt) {
                if (fracIndex < static_cast<int>(fracText.size()))
                    out += fracText[static_cast<std::size_t>(fracIndex)];
                ++fracIndex;
            }
            break;
        }
    }
    writeIntegerRest();
    return out;
}

std::string formatDecimal(bool negative, const Decimal& dec, std::string_view pattern)
{
    std::vector<std::string_view> sections = splitSections(pattern);
    // A negative value with a non-empty second section is written with that section and no
    // automatic minus: -0.5 with "  000000.0000; -000000.0000" gives " -000000.5000".
    if (negative && sections.size() >= 2 && !sections[1].empty())
        return formatSection(sections[1], dec, false);
    // A non-empty third section is used for a zero value.
    if (dec.isZero() && sections.size() >= 3 && !sections[2].empty())
        return formatSection(sections[2], dec, false);
    // The first section covers every other case and writes the minus itself.
    return formatSection(sections[0], dec, negative);
}

// A negative width gives an empty string.
std::string asterisks(int w) { return std::string(static_cast<std::size_t>(std::max(w, 0)), '*'); }

std::string notFinite(double value, int w)
{
    // NaN keeps its three letters, while infinities shorten to "Inf" when "Infinity" does not fit:
    // width 5 gives " -Inf", and NaN at width 2 gives "**".
    std::string text = std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
    if (static_cast<int>(text.size()) > w && !std::isnan(value))
        text = value < 0 ? "-Inf" : "Inf";
    if (static_cast<int>(text.size()) > w)
        return asterisks(w);
    return rightAlign(text, static_cast<std::size_t>(w));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The power of ten of the first significant digit of "[-]ddd[.ddd][e[-]ddd]", counted so that
// a magnitude from 1 to below 10 gives 1 and one from 0.1 to below 1 gives 0: the sign of a
// number too large or too small for a double.
long long decimalExponent(const std::string& clean)
{
    const std::size_t e = clean.find('e');
    const std::string mantissa = clean.substr(0, e);
    // With no written point, the point sits at the end of the mantissa.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    long long exponent = 0;
    bool found = false;
    for (std::size_t i = 0; i < mantissa.size() && !found; ++i) {
        if (mantissa[i] >= '1' && mantissa[i] <= '9') {
            // Counting from the point, digits before it are numbered up from 1 and digits after it
            // down from 0: "123" gives 3 and "0.5" gives 0.
            exponent = i < point ? static_cast<long long>(point - i) : -static_cast<long long>(i - point - 1);
            found = true;
        }
    }
    if (!found || e == std::string::npos)
        return exponent;
    long long power = 0;
    bool negative = false;
    // After the 'e' the text holds only an optional '-' and digits, since leadingNumber writes
    // nothing else there.
    for (std::size_t i = e + 1; i < clean.size(); ++i) {
        if (clean[i] == '-')
            negative = true;
        else if (power < 100000000)  // far beyond any double; keeps the sum in range
            power = power * 10 + (clean[i] - '0');
    }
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
    std::string clean;
    skip();
    // '+' is read but not copied, because from_chars takes no leading plus.
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            clean += '-';
        ++i;
    }
    std::size_t mantissaDigits = 0;
    std::size_t end = i;
    // Blanks are skipped before each digit, so "- 1 2" reads -12, but `end` moves only past
    // digits.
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
        end = i;
        digits(mantissaDigits);
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    skip();
    // The exponent letters E, e, D and d all become 'e' in the text given to from_chars.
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
        clean.clear();
        digits(expDigits);
        if (expDigits > 0) {
            clean = before + exponentText + clean;
        } else {
            // No digits after the letter: the mantissa alone is the number and the letter is left
            // unread.
            clean = before;
            i = save;
            end = saveEnd;
        }
    }
    double value = 0.0;
    auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    bool overflow = false;
    if (result.ec != std::errc()) {
        // A too-large number sets overflow; a too-small one leaves it clear. Both read as 0.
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
    for (std::size_t i = number->length; i < text.size(); ++i) {
        if (!isBlank(text[i]) && text[i] != '\r')
            return std::nullopt;
    }
    return number->value;
}

std::optional<double> typedNumber(std::string_view text)
{
    // Unlike isBlank, this set also counts '\r' as a blank around the number.
    auto around = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && around(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && around(text.back()))
        text.remove_suffix(1);
    if (text.empty() || std::any_of(text.begin(), text.end(), around))
        return std::nullopt;
    std::optional<LeadingNumber> number = leadingNumber(text);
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
    // Only the exact midpoint is decided by rereading the text as a float.
    if (std::fabs(value) != kSingleMidpoint)
        return std::nullopt;
    std::string clean;
    for (char c : text.substr(0, length)) {
        if (c == 'd' || c == 'D')
            clean += 'e';
        else if (!isBlank(c) && c != '+')
            clean += c;
    }
    float single = 0;
    const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), single);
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
    const std::optional<LeadingNumber> number = leadingNumber(text);
    return nearestSingle(text, number->length, number->value);
}

bool inRange(double value, const NumberRange& range)
{
    // NaN is refused outright, and `whole` refuses any value with a fraction.
    if (std::isnan(value) || (range.whole && value != std::floor(value)))
        return false;
    bool aboveLow = range.lowIncluded ? value >= range.low : value > range.low;
    bool belowHigh = range.highIncluded ? value <= range.high : value < range.high;
    return aboveLow && belowHigh;
}

std::string rangeText(const NumberRange& range, std::string_view lowName, std::string_view highName)
{
    auto number = [](double v, std::string_view name) {
        std::string text = generalText(v);
        if (text.starts_with(' ')) text.erase(0, 1);
        return name.empty() ? text : text + " (" + std::string(name) + ")";
    };
    bool low = std::isfinite(range.low), high = std::isfinite(range.high);
    std::string words = range.whole ? "a whole number " : "";
    // The "from ... to" wording is used only when both ends are finite and the low one is
    // included.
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
    // Setting the largest single directly keeps values beyond the float range away from the cast.
    constexpr float largest = std::numeric_limits<float>::max();
    if (std::fabs(value) > static_cast<double>(largest))
        return value < 0 ? -largest : largest;
    return static_cast<float>(value);
}

std::optional<float> singleValue(std::string_view text)
{
    std::optional<LeadingNumber> number = leadingNumber(text);
    // A text with no number reads as 0 here, not as nullopt.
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
    if (!single || !onlyBlanksAfter(text, number->length))
        return std::nullopt;
    return single;
}

std::string generalText(double value)
{
    // Non-finite values get words: " Inf" keeps the blank that starts a non-negative number, while
    // NaN has none.
    if (!std::isfinite(value))
        return std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : " Inf");
    // Rounded to 15 significant digits by to_chars: 1/3 gives " .333333333333333".
    return generalTextOf(value < 0, toDecimal(std::fabs(value), 15), 15);
}

std::string generalText(float value)
{
    // The double overload writes the words for a non-finite float.
    if (!std::isfinite(value))
        return generalText(static_cast<double>(value));
    // Rounded to 7 significant digits: 1.f/3 gives " .3333333".
    return generalTextOf(value < 0, toDecimal(std::fabs(value), 7), 7);
}

std::string generalTextOfInteger(long long value)
{
    // Integers are written in full and never in E form: 10^18 gives a blank and all 19 digits.
    std::string digits = std::to_string(value);
    return value < 0 ? digits : " " + digits;
}


std::string formatPattern(double value, std::string_view pattern)
{
    // A pattern cannot show infinity or NaN, so the general text is returned and the pattern is
    // not used.
    if (!std::isfinite(value))
        return generalText(value);
    return formatDecimal(value < 0, toDecimal(std::fabs(value), 15), pattern);
}

std::string formatPattern(float value, std::string_view pattern)
{
    if (!std::isfinite(value))
        return generalText(value);
    return formatDecimal(value < 0, toDecimal(std::fabs(value), 7), pattern);
}

std::string formatIntegerPattern(long long value, std::string_view pattern)
{
    // Subtracting in unsigned arithmetic gives the magnitude even of the most negative long long,
    // whose negation as a signed value would not fit.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    return formatDecimal(value < 0, toDecimal(magnitude), pattern);
}


std::string rightAlign(std::string_view text, std::size_t width)
{
    return padLeft(std::string(text), width, ' ');
}

// The pattern's steps written out for this one pattern, the one of every curve row: the value's
// 7 significant digits from to_chars, rounded to 4 (halves away from 0), then ".dddd", "E", the
// exponent's sign and two digits.
std::string curveField(float value)
{
    // Non-finite values get their general text, right-aligned in the 10 characters.
    if (!std::isfinite(value))
        return rightAlign(formatPattern(value, ".0000E+00"), 10);
    // Positions in the field: sign or blank at 0, point at 1, four digits at 2 to 5, 'E' at 6, the
    // exponent sign at 7 and its two digits at 8 and 9.
    std::string field = " .0000E+00";
    if (value == 0)
        return field;
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 6);
    // "D.DDDDDDe+XX"
    unsigned digits = static_cast<unsigned>(buffer[0] - '0');
    // The seven digits become one integer: 1234.4f reads "1.234400e+03", which gives 1234400.
    for (int i = 2; i <= 7; ++i)
        digits = digits * 10 + static_cast<unsigned>(buffer[i] - '0');
    int exponent = 0;
    for (const char* p = buffer + 10; p < result.ptr; ++p)
        exponent = exponent * 10 + (*p - '0');
    // Adding 1 turns d.ddd x 10^x into the .dddd x 10^(x+1) that the field shows; 1234.4f gets
    // exponent 4.
    exponent = (buffer[9] == '-' ? -exponent : exponent) + 1;
    // Three digits are dropped and halves round up: 1234400 gives 1234, written " .1234E+04".
    unsigned kept = digits / 1000 + (digits % 1000 >= 500 ? 1 : 0);
    // Rounding up from 9999 carries a digit: digits 9999500 with exponent -1 give 10000, which is
    // written as .1000 with exponent 1.
    if (kept == 10000) {
        kept = 1000;
        ++exponent;
    }
    if (value < 0)
        field[0] = '-';
    // The kept digits are filled in from place 5 back to place 2, dividing by 10 at each step.
    for (int i = 5; i >= 2; --i, kept /= 10)
        field[static_cast<std::size_t>(i)] = static_cast<char>('0' + kept % 10);
    field[7] = exponent < 0 ? '-' : '+';
    unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    // Float magnitudes lie between about 1.4E-45 and 3.4E+38, so the exponent never needs more
    // than two digits.
    field[8] = static_cast<char>('0' + magnitude / 10);
    field[9] = static_cast<char>('0' + magnitude % 10);
    return field;
}

// ----- fixed-width output: the plain decimal routine -----

std::string referenceFortranF(double value, int w, int d)
{
    if (!std::isfinite(value))
        return notFinite(value, w);
    // The exact decimal expansion is used, so a half is decided on the true binary value rather
    // than on a 15-digit form.
    Decimal dec = exactDecimal(std::fabs(value));
    // Rounding at point + d digits keeps d decimals.
    roundToDigits(dec, dec.point + d);
    // The sign follows the value, so a negative value that rounds to 0 still shows '-'.
    std::string sign = value < 0 ? "-" : "";
    std::string integer = integerDigits(dec);
    std::string fraction(1, '.');
    fraction += fractionDigits(dec, d);
    std::string text = sign + (integer.empty() ? "0" : integer) + fraction;
    // When "0." does not fit, the leading 0 is dropped: -0.5 with w 4 and d 2 goes from "-0.50" to
    // "-.50".
    if (static_cast<int>(text.size()) > w && integer.empty())
        text = sign + fraction;
    if (static_cast<int>(text.size()) > w)
        return asterisks(w);
    return rightAlign(text, static_cast<std::size_t>(w));
}

std::string referenceFortranE(double value, int w, int d, int e)
{
    if (!std::isfinite(value))
        return notFinite(value, w);
    Decimal dec = exactDecimal(std::fabs(value));
    int exponent = 0;
    std::string mantissa;
    if (!dec.isZero()) {
        // d significant digits are kept. The field shows 0.ddd x 10^point, so the exponent is
        // point itself: 12.5 with w 10 and d 3 gives " 0.125E+02".
        roundToDigits(dec, d);
        if (dec.isZero())   // E w.0: no mantissa digit to keep
            dec.digits = "1";
        exponent = dec.point;
        Decimal m = dec;
        m.point = 0;
        mantissa = fractionDigits(m, d);
    } else {
        mantissa.assign(static_cast<std::size_t>(d), '0');
    }
    std::string exponentText;
    char expSign = exponent < 0 ? '-' : '+';
    std::string expDigits = std::to_string(std::abs(exponent));
    // With e given, the exponent has exactly e digits, and a longer one fills the field with
    // asterisks.
    if (e > 0) {
        if (static_cast<int>(expDigits.size()) > e)
            return asterisks(w);
        exponentText = std::string("E") + expSign + padLeft(expDigits, static_cast<std::size_t>(e), '0');
    } else if (std::abs(exponent) <= 99) {
        exponentText = std::string("E") + expSign + padLeft(expDigits, 2, '0');
    } else if (std::abs(exponent) <= 999) {
        exponentText = std::string(1, expSign) + expDigits;
    } else {
        return asterisks(w);
    }
    std::string sign = value < 0 ? "-" : "";
    std::string text = sign + "0." + mantissa + exponentText;
    if (static_cast<int>(text.size()) > w)
        text = sign + "." + mantissa + exponentText;
    if (static_cast<int>(text.size()) > w)
        return asterisks(w);
    return rightAlign(text, static_cast<std::size_t>(w));
}

std::string referenceFortranG(double value, int w, int d)
{
    if (!std::isfinite(value))
        return notFinite(value, w);
    // Zero is written as F with d-1 decimals in w-4 places, followed by four blanks.
    if (value == 0.0)
        return referenceFortranF(value, w - 4, std::max(d - 1, 0)) + "    ";
    Decimal dec = exactDecimal(std::fabs(value));
    roundToDigits(dec, d);
    // When the rounded point lies from 0 to d, the value is written as F with d-point decimals and
    // four trailing blanks: 12.5 with w 10 and d 3 has point 2 and gives "  12.5    ". Any other
    // value takes the E form with the default exponent.
    if (dec.point >= 0 && dec.point <= d)
        return referenceFortranF(value, w - 4, d - dec.point) + "    ";
    return referenceFortranE(value, w, d);
}

std::string referenceFortranI(long long value, int w, int m)
{
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(magnitude);
    // An m below 0 sets no least digit count. An m of 0 with value 0 writes no digit, leaving the
    // field blank. Otherwise digits are padded to m: -7 with w 5 and m 3 gives " -007".
    if (m >= 0) {
        if (m == 0 && value == 0)
            digits.clear();
        else
            digits = padLeft(digits, static_cast<std::size_t>(m), '0');
    }
    std::string text = (value < 0 ? "-" : "") + digits;
    if (static_cast<int>(text.size()) > w)
        return asterisks(w);
    return rightAlign(text, static_cast<std::size_t>(w));
}

// ----- fixed-width output -----
//
// The fields are written from the binary value with integer arithmetic. A double is m x 2^e with
// m below 2^53, so m x 10^q for q up to 19 fits in 128 bits; shifting it right by -e gives the
// decimal digits, and the bits shifted out are the exact rest, which decides a half exactly
// (halves away from 0). Where that range does not reach (E fields of values from 10^d up or
// below about 10^(d-19)), the digits come from std::to_chars with three digits more than the
// field keeps: unless those three read 500 they decide the rounding, and at 500 the value may be
// at a half and the plain decimal routine above writes the field. The plain routine also writes
// the forms the fast path leaves out (more than 19 decimals, E and G fields without decimals,
// fields over 60 characters). Both give the same characters.

namespace {

using Wide = unsigned __int128;

// Fields wider than this are left to the plain routines.
constexpr int kFastWidth = 60;

// Entry q is 10^q for q from 0 to 19; 10^19 is the largest power of ten that fits in 64 bits.
constexpr std::uint64_t kPowersOfTen[20] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

int decimalLength(std::uint64_t n)
{
    int length = 1;
    // Counts the digits: 1 for 0, and at most 20.
    while (length < 20 && n >= kPowersOfTen[length])
        ++length;
    return length;
}

// Writes the `count` last decimal digits of n (leading zeros included) ending just before `end`;
// returns the position of the first.
char* digitsBefore(char* end, std::uint64_t n, int count)
{
    // Digits are written right to left. A count larger than n's digits gives leading zeros, and a
    // smaller one drops the high digits.
    for (int i = 0; i < count; ++i) {
        *--end = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    return end;
}

// A finite value above 0 as m x 2^e, m below 2^53.
struct Binary {
    std::uint64_t m;
    int e;
};

Binary binaryOf(double magnitude)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
    std::uint64_t fraction = bits & ((1ULL << 52) - 1);
    int biased = static_cast<int>((bits >> 52) & 0x7ff);
    // Subnormals have no hidden bit and take the least exponent.
    if (biased == 0)
        return {fraction, -1074};
    // The hidden bit is added and the exponent bias and the 52 fraction bits are taken off: 1.0
    // gives m 2^52 and e -52.
    return {fraction | (1ULL << 52), biased - 1075};
}

// The first d digits of a value above 0, rounded (halves away from 0): 10^(d-1) <= digits < 10^d
// and value ~ 0.digits x 10^point. Nullopt where the value may be at a half that to_chars digits
// cannot decide.
struct Significant {
    std::uint64_t digits;
    int point;
};

std::optional<Significant> significantDigits(double magnitude, int d)
{
    Binary b = binaryOf(magnitude);
    // 2^k <= magnitude < 2^(k+1), so the point is floor(k log10 2) + 1 or one more.
    int k = b.e + 63 - std::countl_zero(b.m);
    int point = k >= 0 ? ((k * 78913) >> 18) + 1 : -((-k * 78913) >> 18);
    int shift = -b.e;
    // At most three tries are made; each one corrects the point by one when the digit count comes
    // out wrong. The exact path needs a value with fraction bits (shift above 0) and a shift that
    // a 128-bit value can take.
    for (int tries = 0; tries < 3 && shift > 0 && shift < 128; ++tries) {
        int q = d - point;
        // q must index the table. A value with more than d integer digits, or one needing more
        // than 19 places, goes to to_chars.
        if (q < 0 || q > 19)
            break;
        // m is below 2^53 and 10^19 below 2^64, so the product stays below 2^117, within 128 bits.
        Wide scaled = static_cast<Wide>(b.m) * kPowersOfTen[q];
        Wide whole = scaled >> shift;
        // Too many digits mean the point estimate was one too low.
        if (whole >= kPowersOfTen[d]) {
            ++point;
            continue;
        }
        if (whole < kPowersOfTen[d - 1]) {
            --point;
            continue;
        }
        // rest is the exact part shifted out, and at least half of 2^shift rounds up. For 9.5 with
        // d 1, whole is 9 and rest is exactly half, so digits become 10, which carries to 1 with
        // point 2 and is written 0.1E+02.
        Wide rest = scaled - (whole << shift);
        std::uint64_t digits = static_cast<std::uint64_t>(whole);
        if (rest >= (static_cast<Wide>(1) << (shift - 1)) && ++digits == kPowersOfTen[d]) {
            digits = kPowersOfTen[d - 1];
            ++point;
        }
        return Significant{digits, point};
    }
    // d + 3 digits as "D.DDD...e+XX", correctly rounded.
    char buffer[48];
    // The fallback asks for d+2 decimals, that is d+3 significant digits, correctly rounded. The
    // first d are kept and the next three decide the rounding.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, d + 2);
    std::uint64_t digits = static_cast<std::uint64_t>(buffer[0] - '0');
    for (int i = 2; i <= d; ++i)
        digits = digits * 10 + static_cast<std::uint64_t>(buffer[i] - '0');
    int tail = (buffer[d + 1] - '0') * 100 + (buffer[d + 2] - '0') * 10 + (buffer[d + 3] - '0');
    // A printed tail of 500 may stand for a true tail just below, at or above the half, so the
    // plain routine decides. A printed 499 or 501 already shows which side the true value is on.
    if (tail == 500)
        return std::nullopt;
    int exponent = 0;
    // The exponent digits start after the d+3 digits, the 'e' and the sign at index d+5.
    for (const char* p = buffer + d + 6; p < result.ptr; ++p)
        exponent = exponent * 10 + (*p - '0');
    point = (buffer[d + 5] == '-' ? -exponent : exponent) + 1;
    // A tail above 500 rounds up, with the same carry to one more point as above.
    if (tail > 500 && ++digits == kPowersOfTen[d]) {
        digits = kPowersOfTen[d - 1];
        ++point;
    }
    return Significant{digits, point};
}

void fillAsterisks(char* field, int w) { std::fill(field, field + w, '*'); }

// Fw.d into the w characters at `field` (blank on entry); false where the plain routine writes it.
bool writeFixed(double value, int w, int d, char* field)
{
    // Outside these limits the caller uses the plain routine; d up to 19 keeps 10^d in the table.
    if (w < 1 || w > kFastWidth || d < 0 || d > 19)
        return false;
    bool negative = value < 0;
    std::uint64_t whole = 0;
    std::uint64_t fraction = 0;
    // Zero leaves whole and fraction at 0, giving "0.00" or ".00".
    if (value != 0) {
        Binary b = binaryOf(std::fabs(value));
        if (b.e >= 0) {
            // Whole numbers from 2^52 up; from 2^64 up they have 20 digits and more.
            if (b.e > 11) {
                // From 2^64 up, at least 20 digits and a point are needed, so a field of 20 or
                // fewer characters is all asterisks; wider fields go to the plain routine.
                if (w > 20)
                    return false;
                fillAsterisks(field, w);
                return true;
            }
            // With e from 0 to 11, m x 2^e stays below 2^64.
            whole = b.m << b.e;
        } else {
            int shift = -b.e;
            std::uint64_t bits = b.m;
            // For a shift of 64 or more the whole part is 0 and all of m is fraction.
            if (shift < 64) {
                whole = b.m >> shift;
                bits = b.m & ((1ULL << shift) - 1);
            }
            // Below 2^-75 the value rounds to 0 at 19 decimals and fewer.
            if (shift < 128) {
                // The fraction bits times 10^d stay within 128 bits, and the shift gives the d
                // decimals truncated.
                Wide scaled = static_cast<Wide>(bits) * kPowersOfTen[d];
                Wide decimals = scaled >> shift;
                Wide rest = scaled - (decimals << shift);
                fraction = static_cast<std::uint64_t>(decimals);
                // Halves go away from 0 on the exact rest, with a carry into the whole part: 2.5
                // with d 0 has whole 2 and rest exactly half, so w 3 gives " 3.".
                if (rest >= (static_cast<Wide>(1) << (shift - 1)) && ++fraction == kPowersOfTen[d]) {
                    fraction = 0;
                    ++whole;
                }
            }
        }
    }
    int wholeLength = whole != 0 ? decimalLength(whole) : 0;
    bool leadingZero = wholeLength == 0;
    // The length counts the sign, the leading 0 or the whole digits, the point and d decimals.
    int length = (negative ? 1 : 0) + (leadingZero ? 1 : wholeLength) + 1 + d;
    if (length > w && leadingZero) {
        leadingZero = false;
        --length;
    }
    if (length > w) {
        fillAsterisks(field, w);
        return true;
    }
    // The field is blank on entry, so writing from its right end right-aligns the text. The
    // fraction is written with its leading zeros.
    char* p = digitsBefore(field + w, fraction, d);
    *--p = '.';
    if (wholeLength > 0)
        p = digitsBefore(p, whole, wholeLength);
    else if (leadingZero)
        *--p = '0';
    if (negative)
        *--p = '-';
    return true;
}

// Ew.d or Ew.dEe of the rounded digits into the w characters at `field` (blank on entry).
void writeExponentDigits(bool negative, std::uint64_t digits, int exponent, int w, int d, int e, char* field)
{
    char exponentText[16];
    int exponentLength = 0;
    unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    int magnitudeLength = decimalLength(magnitude);
    char sign = exponent < 0 ? '-' : '+';
    int padded = 0;
    // The exponent rules are those of referenceFortranE: exactly e digits when e is given,
    // otherwise two digits after 'E' up to 99, three after the sign alone up to 999, and asterisks
    // beyond.
    if (e > 0) {
        if (magnitudeLength > e) {
            fillAsterisks(field, w);
            return;
        }
        exponentText[exponentLength++] = 'E';
        padded = e;
    } else if (magnitude <= 99) {
        exponentText[exponentLength++] = 'E';
        padded = 2;
    } else if (magnitude <= 999) {
        padded = 3;
    } else {
        fillAsterisks(field, w);
        return;
    }
    exponentText[exponentLength++] = sign;
    digitsBefore(exponentText + exponentLength + padded, magnitude, padded);
    exponentLength += padded;

    // The length counts the sign, "0.", d digits and the exponent text; the 0 is dropped first
    // when that is too wide.
    int length = (negative ? 1 : 0) + 2 + d + exponentLength;
    bool leadingZero = true;
    if (length > w) {
        leadingZero = false;
        --length;
    }
    if (length > w) {
        fillAsterisks(field, w);
        return;
    }
    // The field is filled from the right: the exponent text, then the d digits, the point, the 0
    // and the sign.
    char* p = field + w - exponentLength;
    std::copy(exponentText, exponentText + exponentLength, p);
    p = digitsBefore(p, digits, d);
    *--p = '.';
    if (leadingZero)
        *--p = '0';
    if (negative)
        *--p = '-';
}

// E fields without decimals, with more than 19 decimals, or with an exponent count above 9 go to
// the plain routine. An e of at most 9 keeps 'E', the sign and the digits within the 16-character
// buffer.
bool fastExponentForm(int w, int d, int e) { return w >= 1 && w <= kFastWidth && d >= 1 && d <= 19 && e >= 0 && e <= 9; }

}  // namespace

std::string fortranF(double value, int w, int d)
{
    if (!std::isfinite(value))
        return notFinite(value, w);
    std::string field(static_cast<std::size_t>(std::max(w, 0)), ' ');
    // writeFixed fills the field, or returns false to leave it to the plain routine.
    if (writeFixed(value, w, d, field.data()))
        return field;
    return referenceFortranF(value, w, d);
}

std::string fortranE(double value, int w, int d, int e)
{
    if (!std::isfinite(value))
        return notFinite(value, w);
    if (!fastExponentForm(w, d, e))
        return referenceFortranE(value, w, d, e);
    Significant rounded{0, 0};
    // Zero has digits 0 and exponent 0, so d 3 gives "0.000E+00".
    if (value != 0) {
        std::optional<Significant> digits = significantDigits(std::fabs(value), d);
        if (!digits)
            return referenceFortranE(value, w, d, e);
        rounded = *digits;
    }
    std::string field(static_cast<std::size_t>(w), ' ');
    writeExponentDigits(value < 0, rounded.digits, rounded.point, w, d, e, field.data());
    return field;
}

std::string fortranG(double value, int w, int d)
{
    if (!std::isfinite(value))
        return notFinite(value, w);
    // A w below 5 leaves no room for F in w-4 places plus four blanks, so such fields go to the
    // plain routine.
    if (!fastExponentForm(w, d, 0) || w < 5)
        return referenceFortranG(value, w, d);
    std::string field(static_cast<std::size_t>(w), ' ');
    if (value == 0.0) {
        // F goes into the first w-4 places, and the last four stay blank.
        writeFixed(value, w - 4, d - 1, field.data());
        return field;
    }
    std::optional<Significant> rounded = significantDigits(std::fabs(value), d);
    if (!rounded)
        return referenceFortranG(value, w, d);
    // writeFixed rounds again at d-point decimals, the same place as the d significant digits, so
    // the F text matches the rounded point that chose it.
    if (rounded->point >= 0 && rounded->point <= d)
        writeFixed(value, w - 4, d - rounded->point, field.data());
    else
        writeExponentDigits(value < 0, rounded->digits, rounded->point, w, d, 0, field.data());
    return field;
}

std::string fortranI(long long value, int w, int m)
{
    if (w < 1 || w > kFastWidth || m > kFastWidth)
        return referenceFortranI(value, w, m);
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    // An m below 0 is outweighed by the digit count in the max. An m of 0 with value 0 writes no
    // digit, leaving the field blank.
    int digitCount = m == 0 && value == 0 ? 0 : std::max(decimalLength(magnitude), m);
    int length = (value < 0 ? 1 : 0) + digitCount;
    if (length > w)
        return std::string(static_cast<std::size_t>(w), '*');
    std::string field(static_cast<std::size_t>(w), ' ');
    char* p = digitsBefore(field.data() + w, magnitude, digitCount);
    if (value < 0)
        *--p = '-';
    return field;
}

// ----- fixed-width input -----

std::string fixedField(std::string_view line, std::size_t firstColumn, std::size_t width)
{
    std::string field;
    // Columns count from 1, and 0 is taken as 1.
    std::size_t start = firstColumn > 0 ? firstColumn - 1 : 0;
    // A start past the line gives an all-blank field, and a short line is padded: "abc" from
    // column 2 with width 4 gives "bc  ".
    if (start < line.size())
        field = std::string(line.substr(start, width));
    field.append(width - field.size(), ' ');
    return field;
}

namespace {

std::string withoutBlanks(std::string_view field)
{
    std::string s;
    for (char c : field) {
        // Blanks anywhere in the field are ignored, so " 1 2" reads as 12.
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            s += c;
    }
    return s;
}

}  // namespace

std::optional<long long> readFortranInt(std::string_view field)
{
    std::string s = withoutBlanks(field);
    // An all-blank field reads as 0.
    if (s.empty())
        return 0;
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    // Digits only after the sign: a second sign is no number.
    if (i == s.size() || !isDigit(s[i]))
        return std::nullopt;
    long long value = 0;
    auto result = std::from_chars(s.data() + i, s.data() + s.size(), value);
    // from_chars must take every remaining character, and its range error refuses digits beyond
    // long long.
    if (result.ec != std::errc() || result.ptr != s.data() + s.size())
        return std::nullopt;
    return negative ? -value : value;
}

namespace {

// The field's number as the decimal text "mantissa e exponent" that from_chars converts;
// nullopt when the field is not a number. An all-blank field gives "0e0".
std::optional<std::string> fortranRealText(std::string_view field, int impliedDecimals)
{
    std::string s = withoutBlanks(field);
    if (s.empty())
        return std::string("0e0");
    std::size_t i = 0;
    std::string mantissa;
    if (s[i] == '+' || s[i] == '-') {
        if (s[i] == '-')
            mantissa += '-';
        ++i;
    }
    std::size_t digitCount = 0;
    bool point = false;
    // Only one point is taken. A second point ends the mantissa and is then refused, since it
    // starts no exponent: "1.2.3" gives nullopt.
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (isDigit(c)) {
            mantissa += c;
            ++digitCount;
        } else if (c == '.' && !point) {
            point = true;
            mantissa += c;
        } else {
            break;
        }
    }
    // A sign or point alone is no number.
    if (digitCount == 0)
        return std::nullopt;
    long long exponent = 0;
    if (i < s.size()) {
        char c = s[i];
        // E, D and Q in either case start the exponent, and so does a bare sign: "1.5-3" gives
        // "1.5e-3".
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q')
            ++i;
        else if (c != '+' && c != '-')
            return std::nullopt;
        // A letter with nothing after it leaves exponent 0, so "1.5E" is 1.5.
        if (i < s.size()) {
            bool negative = false;
            if (s[i] == '+' || s[i] == '-') {
                negative = s[i] == '-';
                ++i;
            }
            // Digits only after the sign: a second sign is no exponent.
            if (i == s.size() || !isDigit(s[i]))
                return std::nullopt;
            auto result = std::from_chars(s.data() + i, s.data() + s.size(), exponent);
            if (result.ec != std::errc() || result.ptr != s.data() + s.size())
                return std::nullopt;
            if (negative)
                exponent = -exponent;
        }
    }
    // The range is checked before the implied decimals move the exponent, so that neither step
    // can leave the 64-bit range.
    constexpr long long exponentLimit = 100000;
    if (exponent > exponentLimit || exponent < -exponentLimit)
        return std::nullopt;
    // Implied decimals apply only when no point is written: "1234" with 2 becomes "1234e-2", that
    // is 12.34, while "12.34" ignores them.
    if (!point)
        exponent -= impliedDecimals;
    if (exponent > exponentLimit || exponent < -exponentLimit)
        return std::nullopt;
    return mantissa + "e" + std::to_string(exponent);
}

// The text converted straight to T, so a single-precision field is rounded once.
template <typename T>
std::optional<T> convertFortranReal(std::string_view field, int impliedDecimals)
{
    std::optional<std::string> text = fortranRealText(field, impliedDecimals);
    if (!text)
        return std::nullopt;
    T value = 0;
    auto result = std::from_chars(text->data(), text->data() + text->size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Underflow reads as 0; overflow is not a number of this field.
        std::size_t e = text->rfind('e');
        // The 'e' written by fortranRealText is always present. A '-' after it is taken as
        // underflow, giving 0 with the mantissa's sign.
        if (e + 1 < text->size() && (*text)[e + 1] == '-')
            return text->starts_with('-') ? T(-0.0) : T(0.0);
        return std::nullopt;
    }
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> readFortranReal(std::string_view field, int impliedDecimals)
{
    // Blank fields, implied decimals and exponent forms are read as fortranRealText reads them,
    // then converted to double.
    return convertFortranReal<double>(field, impliedDecimals);
}

std::optional<float> readFortranSingle(std::string_view field, int impliedDecimals)
{
    // The text goes straight to float, so the value is rounded once, not through a double.
    return convertFortranReal<float>(field, impliedDecimals);
}

}  // namespace common
