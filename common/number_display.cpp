// Writing numbers for display: general text, display patterns, right alignment, curve fields.
#include "common/number_display.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/decimal_digits.h"

namespace common {

using detail::Decimal;
using detail::fractionDigits;
using detail::integerDigits;
using detail::padLeft;
using detail::roundToDigits;
using detail::toDecimal;

namespace {

// Decimal holds the significant digits and the point's place relative to them, the value being
// 0.digits × 10^point; a blank or "-" takes the sign column and no 0 is written before the point.
std::string generalTextOf(bool negative, Decimal dec, int significant)
{
    if (dec.isZero())
        return " 0";
    std::string text = negative ? "-" : " ";
    int exponent = dec.point - 1;
    // Exponent form is used outside -4 .. significant - 1: digits "15" with point -5 is 1.5e-6,
    // exponent -6, written " 1.5E-06"; with point -1 it is 0.015, exponent -2, and the branch
    // below writes it.
    if (exponent < -4 || exponent >= significant) {
        text += dec.digits[0];
        if (dec.digits.size() > 1) {
            text += '.';
            text += dec.digits.substr(1);
        }
        text += 'E';
        text += exponent < 0 ? '-' : '+';
        text += padLeft(std::to_string(std::abs(exponent)), 2, '0');
        return text;
    }
    // A value below 1 starts at the point with -point zeros before its digits, so point -1 and
    // "15" give " .015".
    if (dec.point <= 0) {
        text += '.';
        text.append(static_cast<std::size_t>(-dec.point), '0');
        text += dec.digits;
        return text;
    }
    text += integerDigits(dec);
    // Digits past point form the fraction; a whole number gets no point.
    if (static_cast<int>(dec.digits.size()) > dec.point) {
        text += '.';
        text += dec.digits.substr(static_cast<std::size_t>(dec.point));
    }
    return text;
}

// ----- display patterns -----

enum class Kind { Zero, Hash, Point, Exponent, Literal };

// One piece of a pattern: text is used only by Literal tokens, and expLetter and expSign only by
// Exponent, keeping the pattern's letter case and its "+" or "-".
struct Token {
    Kind kind;
    std::string text;   // literal text
    char expLetter = 'E';
    char expSign = '+';
};

// ';' ends a section except inside double quotes or right after a backslash; there is always at
// least one section, and a trailing ';' adds an empty one: "0;(0)" gives "0" and "(0)".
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
    bool havePoint = false;
    bool haveExponent = false;
    // Adjacent literal pieces are merged into one token.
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
            // Only the first '.' before any exponent is the point; a later '.' falls through to
            // literal text.
            havePoint = true;
            tokens.push_back({Kind::Point, {}});
        } else if ((c == 'E' || c == 'e') && !haveExponent && i + 1 < section.size()
                   && (section[i + 1] == '+' || section[i + 1] == '-')) {
            // E or e counts as the exponent only when followed by + or -, and only once; a bare
            // "E" stays literal.
            haveExponent = true;
            Token t{Kind::Exponent, {}};
            t.expLetter = c;
            t.expSign = section[i + 1];
            tokens.push_back(t);
            ++i;
        } else if (c == '\\' && i + 1 < section.size()) {
            // A backslash makes the next character literal; a backslash at the very end is kept as
            // literal by the last branch.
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
    std::size_t pointAt = tokens.size();
    std::size_t exponentAt = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Kind::Point)
            pointAt = i;
        if (tokens[i].kind == Kind::Exponent)
            exponentAt = i;
    }
    // Digit placeholders before the point (or before the exponent when there is no point) are
    // integer places, those up to the exponent fraction places, and those after it only set the
    // exponent's width.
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
            // The value is rounded to as many significant digits as mantissa placeholders, and the
            // exponent is chosen so that intTotal digits stand before the point: 25 with "0.0E+00"
            // gives exponent 1 and mantissa 2.5, so "2.5E+01".
            roundToDigits(dec, intTotal + fracTotal);
            if (dec.isZero()) {   // no mantissa digits at all: the value still shows its exponent
                dec.digits = "1";
            }
            exponent = dec.point - intTotal;
            Decimal mantissa = dec;
            mantissa.point = intTotal;
            intText = integerDigits(mantissa);
            fracText = fractionDigits(mantissa, fracTotal);
        } else {
            // Zero keeps exponent 0 and fills every fraction place with 0.
            fracText.assign(static_cast<std::size_t>(fracTotal), '0');
        }
    } else {
        // Rounding is to fracTotal places after the point, since point counts the integer digits.
        roundToDigits(dec, dec.point + fracTotal);
        intText = integerDigits(dec);
        fracText = fractionDigits(dec, fracTotal);
    }
    // '0' placeholders force leading zeros: "000" with 5 gives "005".
    intText = padLeft(intText, static_cast<std::size_t>(intZeros), '0');
    // Trailing fraction zeros are dropped while more places remain than '0' placeholders ask for:
    // 1.5 with "0.0##" keeps "5", giving "1.5".
    while (static_cast<int>(fracText.size()) > fracZeros && !fracText.empty() && fracText.back() == '0')
        fracText.pop_back();

    std::string out = minus ? "-" : "";
    // Surplus integer digits are written together at the first integer placeholder, so "00" with
    // 1234 gives "1234"; with fewer digits than placeholders the leftmost placeholders write
    // nothing.
    int overflow = static_cast<int>(intText.size()) - intTotal;   // digits beyond the placeholders
    bool integerWritten = false;
    int intIndex = 0;
    int fracIndex = 0;
    // With no integer placeholders the integer digits are written once, before the first token
    // past the integer part or else at the end: a pattern of only the literal "kg" gives "kg" and
    // then the number.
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
            // An "E-" pattern shows a sign only for a negative exponent; "E+" always shows one.
            if (exponent < 0)
                out += '-';
            else if (t.expSign == '+')
                out += '+';
            // Exponent digits are padded to the number of '0' placeholders after E, at least one.
            out += padLeft(std::to_string(std::abs(exponent)), static_cast<std::size_t>(std::max(expZeros, 1)), '0');
            break;
        case Kind::Zero:
        case Kind::Hash:
            // Placeholders after the exponent write nothing themselves.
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
    // A non-empty second section formats negatives without the minus, leaving the sign to its own
    // text; a non-empty third formats an unrounded zero; otherwise the first section is used, with
    // a minus for negatives.
    if (negative && sections.size() >= 2 && !sections[1].empty())
        return formatSection(sections[1], dec, false);
    if (dec.isZero() && sections.size() >= 3 && !sections[2].empty())
        return formatSection(sections[2], dec, false);
    return formatSection(sections[0], dec, negative);
}

}  // namespace

std::string generalText(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : " Inf");
    // Doubles use 15 significant digits both for the conversion and for the switch to exponent
    // form, floats 7.
    return generalTextOf(value < 0, toDecimal(std::fabs(value), 15), 15);
}

std::string generalText(float value)
{
    // Non-finite floats share the double's words.
    if (!std::isfinite(value))
        return generalText(static_cast<double>(value));
    return generalTextOf(value < 0, toDecimal(std::fabs(value), 7), 7);
}

std::string generalTextOfInteger(long long value)
{
    std::string digits = std::to_string(value);
    // A non-negative integer gets the same blank sign column as the real-number texts.
    return value < 0 ? digits : " " + digits;
}


std::string formatPattern(double value, std::string_view pattern)
{
    // A pattern cannot place infinity or NaN, so those fall back to the general text.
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
    // Negating in unsigned arithmetic gives the magnitude of the most negative long long too,
    // which has no positive counterpart.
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
    // Infinities and NaN go through the pattern path and are right-aligned to the field's 10
    // characters.
    if (!std::isfinite(value))
        return rightAlign(formatPattern(value, ".0000E+00"), 10);
    // Layout: sign at 0, point at 1, four digits at 2-5, E at 6, the exponent's sign at 7 and its
    // digits at 8-9.
    std::string field = " .0000E+00";
    // Both 0 and -0 take the template unchanged, with a blank sign.
    if (value == 0)
        return field;
    char buffer[32];
    // Precision 6 yields seven significant digits: index 0 the first digit, 1 the point, 2-7 the
    // rest, 8 'e', 9 the sign and 10 onward the exponent.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 6);
    // "D.DDDDDDe+XX"
    unsigned digits = static_cast<unsigned>(buffer[0] - '0');
    for (int i = 2; i <= 7; ++i)
        digits = digits * 10 + static_cast<unsigned>(buffer[i] - '0');
    int exponent = 0;
    for (const char* p = buffer + 10; p < result.ptr; ++p)
        exponent = exponent * 10 + (*p - '0');
    // The field's mantissa lies in .1 to 1, a power of ten below to_chars' 1 to 10, so the
    // exponent gains one: 1234.567 is "1.234567e+03", giving 1234567 and exponent 4.
    exponent = (buffer[9] == '-' ? -exponent : exponent) + 1;
    // Dropping the last three digits, halves upward, keeps four: 1234567 becomes 1235, so the
    // field reads " .1235E+04".
    unsigned kept = digits / 1000 + (digits % 1000 >= 500 ? 1 : 0);
    // A carry out of four digits, as 9.999600 rounding 9999 up to 10000, becomes .1000 with the
    // exponent one higher.
    if (kept == 10000) {
        kept = 1000;
        ++exponent;
    }
    if (value < 0)
        field[0] = '-';
    // Digits are written from the last place leftward, taking kept's lowest digit each time.
    for (int i = 5; i >= 2; --i, kept /= 10)
        field[static_cast<std::size_t>(i)] = static_cast<char>('0' + kept % 10);
    field[7] = exponent < 0 ? '-' : '+';
    unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    // Float exponents here stay within about -44 to +39, so tens and units fill the two places.
    field[8] = static_cast<char>('0' + magnitude / 10);
    field[9] = static_cast<char>('0' + magnitude % 10);
    return field;
}

}  // namespace common
