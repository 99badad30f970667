// The ties of the model additions evaluated at given values: each tied value set from its
// expression, a tie after the ties it reads. One evaluator serves one thread at a time; each
// Residuals keeps its own.
#pragma once

#include "engine/files/model_additions.h"
#include "engine/fitting/residuals.h"

#include <memory>
#include <string>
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
    // The first tie whose value in `v` is not a finite number or lies outside its range (the
    // values are no model then), or null.
    const Tie* invalid(const Values& v) const;

private:
    struct Compiled;
    std::vector<Tie> ties_;
    std::vector<std::unique_ptr<Compiled>> compiled_;
};

// The ties of `ties` at `start`, the values a call starts from: throws EngineStop with the
// listing line naming the first tie whose value is not a finite number or lies outside its
// range, and what it gives.
void refuseInvalidTies(const std::vector<Tie>& ties, Values start);
// The same at the start of the methods on `problem`: each fitted value within its bounds, the
// resolution that of the settings. A tie that gives no model there stops the call before the data
// are read: no method can start from it.
void refuseInvalidStartTies(const FitProblem& problem);

// The listing lines of the ties whose value in `v` sits at an end of its range (within the step
// of a central difference), as " Tie at limit     : roughness_2 = 1.2e-06, at 0, below which a
// roughness cannot go".
std::vector<std::string> tiesAtLimitLines(const std::vector<Tie>& ties, const Values& v);

}  // namespace sepdrin
