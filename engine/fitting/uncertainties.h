// How sure a fit is: the standard uncertainty of every fitted value and their correlations at
// the best model, from the curvature of the cost (C = s²·(JᵀJ)⁻¹, J the Jacobian of the cost's
// residuals), written at the end of every call into "sepdrin35.ou3".
#pragma once

#include "engine/files/uncertainty_file.h"
#include "engine/model/engine_data.h"
#include "engine/model/fitted_parameter.h"

#include <string>
#include <vector>

namespace sepdrin {

class FitProblem;

// The fitted values of a call in the engine's order: the resolution (fit resolution not 0),
// the coef (fit coef 1), the thickness of every line with a thickness mark, the roughness of
// every line with a roughness mark, Nb1 of every line with an Nb mark, then in a double fit Nb2
// of every such line whose two Nb differ by 1E-6 or more (the step search moves it on its own).
std::vector<FittedParameter> fittedParameterList(const FitSettings& settings, const std::vector<LayerLine>& lines);

// The name written in the uncertainty file: coef, resolution, Nb1, Nb2, thickness, roughness.
const char* parameterName(ParameterKind kind);

// One fitted value at the best model.
struct ParameterUncertainty {
    FittedParameter parameter;
    double value = 0.0;
    double sigma = 0.0;        // standard uncertainty, when determined
    bool determined = false;   // the data fix the value
    bool onBound = false;      // the value sits on its min or max (within one search step)
    bool held = false;         // its min and max meet: a constant of the fit, without σ
};

struct Uncertainties {
    int points = 0;             // n₁ + n₂
    double reducedCost = 0.0;   // s² (reducedCostOfPoints)
    std::vector<ParameterUncertainty> parameters;
    std::vector<double> correlation;  // p × p, row by row; 0 off the diagonal of an undetermined value
    std::vector<ParameterUncertainty> tied;  // the tied values of the model additions, σ propagated
    int evaluations = 0;        // evaluations of the residuals: 2p + 1 at most

    double r(std::size_t j, std::size_t k) const { return correlation[j * parameters.size() + k]; }
};

// s², the reduced cost every uncertainty is scaled by (C = s²·(JᵀJ)⁻¹), one rule for every method
// and every kind of problem (single, joint, series): the cost of the measured points alone over
// the points less the values that move. A prior's terms are no points and stay out of the cost
// (their curvature stays in JᵀJ); a point is counted as often as the cost counts it, w times in
// a joint member of weight w; the values that move are those fitted and not held where their min
// and max meet (a tied value does not move of its own, a background does, an Nb pair that moves
// together is one). The divisor is at least 1. The fit result file keeps its own reduced cost.
double reducedCostOfPoints(double pointsCost, double points, std::size_t movingValues);

// Covariance from a Jacobian of n residuals (column-major, n × p) and s²: C = s²·(JᵀJ)⁺ by a
// singular value decomposition of J with its columns scaled to unit length. A column with no
// effect (`noEffect`), or a value with a part in a direction of JᵀJ without curvature, is left
// undetermined. Fills sigma, determined and the correlation of `u` (whose parameters are set).
void covarianceFromJacobian(const std::vector<double>& jacobian, int n, const std::vector<bool>& noEffect,
                            double s2, Uncertainties& u);

// One column of such a Jacobian by central differences: the n residuals `up` and `down` at a
// value moved by +h and −h (`evaluated` false where either could not be made). False, the column
// left as it is, where they are not all finite or the value moves them by no more than 10⁻⁹ of
// their scale `weight` (the root of Σ (R/σ)² of the points): the value has no effect.
bool jacobianColumn(bool evaluated, const std::vector<double>& up, const std::vector<double>& down, double h,
                    double weight, int n, double* column);

// The uncertainties of a problem at its current values, which are the best model: the Jacobian by
// central differences of the residuals t_i of both spectra (no high-q weight, no smoothness
// penalty), s² by reducedCostOfPoints from the plain cost of both spectra. A value held where its
// min and max meet is undetermined and not counted. The problem is left as it is.
Uncertainties computeUncertainties(const FitProblem& problem);
// The same at `best`, on the cost and smearing of `options` (whose fit terms are left out): the
// uncertainties of a method that minimised that cost. The problem's resolution and grids are those
// the method started from.
struct Values;
struct ResidualOptions;
Uncertainties computeUncertainties(const FitProblem& problem, const Values& best, const ResidualOptions& options);

// s² of a problem at `v` on the plain cost of `options` (its fit terms left out), by
// reducedCostOfPoints; NaN where the values give no residuals.
double reducedCostAt(const FitProblem& problem, const Values& v, const ResidualOptions& options);

// The σ of each tied value of the problem's model additions at `best` (whose ties hold), from the
// fitted values' σ and correlations in `u` through the tie's gradient: undetermined when it moves
// with a value that is. Fills u.tied.
void tiedUncertainties(const FitProblem& problem, const Values& best, Uncertainties& u);

// The text of "sepdrin35.ou3": n, p, s² (E12.5); one line per value: line number (0 for coef
// and resolution), name, value as the fit result file writes it, σ (E12.5) or "undetermined",
// and "bound" on a bound; then the correlation matrix, one row per line, in F7.3 fields; then,
// with model additions, each tied value as a value line ending "tied". A background (line: its
// spectrum) writes its value in E12.5.
std::string uncertaintyFileText(const Uncertainties& u);

}  // namespace sepdrin
