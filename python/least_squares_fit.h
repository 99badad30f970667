// The least squares and the evolution of a Problem, as p.fit("least_squares") and
// p.fit("evolution") run them, in plain C++: the settings of "sepdrin35.cfg" given as keyword
// texts, the fit, and its end (values, σ, covariance, correlations, costs). A folder problem is
// fitted as sepdrin39 (sepdrin40) fits its folder, and, when asked, by that very call, which
// writes its files.
#pragma once

#include "engine/files/method_settings.h"
#include "python/fit_problem_values.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sepdrin::python {

// What a fit ends on, in the problem's units and the order of its names.
struct FitOutcome {
    std::vector<std::string> names;
    std::vector<double> values;
    std::vector<double> sigma;        // NaN where undetermined (or held at its bound)
    std::vector<double> covariance;   // p × p, row by row, NaN in the row and column of such a value
    std::vector<double> correlation;  // p × p, as "sepdrin35.ou3" writes it
    double chi2 = 0.0;                // the plain cost at the end, as the fit result file writes it
    double reducedChi2 = 0.0;         // s² of "sepdrin35.ou3"
    std::string status;               // why the fit stopped, as the listing says
    long long evaluations = 0;
    long long iterations = 0;
    long long generations = 0;        // of the evolution's search
};

// The settings of a fit of `problem` by `method` (least squares or evolution): each (key, value)
// given in place of the key of the folder's "sepdrin35.cfg" (the folder's own file read as the
// call reads it), or, for an array problem, over the defaults with the cost and resolution of the
// problem's arguments. A key or value the reader refuses throws std::invalid_argument with the
// reader's text (without its line); so does a key that an array problem takes from its
// arguments. The folder's file throws EngineStop with the listing's line.
MethodSettings fitSettings(const FitProblemValues& problem, FitMethod method,
                           const std::vector<std::pair<std::string, std::string>>& given);

// The fit of `problem` by `method` on `settings`. A folder problem: the folder read again as
// the method's call reads it (a slip throws EngineStop with its line, nothing written); with
// `write`, then fitted by the entry point's own call in the folder, which writes its files. An
// array problem is fitted in memory (`write` is refused: std::invalid_argument). `stop` is asked
// from the calling thread and the fit's threads while it runs (besides the stop file of a writing
// call): true ends the fit with the best values met.
FitOutcome fitProblem(const FitProblemValues& problem, FitMethod method, const MethodSettings& settings, bool write,
                      const std::function<bool()>& stop);

}  // namespace sepdrin::python
