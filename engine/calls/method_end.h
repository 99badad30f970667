// The parts of a call of a method past the step search that the least squares, the evolution and
// the sampler share on the call: the start (model additions, data, listing header), each
// improvement shown in the listing and the progress files, and the end (result files, listing's
// closing lines, "sepdrin35.ou3"); and the least squares call itself (sepdrin39).
#pragma once

#include "engine/calls/fit_call.h"
#include "engine/files/method_settings.h"
#include "engine/fitting/fit_uncertainty.h"
#include "engine/fitting/least_squares.h"

#include <string>
#include <vector>

namespace sepdrin {

// The listing's iteration block of an improvement to `v` (the call's values shown, then put back).
void writeImprovement(FitCall& call, const Values& v, long long counter, double cost);
// From the call's current values, with the settings' max_evaluations: the start of the sampler.
LeastSquaresResult leastSquaresMinimum(FitCall& call, const MethodSettings& settings);

// The model a call shows and writes at values `v`: its counter and cost, and the model curve of
// each spectrum of `curves`' last evaluation; without `curves` (values that give none) curves and
// cost that are not numbers, which the files show as asterisks.
FitCall::ProgressModel progressModelAt(const FitCall& call, const Values& v, long long counter, double cost,
                                       const Residuals* curves);

// The end of a method: the plain cost and curves at `best` on the method's cost and smearing,
// the listing's lines `summary` then the closing line, the files of the step search's end, and
// "sepdrin35.ou3" on the same cost (fitUncertainty, which it returns).
FitUncertainty finishMethod(FitCall& call, const MethodSettings& settings, const Values& best, long long counter,
                            const std::vector<std::string>& summary);

// The start of a call of a method past the step search, after the settings: the model additions
// of the folder read and checked against the fit parameter file (a slip stops the call), the
// data read (with the χ² cost every point of a positive σ kept), the listing's header, and the
// listing lines of the additions and of the points the cost leaves out.
void prepareMethodCall(FitCall& call, const MethodSettings& settings, const std::string& headerLine);
// Its two steps of its own: the additions read once the fit parameter file is (before the data),
// and their listing lines once the data are read.
void readAdditions(FitCall& call, const MethodSettings& settings);
void writeAdditionLines(FitCall& call, const MethodSettings& settings);

// The least squares call: settings read (a slip stops before the call writes anything), fit,
// end; the call of sepdrin39.
void leastSquaresCall(FitCall& call, const MethodSettings& settings);
// The same, with what it ended on: the fit, and the cost and uncertainties its files hold.
struct LeastSquaresCallEnd {
    LeastSquaresResult fit;
    FitUncertainty uncertainty;
};
LeastSquaresCallEnd leastSquaresCallEnd(FitCall& call, const MethodSettings& settings);

}  // namespace sepdrin
