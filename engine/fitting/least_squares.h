// The least squares of the engine (sepdrin39): a projected Levenberg–Marquardt within the bounds
// of the fit parameter file, on the residuals of the cost and smearing of "sepdrin35.cfg", its
// Jacobian by differences. Also the pieces the other methods past the step search
// share: the fitted values as a vector, their bounds, and the listing lines of such a call's
// start and end (the call itself: calls/method_end.h).
#pragma once

#include "engine/files/method_settings.h"
#include "engine/fitting/method_host.h"
#include "engine/fitting/residuals.h"
#include "engine/fitting/uncertainties.h"
#include "engine/problem/fit_problem.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sepdrin {

// The options of the residuals a method minimises: its cost and smearing with the fit's terms.
ResidualOptions fitResidualOptions(const MethodSettings& settings);

// The fitted values of a problem: those of fittedParameterList that no tie of the model additions
// sets, then each background the additions fit.
std::vector<FittedParameter> fittedValueList(const FitProblem& problem, const std::vector<LayerLine>& lines);

class TieEvaluator;

// The fitted values of a problem as a vector, in the order of fittedValueList.
struct FittedVector {
    Values base;                            // the values not fitted, and the start
    std::vector<FittedParameter> parameters;
    std::vector<double> low, high;          // bounds of each

    FittedVector(const FitProblem& problem, const Values& start);
    std::vector<double> start() const;
    // The values at x, the tied ones set from their expressions.
    Values valuesAt(const double* x) const;
    std::size_t size() const { return parameters.size(); }
    // A value whose bounds meet (a min equal to its max, or a roughness on a line of thickness 0
    // that is not fitted) is held at its bound; the others are free.
    bool held(std::size_t j) const { return !(low[j] < high[j]); }
    std::vector<std::size_t> freeIndices() const;

private:
    struct Ties;
    std::shared_ptr<Ties> ties_;
};

// The free values of a fitted vector as a search moves them, the held ones at their bound.
struct FreeValues {
    const FittedVector& vector;
    std::vector<std::size_t> index;  // of each free value in the fitted vector
    std::vector<double> full;        // every fitted value, the held ones at their bound

    FreeValues(const FittedVector& v, const std::vector<double>& start);
    std::size_t size() const { return index.size(); }
    Values at(const double* x) const;
};

// The listing lines of the components of the additions: each free value, solvent and leaflet,
// and each part of a leaflet whose thickness the bounds let fall below V/A, where the molecules
// would overfill it (outside the leaflet's domain, which no method enters).
std::vector<std::string> componentLines(const FitProblem& problem, const FittedVector& vector);

// The listing line of each value the fit holds at its bound.
std::vector<std::string> heldValueLines(const FittedVector& vector);
// The listing line of each fitted value, not held, that ends on its min or its max at `end`.
std::vector<std::string> boundEndLines(const FittedVector& vector, const Values& end);
// The listing line of each value whose start lies outside its bounds and moves to the nearer end.
std::vector<std::string> startMovedLines(const FittedVector& vector);

// The bounds of the fit parameter file: thickness, roughness and Nb within their min and max; a
// roughness within half the thickness of its line and of the line above where those are not
// fitted (where they are, within half the thickness max); the coef above 0, the resolution not
// below 0. With `finite`, a search that needs every bound gets the coef from half to twice its
// start and the resolution from 0 to twice its start (or to 100 of its step when it starts at 0).
// A background within the range the model additions give it; a value with bounds of its own in
// the additions within them instead of its kind's (a roughness still within half the thicknesses
// where that is stricter).
void setBounds(const FitProblem& problem, FittedVector& vector, bool finite);

// A problem of the bounded least squares: free values within their bounds (the difference
// step of each by its kind), and the residuals at many points of them at once.
struct BoundedResiduals {
    std::vector<double> low, high;    // of each free value, ±∞ where it has none
    std::vector<ParameterKind> kinds; // of each free value, for its difference step
    int count = 0;                    // residuals at a point
    // The residuals at each point (its free values) into t, ok[i] false where none can be made.
    std::function<void(const std::vector<std::vector<double>>& points, std::vector<std::vector<double>>& t,
                       std::vector<char>& ok)>
        atEach;
    // When set, called after each iteration that moved to better values x, with its number.
    std::function<void(long long iteration, const double* x)> improved;
};

// How a least squares ended, whatever values it moved.
struct LeastSquaresEnd {
    double cost = 0.0;            // Σ t² of the residuals at the end
    long long evaluations = 0;    // of the residuals, the Jacobian's included
    long long iterations = 0;
    std::string stopReason;       // why it stopped, as the listing says
    bool ok = true;               // false when no evaluation could be made at the start
    bool stopped = false;         // by the stop file: the values are the best met so far
};

struct BoundedMinimum : LeastSquaresEnd {
    std::vector<double> x;        // the free values at the end
};

// A projected Levenberg–Marquardt from `start` within the bounds: each damped Gauss–Newton step
// holds a value on a bound that the gradient pushes beyond it, and a value the step would carry
// past a bound stops there while the others are solved again; it ends only where no step along
// the free values gains more than a tiny part of the cost, so values on their bounds do not end
// it early. Its Jacobian by differences of the points moved side by side: forward ones while the
// steps still lower the cost by more than 1E-3 of it, central ones (one-sided at a bound) after.
// At most about `maxEvaluations` evaluations (the last iteration ends). The stop of the calling
// thread (MethodStop: a call's stop file) ends it with the lowest cost met. Where no damped step
// lowers the cost although the model says one should (residuals not smooth on the scale of the
// difference steps), Ceres Solver's Levenberg–Marquardt runs from `start` with the evaluations
// left and the lower end is kept. Every evaluation is counted in the progress query and each
// point's cost offered to it.
BoundedMinimum boundedLeastSquares(const BoundedResiduals& residuals, const std::vector<double>& start,
                                   long long maxEvaluations);

struct LeastSquaresResult : LeastSquaresEnd {
    Values values;
};

// The minimum that least squares reaches on `problem` from `start` within the bounds, with at
// most about `maxEvaluations` evaluations (the last iteration ends). Every evaluation is counted
// in `host`; with `report`, each better iteration is handed to it as an improvement, its
// iterations numbered from `counterFrom` + 1. The stop of the calling thread (MethodStop: a
// call's stop file) ends it with the best values met. Values held at their bound stay there. The
// problem's own values are left as they are, and nothing is written.
LeastSquaresResult leastSquaresFrom(const FitProblem& problem, MethodHost& host, const MethodSettings& settings,
                                    const Values& start, long long maxEvaluations, bool report,
                                    long long counterFrom = 0);

// Refuses a fit of fewer points than its fitted values and one (both spectra's points counted),
// naming both, before any value moves. Nothing fitted is left to the method.
void refuseTooFewPoints(const FitProblem& problem);

// The listing's closing lines of a method: the evaluations used, the final cost and why it stopped.
std::vector<std::string> closingLines(long long evaluations, double cost, const std::string& stopReason);

// The header line of the listing of a method past the step search, and the method's name in its
// method line.
const char* methodHeader(FitMethod method);
std::string methodName(FitMethod method);
// With resolution = file, every spectrum's σ its data files give, read before any value moves:
// a point without one stops the call; so does smearing = kernel on a data file without kernels.
void checkFileSigmas(const FitProblem& problem, const MethodSettings& settings);

// The listing line that names the method and its settings.
std::string methodLine(const std::string& method, const MethodSettings& settings);
// The listing line after it that names the smearing the problem's curves are computed with: the
// window, the exact Gaussian of the boxes or of each point's sQz, each point's own kernel from its
// data file, or none where no data set has a resolution.
std::string smearingLine(const FitProblem& problem, const MethodSettings& settings);

}  // namespace sepdrin
