// A fit problem seen as a function of its fitted values, as the Python module's Problem offers it
// in plain C++: the values' names, start and bounds, the engine's residuals and cost at given
// values, the log likelihood and log prior the engine's sampler takes (split so that a sampler of
// its own can take them), the map of the unit cube onto the prior, and the model curve. Built from
// arrays (Q, R, dR, dQ and slab rows) or from a fit folder; it writes nothing.
#pragma once

#include "engine/files/method_settings.h"
#include "engine/fitting/least_squares.h"
#include "engine/fitting/log_posterior.h"
#include "engine/fitting/posterior_sampling.h"
#include "engine/fitting/residuals.h"
#include "engine/problem/fit_problem.h"
#include "python/joint_problem_values.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sepdrin::python {

// A problem given as arrays: one measured curve, a layer table of slab rows (thickness Å, SLD
// and iSLD in 10⁻⁶ Å⁻², roughness Å; the first row the fronting medium) and the values named
// thickness_i, sld_i, roughness_i (i the row of the table) and background.
struct ArrayProblemInput {
    std::vector<double> q, r, dr;   // Q in Å⁻¹ (rising), R, σ of R
    std::vector<double> dq;         // resolution of each point in Q (Å⁻¹), empty: none
    bool dqFwhm = true;             // dq is the full width at half maximum, else its σ
    std::vector<double> slabs;      // rows × 4
    std::size_t rows = 0;
    std::vector<std::string> fit;   // the names of the fitted values
    std::map<std::string, std::pair<double, double>> bounds;  // name → (min, max)
    double background = 0.0;
    std::map<std::string, std::pair<double, double>> priors;  // name → (mean, sd)
    std::map<std::string, std::string> ties;                   // name → expression
    CostKind cost = CostKind::Chi2;
};

class FitProblemValues {
public:
    // The problem of `input`; an argument that makes none throws std::invalid_argument whose text
    // begins with the argument's name ("bounds: ...").
    static std::unique_ptr<FitProblemValues> fromArrays(const ArrayProblemInput& input);
    // The problem of a fit folder, read as the least squares reads it (sepdrin35.in, its data,
    // sepdrin35.cfg, sepdrin35.mdl), or of a joint folder (sepdrin35.jnt) as the joint least
    // squares reads it; a slip throws EngineStop with the listing's line, a series folder
    // std::invalid_argument ("path: ...").
    static std::unique_ptr<FitProblemValues> fromFolder(const std::string& folder);

    std::size_t size() const { return names_.size(); }
    const std::vector<std::string>& names() const { return names_; }
    // The start values (within their bounds) and the bounds, in the problem's units.
    std::vector<double> start() const;
    const std::vector<double>& low() const { return joint_ ? joint_->low() : posterior_->low(); }
    const std::vector<double>& high() const { return joint_ ? joint_->high() : posterior_->high(); }
    // Residuals a call of residuals() gives: the points, then one per Gaussian prior.
    int residualCount() const;

    // The engine's residuals at x (the points', then each Gaussian prior's (value − mean)/sd), the
    // plain cost Σt² the fit ends on; false (t left NaN) where x gives no model (a width that is
    // not positive, a tied value outside its range).
    bool residuals(const double* x, std::vector<double>& t) const;
    // Σt², +∞ where x gives no model.
    double cost(const double* x) const;
    // −½ of the points' cost (and of the priors on values that are not fitted); −∞ where x gives
    // no model. The engine's sampler takes logl + logp, which is −cost/2 within the bounds.
    double logLikelihood(const double* x) const;
    // The log density of the prior of the fitted values: uniform within each value's bounds (0 for
    // a range without an end), a Gaussian prior truncated to them; −∞ outside the bounds.
    double logPrior(const double* x) const;
    // The prior's values at the point u of the unit cube: each value the quantile u of its prior.
    // Throws std::invalid_argument naming a value whose prior is a uniform one without an end.
    void priorTransform(const double* u, double* x) const;
    // The model curve at the data points with its background (spectrum 1, then spectrum 2 of a
    // double fit); false where x gives no model.
    bool curve(const double* x, std::vector<double>& r) const;

    const FitProblem& problem() const { return *problem_; }
    // The folder of a problem read from one, empty for arrays; the options of its residuals; each
    // value in the problem's units as the factor of the engine's.
    const std::string& folder() const { return folder_; }
    const ResidualOptions& options() const { return options_; }
    const std::vector<double>& scale() const { return scale_; }

    // A joint folder's problem: its joint values are the values above, and each member has a
    // curve of its own (JointProblemValues); null for a single problem, which problem() gives.
    const JointProblemValues* joint() const { return joint_.get(); }
    // The settings of `method`: the problem's own (its folder's sepdrin35.cfg as it was read, or
    // the cost, smearing and resolution its arrays give) with each of `keys` (key, value) in place
    // of theirs. A key for which `refused` gives a text, or a key or value the reader refuses, throws std::invalid_argument with that text (the reader's without its line); a
    // slip of the folder's file EngineStop with the listing's line.
    MethodSettings methodSettings(FitMethod method, const std::vector<std::pair<std::string, std::string>>& keys,
                                  const std::function<std::string(const std::string&)>& refused) const;
    // The sampler's settings: the problem's own (its folder's sepdrin35.cfg, or the cost and the
    // smearing its arrays give) with each of `keys` (key, value) in place of the file's. A key
    // that would change the problem (its cost, smearing, resolution, data files) or that writes
    // (resume) throws std::invalid_argument naming it; a slip of the settings EngineStop with
    // the listing's line.
    MethodSettings samplingSettings(const std::vector<std::pair<std::string, std::string>>& keys) const;
    // The posterior sampled with `settings` from a small ball around `start` (the values in the
    // problem's units; empty: the least-squares minimum from the start values, as the sampling
    // call starts), writing nothing. The chain, its summary and its best sample in the engine's
    // units (unit() converts).
    PosteriorSample sample(const MethodSettings& settings, const std::vector<double>& start,
                           const SamplingHooks& hooks = {}) const;
    // A value in the problem's units is unit(j) × the engine's.
    double unit(std::size_t j) const { return scale_[j]; }

private:
    FitProblemValues(std::unique_ptr<FitProblem> problem, const ResidualOptions& options,
                     std::vector<std::string> names, std::vector<double> scale);
    explicit FitProblemValues(std::unique_ptr<JointProblemValues> joint);
    // The engine's values at x (the problem's units divided back), under `lock_`.
    Values valuesAt(const double* x) const;
    bool evaluate(const double* x, std::vector<double>& t, std::vector<double>& costs) const;

    std::unique_ptr<FitProblem> problem_;
    ResidualOptions options_;
    std::unique_ptr<FittedVector> vector_;
    std::vector<std::string> names_;
    std::vector<double> scale_;     // a value in the problem's units is scale × the engine's
    std::string folder_;            // of a folder's problem
    std::string settingsText_;      // the settings the problem was read with, as a file gives them
    std::unique_ptr<LogPosterior> posterior_;
    mutable std::mutex lock_;       // one evaluation at a time in `place_`
    mutable std::unique_ptr<LogPosterior::Place> place_;
    mutable std::vector<double> t_, costs_;
    std::unique_ptr<JointProblemValues> joint_;
};

// The problem of a single fit's folder on `settings`, read as a method's call reads it (its data,
// the model additions, the fitted values against the points, each point's σ of Q where the
// resolution is the data file's); a slip throws EngineStop with the listing's line. Writes nothing.
std::unique_ptr<FitProblem> readMethodProblem(const std::string& folder, const MethodSettings& settings);

// Φ⁻¹(p), the standard normal quantile, to a few units in the last place.
double normalQuantile(double p);

}  // namespace sepdrin::python
