// Expressions with muparser.
#include "engine/model/expression.h"

#include <muParser.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace sepdrin {

struct Expression::Reader {
    mu::Parser parser;
};

Expression::Expression(bool dottedNames) : reader_(std::make_unique<Reader>()), dotted_(dottedNames)
{
    if (dottedNames)
        reader_->parser.DefineNameChars("0123456789_.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

void Expression::define(const std::string& name, double* value)
{
    try {
        reader_->parser.DefineVar(name, value);
    } catch (const mu::Parser::exception_type& error) {
        throw ExpressionError(error.GetMsg());
    }
}

namespace {

bool isNameCharacter(char c, bool dotted)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (dotted && c == '.');
}

// What muparser would read otherwise than a tie means it: an "=" that sets a value (muparser's
// assignment) where an expression only reads them, and a number out of the range of a double,
// which it takes for a name.
void refuseAssignmentAndHugeNumbers(const std::string& text, bool dotted)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '=') {
            if (i + 1 < text.size() && text[i + 1] == '=') {
                i += 2;
                continue;
            }
            if (i == 0 || (text[i - 1] != '<' && text[i - 1] != '>' && text[i - 1] != '!'))
                throw ExpressionError("\"=\" would set a value: an expression only reads them (\"==\" compares)");
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            if (i > 0 && isNameCharacter(text[i - 1], dotted)) {
                ++i;
                continue;
            }
            double number = 0.0;
            const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), number);
            const std::size_t length = static_cast<std::size_t>(end - (text.data() + i));
            const bool whole = i + length >= text.size() || !isNameCharacter(text[i + length], dotted);
            if (error == std::errc::result_out_of_range && whole)
                throw ExpressionError("the number " + text.substr(i, length) + " is out of range");
            i += std::max<std::size_t>(length, 1);
        } else {
            ++i;
        }
    }
}

}  // namespace

void Expression::read(const std::string& text)
{
    refuseAssignmentAndHugeNumbers(text, dotted_);
    try {
        reader_->parser.SetExpr(text);
    } catch (const mu::Parser::exception_type& error) {
        throw ExpressionError(error.GetMsg());
    }
}

std::vector<std::string> Expression::names() const
{
    std::vector<std::string> names;
    try {
        for (const auto& [name, address] : reader_->parser.GetUsedVar()) names.push_back(name);
    } catch (const mu::Parser::exception_type& error) {
        throw ExpressionError(error.GetMsg());
    }
    return names;
}

double Expression::value() const
{
    try {
        return reader_->parser.Eval();
    } catch (const mu::Parser::exception_type& error) {
        throw ExpressionError(error.GetMsg());
    }
}

double Expression::valueOrNan() const
{
    try {
        return reader_->parser.Eval();
    } catch (const mu::Parser::exception_type&) {
        return NAN;
    }
}

}  // namespace sepdrin
