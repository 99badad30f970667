// Least squares (sepdrin39): a projected Levenberg–Marquardt within the bounds (and Ceres Solver's
// where its Gauss–Newton model fails), and the ends the methods past the step search share.
#include "engine/fitting/least_squares.h"

#include "engine/model/shared_grid_smearing.h"

#include "common/fixed_fields.h"
#include "engine/problem/problem_folder.h"
#include "engine/files/listing.h"
#include "engine/files/method_progress.h"
#include "engine/files/result_files.h"
#include "engine/files/chain_file.h"
#include "engine/fitting/constraints.h"
#include "engine/fitting/evolution.h"
#include "engine/fitting/method_stop.h"
#include "engine/fitting/ties.h"
#include "engine/files/model_additions.h"
#include "engine/problem/leaflet_tables.h"
#include "platform/paths.h"

#include <ceres/ceres.h>
#include <Eigen/Dense>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <tuple>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>

namespace sepdrin {

namespace {

// The least squares ends when the Gauss–Newton step within the bounds would lower the cost by no
// more than this part of it.
constexpr double kFunctionTolerance = 1e-10;
// The damping of that step: next to none, enough for a value without effect.
constexpr double kNewtonDamping = 1e-12;
// Ceres Solver's tolerances where it runs, beside its cost change of kFunctionTolerance: the step
// and the gradient.
constexpr double kParameterTolerance = 1e-10;
constexpr double kGradientTolerance = 1e-14;
// The damping of the first step (a part of each value's own curvature), and the damping past which
// no step lowers the cost.
constexpr double kInitialDamping = 1e-3;
constexpr double kLargestDamping = 1e16;
// Once a step lowers the cost, or the Gauss–Newton step would, by less than this part of it, the
// Jacobians are taken by central differences; before, forward differences (half the evaluations)
// serve.
constexpr double kForwardUntil = 1e-3;
// The end without a further Jacobian: two steps in a row on central differences did what the
// model said (its gain within this part), the second gaining at most this part of the first's,
// and no value came to or left a bound; the next gain, as small again a part of the last, is then
// within kFunctionTolerance.
constexpr double kModelAgreement = 0.1;
constexpr double kSteadyFall = 0.1;

// A short text of a small number, as 1.2e-11.
std::string shortNumber(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1e", v);
    return text;
}

// A number to `digits` significant digits, as 8.689.
std::string shortNumber(double v, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return text;
}

double sumOfSquares(const std::vector<double>& t)
{
    double sum = 0.0;
    for (double x : t) sum += x * x;
    return sum;
}

}  // namespace

ResidualOptions fitResidualOptions(const MethodSettings& settings)
{
    ResidualOptions o;
    o.cost = settings.cost;
    o.smearing = settings.smearing;
    o.kernelByDefault = !settings.smearingNamed && settings.resolution == ResolutionSource::Boxes;
    o.resolution = settings.resolution;
    o.fitTerms = true;
    return o;
}

namespace {

// The fitted values of the components, after the backgrounds: the free values, the solvent
// fractions, the areas per molecule, each in the order of its lines, those tied left out.
void componentValues(const ModelAdditions& additions, std::vector<FittedParameter>& list)
{
    for (const FittedParameter& p : componentValueList(additions)) {
        double low = 0.0, high = 0.0;
        componentRange(additions, p, low, high);
        if (low < high && !additions.tied(p)) list.push_back(p);
    }
}

}  // namespace

std::vector<FittedParameter> fittedValueList(const FitProblem& problem, const std::vector<LayerLine>& lines)
{
    const ModelAdditions& additions = problem.additions();
    std::vector<FittedParameter> list;
    for (const FittedParameter& p : fittedParameterList(problem.settings(), lines)) {
        // The Nb of a leaflet's line follows from the leaflet: no value of its own.
        const bool derived = (p.kind == ParameterKind::Nb1 || p.kind == ParameterKind::Nb2) && additions.leafletOver(p.line);
        if (!additions.tied(p) && !derived) list.push_back(p);
    }
    for (int s = 0; s < (problem.settings().isDoubleFit() ? 2 : 1); ++s) {
        const FittedParameter background{ParameterKind::Background, s, false};
        if (additions.background[s].fitted() && !additions.tied(background)) list.push_back(background);
    }
    componentValues(additions, list);
    return list;
}

// The ties of the model additions, one evaluator for every thread that asks (a few
// microseconds each, beside an evaluation of the curves).
struct FittedVector::Ties {
    std::mutex lock;
    TieEvaluator evaluator;
    explicit Ties(const std::vector<Tie>& ties) : evaluator(ties) {}
};

FittedVector::FittedVector(const FitProblem& problem, const Values& start)
    : base(start), parameters(fittedValueList(problem, start.lines))
{
    setBounds(problem, *this, false);
    if (!problem.additions().ties.empty()) {
        ties_ = std::make_shared<Ties>(problem.additions().ties);
        const std::lock_guard<std::mutex> hold(ties_->lock);
        ties_->evaluator.apply(base);
    }
}

std::vector<double> FittedVector::start() const
{
    std::vector<double> x;
    for (std::size_t j = 0; j < parameters.size(); ++j)
        x.push_back(std::clamp(valueOf(base, parameters[j]), low[j], high[j]));
    return x;
}

std::vector<std::size_t> FittedVector::freeIndices() const
{
    std::vector<std::size_t> free;
    for (std::size_t j = 0; j < parameters.size(); ++j)
        if (!held(j)) free.push_back(j);
    return free;
}

FreeValues::FreeValues(const FittedVector& v, const std::vector<double>& start) : vector(v), index(v.freeIndices()), full(start)
{
}

Values FreeValues::at(const double* x) const
{
    std::vector<double> all = full;
    for (std::size_t k = 0; k < index.size(); ++k) all[index[k]] = x[k];
    return vector.valuesAt(all.data());
}

std::vector<std::string> heldValueLines(const FittedVector& vector)
{
    std::vector<std::string> lines;
    for (std::size_t j = 0; j < vector.size(); ++j) {
        if (!vector.held(j)) continue;
        const FittedParameter& p = vector.parameters[j];
        std::string line = std::string(" Held at bound    : ") +
                           (p.kind == ParameterKind::FreeValue ? p.name : parameterName(p.kind));
        if (p.line >= 0 && p.kind != ParameterKind::FreeValue) line += " of line " + std::to_string(p.line + 1);
        lines.push_back(line + " = " + freeItem(vector.low[j]) + ", where its min and max meet");
    }
    return lines;
}

Values FittedVector::valuesAt(const double* x) const
{
    Values v = base;
    for (std::size_t j = 0; j < parameters.size(); ++j) setValue(v, parameters[j], x[j]);
    if (ties_) {
        const std::lock_guard<std::mutex> hold(ties_->lock);
        ties_->evaluator.apply(v);
    }
    return v;
}

std::vector<std::string> boundEndLines(const FittedVector& vector, const Values& end)
{
    std::vector<std::string> lines;
    for (std::size_t j = 0; j < vector.size(); ++j) {
        const double value = valueOf(end, vector.parameters[j]);
        if (vector.held(j) || (value != vector.low[j] && value != vector.high[j])) continue;
        lines.push_back(" Ended at bound   : " + valueName(vector.parameters[j]) + " = " + freeItem(value) + ", its " +
                        (value == vector.low[j] ? "min" : "max"));
    }
    return lines;
}

std::vector<std::string> startMovedLines(const FittedVector& vector)
{
    std::vector<std::string> lines;
    for (std::size_t j = 0; j < vector.size(); ++j) {
        const double start = valueOf(vector.base, vector.parameters[j]);
        if (vector.held(j) || (start >= vector.low[j] && start <= vector.high[j])) continue;
        const bool below = start < vector.low[j];
        lines.push_back(" Start moved      : " + valueName(vector.parameters[j]) + " from " + freeItem(start) + " to its " +
                        (below ? "min " + freeItem(vector.low[j]) : "max " + freeItem(vector.high[j])));
    }
    return lines;
}

void setBounds(const FitProblem& problem, FittedVector& vector, bool finite)
{
    const FitSettings& s = problem.settings();
    const std::vector<LayerLine>& lines = vector.base.lines;
    const std::size_t count = lines.size();
    const ModelAdditions& additions = problem.additions();
    const bool frontingTop = (additions.frontingGiven[0] || additions.frontingGiven[1]) && count > 1 &&
                             lines[0].thickness == 0.0 && lines[0].thicknessMark == 0;
    // A tied thickness moves as its expression does: its line's roughness is bounded by the max.
    auto thicknessFitted = [&](std::size_t line) {
        return lines[line].thicknessMark != 0 || additions.tied({ParameterKind::Thickness, static_cast<int>(line), false});
    };
    vector.low.clear();
    vector.high.clear();
    for (const FittedParameter& p : vector.parameters) {
        const double start = valueOf(vector.base, p);
        double low = -std::numeric_limits<double>::infinity(), high = std::numeric_limits<double>::infinity();
        double rule = std::numeric_limits<double>::infinity();  // the roughness within half the thicknesses
        const std::size_t at = static_cast<std::size_t>(p.line);
        switch (p.kind) {
        case ParameterKind::Resolution:
            low = 0.0;
            if (finite) high = start > 0.0 ? 2.0 * start : 200.0 * s.resolutionStep;
            break;
        case ParameterKind::Coef:
            low = finite ? start / 2.0 : start * 1e-9;
            if (finite) high = 2.0 * start;
            break;
        case ParameterKind::Thickness:
            low = s.thicknessMin;
            high = s.thicknessMax;
            break;
        case ParameterKind::Roughness:
            low = s.roughnessMin;
            high = s.roughnessMax;
            if (at + 1 != count) rule = std::min(rule, (thicknessFitted(at) ? s.thicknessMax : lines[at].thickness) / 2.0);
            // Under a fronting medium, a top line of thickness 0 is that medium itself: it bounds no
            // roughness below it.
            if (at != 0 && !(at == 1 && frontingTop))
                rule = std::min(rule, (thicknessFitted(at - 1) ? s.thicknessMax : lines[at - 1].thickness) / 2.0);
            high = std::min(high, rule);
            break;
        case ParameterKind::Nb1:
        case ParameterKind::Nb2:
            low = s.nbMin;
            high = s.nbMax;
            break;
        case ParameterKind::Background:
            low = additions.background[p.line].low;
            high = additions.background[p.line].high;
            break;
        case ParameterKind::FreeValue:
        case ParameterKind::Solvent:
        case ParameterKind::Area: componentRange(additions, p, low, high); break;
        }
        if (const ValueBounds* own = additions.boundsOf(p)) {
            low = own->low;
            high = std::min(own->high, rule);
        }
        if (high < low) high = low;
        vector.low.push_back(low);
        vector.high.push_back(high);
    }
}

LeastSquaresResult leastSquaresFrom(const FitProblem& problem, MethodHost& host, const MethodSettings& settings,
                                    const Values& start, long long maxEvaluations, bool report,
                                    long long counterFrom)
{
    const ResidualOptions options = fitResidualOptions(settings);
    FittedVector vector(problem, start);
    const FreeValues free(vector, vector.start());
    LeastSquaresResult result;
    result.values = vector.valuesAt(free.full.data());
    if (free.size() == 0) {
        Residuals residuals(problem, options);
        std::vector<double> t, costs;
        result.ok = residuals.at(result.values, false, t, costs);
        result.cost = sumOfSquares(t);
        result.evaluations = 1;
        result.stopReason = vector.size() == 0 ? "no value is fitted" : "every fitted value is held at its bound";
        return result;
    }
    std::vector<double> x;
    for (std::size_t j : free.index) x.push_back(free.full[j]);
    ResidualSet set(problem, options);
    BoundedResiduals residuals;
    for (std::size_t j : free.index) {
        residuals.low.push_back(vector.low[j]);
        residuals.high.push_back(vector.high[j]);
        residuals.kinds.push_back(vector.parameters[j].kind);
    }
    residuals.count = set.first().count();
    residuals.atEach = [&](const std::vector<std::vector<double>>& points, std::vector<std::vector<double>>& t,
                           std::vector<char>& ok) {
        std::vector<Values> values;
        for (const std::vector<double>& point : points) values.push_back(free.at(point.data()));
        set.atEach(values, t, ok);
        for (std::size_t i = 0; i < values.size(); ++i) host.countEvaluation(ok[i] ? sumOfSquares(t[i]) : NAN);
    };
    // Each better iteration handed to the host as an improvement.
    Residuals curves(problem, options);
    if (report)
        residuals.improved = [&](long long iteration, const double* at) {
            const Values v = free.at(at);
            std::vector<double> t, costs;
            if (!curves.at(v, false, t, costs)) return;
            host.improved(v, iteration + counterFrom, sumOfSquares(t), curves);
        };
    const BoundedMinimum found = boundedLeastSquares(residuals, x, maxEvaluations);
    static_cast<LeastSquaresEnd&>(result) = found;
    result.values = free.at(found.x.data());
    return result;
}

namespace {
// The residuals for Ceres: those at x, their Jacobian by central differences (one-sided at a
// bound), the moved points evaluated side by side. The lowest cost met and its values are kept;
// once the stop file is seen, no more evaluations are made.
class BoundedCost : public ceres::CostFunction {
public:
    BoundedCost(const BoundedResiduals& residuals, MethodStop* stop) : residuals_(residuals), stop_(stop)
    {
        set_num_residuals(residuals.count);
        mutable_parameter_block_sizes()->push_back(static_cast<int>(residuals.low.size()));
    }

    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override
    {
        const double* x = parameters[0];
        const std::size_t p = residuals_.low.size();
        const std::size_t n = static_cast<std::size_t>(num_residuals());
        if (!best_.empty() && stopRequested(stop_)) return false;
        std::vector<std::vector<double>> points{std::vector<double>(x, x + p)};
        std::vector<double> lo(p), hi(p);
        const bool jacobian = jacobians && jacobians[0];
        if (jacobian) {
            for (std::size_t k = 0; k < p; ++k) {
                const double h = differenceStep(residuals_.kinds[k], x[k]);
                lo[k] = x[k] - h;
                hi[k] = x[k] + h;
                if (lo[k] < residuals_.low[k]) lo[k] = x[k];
                else if (hi[k] > residuals_.high[k]) hi[k] = x[k];
                for (double at : {hi[k], lo[k]}) {
                    points.push_back(points[0]);
                    points.back()[k] = at;
                }
            }
        }
        std::vector<std::vector<double>> t;
        std::vector<char> ok;
        residuals_.atEach(points, t, ok);
        evaluations_ += static_cast<long long>(points.size());
        ProgressReport::addEvaluations(static_cast<long long>(points.size()));
        if (!ok[0] || t[0].size() != n || !allFinite(t[0])) return false;
        std::copy(t[0].begin(), t[0].end(), residuals);
        const double cost = sumOfSquares(t[0]);
        ProgressReport::offerCost(cost);
        if (best_.empty() || cost < bestCost_) {
            bestCost_ = cost;
            best_.assign(x, x + p);
        }
        if (jacobian) {
            for (std::size_t k = 0; k < p; ++k) {
                const std::vector<double>& up = t[1 + 2 * k];
                const std::vector<double>& down = t[2 + 2 * k];
                const bool usable = ok[1 + 2 * k] && ok[2 + 2 * k] && allFinite(up) && allFinite(down);
                const double width = hi[k] - lo[k];
                for (std::size_t i = 0; i < n; ++i)
                    jacobians[0][i * p + k] = usable && width > 0.0 ? (up[i] - down[i]) / width : 0.0;
            }
        }
        return true;
    }

    long long evaluations() const { return evaluations_; }
    // The lowest cost met and its free values (empty before the first evaluation).
    double bestCost() const { return bestCost_; }
    const std::vector<double>& best() const { return best_; }

private:
    const BoundedResiduals& residuals_;
    MethodStop* stop_;
    mutable long long evaluations_ = 0;
    mutable double bestCost_ = HUGE_VAL;
    mutable std::vector<double> best_;
};

// After each iteration: the caller's word on a better one, and the stop at max_evaluations or on
// the stop file.
class IterationWatch : public ceres::IterationCallback {
public:
    IterationWatch(const BoundedResiduals& residuals, const BoundedCost& cost, const double* x, long long maxEvaluations,
                   MethodStop* stop)
        : residuals_(residuals), cost_(cost), x_(x), maxEvaluations_(maxEvaluations), stop_(stop)
    {
    }

    ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override
    {
        if (stopRequested(stop_)) {
            stopped = true;
            return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
        }
        if (residuals_.improved && summary.iteration > 0 && summary.step_is_successful)
            residuals_.improved(summary.iteration, x_);
        if (cost_.evaluations() >= maxEvaluations_) {
            limitReached = true;
            return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
        }
        return ceres::SOLVER_CONTINUE;
    }

    bool limitReached = false;
    bool stopped = false;

private:
    const BoundedResiduals& residuals_;
    const BoundedCost& cost_;
    const double* x_;
    long long maxEvaluations_;
    MethodStop* stop_;
};

}  // namespace

namespace {
// Ceres Solver's trust-region Levenberg–Marquardt from `start` within the bounds (each step
// projected into them).
BoundedMinimum ceresLeastSquares(const BoundedResiduals& residuals, const std::vector<double>& start,
                                 long long maxEvaluations)
{
    BoundedMinimum result;
    std::vector<double> x = start;
    MethodStop* stop = MethodStop::ofThisThread();
    // The problem does not own the cost: it outlives the solve for its counts.
    BoundedCost cost(residuals, stop);
    ceres::Problem::Options problemOptions;
    problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    ceres::Problem problem(problemOptions);
    problem.AddResidualBlock(&cost, nullptr, x.data());
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (std::isfinite(residuals.low[k])) problem.SetParameterLowerBound(x.data(), static_cast<int>(k), residuals.low[k]);
        if (std::isfinite(residuals.high[k])) problem.SetParameterUpperBound(x.data(), static_cast<int>(k), residuals.high[k]);
    }
    IterationWatch watch(residuals, cost, x.data(), maxEvaluations, stop);
    ceres::Solver::Options o;
    o.minimizer_type = ceres::TRUST_REGION;
    o.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    o.linear_solver_type = ceres::DENSE_QR;
    o.max_num_iterations = static_cast<int>(std::min<long long>(maxEvaluations, std::numeric_limits<int>::max()));
    o.function_tolerance = kFunctionTolerance;
    o.parameter_tolerance = kParameterTolerance;
    o.gradient_tolerance = kGradientTolerance;
    o.num_threads = 1;
    o.logging_type = ceres::SILENT;
    o.minimizer_progress_to_stdout = false;
    o.update_state_every_iteration = true;
    o.callbacks.push_back(&watch);
    ceres::Solver::Summary summary;
    ceres::Solve(o, &problem, &summary);

    result.evaluations = cost.evaluations();
    result.iterations = static_cast<long long>(summary.iterations.empty() ? 0 : summary.iterations.back().iteration);
    result.stopped = watch.stopped || (stopRequested(stop) && !cost.best().empty());
    if (result.stopped) {
        // The lowest cost met, whatever step Ceres was taking.
        result.x = cost.best();
        result.cost = cost.bestCost();
        result.stopReason = std::string("stop file ") + kStopFileName;
        return result;
    }
    result.x = x;
    result.cost = 2.0 * summary.final_cost;
    result.ok = summary.termination_type != ceres::FAILURE || summary.iterations.size() > 1;
    if (watch.limitReached)
        result.stopReason = "max_evaluations reached (" + std::to_string(maxEvaluations) + ")";
    else
        result.stopReason = summary.message;
    if (!result.ok) result.stopReason = "no evaluation possible at the start: " + summary.message;
    return result;
}
}  // namespace

namespace {

// The evaluations of a projected least squares: the residuals at points side by side, each counted
// in the progress query; once the stop file is seen, no more are made.
class PointEvaluations {
public:
    PointEvaluations(const BoundedResiduals& residuals, MethodStop* stop) : residuals_(residuals), stop_(stop) {}

    // The residuals at each point into t (empty where none can be made). False once stopped.
    bool at(const std::vector<std::vector<double>>& points, std::vector<std::vector<double>>& t)
    {
        if (evaluations_ > 0 && stopRequested(stop_)) return false;
        std::vector<char> ok;
        residuals_.atEach(points, t, ok);
        evaluations_ += static_cast<long long>(points.size());
        ProgressReport::addEvaluations(static_cast<long long>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i)
            if (!ok[i] || t[i].size() != static_cast<std::size_t>(residuals_.count) || !allFinite(t[i])) t[i].clear();
        return !(evaluations_ > static_cast<long long>(points.size()) && stopRequested(stop_));
    }

    long long evaluations() const { return evaluations_; }

private:
    const BoundedResiduals& residuals_;
    MethodStop* stop_;
    long long evaluations_ = 0;
};

// The moved points of the last Jacobian and their residuals: the central differences taken at
// the values the forward ones were taken at reuse the points both need.
struct MovedPoints {
    std::vector<std::vector<double>> points, residuals;
};

// The Jacobian at x (residuals r) by differences into J (n × p, column-major): one-sided forward
// differences, or central ones (one-sided at a bound, the residuals at x serving as the other
// side). A column whose moved residuals cannot be made is 0. The points of `moved` are not
// evaluated again; it is left holding this Jacobian's. False once stopped.
bool differenceJacobian(PointEvaluations& evaluations, const BoundedResiduals& residuals, const std::vector<double>& x,
                        const std::vector<double>& r, bool central, Eigen::MatrixXd& J, MovedPoints& moved)
{
    const std::size_t p = x.size();
    std::vector<std::vector<double>> points;
    std::vector<double> up(p), down(p);
    std::vector<int> upAt(p, -1), downAt(p, -1);
    for (std::size_t k = 0; k < p; ++k) {
        const double h = differenceStep(residuals.kinds[k], x[k]);
        up[k] = x[k] + h;
        down[k] = x[k] - h;
        if (!central) {
            if (up[k] > residuals.high[k]) std::swap(up[k], down[k]);
            down[k] = x[k];
        } else if (down[k] < residuals.low[k]) {
            down[k] = x[k];
        } else if (up[k] > residuals.high[k]) {
            up[k] = x[k];
        }
        for (auto [at, slot] : {std::pair{up[k], &upAt[k]}, std::pair{down[k], &downAt[k]}}) {
            if (at == x[k]) continue;
            *slot = static_cast<int>(points.size());
            points.push_back(x);
            points.back()[k] = at;
        }
    }
    // Only the points not met before are evaluated (the same values give the same residuals).
    std::vector<std::vector<double>> t(points.size()), fresh, freshT;
    std::vector<std::size_t> freshAt;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto known = std::find(moved.points.begin(), moved.points.end(), points[i]);
        if (known != moved.points.end()) {
            t[i] = moved.residuals[static_cast<std::size_t>(known - moved.points.begin())];
        } else {
            freshAt.push_back(i);
            fresh.push_back(points[i]);
        }
    }
    if (!fresh.empty() && !evaluations.at(fresh, freshT)) return false;
    for (std::size_t i = 0; i < freshAt.size(); ++i) t[freshAt[i]] = std::move(freshT[i]);
    moved.points = points;
    moved.residuals = t;
    const Eigen::Index n = static_cast<Eigen::Index>(r.size());
    J.resize(n, static_cast<Eigen::Index>(p));
    for (std::size_t k = 0; k < p; ++k) {
        const std::vector<double>& a = upAt[k] < 0 ? r : t[static_cast<std::size_t>(upAt[k])];
        const std::vector<double>& b = downAt[k] < 0 ? r : t[static_cast<std::size_t>(downAt[k])];
        const double width = up[k] - down[k];
        const bool usable = !a.empty() && !b.empty() && width != 0.0;
        for (Eigen::Index i = 0; i < n; ++i)
            J(i, static_cast<Eigen::Index>(k)) = usable ? (a[static_cast<std::size_t>(i)] - b[static_cast<std::size_t>(i)]) / width : 0.0;
    }
    return true;
}

// The damped Gauss–Newton step from x on the values of `free`: (JᵀJ + λ diag JᵀJ) δ = −Jᵀr. A value
// the step would carry past a bound is held at that bound and the step solved again for the
// others. The step moves only the free values, within their bounds.
std::vector<double> dampedStep(const Eigen::MatrixXd& JtJ, const Eigen::VectorXd& g, const std::vector<double>& x,
                               const BoundedResiduals& residuals, std::vector<std::size_t> free, double lambda)
{
    const std::size_t p = x.size();
    std::vector<double> step(p, 0.0);
    double largestDiagonal = 0.0;
    for (std::size_t k = 0; k < p; ++k) largestDiagonal = std::max(largestDiagonal, JtJ(Eigen::Index(k), Eigen::Index(k)));
    while (!free.empty()) {
        const Eigen::Index m = static_cast<Eigen::Index>(free.size());
        // Solved in values scaled to their own curvature (a unit diagonal), which keeps values of
        // very different sizes (a background of 1E-7 beside a thickness) from spoiling the solve.
        Eigen::VectorXd scale(m), b(m);
        for (Eigen::Index a = 0; a < m; ++a) {
            const Eigen::Index k = Eigen::Index(free[std::size_t(a)]);
            scale(a) = 1.0 / std::sqrt(std::max(JtJ(k, k), 1e-12 * largestDiagonal));
        }
        Eigen::MatrixXd A(m, m);
        for (Eigen::Index a = 0; a < m; ++a) {
            // The values already held at a bound move the free ones' right-hand side.
            double rhs = -g(Eigen::Index(free[std::size_t(a)]));
            for (std::size_t k = 0; k < p; ++k)
                if (step[k] != 0.0) rhs -= JtJ(Eigen::Index(free[std::size_t(a)]), Eigen::Index(k)) * step[k];
            b(a) = scale(a) * rhs;
            for (Eigen::Index c = 0; c < m; ++c)
                A(a, c) = scale(a) * JtJ(Eigen::Index(free[std::size_t(a)]), Eigen::Index(free[std::size_t(c)])) * scale(c);
            A(a, a) += lambda * std::max(A(a, a), 1e-12);
        }
        const Eigen::VectorXd d = scale.cwiseProduct(A.ldlt().solve(b));
        std::vector<std::size_t> inside;
        for (Eigen::Index a = 0; a < m; ++a) {
            const std::size_t k = free[std::size_t(a)];
            const double to = x[k] + d(a);
            if (to < residuals.low[k]) step[k] = residuals.low[k] - x[k];
            else if (to > residuals.high[k]) step[k] = residuals.high[k] - x[k];
            else inside.push_back(k);
        }
        if (inside.size() == free.size() || inside.empty()) {
            for (Eigen::Index a = 0; a < m; ++a) {
                const std::size_t k = free[std::size_t(a)];
                step[k] = std::clamp(x[k] + d(a), residuals.low[k], residuals.high[k]) - x[k];
            }
            break;
        }
        free = inside;
    }
    return step;
}

}  // namespace

BoundedMinimum boundedLeastSquares(const BoundedResiduals& residuals, const std::vector<double>& start,
                                   long long maxEvaluations)
{
    BoundedMinimum result;
    const std::size_t p = start.size();
    MethodStop* stop = MethodStop::ofThisThread();
    PointEvaluations evaluations(residuals, stop);
    std::vector<double> x = start;
    for (std::size_t k = 0; k < p; ++k) x[k] = std::clamp(x[k], residuals.low[k], residuals.high[k]);
    result.x = x;
    std::vector<std::vector<double>> t;
    const bool running = evaluations.at({x}, t);
    std::vector<double> r = t[0];
    if (r.empty()) {
        result.ok = false;
        result.evaluations = evaluations.evaluations();
        result.cost = NAN;
        result.stopReason = "no evaluation possible at the start: the residuals cannot be computed there";
        return result;
    }
    double cost = sumOfSquares(r);
    ProgressReport::offerCost(cost);
    const Eigen::Index n = static_cast<Eigen::Index>(r.size());
    auto finish = [&](const std::string& reason) {
        result.x = x;
        result.cost = cost;
        result.evaluations = evaluations.evaluations();
        result.stopReason = reason;
        return result;
    };
    auto stopped = [&]() {
        result.stopped = true;
        return finish(std::string("stop file ") + kStopFileName);
    };
    if (!running) return stopped();
    // Where the Gauss–Newton model fails (residuals that are not smooth on the scale of the
    // difference steps, as at a critical edge, the Jacobian then pointing off the descent), Ceres
    // Solver's Levenberg–Marquardt from the start, with the evaluations left: the lower end is kept.
    auto handOver = [&]() {
        // Its iterates start above what was reached: none is shown as an improvement, only its end
        // when it is lower.
        BoundedResiduals rest = residuals;
        rest.improved = nullptr;
        const double reached = cost;
        const BoundedMinimum other =
            ceresLeastSquares(rest, start, std::max(1LL, maxEvaluations - evaluations.evaluations()));
        result.iterations += other.iterations;
        const long long used = evaluations.evaluations() + other.evaluations;
        std::string reason = "no damped Gauss-Newton step lowered the cost (" + shortNumber(reached) + ")";
        if (other.stopped) {
            reason = std::string("stop file ") + kStopFileName;
            if (other.cost < cost) x = other.x, cost = other.cost;
        } else if (other.ok && other.cost < cost) {
            x = other.x;
            cost = other.cost;
            reason = "Ceres Solver from the start reached less: " + other.stopReason;
            if (residuals.improved) residuals.improved(result.iterations, x.data());
        }
        finish(reason);
        result.stopped = other.stopped;
        result.evaluations = used;
        return result;
    };
    // Forward differences while the steps still lower the cost by a part of it; central ones for
    // the last steps, which settle the minimum.
    bool central = false;
    Eigen::MatrixXd J;
    MovedPoints moved;
    if (!differenceJacobian(evaluations, residuals, x, r, central, J, moved)) return stopped();
    double lambda = kInitialDamping, growth = 2.0;
    // The Gauss–Newton gain (a part of the cost) at the last values a step on central differences
    // went from as the model said; NaN when there is none.
    double lastGain = NAN;
    for (;;) {
        const Eigen::Map<const Eigen::VectorXd> rv(r.data(), n);
        const Eigen::VectorXd g = J.transpose() * rv;
        const Eigen::MatrixXd JtJ = J.transpose() * J;
        // A value on a bound that the gradient pushes beyond it is held there for this step.
        std::vector<std::size_t> free;
        for (std::size_t k = 0; k < p; ++k) {
            const double gk = g(Eigen::Index(k));
            if (!((x[k] <= residuals.low[k] && gk > 0.0) || (x[k] >= residuals.high[k] && gk < 0.0))) free.push_back(k);
        }
        // What the Gauss–Newton step within the bounds would gain: the end, once the central
        // differences tell it is next to nothing; the central differences, once the forward ones
        // tell it is small.
        const std::vector<double> newton = dampedStep(JtJ, g, x, residuals, free, kNewtonDamping);
        const Eigen::Map<const Eigen::VectorXd> n0(newton.data(), static_cast<Eigen::Index>(p));
        const double gain = -(2.0 * g.dot(n0) + (J * n0).squaredNorm());
        if (central && gain <= kFunctionTolerance * cost)
            return finish("a Gauss-Newton step within the bounds gains " + shortNumber(std::max(gain, 0.0) / cost) +
                          " of the cost <= " + shortNumber(kFunctionTolerance));
        if (!central && gain <= kForwardUntil * cost) {
            central = true;
            lastGain = NAN;
            if (!differenceJacobian(evaluations, residuals, x, r, central, J, moved)) return stopped();
            continue;
        }
        const std::vector<double> step = dampedStep(JtJ, g, x, residuals, free, lambda);
        const Eigen::Map<const Eigen::VectorXd> s(step.data(), static_cast<Eigen::Index>(p));
        const double predicted = -(2.0 * g.dot(s) + (J * s).squaredNorm());
        std::vector<double> trial = x;
        for (std::size_t k = 0; k < p; ++k) {
            // A step stopped on a bound lands on it exactly (x + (low − x) may round inside it).
            if (step[k] != 0.0 && step[k] == residuals.low[k] - x[k]) trial[k] = residuals.low[k];
            else if (step[k] != 0.0 && step[k] == residuals.high[k] - x[k]) trial[k] = residuals.high[k];
            else trial[k] += step[k];
        }
        ++result.iterations;
        // A step that the model expects to gain nothing is not tried.
        double trialCost = HUGE_VAL;
        if (predicted > 0.0 && trial != x) {
            if (!evaluations.at({trial}, t)) return stopped();
            if (!t[0].empty()) ProgressReport::offerCost(trialCost = sumOfSquares(t[0]));
        }
        if (trialCost < cost) {
            const double change = (cost - trialCost) / cost, rho = (cost - trialCost) / predicted;
            bool boundsKept = true;
            for (std::size_t k = 0; k < p; ++k)
                boundsKept = boundsKept && (trial[k] == residuals.low[k]) == (x[k] == residuals.low[k]) &&
                             (trial[k] == residuals.high[k]) == (x[k] == residuals.high[k]);
            const double gainNow = gain / cost;
            const double fall = gainNow / lastGain;
            const bool steady = central && boundsKept && std::abs(rho - 1.0) <= kModelAgreement;
            x = trial;
            r = t[0];
            cost = trialCost;
            lambda *= std::max(1.0 / 3.0, 1.0 - std::pow(2.0 * rho - 1.0, 3));
            growth = 2.0;
            if (residuals.improved) residuals.improved(result.iterations, x.data());
            if (evaluations.evaluations() >= maxEvaluations)
                return finish("max_evaluations reached (" + std::to_string(maxEvaluations) + ")");
            if (steady && fall <= kSteadyFall && fall * gainNow <= kFunctionTolerance)
                return finish("the Gauss-Newton gains fall to " + shortNumber(fall) + " of the last a step: the next gains " +
                              shortNumber(fall * gainNow) + " of the cost <= " + shortNumber(kFunctionTolerance));
            lastGain = steady ? gainNow : NAN;
            if (!central && change < kForwardUntil) central = true;
            if (!differenceJacobian(evaluations, residuals, x, r, central, J, moved)) return stopped();
            continue;
        }
        if (evaluations.evaluations() >= maxEvaluations)
            return finish("max_evaluations reached (" + std::to_string(maxEvaluations) + ")");
        lambda *= growth;
        growth *= 2.0;
        lastGain = NAN;
        if (lambda > kLargestDamping) {
            if (central) return handOver();
            // The forward differences may mislead at the end: take the central ones and go on.
            central = true;
            lambda = kInitialDamping;
            growth = 2.0;
            if (!differenceJacobian(evaluations, residuals, x, r, central, J, moved)) return stopped();
        }
    }
}

const char* methodHeader(FitMethod method)
{
    switch (method) {
    case FitMethod::Evolution: return " Sepdrin40 : INPUT LAYER PARAMETERS";
    case FitMethod::Sampler: return " Sepdrin41 : INPUT LAYER PARAMETERS";
    default: return " Sepdrin39 : INPUT LAYER PARAMETERS";
    }
}

std::string methodName(FitMethod method)
{
    switch (method) {
    case FitMethod::Evolution: return "Differential evolution (pagmo2 DE, " + std::to_string(kIslands) + " islands)";
    case FitMethod::Sampler: return "Posterior sampling (affine-invariant ensemble)";
    default: return "Least squares (Levenberg-Marquardt)";
    }
}

void checkFileSigmas(const FitProblem& problem, const MethodSettings& settings)
{
    const int spectra = problem.settings().isDoubleFit() ? 2 : 1;
    if (settings.resolution == ResolutionSource::File)
        for (int number = 1; number <= spectra; ++number) fileSigmas(problem, number);
    const ResidualOptions options = fitResidualOptions(settings);
    for (int number = 1; number <= spectra; ++number) smearingUsed(problem, options, number);
}

std::string methodLine(const std::string& method, const MethodSettings& settings)
{
    return " " + method + ", cost " + costName(settings.cost) + ", smearing " + smearingName(settings.smearing) +
           ", resolution " + resolutionName(settings.resolution);
}

std::string smearingLine(const FitProblem& problem, const MethodSettings& settings)
{
    const bool file = settings.resolution == ResolutionSource::File;
    bool resolution = false;
    for (int number = 1; number <= (problem.settings().isDoubleFit() ? 2 : 1); ++number) {
        const Spectrum& spectrum = problem.spectrum(number);
        if (!file) resolution = resolution || problem.grid(number).withResolution;
        for (std::size_t i = 0; file && i < spectrum.sQz.size() && i < spectrum.k.size(); ++i)
            resolution = resolution || spectrum.sQz[i] / 2.0 > reflectivity::GaussianSmearing::kSmallestSigma * spectrum.k[i];
    }
    bool kernel = false;
    const bool kernelAsked = settings.smearing == Smearing::Kernel || (!settings.smearingNamed && !file);
    for (int number = 1; number <= (problem.settings().isDoubleFit() ? 2 : 1); ++number)
        kernel = kernel || (kernelAsked && !problem.spectrum(number).kernels.empty());
    std::string used = "none, no data set has a resolution";
    if (kernel) used = "each point's resolution kernel (data file), from one fine grid a data set";
    else if (resolution && file) used = "exact Gaussian of each point's sQz (data file), from one fine grid a data set";
    else if (resolution && settings.smearing == Smearing::Gaussian)
        used = "exact Gaussian of the boxes' resolution, from one fine grid a data set";
    else if (resolution) used = "the step search's 21-point window (part)";
    return " Smearing used    : " + used;
}

void refuseTooFewPoints(const FitProblem& problem)
{
    const long long fitted = static_cast<long long>(fittedValueList(problem, problem.lines()).size());
    const long long points =
        problem.spectrum(1).size() + (problem.settings().isDoubleFit() ? problem.spectrum(2).size() : 0);
    if (fitted > 0 && points < fitted + 1)
        throw EngineStop{" Too few points to fit: " + std::to_string(points) + " points for " +
                         std::to_string(fitted) + " fitted values (at least " + std::to_string(fitted + 1) + ")"};
}

namespace {

// " fitted from 50 to 70", " held", or, for a value a tie sets, " tied" (the tie's line names
// the expression).
std::string rangeWords(const ModelAdditions& a, const FittedParameter& p, double low, double high)
{
    if (a.tied(p)) return " tied";
    return low < high ? " fitted from " + freeItem(low) + " to " + freeItem(high) : " held";
}

// The range a value of a leaflet reaches in a fit: its bounds where it is fitted; where a tie
// copies another value, that value's range; where a tie computes it, the tie's range; else its
// value.
void fitRange(const FittedVector& vector, const ModelAdditions& a, const FittedParameter& p, double& low,
              double& high)
{
    for (const Tie& t : a.ties) {
        if (!sameValue(t.parameter, p)) continue;
        const auto sameName = [](const std::string& x, const std::string& y) {
            return std::ranges::equal(x, y, [](char l, char r) {
                return std::tolower(static_cast<unsigned char>(l)) == std::tolower(static_cast<unsigned char>(r));
            });
        };
        if (t.uses.size() == 1 && sameName(t.expression, valueName(t.uses[0])))
            return fitRange(vector, a, t.uses[0], low, high);
        low = t.low;
        high = t.high;
        return;
    }
    for (std::size_t j = 0; j < vector.size(); ++j)
        if (sameValue(vector.parameters[j], p)) {
            low = vector.low[j];
            high = vector.high[j];
            return;
        }
    low = high = valueOf(vector.base, p);
}

}  // namespace

std::vector<std::string> componentLines(const FitProblem& problem, const FittedVector& vector)
{
    const ModelAdditions& a = problem.additions();
    std::vector<std::string> lines;
    for (const FreeValue& f : a.values)
        lines.push_back(" Free value       : " + f.name + " = " + freeItem(f.value) +
                        (f.low < f.high ? " fitted from " + freeItem(f.low) + " to " + freeItem(f.high) : " held"));
    for (const SolventComponent& c : a.solvents)
        lines.push_back(" Solvent          : " + valueName({ParameterKind::Solvent, c.layer, false}) + " = " +
                        freeItem(c.fraction) + rangeWords(a, {ParameterKind::Solvent, c.layer, false}, c.low, c.high) +
                        ", of " +
                        (c.nbGiven ? "Nb " + freeItem(c.nb) : std::string("the backing medium")));
    for (const LeafletComponent& c : a.leaflets) {
        const std::string area = valueName({ParameterKind::Area, c.first, false});
        lines.push_back(" Leaflet          : " + c.lipid + ", head groups on line " + std::to_string(c.headLayer() + 1) +
                        ", tails on line " + std::to_string(c.tailLayer() + 1) + ", " + area + " = " + freeItem(c.area) +
                        rangeWords(a, {ParameterKind::Area, c.first, false}, c.low, c.high));
        // Where the bounds reach thicknesses the molecules overfill (t < V/A), the fit keeps out.
        // An area a tie computes with no max of its own may reach any size: nothing is said.
        double areaLow = 0.0, areaHigh = 0.0;
        fitRange(vector, a, {ParameterKind::Area, c.first, false}, areaLow, areaHigh);
        if (!std::isfinite(areaHigh)) continue;
        for (const auto& [layer, part, name] : {std::tuple{c.headLayer(), &c.head, "head groups"},
                                                std::tuple{c.tailLayer(), &c.tail, "tails"}}) {
            double low = 0.0, high = 0.0;
            const FittedParameter thickness{ParameterKind::Thickness, layer, false};
            fitRange(vector, a, thickness, low, high);
            if (!(areaHigh * low < part->volume)) continue;
            lines.push_back(" Leaflet domain   : the " + std::string(name) + " overfill " + valueName(thickness) +
                            " below " + freeItem(part->volume) + "/" + area + " (" +
                            shortNumber(part->volume / areaHigh, 4) + " at its max), which the bounds allow: no method goes there");
        }
    }
    return lines;
}

std::vector<std::string> closingLines(long long evaluations, double cost, const std::string& stopReason)
{
    FieldWriter fields;
    return {freeLine({"Evaluations used :", freeItem(evaluations)}), " Final cost       :" + fields.cost(cost, 15, 6),
            " Stopped          : " + stopReason};
}

}  // namespace sepdrin
