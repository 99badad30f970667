// The posterior of a problem's fitted values.
#include "engine/fitting/log_posterior.h"

#include "engine/files/model_additions.h"
#include "engine/problem/fit_problem.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace sepdrin {

namespace {

// The answer for a position that is outside its bounds, gives no model, or has a cost that is not
// finite; −∞ lets a sampler reject it.
constexpr double kExcluded = -std::numeric_limits<double>::infinity();

// Φ(z) and 1 − Φ(z), each without cancellation on its own side.
double normalCdf(double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); }
double normalUpper(double z) { return 0.5 * std::erfc(z / std::numbers::sqrt2); }

}  // namespace

// Both ends above 0 lie in the upper tail. There Φ rounds to 1, so the difference of upper tails
// is used instead. For example, Φ(10) and Φ(11) are both 1 in double, while their upper tails stay
// distinct and positive.
double logNormalMass(double a, double b)
{
    if (a > 0.0) return std::log(normalUpper(a) - normalUpper(b));
    return std::log(normalCdf(b) - normalCdf(a));
}

// Each bound is scaled into position units: with unit 10, bounds [1, 5] become [10, 50]. A fitted
// value matched by several priors keeps the last one's index, and every matching prior is marked
// as fitted.
LogPosterior::LogPosterior(const FitProblem& problem, const FittedVector& vector, const ResidualOptions& options,
                           std::vector<double> units)
    : problem_(problem), vector_(vector), options_(options), units_(std::move(units))
{
    const std::vector<GaussianPrior>& priors = problem_.additions().priors;
    fittedPrior_.assign(priors.size(), 0);
    for (std::size_t j = 0; j < vector_.size(); ++j) {
        const double unit = units_.empty() ? 1.0 : units_[j];
        low_.push_back(units_.empty() ? vector_.low[j] : unit * vector_.low[j]);
        high_.push_back(units_.empty() ? vector_.high[j] : unit * vector_.high[j]);
        priorOf_.push_back(-1);
        for (std::size_t i = 0; i < priors.size(); ++i)
            if (sameValue(priors[i].parameter, vector_.parameters[j])) {
                priorOf_[j] = static_cast<int>(i);
                fittedPrior_[i] = 1;
            }
    }
}

LogPosterior::Place LogPosterior::place() const
{
    return Place{Residuals(problem_, options_), vector_.base, {}, {}};
}

// Every value is written, even one outside the bounds, divided by its unit to return to the
// engine's units.
bool LogPosterior::setValues(Place& place, const double* x) const
{
    bool within = true;
    for (std::size_t d = 0; d < vector_.size(); ++d) {
        if (!(x[d] >= low_[d] && x[d] <= high_[d])) within = false;
        setValue(place.values, vector_.parameters[d], units_.empty() ? x[d] : x[d] / units_[d]);
    }
    return within;
}

// The bounds are checked first, so the residuals are never evaluated outside them.
double LogPosterior::logProbability(Place& place, const double* x) const
{
    for (std::size_t d = 0; d < vector_.size(); ++d)
        if (!(x[d] >= low_[d] && x[d] <= high_[d])) return kExcluded;
    setValues(place, x);
    if (!place.residuals.at(place.values, false, place.t, place.costs)) return kExcluded;
    double cost = 0.0;
    for (double c : place.costs) cost += c;
    return std::isfinite(cost) ? -0.5 * cost : kExcluded;
}

double LogPosterior::logLikelihood(Place& place, const double* x) const
{
    setValues(place, x);
    if (!place.residuals.at(place.values, false, place.t, place.costs)) return kExcluded;
    // The points' share of each spectrum, then the priors' terms (last in t) of the values that
    // are not fitted: a prior of a fitted value is the log prior's.
    const std::size_t priors = fittedPrior_.size();
    // With any prior, costs holds one entry past the spectra, the priors' share, which is skipped
    // here. Only unfitted priors are added back from t.
    const std::size_t spectra = place.costs.size() - (priors > 0 ? 1 : 0);
    double cost = 0.0;
    for (std::size_t s = 0; s < spectra; ++s) cost += place.costs[s];
    const std::vector<double>& t = place.t;
    for (std::size_t i = 0; i < priors; ++i)
        if (!fittedPrior_[i]) cost += t[t.size() - priors + i] * t[t.size() - priors + i];
    return std::isfinite(cost) ? -0.5 * cost : kExcluded;
}

double LogPosterior::logPrior(const double* x) const
{
    const std::vector<GaussianPrior>& priors = problem_.additions().priors;
    double lp = 0.0;
    for (std::size_t j = 0; j < vector_.size(); ++j) {
        if (!(x[j] >= low_[j] && x[j] <= high_[j])) return kExcluded;
        // A held value passes the bounds check only at its bound, so it adds a constant and is
        // skipped.
        if (!(low_[j] < high_[j])) continue;  // held at its bound
        if (priorOf_[j] >= 0) {
            const GaussianPrior& prior = priors[static_cast<std::size_t>(priorOf_[j])];
            // The mean and sd are scaled by the same unit as x, so z does not depend on units.
            const double s = units_.empty() ? 1.0 : units_[j], mean = s * prior.mean, sd = s * prior.sd;
            const double z = (x[j] - mean) / sd;
            lp += -0.5 * z * z - std::log(sd * std::sqrt(2.0 * std::numbers::pi)) -
                  logNormalMass((low_[j] - mean) / sd, (high_[j] - mean) / sd);
        } else if (std::isfinite(low_[j]) && std::isfinite(high_[j])) {
            // A uniform density 1/(high − low); a range with an infinite end adds 0.
            lp -= std::log(high_[j] - low_[j]);
        }
    }
    return lp;
}

}  // namespace sepdrin
