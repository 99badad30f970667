// The uncertainties at the end of a method, from its problem and settings.
#include "engine/fitting/fit_uncertainty.h"

#include "engine/fitting/least_squares.h"
#include "engine/fitting/residuals.h"
#include "engine/problem/fit_problem.h"

#include <cmath>

namespace sepdrin {

FitUncertainty fitUncertainty(const FitProblem& problem, const MethodSettings& settings, const Values& end)
{
    // Fit terms are left out, so both the cost and the uncertainties rest on the points alone.
    ResidualOptions plain = fitResidualOptions(settings);
    plain.fitTerms = false;
    FitUncertainty f;
    {
        Residuals residuals(problem, plain);
        std::vector<double> t, costs;
        // When `at` fails, the end values give no curve, and the cost is then NaN rather than a
        // partial sum.
        if (residuals.at(end, false, t, costs)) {
            for (double c : costs) f.cost += c;
        } else {
            f.cost = NAN;
        }
    }
    f.uncertainties = computeUncertainties(problem, end, plain);
    const Uncertainties& u = f.uncertainties;
    f.reducedCost = u.reducedCost;
    const std::size_t p = u.parameters.size();
    // Entries start as NaN, and only pairs where both values are determined are filled. For
    // example, with σ = (0.5, 2) and r01 = 0.3, entry [1] is 0.5·2·0.3 = 0.3.
    f.covariance.assign(p * p, NAN);
    for (std::size_t j = 0; j < p; ++j) {
        if (!u.parameters[j].determined) continue;
        for (std::size_t k = 0; k < p; ++k)
            if (u.parameters[k].determined)
                f.covariance[j * p + k] = u.parameters[j].sigma * u.parameters[k].sigma * u.r(j, k);
    }
    return f;
}

}  // namespace sepdrin
