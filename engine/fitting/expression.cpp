// Expressions with muparser.
#include "engine/fitting/expression.h"

#include <muParser.h>

#include <cmath>

namespace sepdrin {

// Keeps the muparser parser behind `reader_`, so moving an Expression moves only the pointer; the
// destructor and moves are defaulted below, where Reader is complete.
struct Expression::Reader {
    mu::Parser parser;
};

Expression::Expression(bool dottedNames) : reader_(std::make_unique<Reader>())
{
    // With dottedNames a variable name may also hold dots, so "a.b" is read as one name rather
    // than failing.
    if (dottedNames)
        reader_->parser.DefineNameChars("0123456789_.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

void Expression::define(const std::string& name, double* value)
{
    // The parser reads the variable through `value` at each evaluation, so that double must stay
    // alive while the expression is used.
    try {
        reader_->parser.DefineVar(name, value);
    } catch (const mu::Parser::exception_type& error) {
        throw ExpressionError(error.GetMsg());
    }
}

void Expression::read(const std::string& text)
{
    try {
        reader_->parser.SetExpr(text);
    } catch (const mu::Parser::exception_type& error) {
        throw ExpressionError(error.GetMsg());
    }
}

std::vector<std::string> Expression::names() const
{
    std::vector<std::string> names;
    // Like the other methods, this turns any parser error into ExpressionError.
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
    // This is the same evaluation as value(), but a parser error gives NaN instead of throwing.
    try {
        return reader_->parser.Eval();
    } catch (const mu::Parser::exception_type&) {
        return NAN;
    }
}

}  // namespace sepdrin
