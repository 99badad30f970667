// The posterior of a problem's fitted values as the sampler takes it: the log likelihood
// −cost/2 of the plain cost's residuals within the values' bounds, and, apart, the points' share
// and the log density of the fitted values' prior, for a sampler of one's own. Nothing is written.
#pragma once

#include "engine/fitting/least_squares.h"
#include "engine/fitting/residuals.h"

#include <vector>

namespace sepdrin {

class FitProblem;

class LogPosterior {
public:
    // The fitted values of `vector` on `problem`'s residuals of `options` (the plain cost: no
    // fit terms). A position gives each value in `units[j]` × the engine's unit (empty: the
    // engine's units). Both must outlive it.
    LogPosterior(const FitProblem& problem, const FittedVector& vector, const ResidualOptions& options,
                 std::vector<double> units = {});

    // The places one evaluation works in: one for each thread that evaluates at once.
    struct Place {
        Residuals residuals;
        Values values;
        std::vector<double> t, costs;
    };
    Place place() const;

    std::size_t size() const { return vector_.size(); }
    // The bounds of each value, in the position's units.
    const std::vector<double>& low() const { return low_; }
    const std::vector<double>& high() const { return high_; }

    // The sampler's log likelihood at x: −½ of the whole cost (the points' and each Gaussian
    // prior's term) where x lies within the bounds; −∞ outside them or where x gives no model.
    double logProbability(Place& place, const double* x) const;
    // The points' share: −½ of the points' cost, with the terms of the priors on values that are
    // not fitted; −∞ where x gives no model. The bounds are the prior's.
    double logLikelihood(Place& place, const double* x) const;
    // The log density of the fitted values' prior: uniform within each value's bounds (0 for a
    // range without an end), a Gaussian prior truncated to them; −∞ outside the bounds. A value
    // held at its bound adds nothing. logLikelihood + logPrior is logProbability plus a constant.
    double logPrior(const double* x) const;

    // The Gaussian prior of each fitted value, −1 where it has none.
    const std::vector<int>& priorOf() const { return priorOf_; }

private:
    // The values at x into the place's values; false where x lies outside the bounds.
    bool setValues(Place& place, const double* x) const;

    const FitProblem& problem_;
    const FittedVector& vector_;
    ResidualOptions options_;
    std::vector<double> units_;
    std::vector<double> low_, high_;
    std::vector<int> priorOf_;
    std::vector<char> fittedPrior_;  // each prior names a fitted value
};

// log(Φ(b) − Φ(a)), the mass of [a, b] under a standard normal.
double logNormalMass(double a, double b);

}  // namespace sepdrin
