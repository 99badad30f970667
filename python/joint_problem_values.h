// A joint problem seen as a function of its joint values, as the Python module's Problem offers a
// joint folder: the values' names, start and bounds, the joint residuals and cost, the log
// likelihood and prior, the map of the unit cube onto the prior and each member's model curve.
// Read from a joint folder; it writes nothing.
#pragma once

#include "engine/joint/joint_problem.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sepdrin::python {

class JointProblemValues {
public:
    // The joint problem of `folder` (its sepdrin35.jnt, sepdrin35.cfg and every member's folder),
    // read as the joint least squares reads it. A slip throws EngineStop with the listing's line.
    static std::unique_ptr<JointProblemValues> fromFolder(const std::string& folder);

    // Every joint value: "<member>.<name>" (a group's by its first entry) or the joint file's own
    // name, its start within its bounds, and its bounds (a held value's meet).
    const std::vector<std::string>& names() const { return names_; }
    std::vector<double> start() const { return problem_->start(); }
    const std::vector<double>& low() const { return low_; }
    const std::vector<double>& high() const { return high_; }
    std::size_t members() const { return problem_->members().size(); }
    int residualCount() const;

    // The joint residuals at x: each member's (its points, then its priors' terms) scaled by √w,
    // in member order; false (t left NaN) where x gives no model.
    bool residuals(const double* x, std::vector<double>& t) const;
    // The joint cost Σ w·cost of the members, as the joint call's listing gives it; +∞ where x
    // gives no model.
    double cost(const double* x) const;
    // −½ of the joint cost (the members' priors are among its terms); −∞ where x gives no model.
    double logLikelihood(const double* x) const;
    // Uniform within each value's bounds (a range without an end adds 0); −∞ outside them.
    double logPrior(const double* x) const;
    // Each value the quantile u of its uniform prior. Throws std::invalid_argument naming a value
    // whose range has no end.
    void priorTransform(const double* u, double* x) const;
    // The model curve of each member at its data points with its background (spectrum 1, then
    // spectrum 2 of a double fit), in member order; false where x gives no model.
    bool curves(const double* x, std::vector<std::vector<double>>& r) const;

private:
    explicit JointProblemValues(std::unique_ptr<JointProblem> problem, const ResidualOptions& options);
    bool evaluate(const double* x) const;

    std::unique_ptr<JointProblem> problem_;
    std::vector<std::string> names_;
    std::vector<double> low_, high_;
    mutable std::mutex lock_;  // one evaluation at a time in `function_`
    mutable std::unique_ptr<JointFunction> function_;
    mutable std::vector<double> t_, memberCosts_;
};

}  // namespace sepdrin::python
