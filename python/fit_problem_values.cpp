// A fit problem as a function of its fitted values: made from arrays or from a folder, evaluated
// by the engine's residuals.
#include "python/fit_problem_values.h"

#include "common/file_io.h"
#include "engine/files/fit_parameters.h"
#include "engine/files/key_value_lines.h"
#include "engine/files/model_additions.h"
#include "engine/fitting/ties.h"
#include "engine/model/gaussian_smearing.h"
#include "engine/problem/problem_folder.h"
#include "engine/series/series_fit.h"
#include "python/slab_reflectivity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <numbers>
#include <regex>
#include <stdexcept>

namespace sepdrin::python {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// An SLD in 10⁻⁶ Å⁻² is 100 times the engine's Nb.
constexpr double kSldPerNb = 100.0;

[[noreturn]] void refuse(const std::string& text) { throw std::invalid_argument(text); }

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// A number as the model additions' text reads it back to the bit.
std::string exact(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string at(std::size_t i) { return "[" + std::to_string(i) + "]"; }

// Φ(z) and 1 − Φ(z), each without cancellation on its own side.
double normalCdf(double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); }
double normalUpper(double z) { return 0.5 * std::erfc(z / std::numbers::sqrt2); }

// The quantile u of a standard normal truncated to [a, b]: taken on the lower side, where Φ has
// its digits, mirrored when the whole range lies above 0.
double truncatedQuantile(double a, double b, double u)
{
    if (a > 0.0) return -truncatedQuantile(-b, -a, 1.0 - u);
    const double pa = normalCdf(a), pb = normalCdf(b);
    return std::clamp(normalQuantile(pa + u * (pb - pa)), a, b);
}

// A name of an array problem's value: thickness_i, sld_i, roughness_i (i the row of the slab
// table) or background; the engine's value and the factor to the problem's units.
struct NamedValue {
    FittedParameter parameter;
    double scale = 1.0;
};

bool arrayValue(const std::string& name, std::size_t rows, NamedValue& value)
{
    if (name == "background") {
        value = {{ParameterKind::Background, 0, false}, 1.0};
        return true;
    }
    static const std::regex pattern("(thickness|sld|roughness)_([0-9]{1,6})");
    std::smatch m;
    if (!std::regex_match(name, m, pattern)) return false;
    const std::size_t row = std::stoul(m[2].str());
    const std::string kind = m[1].str();
    // The fronting medium's row (0) gives only its SLD, as a constant; the backing's no thickness.
    if (row == 0 || row >= rows || (kind == "thickness" && row + 1 == rows)) return false;
    const int line = static_cast<int>(row);
    if (kind == "thickness")
        value = {{ParameterKind::Thickness, line, false}, 1.0};
    else if (kind == "roughness")
        value = {{ParameterKind::Roughness, line, false}, 1.0};
    else
        value = {{ParameterKind::Nb1, line, false}, kSldPerNb};
    return true;
}

std::string arrayName(const FittedParameter& p)
{
    switch (p.kind) {
    case ParameterKind::Thickness: return "thickness_" + std::to_string(p.line);
    case ParameterKind::Roughness: return "roughness_" + std::to_string(p.line);
    case ParameterKind::Nb1: return "sld_" + std::to_string(p.line);
    case ParameterKind::Background: return "background";
    default: return valueName(p);
    }
}

NamedValue namedValue(const std::string& argument, const std::string& name, std::size_t rows)
{
    NamedValue value;
    if (!arrayValue(name, rows, value))
        refuse(argument + ": \"" + name + "\" names no value of this table (thickness_i for i from 1 to " +
               std::to_string(rows - 2) + ", sld_i and roughness_i for i from 1 to " + std::to_string(rows - 1) +
               ", background)");
    return value;
}

// An expression of the problem's names in the engine's: each name the engine's value in the
// problem's units. A name of a value this table does not hold (or one of the engine's own names)
// is refused, not read as another value.
std::string engineExpression(const std::string& expression, std::size_t rows)
{
    static const std::regex identifier("[A-Za-z_][A-Za-z0-9_]*");
    static const std::regex valueLike("(thickness|sld|roughness|Nb1|Nb2|background)(_[0-9]+)?|coef|resolution");
    std::string out;
    auto last = expression.cbegin();
    for (std::sregex_iterator it(expression.begin(), expression.end(), identifier), end; it != end; ++it) {
        out.append(last, expression.cbegin() + it->position());
        if (std::regex_match(it->str(), valueLike)) {
            const NamedValue value = namedValue("ties", it->str(), rows);
            out += value.scale == 1.0 ? valueName(value.parameter)
                                      : "(" + exact(value.scale) + "*" + valueName(value.parameter) + ")";
        } else {
            out += it->str();  // a function or a constant of the grammar
        }
        last = expression.cbegin() + it->position() + it->length();
    }
    out.append(last, expression.cend());
    return out;
}

// A listing line of the engine's names in the problem's (the engine's list of names in its own
// words): what a slip of the model additions made from the arguments says.
std::string problemNames(const std::string& line, std::size_t rows)
{
    static const std::regex list(R"(\(thickness_N[^)]*\))");
    const std::string names = "(thickness_i, sld_i, roughness_i with i from 1 to " + std::to_string(rows - 1) +
                              ", background)";
    const std::string text = std::regex_replace(line, list, names);
    static const std::regex name(R"(\b(thickness|roughness|Nb1|background)_([0-9]+)\b)");
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) {
        out.append(last, text.cbegin() + it->position());
        const std::string kind = (*it)[1].str();
        const int line = std::stoi((*it)[2].str());
        if (kind == "background")
            out += "background";
        else
            out += (kind == "Nb1" ? std::string("sld") : kind) + "_" + std::to_string(line - 1);
        last = text.cbegin() + it->position() + it->length();
    }
    out.append(last, text.cend());
    return out;
}

void checkFinite(const char* name, const std::vector<double>& v)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!std::isfinite(v[i])) refuse(name + at(i) + " is " + (std::isnan(v[i]) ? "NaN" : "infinite"));
}

}  // namespace

double normalQuantile(double p)
{
    if (!(p > 0.0)) return p == 0.0 ? -kInfinity : std::numeric_limits<double>::quiet_NaN();
    if (!(p < 1.0)) return p == 1.0 ? kInfinity : std::numeric_limits<double>::quiet_NaN();
    // A rational first guess (P. J. Acklam's), then one Halley step on Φ.
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01,  -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    constexpr double low = 0.02425;
    double x;
    if (p < low) {
        const double q = std::sqrt(-2.0 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    } else if (p <= 1.0 - low) {
        const double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
    } else {
        const double q = std::sqrt(-2.0 * std::log1p(-p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    }
    // The step on the side whose tail keeps its digits.
    const double e = x <= 0.0 ? normalCdf(x) - p : (1.0 - p) - normalUpper(x);
    const double u = e * std::sqrt(2.0 * std::numbers::pi) * std::exp(x * x / 2.0);
    return x - u / (1.0 + x * u / 2.0);
}

FitProblemValues::FitProblemValues(std::unique_ptr<FitProblem> problem, const ResidualOptions& options,
                                   std::vector<std::string> names, std::vector<double> scale)
    : problem_(std::move(problem)), options_(options), names_(std::move(names)), scale_(std::move(scale))
{
    vector_ = std::make_unique<FittedVector>(*problem_, currentValues(*problem_));
    posterior_ = std::make_unique<LogPosterior>(*problem_, *vector_, options, scale_);
    place_ = std::make_unique<LogPosterior::Place>(posterior_->place());
}

std::unique_ptr<FitProblemValues> FitProblemValues::fromArrays(const ArrayProblemInput& in)
{
    const std::size_t n = in.q.size();
    if (n == 0) refuse("q: no points");
    if (in.r.size() != n) refuse("r: " + std::to_string(in.r.size()) + " points, not the " + std::to_string(n) + " of q");
    if (in.dr.size() != n) refuse("dr: " + std::to_string(in.dr.size()) + " points, not the " + std::to_string(n) + " of q");
    if (!in.dq.empty() && in.dq.size() != n)
        refuse("dq: " + std::to_string(in.dq.size()) + " points, not the " + std::to_string(n) + " of q");
    checkFinite("q", in.q);
    checkFinite("r", in.r);
    checkFinite("dr", in.dr);
    checkFinite("dq", in.dq);
    for (std::size_t i = 0; i < n; ++i) {
        if (in.q[i] <= 0.0) refuse("q" + at(i) + " is " + number(in.q[i]) + ", not above 0");
        if (i > 0 && !(in.q[i] > in.q[i - 1]))
            refuse("q" + at(i) + " is " + number(in.q[i]) + ", not above q" + at(i - 1) + " " + number(in.q[i - 1]) +
                   ": Q must rise");
        if (!(in.dr[i] > 0.0)) refuse("dr" + at(i) + " is " + number(in.dr[i]) + ", not above 0");
        if (in.cost == CostKind::Log && !(in.r[i] > 0.0))
            refuse("r" + at(i) + " is " + number(in.r[i]) + ": the log cost takes R above 0 only");
        if (!in.dq.empty() && !(in.dq[i] > 0.0)) refuse("dq" + at(i) + " is " + number(in.dq[i]) + ", not above 0");
    }
    checkSlabs(in.slabs.data(), in.rows);
    if (!std::isfinite(in.background)) refuse("background: " + number(in.background) + " is not a finite number");

    FitParameterFile parameters;
    parameters.names = {"arrays", "", "", "", "", ""};
    FitSettings& s = parameters.settings;
    // No resolution of the settings: the exact curve, or each point's Gaussian of its dq.
    s.wavelength = 1.0;
    s.theta = 1.0;
    s.coef = 1.0;
    s.multiplicationFactor = 1.0;
    s.kMin = 0.0;
    s.kMax = kInfinity;
    s.thicknessMin = 0.0;
    s.thicknessMax = kInfinity;
    s.roughnessMin = 0.0;
    s.roughnessMax = kInfinity;
    s.nbMin = -kInfinity;
    s.nbMax = kInfinity;
    parameters.lines = slabLines(in.slabs.data(), in.rows);

    // The fit marks, and the model additions as their file would give them.
    std::string additions = "fronting = " + exact(parameters.lines[0].nb1) + "\n";
    std::vector<std::string> argumentOfLine = {"layers"};
    bool backgroundFitted = false;
    for (std::size_t i = 0; i < in.fit.size(); ++i) {
        const NamedValue v = namedValue("fit", in.fit[i], in.rows);
        if (std::find(in.fit.begin(), in.fit.begin() + static_cast<long>(i), in.fit[i]) != in.fit.begin() + static_cast<long>(i))
            refuse("fit: \"" + in.fit[i] + "\" given twice");
        LayerLine* line = v.parameter.kind == ParameterKind::Background ? nullptr
                                                                          : &parameters.lines[static_cast<std::size_t>(v.parameter.line)];
        switch (v.parameter.kind) {
        case ParameterKind::Thickness: line->thicknessMark = 1; break;
        case ParameterKind::Roughness: line->roughnessMark = 1; break;
        case ParameterKind::Nb1: line->nbMark = 1; break;
        default: backgroundFitted = true; break;
        }
    }
    for (const auto& [name, range] : in.bounds) {
        const NamedValue v = namedValue("bounds", name, in.rows);
        const auto [low, high] = range;
        if (std::isnan(low) || std::isnan(high)) refuse("bounds: " + name + " has a NaN");
        if (!(low <= high))
            refuse("bounds: " + name + " from " + number(low) + " to " + number(high) + ", its min above its max");
        if (v.parameter.kind == ParameterKind::Background) continue;
        additions += "bounds = " + valueName(v.parameter) + " " + exact(low / v.scale) + " " + exact(high / v.scale) + "\n";
        argumentOfLine.push_back("bounds");
    }
    const auto backgroundBounds = in.bounds.find("background");
    if (backgroundFitted) {
        if (backgroundBounds == in.bounds.end())
            refuse("bounds: the background is fitted and needs bounds of its own (\"background\": (min, max))");
        if (!(backgroundBounds->second.first < backgroundBounds->second.second))
            refuse("bounds: background from " + number(backgroundBounds->second.first) + " to " +
                   number(backgroundBounds->second.second) + " holds it: its min must be below its max to fit it");
        additions += "background = " + exact(in.background) + " " + exact(backgroundBounds->second.first) + " " +
                     exact(backgroundBounds->second.second) + "\n";
    } else {
        additions += "background = " + exact(in.background) + "\n";
    }
    argumentOfLine.push_back("background");
    for (const auto& [name, prior] : in.priors) {
        const NamedValue v = namedValue("priors", name, in.rows);
        const auto [mean, sd] = prior;
        if (!std::isfinite(mean)) refuse("priors: " + name + " mean " + number(mean) + " is not a finite number");
        if (!(sd > 0.0) || !std::isfinite(sd)) refuse("priors: " + name + " sd " + number(sd) + " is not above 0");
        additions += "prior = " + valueName(v.parameter) + " gaussian " + exact(mean / v.scale) + " " + exact(sd / v.scale) + "\n";
        argumentOfLine.push_back("priors");
    }
    for (const auto& [name, expression] : in.ties) {
        const NamedValue v = namedValue("ties", name, in.rows);
        if (expression.find_first_of("\r\n") != std::string::npos) refuse("ties: " + name + " takes one line");
        std::string e = engineExpression(expression, in.rows);
        if (v.scale != 1.0) e = "(" + e + ")/" + exact(v.scale);
        additions += "tie = " + valueName(v.parameter) + " = " + e + "\n";
        argumentOfLine.push_back("ties");
    }

    Spectrum spectrum;
    spectrum.title = "arrays";
    spectrum.pointsRead = static_cast<int>(n);
    spectrum.lambda.assign(n, 0.0);
    spectrum.r = in.r;
    spectrum.sigma = in.dr;
    for (double q : in.q) spectrum.k.push_back(q / 2.0);
    // The σ of Qz of each point, as an ORSO file's fourth column gives it.
    const double toSigma = in.dqFwhm ? kSigmaPerHalfWidth / 2.0 : 1.0;
    for (double dq : in.dq) spectrum.sQz.push_back(dq * toSigma);

    ModelAdditions parsed;
    try {
        parsed = parseModelAdditions(additions, parameters);
    } catch (const EngineStop& stop) {
        // "sepdrin35.mdl line N: key: text": the argument of line N and the text.
        std::smatch m;
        static const std::regex slip(R"(\s*\S+ line ([0-9]+): [a-z_0-9]+: (.*))");
        if (std::regex_match(stop.line, m, slip)) {
            const std::size_t line = std::stoul(m[1].str());
            const std::string argument = line >= 1 && line <= argumentOfLine.size() ? argumentOfLine[line - 1] : "ties";
            refuse(argument + ": " + problemNames(m[2].str(), in.rows));
        }
        refuse("ties: " + problemNames(stop.line, in.rows));
    }
    ResidualOptions options;
    options.cost = in.cost;
    options.smearing = in.dq.empty() ? Smearing::Part : Smearing::Gaussian;
    options.resolution = in.dq.empty() ? ResolutionSource::Boxes : ResolutionSource::File;
    options.fitTerms = false;
    auto problem = std::make_unique<FitProblem>(std::move(parameters), std::move(spectrum), Spectrum{}, std::move(parsed));
    problem->keepWeakPoints(true);
    // A tie that the start (each fitted value within its bounds) puts outside its range.
    try {
        refuseInvalidStartTies(*problem);
    } catch (const EngineStop& stop) {
        std::smatch m;
        static const std::regex slip(R"(\s*\S+ line [0-9]+: tie: (.*))");
        refuse("ties: " + problemNames(std::regex_match(stop.line, m, slip) ? m[1].str() : stop.line, in.rows));
    }

    std::vector<std::string> names;
    std::vector<double> scale;
    for (const FittedParameter& p : fittedValueList(*problem, problem->lines())) {
        names.push_back(arrayName(p));
        scale.push_back(p.kind == ParameterKind::Nb1 ? kSldPerNb : 1.0);
    }
    auto values = std::unique_ptr<FitProblemValues>(
        new FitProblemValues(std::move(problem), options, std::move(names), std::move(scale)));
    // The settings that give the sampler these residuals.
    values->settingsText_ = std::string("cost = ") + costName(options.cost) + "\nsmearing = " +
                            smearingName(options.smearing) + "\nresolution = " + resolutionName(options.resolution) + "\n";
    return values;
}

std::vector<double> FitProblemValues::start() const
{
    if (joint_) return joint_->start();
    std::vector<double> x = vector_->start();
    for (std::size_t j = 0; j < x.size(); ++j) x[j] *= scale_[j];
    return x;
}

int FitProblemValues::residualCount() const
{
    if (joint_) return joint_->residualCount();
    const std::lock_guard<std::mutex> hold(lock_);
    return place_->residuals.count();
}

Values FitProblemValues::valuesAt(const double* x) const
{
    Values v = vector_->base;
    for (std::size_t j = 0; j < vector_->size(); ++j) setValue(v, vector_->parameters[j], x[j] / scale_[j]);
    return v;
}

bool FitProblemValues::evaluate(const double* x, std::vector<double>& t, std::vector<double>& costs) const
{
    return place_->residuals.at(valuesAt(x), false, t, costs);
}

bool FitProblemValues::residuals(const double* x, std::vector<double>& t) const
{
    if (joint_) return joint_->residuals(x, t);
    const std::lock_guard<std::mutex> hold(lock_);
    const int count = place_->residuals.count();
    if (!evaluate(x, t, costs_)) {
        t.assign(static_cast<std::size_t>(count), std::numeric_limits<double>::quiet_NaN());
        return false;
    }
    return true;
}

double FitProblemValues::cost(const double* x) const
{
    if (joint_) return joint_->cost(x);
    const std::lock_guard<std::mutex> hold(lock_);
    if (!evaluate(x, t_, costs_)) return kInfinity;
    double cost = 0.0;
    for (double c : costs_) cost += c;
    return std::isfinite(cost) ? cost : kInfinity;
}

double FitProblemValues::logLikelihood(const double* x) const
{
    if (joint_) return joint_->logLikelihood(x);
    const std::lock_guard<std::mutex> hold(lock_);
    return posterior_->logLikelihood(*place_, x);
}

double FitProblemValues::logPrior(const double* x) const
{
    if (joint_) return joint_->logPrior(x);
    return posterior_->logPrior(x);
}

void FitProblemValues::priorTransform(const double* u, double* x) const
{
    if (joint_) return joint_->priorTransform(u, x);
    const std::vector<GaussianPrior>& priors = problem_->additions().priors;
    const std::vector<double>& low = posterior_->low();
    const std::vector<double>& high = posterior_->high();
    const std::vector<int>& priorOf = posterior_->priorOf();
    for (std::size_t j = 0; j < size(); ++j) {
        if (!(low[j] < high[j])) {
            x[j] = low[j];
        } else if (priorOf[j] >= 0) {
            const GaussianPrior& prior = priors[static_cast<std::size_t>(priorOf[j])];
            const double s = scale_[j], mean = s * prior.mean, sd = s * prior.sd;
            x[j] = std::clamp(mean + sd * truncatedQuantile((low[j] - mean) / sd, (high[j] - mean) / sd, u[j]),
                              low[j], high[j]);
        } else if (std::isfinite(low[j]) && std::isfinite(high[j])) {
            x[j] = low[j] + u[j] * (high[j] - low[j]);
        } else {
            refuse("prior_transform: " + names_[j] + " from " + number(low[j]) + " to " + number(high[j]) +
                   " has no end to be uniform within: give it bounds or a Gaussian prior");
        }
    }
}

std::unique_ptr<FitProblemValues> FitProblemValues::fromFolder(const std::string& folder)
{
    // A joint folder's problem is its joint problem.
    {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::path(folder) / kJointFileName, error))
            return std::unique_ptr<FitProblemValues>(new FitProblemValues(JointProblemValues::fromFolder(folder)));
    }
    // A series folder is no single fit: its runs' folders are.
    {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::path(folder) / kSeriesFileName, error))
            refuse("path: " + folder + " holds " + kSeriesFileName +
                   ", a series folder; Problem.from_folder reads a single fit's folder or a joint folder");
    }
    // As the least squares call reads its folder: the settings, the problem (its listing lines
    // kept here), then the fitted values against the points and each point's σ of Q where the
    // resolution is the data file's.
    const MethodSettings settings = readMethodSettings(folder, FitMethod::LeastSquares);
    std::unique_ptr<FitProblem> problem = readMethodProblem(folder, settings);

    ResidualOptions options = fitResidualOptions(settings);
    options.fitTerms = false;
    std::vector<std::string> names;
    for (const FittedParameter& p : fittedValueList(*problem, problem->lines())) names.push_back(valueName(p));
    std::vector<double> scale(names.size(), 1.0);
    auto values = std::unique_ptr<FitProblemValues>(
        new FitProblemValues(std::move(problem), options, std::move(names), std::move(scale)));
    values->folder_ = folder;
    common::readWholeFile(common::pathInFolder(folder, kMethodSettingsFileName), values->settingsText_);
    return values;
}

namespace {

// A least squares that hands its evaluations to no one.
struct QuietHost : MethodHost {
    void countEvaluation(double) override {}
    void improved(const Values&, long long, double, const Residuals&) override {}
};

}  // namespace

MethodSettings FitProblemValues::methodSettings(FitMethod method,
                                               const std::vector<std::pair<std::string, std::string>>& keys,
                                               const std::function<std::string(const std::string&)>& refused) const
{
    static const std::regex word("[a-z_0-9]+");
    // Each key given checked on its own, as one line of the file: a slip is the reader's text
    // without the line it names.
    std::string given;
    for (const auto& [key, value] : keys) {
        if (!std::regex_match(key, word)) refuse(key + ": no key of " + kMethodSettingsFileName);
        if (const std::string why = refused(key); !why.empty()) refuse(why);
        if (value.find_first_of("\r\n#") != std::string::npos)
            refuse(key + ": \"" + value + "\" is not one value (no line break, no #)");
        const std::string line = key + " = " + value + "\n";
        try {
            parseMethodSettings(line, method);
        } catch (const EngineStop& stop) {
            const std::string where = fileLineWhere(kMethodSettingsFileName, 1);
            refuse(stop.line.starts_with(where) ? stop.line.substr(where.size()) : stop.line);
        }
        given += line;
    }
    // The problem's own settings, read as the call reads its folder's file (its slips named by
    // their line); each key given in place of theirs.
    parseMethodSettings(settingsText_, method);
    std::string text;
    for (const KeyValueLine& line : keyValueLines(settingsText_)) {
        bool replaced = false;
        for (const auto& k : keys) replaced = replaced || k.first == line.key;
        if (line.pair && !replaced) text += line.key + " = " + line.value + "\n";
    }
    return parseMethodSettings(text + given, method);
}

MethodSettings FitProblemValues::samplingSettings(const std::vector<std::pair<std::string, std::string>>& keys) const
{
    if (joint_) refuse("sample: a joint folder is sampled by its entry point; sample() takes a single fit's problem");
    return methodSettings(FitMethod::Sampler, keys, [&](const std::string& key) -> std::string {
        for (const char* own : {"cost", "smearing", "resolution", "dq", "data_file_1", "data_file_2"})
            if (key == own)
                return key + ": the problem's own (" +
                       (folder_.empty() ? std::string("the arguments it was made with") : std::string(kMethodSettingsFileName)) +
                       "), not a setting of a sampling";
        if (key == "resume") return "resume: a sampling from Python begins its own chain; the entry point resumes a folder's";
        return "";
    });
}

PosteriorSample FitProblemValues::sample(const MethodSettings& settings, const std::vector<double>& start,
                                         const SamplingHooks& hooks) const
{
    SamplingStart from;
    if (!start.empty()) {
        from.minimum = valuesAt(start.data());
    } else {
        QuietHost host;
        const LeastSquaresResult minimum =
            leastSquaresFrom(*problem_, host, settings, currentValues(*problem_), settings.maxEvaluations, false);
        from.minimum = minimum.ok ? minimum.values : vector_->base;
    }
    return samplePosterior(*problem_, settings, from, hooks);
}

FitProblemValues::FitProblemValues(std::unique_ptr<JointProblemValues> joint)
    : names_(joint->names()), joint_(std::move(joint))
{
}

std::unique_ptr<FitProblem> readMethodProblem(const std::string& folder, const MethodSettings& settings)
{
    CollectedLines listing;
    FolderReading reading;
    reading.keepWeakPoints = settings.cost == CostKind::Chi2;
    reading.checkStart = refuseInvalidStartTies;
    reading.data = {true, settings.dq == DqKind::Sigma, kMaxMethodPoints};
    auto problem = std::make_unique<FitProblem>(readFolderProblem(folder, listing, reading));
    refuseTooFewPoints(*problem);
    checkFileSigmas(*problem, settings);
    return problem;
}

bool FitProblemValues::curve(const double* x, std::vector<double>& r) const
{
    if (joint_) {
        // The members' curves one after the other.
        std::vector<std::vector<double>> curves;
        if (!joint_->curves(x, curves)) return false;
        r.clear();
        for (const std::vector<double>& c : curves) r.insert(r.end(), c.begin(), c.end());
        return true;
    }
    const std::lock_guard<std::mutex> hold(lock_);
    if (!evaluate(x, t_, costs_)) return false;
    r = place_->residuals.curve(1);
    if (problem_->settings().isDoubleFit()) r.insert(r.end(), place_->residuals.curve(2).begin(), place_->residuals.curve(2).end());
    return true;
}

}  // namespace sepdrin::python
