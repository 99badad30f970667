// An expression of named values, as the ties of the model additions and of joint fits write them
// ("2*thickness_1 + 5", "d2o.Nb1_3 - 0.1"): read once, the values it reads kept where it is given
// them, its value worked out again after each move. One expression serves one thread at a time.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sepdrin {

// An expression that cannot be read or worked out; what() is the reader's own message.
struct ExpressionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Expression {
public:
    // Names of letters, digits and '_'; with `dottedNames` also '.', as in "<member>.<name>".
    explicit Expression(bool dottedNames = false);
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    // The value of `name` is read from *value at each working out: the storage must stay put.
    void define(const std::string& name, double* value);
    // Reads `text`. Throws ExpressionError where it cannot be read, where it sets a value ("=",
    // muparser's assignment; the comparisons "==", "<=", ">=" and "!=" are read) and where it
    // holds a number out of the range of a double ("1e400").
    void read(const std::string& text);
    // The names it reads, in the order of their spelling; before any is defined, every name it
    // reads. Throws ExpressionError.
    std::vector<std::string> names() const;
    // Its value. Throws ExpressionError where it has none.
    double value() const;
    // Its value, NaN where it has none.
    double valueOrNan() const;

private:
    struct Reader;
    std::unique_ptr<Reader> reader_;
    bool dotted_ = false;
};

}  // namespace sepdrin
