// Ties, each an expression of the values it reads.
#include "engine/fitting/ties.h"

#include "engine/fitting/expression.h"

#include <cmath>

namespace sepdrin {

// One tie's expression, read once, with the storage of the values it reads.
struct TieEvaluator::Compiled {
    Expression expression;
    std::vector<double> uses;
};

TieEvaluator::TieEvaluator(const std::vector<Tie>& ties) : ties_(ties)
{
    for (const Tie& t : ties_) {
        auto c = std::make_unique<Compiled>();
        c->uses.resize(t.uses.size());
        for (std::size_t i = 0; i < t.uses.size(); ++i) c->expression.define(valueName(t.uses[i]), &c->uses[i]);
        // The expression was read when the file was; a use defined twice shares one storage.
        c->expression.read(t.expression);
        compiled_.push_back(std::move(c));
    }
}

TieEvaluator::~TieEvaluator() = default;
TieEvaluator::TieEvaluator(TieEvaluator&&) noexcept = default;
TieEvaluator& TieEvaluator::operator=(TieEvaluator&&) noexcept = default;

bool TieEvaluator::apply(Values& v)
{
    bool finite = true;
    for (std::size_t k = 0; k < ties_.size(); ++k) {
        Compiled& c = *compiled_[k];
        for (std::size_t i = 0; i < c.uses.size(); ++i) c.uses[i] = valueOf(v, ties_[k].uses[i]);
        const double value = c.expression.valueOrNan();
        if (!std::isfinite(value)) finite = false;
        setValue(v, ties_[k].parameter, value);
    }
    return finite;
}

}  // namespace sepdrin
