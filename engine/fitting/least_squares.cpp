// Least squares (sepdrin39) with Ceres Solver, and the ends the methods past the step search share.
#include "engine/fitting/least_squares.h"

#include "common/fixed_fields.h"
#include "engine/methods/fit_call.h"
#include "engine/methods/fit_methods.h"
#include "engine/files/listing.h"
#include "engine/files/method_progress.h"
#include "engine/files/result_files.h"
#include "platform/paths.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sepdrin {

namespace {

constexpr double kFunctionTolerance = 1e-10;
constexpr double kParameterTolerance = 1e-10;
constexpr double kGradientTolerance = 1e-14;

double sumOfSquares(const std::vector<double>& t)
{
    double sum = 0.0;
    for (double x : t) sum += x * x;
    return sum;
}

// The residuals of the fit for Ceres: the values at x, their Jacobian by central differences
// (one-sided at a bound), every moved model on its own thread.
class FitResiduals : public ceres::CostFunction {
public:
    FitResiduals(FitCall& call, const FittedVector& vector, const ResidualOptions& options)
        : call_(call), vector_(vector), set_(call, options)
    {
        set_num_residuals(set_.first().count());
        mutable_parameter_block_sizes()->push_back(static_cast<int>(vector.size()));
    }

    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override
    {
        const double* x = parameters[0];
        const std::size_t p = vector_.size();
        const std::size_t n = static_cast<std::size_t>(num_residuals());
        std::vector<Values> values{vector_.valuesAt(x)};
        std::vector<double> lo(p), hi(p);
        if (jacobians && jacobians[0]) {
            std::vector<double> moved(x, x + p);
            for (std::size_t j = 0; j < p; ++j) {
                const double h = differenceStep(vector_.parameters[j].kind, x[j]);
                lo[j] = x[j] - h;
                hi[j] = x[j] + h;
                if (lo[j] < vector_.low[j]) lo[j] = x[j];
                else if (hi[j] > vector_.high[j]) hi[j] = x[j];
                for (double at : {hi[j], lo[j]}) {
                    moved[j] = at;
                    values.push_back(vector_.valuesAt(moved.data()));
                }
                moved[j] = x[j];
            }
        }
        std::vector<std::vector<double>> t;
        std::vector<char> ok;
        set_.atEach(values, t, ok);
        evaluations_ += static_cast<long long>(values.size());
        ProgressReport::addEvaluations(static_cast<long long>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) call_.countEvaluation(ok[i] ? sumOfSquares(t[i]) : NAN);
        if (!ok[0] || t[0].size() != n || !allFinite(t[0])) return false;
        std::copy(t[0].begin(), t[0].end(), residuals);
        const double cost = sumOfSquares(t[0]);
        ProgressReport::offerCost(cost);
        if (jacobians && jacobians[0]) {
            for (std::size_t j = 0; j < p; ++j) {
                const std::vector<double>& up = t[1 + 2 * j];
                const std::vector<double>& down = t[2 + 2 * j];
                const bool usable = ok[1 + 2 * j] && ok[2 + 2 * j] && allFinite(up) && allFinite(down);
                const double width = hi[j] - lo[j];
                for (std::size_t i = 0; i < n; ++i)
                    jacobians[0][i * p + j] = usable && width > 0.0 ? (up[i] - down[i]) / width : 0.0;
            }
        }
        return true;
    }

    long long evaluations() const { return evaluations_; }

private:
    FitCall& call_;
    const FittedVector& vector_;
    mutable ResidualSet set_;
    mutable long long evaluations_ = 0;
};

// After each better iteration: the step search's improvement outputs, and the stop at
// max_evaluations.
class IterationWatch : public ceres::IterationCallback {
public:
    IterationWatch(FitCall& call, const FittedVector& vector, const ResidualOptions& options, const FitResiduals& residuals,
                   const double* x, long long maxEvaluations, bool report, long long counterFrom)
        : call_(call), vector_(vector), curves_(call, options), residuals_(residuals), x_(x),
          maxEvaluations_(maxEvaluations), report_(report), counterFrom_(counterFrom)
    {
    }

    ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override
    {
        if (report_ && summary.iteration > 0 && summary.step_is_successful) {
            const Values v = vector_.valuesAt(x_);
            std::vector<double> t, costs;
            if (curves_.at(v, false, t, costs)) {
                FitCall::ProgressModel model;
                model.counter = summary.iteration;
                model.cost = sumOfSquares(t);
                model.halfAngularSpread = v.fullAngularSpread / 2.0;
                model.coef = v.coef;
                model.lines = v.lines;
                model.curve1 = curves_.curve(1);
                if (call_.settings().isDoubleFit()) model.curve2 = curves_.curve(2);
                model.counter += counterFrom_;
                call_.postProgress(model);
                writeImprovement(call_, v, model.counter, model.cost);
            }
        }
        if (residuals_.evaluations() >= maxEvaluations_) {
            limitReached = true;
            return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
        }
        return ceres::SOLVER_CONTINUE;
    }

    bool limitReached = false;

private:
    FitCall& call_;
    const FittedVector& vector_;
    Residuals curves_;
    const FitResiduals& residuals_;
    const double* x_;
    long long maxEvaluations_;
    bool report_;
    long long counterFrom_;
};

}  // namespace

void writeImprovement(FitCall& call, const Values& v, long long counter, double cost)
{
    const std::vector<LayerLine> lines = call.lines();
    const double coef = call.settings().coef;
    const double spread = call.resolution().halfAngularSpread;
    call.lines() = v.lines;
    call.settings().coef = v.coef;
    call.resolution().halfAngularSpread = v.fullAngularSpread / 2.0;
    call.writeIterationBlock(counter, cost);
    call.lines() = lines;
    call.settings().coef = coef;
    call.resolution().halfAngularSpread = spread;
}

ResidualOptions fitResidualOptions(const MethodSettings& settings)
{
    ResidualOptions o;
    o.cost = settings.cost;
    o.smearing = settings.smearing;
    o.resolution = settings.resolution;
    o.fitTerms = true;
    return o;
}

FittedVector::FittedVector(const FitCall& call, const Values& start)
    : base(start), parameters(fittedParameterList(call.settings(), start.lines))
{
    setBounds(call, *this, false);
}

std::vector<double> FittedVector::start() const
{
    std::vector<double> x;
    for (std::size_t j = 0; j < parameters.size(); ++j)
        x.push_back(std::clamp(valueOf(base, parameters[j]), low[j], high[j]));
    return x;
}

Values FittedVector::valuesAt(const double* x) const
{
    Values v = base;
    for (std::size_t j = 0; j < parameters.size(); ++j) setValue(v, parameters[j], x[j]);
    return v;
}

void setBounds(const FitCall& call, FittedVector& vector, bool finite)
{
    const FitSettings& s = call.settings();
    const std::vector<LayerLine>& lines = vector.base.lines;
    const std::size_t count = lines.size();
    auto thicknessFitted = [&](std::size_t line) { return lines[line].thicknessMark != 0; };
    vector.low.clear();
    vector.high.clear();
    for (const FittedParameter& p : vector.parameters) {
        const double start = valueOf(vector.base, p);
        double low = -std::numeric_limits<double>::infinity(), high = std::numeric_limits<double>::infinity();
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
            if (at + 1 != count) high = std::min(high, (thicknessFitted(at) ? s.thicknessMax : lines[at].thickness) / 2.0);
            if (at != 0)
                high = std::min(high, (thicknessFitted(at - 1) ? s.thicknessMax : lines[at - 1].thickness) / 2.0);
            break;
        case ParameterKind::Nb1:
        case ParameterKind::Nb2:
            low = s.nbMin;
            high = s.nbMax;
            break;
        }
        if (high < low) high = low;
        vector.low.push_back(low);
        vector.high.push_back(high);
    }
}

LeastSquaresResult leastSquaresFrom(FitCall& call, const MethodSettings& settings, const Values& start,
                                    long long maxEvaluations, bool report, long long counterFrom)
{
    const ResidualOptions options = fitResidualOptions(settings);
    FittedVector vector(call, start);
    std::vector<double> x = vector.start();
    LeastSquaresResult result;
    result.values = vector.valuesAt(x.data());
    if (vector.size() == 0) {
        Residuals residuals(call, options);
        std::vector<double> t, costs;
        result.ok = residuals.at(result.values, false, t, costs);
        result.cost = sumOfSquares(t);
        result.evaluations = 1;
        result.stopReason = "no value is fitted";
        return result;
    }
    // The problem does not own the residuals: they outlive the solve for their counts.
    FitResiduals residuals(call, vector, options);
    ceres::Problem::Options problemOptions;
    problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    ceres::Problem problem(problemOptions);
    problem.AddResidualBlock(&residuals, nullptr, x.data());
    for (std::size_t j = 0; j < vector.size(); ++j) {
        if (std::isfinite(vector.low[j])) problem.SetParameterLowerBound(x.data(), static_cast<int>(j), vector.low[j]);
        if (std::isfinite(vector.high[j])) problem.SetParameterUpperBound(x.data(), static_cast<int>(j), vector.high[j]);
    }
    IterationWatch watch(call, vector, options, residuals, x.data(), maxEvaluations, report, counterFrom);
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

    result.values = vector.valuesAt(x.data());
    result.evaluations = residuals.evaluations();
    result.iterations = static_cast<long long>(summary.iterations.empty() ? 0 : summary.iterations.back().iteration);
    result.cost = 2.0 * summary.final_cost;
    result.ok = summary.termination_type != ceres::FAILURE || summary.iterations.size() > 1;
    if (watch.limitReached)
        result.stopReason = "max_evaluations reached (" + std::to_string(maxEvaluations) + ")";
    else
        result.stopReason = summary.message;
    if (!result.ok) result.stopReason = "no evaluation possible at the start: " + summary.message;
    return result;
}

LeastSquaresResult leastSquaresMinimum(FitCall& call, const MethodSettings& settings)
{
    return leastSquaresFrom(call, settings, currentValues(call), settings.maxEvaluations, false);
}

std::string methodLine(const std::string& method, const MethodSettings& settings)
{
    return " " + method + ", cost " + costName(settings.cost) + ", smearing " + smearingName(settings.smearing) +
           ", resolution " + resolutionName(settings.resolution);
}

void finishMethod(FitCall& call, const MethodSettings& settings, const Values& best, long long counter,
                  const std::vector<std::string>& summary)
{
    ResidualOptions plain = fitResidualOptions(settings);
    plain.fitTerms = false;
    Residuals residuals(call, plain);
    std::vector<double> t, costs;
    const bool evaluated = residuals.at(best, false, t, costs);
    FitCall::ProgressModel model;
    model.counter = counter;
    model.cost = 0.0;
    for (double c : costs) model.cost += c;
    model.halfAngularSpread = best.fullAngularSpread / 2.0;
    model.coef = best.coef;
    model.lines = best.lines;
    const bool twoSpectra = call.settings().isDoubleFit();
    if (evaluated) {
        model.curve1 = residuals.curve(1);
        if (twoSpectra) model.curve2 = residuals.curve(2);
    } else {
        // Values that give no curve (a width not positive): the files show asterisks, and the
        // listing says so.
        model.cost = NAN;
        model.curve1.assign(static_cast<std::size_t>(call.spectrum(1).size()), NAN);
        if (twoSpectra) model.curve2.assign(static_cast<std::size_t>(call.spectrum(2).size()), NAN);
    }
    // On the call's own resolution and grids, before the call takes the values.
    const std::string uncertainties = uncertaintyFileText(computeUncertainties(call, best, plain));
    call.settleProgress();
    for (const std::string& line : summary) call.listing().line(line);
    call.finishWith(model, uncertainties);
}

void leastSquaresCall(FitCall& call, const MethodSettings& settings)
{
    call.prepare(" Sepdrin39 : INPUT LAYER PARAMETERS");
    call.listing().line(methodLine("Least squares (Levenberg-Marquardt)", settings));
    if (settings.resolution == ResolutionSource::File) {
        for (int number = 1; number <= (call.settings().isDoubleFit() ? 2 : 1); ++number) fileSigmas(call, number);
    }
    const LeastSquaresResult r = leastSquaresFrom(call, settings, currentValues(call), settings.maxEvaluations, true);
    FieldWriter fields;
    finishMethod(call, settings, r.values, r.iterations,
                 {freeLine({"Evaluations used :", freeItem(r.evaluations)}),
                  " Final cost       :" + fields.e(r.cost, 15, 6),
                  " Stopped          : " + r.stopReason});
}

// Reads the settings before the call: a slip writes its line into a listing of its own and
// nothing else.
bool runMethod(const std::string& folder, FitMethod method,
               const std::function<void(FitCall&, const MethodSettings&)>& body)
{
    MethodSettings settings;
    try {
        settings = readMethodSettings(folder, method);
    } catch (const EngineStop& stop) {
        FitListing listing(platform::joinPath(folder, "sepdrin35.out"));
        listing.writeStop(stop.line);
        listing.close();
        return false;
    }
    ProgressReport running;
    FitCall call(folder);
    return call.guarded([&](FitCall& c) { body(c, settings); });
}

bool runLeastSquares(const std::string& folder)
{
    return runMethod(folder, FitMethod::LeastSquares, leastSquaresCall);
}

}  // namespace sepdrin
