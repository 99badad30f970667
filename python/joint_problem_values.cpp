// A joint problem as a function of its joint values: read from a joint folder, evaluated by the
// engine's joint residuals.
#include "python/joint_problem_values.h"

#include "engine/files/fit_parameters.h"
#include "engine/fitting/residuals.h"
#include "platform/paths.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace sepdrin::python {

namespace {

// The cost where x gives no model; negated, it is also the log likelihood there and the log prior
// outside the bounds.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Formats v with %g for the prior transform's message, for example 400 as "400" and 1e-07 as
// "1e-07", with an infinite end spelled as the C library spells it; 32 characters hold any %g
// text.
std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

// Fills names_, low_ and high_ in the order of problem_->values(), so index j of each matches x[j]
// in every method; function_ is made last, on *problem_, once problem_ owns it.
JointProblemValues::JointProblemValues(std::unique_ptr<JointProblem> problem, const ResidualOptions& options)
    : problem_(std::move(problem))
{
    for (const JointValue& v : problem_->values()) {
        names_.push_back(v.name);
        low_.push_back(v.low);
        high_.push_back(v.high);
    }
    function_ = std::make_unique<JointFunction>(*problem_, options, 1);
}

std::unique_ptr<JointProblemValues> JointProblemValues::fromFolder(const std::string& folder)
{
    // As the joint least squares call reads its folder: no fit parameter file beside the joint
    // file, the settings, the joint file and the members' problems, then each point's σ of Q
    // where the resolution is the data file's and the kernels the smearing takes.
    std::error_code error;
    // The error_code overload gives false instead of throwing when the path cannot be examined, so
    // only a fit parameter file that is actually seen stops the read.
    if (std::filesystem::exists(platform::nativePath(platform::joinPath(folder, "sepdrin35.in")), error))
        throw EngineStop{stopLine(" A joint folder holds no fit parameter file :", {kJointFileName, "sepdrin35.in"})};
    const MethodSettings settings = readMethodSettings(folder, FitMethod::LeastSquares);
    auto problem = std::make_unique<JointProblem>(folder, settings);
    std::vector<std::string> notes;
    problem->readData(notes);
    ResidualOptions options = fitResidualOptions(settings);
    for (const JointMember& m : problem->members()) {
        // A double fit has spectra 1 and 2, and each gets its own σ of Q and smearing; a single
        // fit has only spectrum 1.
        const int spectra = m.problem.settings().isDoubleFit() ? 2 : 1;
        if (settings.resolution == ResolutionSource::File)
            for (int number = 1; number <= spectra; ++number) fileSigmas(m.problem, number);
        for (int number = 1; number <= spectra; ++number) smearingUsed(m.problem, options, number);
    }
    // Turned off only after the loop, so smearingUsed above saw the options as fitResidualOptions
    // made them.
    options.fitTerms = false;
    // Uses new because the constructor is private, which std::make_unique cannot reach.
    return std::unique_ptr<JointProblemValues>(new JointProblemValues(std::move(problem), options));
}

int JointProblemValues::residualCount() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return function_->count();
}

// Takes no lock itself: each caller holds lock_, because this overwrites t_ and memberCosts_, the
// scratch that every evaluation shares, and the caller reads them before letting go.
bool JointProblemValues::evaluate(const double* x) const
{
    return function_->at(x, 0, t_, memberCosts_);
}

bool JointProblemValues::residuals(const double* x, std::vector<double>& t) const
{
    const std::lock_guard<std::mutex> hold(lock_);
    if (!evaluate(x)) {
        t.assign(static_cast<std::size_t>(function_->count()), std::numeric_limits<double>::quiet_NaN());
        return false;
    }
    t = t_;
    return true;
}

double JointProblemValues::cost(const double* x) const
{
    const std::lock_guard<std::mutex> hold(lock_);
    if (!evaluate(x)) return kInfinity;
    // memberCosts_ is what evaluate left for this x; a NaN or infinite joint cost is reported as
    // +∞, like a failed evaluation.
    const double cost = jointCostOf(*problem_, memberCosts_);
    return std::isfinite(cost) ? cost : kInfinity;
}

double JointProblemValues::logLikelihood(const double* x) const
{
    // No lock here, because cost takes it; a cost of 12.4 gives −6.2, and +∞ gives −∞.
    const double c = cost(x);
    return std::isfinite(c) ? -0.5 * c : -kInfinity;
}

double JointProblemValues::logPrior(const double* x) const
{
    double lp = 0.0;
    for (std::size_t j = 0; j < names_.size(); ++j) {
        // The negated test also puts a NaN x[j] outside. A held value (low equal to high) passes
        // only at that value and adds nothing; bounds [200, 400] add −ln 200 ≈ −5.30.
        if (!(x[j] >= low_[j] && x[j] <= high_[j])) return -kInfinity;
        if (low_[j] < high_[j] && std::isfinite(low_[j]) && std::isfinite(high_[j])) lp -= std::log(high_[j] - low_[j]);
    }
    return lp;
}

void JointProblemValues::priorTransform(const double* u, double* x) const
{
    for (std::size_t j = 0; j < names_.size(); ++j) {
        // A held value ignores u. With bounds [200, 400], u = 0.25 gives 250. An infinite end
        // throws, since it has no uniform quantile.
        if (!(low_[j] < high_[j]))
            x[j] = low_[j];
        else if (std::isfinite(low_[j]) && std::isfinite(high_[j]))
            x[j] = low_[j] + u[j] * (high_[j] - low_[j]);
        else
            throw std::invalid_argument("prior_transform: " + names_[j] + " from " + number(low_[j]) + " to " +
                                        number(high_[j]) + " has no end to be uniform within: give it bounds");
    }
}

bool JointProblemValues::curves(const double* x, std::vector<std::vector<double>>& r) const
{
    const std::lock_guard<std::mutex> hold(lock_);
    // r is cleared only once evaluate succeeds, so a failed call leaves it as the caller passed
    // it; memberResiduals are read under the same lock that produced them.
    if (!evaluate(x)) return false;
    r.clear();
    for (std::size_t m = 0; m < problem_->members().size(); ++m) {
        const Residuals& member = function_->memberResiduals(0, m);
        std::vector<double> curve = member.curve(1);
        if (problem_->members()[m].problem.settings().isDoubleFit())
            curve.insert(curve.end(), member.curve(2).begin(), member.curve(2).end());
        r.push_back(std::move(curve));
    }
    return true;
}

}  // namespace sepdrin::python
