// How sure the end of a method past the step search is, from the problem alone: the σ, covariance
// and correlations of the fitted values and the cost at the end values, the very numbers the
// call writes into "sepdrin35.ou3" and the fit result file. Nothing is read or written.
#pragma once

#include "engine/files/method_settings.h"
#include "engine/fitting/uncertainties.h"

#include <vector>

namespace sepdrin {

class FitProblem;
struct Values;

struct FitUncertainty {
    // Each fitted value (in the order of fittedValueList) with its σ, the correlations and s²:
    // the text of "sepdrin35.ou3" is uncertaintyFileText(uncertainties).
    Uncertainties uncertainties;
    // p × p, row by row: σ_j σ_k r_jk; NaN in the row and column of a value left undetermined
    // (or held where its min and max meet).
    std::vector<double> covariance;
    // The plain cost at the end values on the method's cost and smearing (its fit terms left
    // out), the cost the fit result file writes; NaN where the values give no curve.
    double cost = 0.0;
    // s², the cost of the points over the points less the values that move ("sepdrin35.ou3").
    double reducedCost = 0.0;
};

// The uncertainties of a method that minimised the cost of `settings` on `problem` and ended at
// `end`: on the problem's resolution and grids as the method started from them.
FitUncertainty fitUncertainty(const FitProblem& problem, const MethodSettings& settings, const Values& end);

}  // namespace sepdrin
