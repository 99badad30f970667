// The ties of the model additions evaluated at given values: each tied value set from its
// expression, a tie after the ties it reads. One evaluator serves one thread at a time; each
// Residuals keeps its own.
#pragma once

#include "engine/files/model_additions.h"
#include "engine/fitting/residuals.h"

#include <memory>
#include <vector>

namespace sepdrin {

class TieEvaluator {
public:
    explicit TieEvaluator(const std::vector<Tie>& ties);
    ~TieEvaluator();
    TieEvaluator(TieEvaluator&&) noexcept;
    TieEvaluator& operator=(TieEvaluator&&) noexcept;

    bool empty() const { return ties_.empty(); }
    // Every tied value of `v` set from its expression; false when one is not a finite number.
    bool apply(Values& v);

private:
    struct Compiled;
    std::vector<Tie> ties_;
    std::vector<std::unique_ptr<Compiled>> compiled_;
};

}  // namespace sepdrin
