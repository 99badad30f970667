// The constraints of the model additions evaluated at given values: each relation's margin, the
// first one broken, the start refused that breaks one, and the ones a fit ends on. One evaluator
// serves one thread at a time; each Residuals keeps its own.
#pragma once

#include "engine/files/model_additions.h"
#include "engine/fitting/residuals.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sepdrin {

class ConstraintEvaluator {
public:
    explicit ConstraintEvaluator(const std::vector<Constraint>& constraints);
    ~ConstraintEvaluator();
    ConstraintEvaluator(ConstraintEvaluator&&) noexcept;
    ConstraintEvaluator& operator=(ConstraintEvaluator&&) noexcept;

    bool empty() const { return constraints_.empty(); }
    // How far constraint `k` is kept at `v` (its ties applied): left − right for ">=", right −
    // left for "<="; below 0 where it is broken, NaN where a side is no number.
    double margin(std::size_t k, const Values& v);
    // The first constraint that `v` breaks or gives no number, or null.
    const Constraint* broken(const Values& v);

private:
    struct Compiled;
    std::vector<Constraint> constraints_;
    std::vector<std::unique_ptr<Compiled>> compiled_;
};

// The constraints at `start` (the values a call starts from, its ties applied): throws EngineStop
// with the listing line naming the first one broken and what its two sides give.
void refuseBrokenConstraints(const std::vector<Constraint>& constraints, const Values& start);

// The listing lines of the constraints that `v` (its ties applied) holds on their boundary: the
// margin within what one difference step of each value it reads moves it, as
// " Constraint active : thickness_2 >= 4*roughness_2 (sepdrin35.mdl line 3), margin 1.2e-06".
std::vector<std::string> activeConstraintLines(const std::vector<Constraint>& constraints, const Values& v);

// The covariance of `u` (fitted at `best`, its ties applied) held to every constraint active there
// (as activeConstraintLines tells): the Gaussian of the fitted values conditioned on the
// constraint's linearisation aᵀδ = 0, C − (Ca)(Ca)ᵀ/(aᵀCa), a the margin's gradient over the
// determined values by central differences. The σ then say the values move only along the
// boundary: a combination the constraint fixes has σ 0.
void holdActiveConstraints(const ModelAdditions& additions, const Values& best, Uncertainties& u);

// The walkers' start positions (`walkers` rows of the values of `centre`, which keeps every
// constraint) each drawn towards `centre` by halves till `keeps` holds there, or put at it.
void pullIntoConstraints(std::vector<double>& positions, const std::vector<double>& centre, int walkers,
                         const std::function<bool(const double*)>& keeps);

}  // namespace sepdrin
