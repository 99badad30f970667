// Standard uncertainties and correlations of the fitted values at the best model, and the
// uncertainty file "sepdrin35.ou3".
#include "engine/fitting/uncertainties.h"

#include "engine/problem/fit_problem.h"
#include "engine/fitting/least_squares.h"
#include "engine/fitting/constraints.h"
#include "engine/fitting/ties.h"
#include "engine/model/model.h"
#include "engine/fitting/residuals.h"
#include "engine/model/resolution.h"
#include "engine/files/result_files.h"

#include "common/fixed_fields.h"

#include <Eigen/Dense>
#include <Eigen/SVD>

#include <algorithm>
#include <cmath>
#include <memory>

namespace sepdrin {

namespace {

// A value changes the residuals by less than this part of the residuals' own scale (Σ (R/σ)²)^½
// over two steps: it has no effect on the curve.
constexpr double kNoEffect = 1e-9;
// Singular values of the scaled Jacobian below this part of the largest: no curvature.
constexpr double kRankTolerance = 1e-6;
// A value whose unit vector has more than this length in the directions without curvature is
// not fixed by the data.
constexpr double kNullComponent = 1e-3;

// The value lies within one search step of its min or max, or beyond.
bool onBound(const FittedParameter& p, double value, const FitSettings& s, const std::vector<LayerLine>& lines,
             const ModelAdditions& additions)
{
    double min = -HUGE_VAL, max = HUGE_VAL, step = 0.0;
    const std::size_t at = static_cast<std::size_t>(p.line);
    const double mark = p.line >= 0 ? 1.0 : 0.0;
    switch (p.kind) {
    case ParameterKind::Resolution:
        min = 0.0;
        step = 2.0 * s.resolutionStep;
        break;
    case ParameterKind::Coef: return false;
    case ParameterKind::Thickness:
        min = s.thicknessMin;
        max = s.thicknessMax;
        step = s.thicknessStep * std::abs(static_cast<double>(lines[at].thicknessMark)) * mark;
        break;
    case ParameterKind::Roughness: {
        // The step search keeps a roughness within half the thickness of its line and of the line above.
        min = s.roughnessMin;
        max = s.roughnessMax;
        if (at + 1 != lines.size()) max = std::min(max, lines[at].thickness / 2.0);
        const bool frontingTop = (additions.frontingGiven[0] || additions.frontingGiven[1]) && lines.size() > 1 &&
                                 lines[0].thickness == 0.0;
        if (at != 0 && !(at == 1 && frontingTop)) max = std::min(max, lines[at - 1].thickness / 2.0);
        step = s.roughnessStep * std::abs(static_cast<double>(lines[at].roughnessMark));
        break;
    }
    case ParameterKind::Nb1:
    case ParameterKind::Nb2:
        min = s.nbMin;
        max = s.nbMax;
        step = s.nbStep * std::abs(static_cast<double>(lines[at].nbMark));
        break;
    case ParameterKind::Background:
        min = additions.background[p.line].low;
        max = additions.background[p.line].high;
        break;
    case ParameterKind::FreeValue:
    case ParameterKind::Solvent:
    case ParameterKind::Area: componentRange(additions, p, min, max); break;
    }
    if (const ValueBounds* own = additions.boundsOf(p)) {
        // The value's own range, the roughness within half the thicknesses where that is stricter.
        const double ruleMax = max;
        min = own->low;
        max = p.kind == ParameterKind::Roughness ? std::min(own->high, ruleMax == s.roughnessMax ? HUGE_VAL : ruleMax)
                                                 : own->high;
    }
    const double reach = std::abs(step) * (1.0 - 1e-6);
    return value - min <= reach || max - value <= reach;
}

// Each fitted value of fittedValueList at `v` held where its min and max meet.
std::vector<bool> heldValues(const FitProblem& problem, const Values& v)
{
    const FittedVector bounds(problem, v);
    std::vector<bool> held(bounds.size(), false);
    for (std::size_t j = 0; j < bounds.size(); ++j) held[j] = bounds.held(j);
    return held;
}

// The spectra's share of the plain cost of Residuals::at: a prior's comes after them.
double pointsCost(const FitProblem& problem, const std::vector<double>& costs)
{
    double cost = costs.empty() ? 0.0 : costs[0];
    if (problem.settings().isDoubleFit() && costs.size() > 1) cost += costs[1];
    return cost;
}

int pointsOf(const FitProblem& problem)
{
    return problem.spectrum(1).size() + (problem.settings().isDoubleFit() ? problem.spectrum(2).size() : 0);
}

}  // namespace

const char* parameterName(ParameterKind kind)
{
    switch (kind) {
    case ParameterKind::Resolution: return "resolution";
    case ParameterKind::Coef: return "coef";
    case ParameterKind::Thickness: return "thickness";
    case ParameterKind::Roughness: return "roughness";
    case ParameterKind::Nb1: return "Nb1";
    case ParameterKind::Nb2: return "Nb2";
    case ParameterKind::Background: return "background";
    case ParameterKind::FreeValue: return "value";
    case ParameterKind::Solvent: return "solvent";
    case ParameterKind::Area: return "area_per_molecule";
    }
    return "";
}

std::vector<FittedParameter> fittedParameterList(const FitSettings& s, const std::vector<LayerLine>& lines)
{
    std::vector<FittedParameter> list;
    if (s.fitResolution != 0) list.push_back({ParameterKind::Resolution, -1, false});
    if (s.fitCoef == 1) list.push_back({ParameterKind::Coef, -1, false});
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count; ++i)
        if (lines[static_cast<std::size_t>(i)].thicknessMark != 0) list.push_back({ParameterKind::Thickness, i, false});
    for (int i = 0; i < count; ++i)
        if (lines[static_cast<std::size_t>(i)].roughnessMark != 0) list.push_back({ParameterKind::Roughness, i, false});
    const bool twoSpectra = s.isDoubleFit();
    auto together = [&](const LayerLine& l) { return twoSpectra && std::abs(l.nb1 - l.nb2) < kCloseNb; };
    for (int i = 0; i < count; ++i) {
        const LayerLine& l = lines[static_cast<std::size_t>(i)];
        if (l.nbMark != 0) list.push_back({ParameterKind::Nb1, i, together(l)});
    }
    if (twoSpectra) {
        for (int i = 0; i < count; ++i) {
            const LayerLine& l = lines[static_cast<std::size_t>(i)];
            if (l.nbMark != 0 && !together(l)) list.push_back({ParameterKind::Nb2, i, false});
        }
    }
    return list;
}

double reducedCostOfPoints(double pointsCost, double points, std::size_t movingValues)
{
    return pointsCost / std::max(1.0, points - static_cast<double>(movingValues));
}

void covarianceFromJacobian(const std::vector<double>& jacobian, int n, const std::vector<bool>& noEffect,
                            double s2, Uncertainties& u)
{
    const std::size_t p = u.parameters.size();
    u.correlation.assign(p * p, 0.0);
    for (std::size_t j = 0; j < p; ++j) {
        u.correlation[j * p + j] = 1.0;
        u.parameters[j].determined = false;
        u.parameters[j].sigma = 0.0;
    }
    if (p == 0 || n <= 0 || !std::isfinite(s2)) return;

    Eigen::Map<const Eigen::MatrixXd> J(jacobian.data(), n, static_cast<Eigen::Index>(p));
    // The columns that move the curve, each scaled to unit length.
    std::vector<std::size_t> active;
    std::vector<double> scale;
    for (std::size_t j = 0; j < p; ++j) {
        const double norm = J.col(static_cast<Eigen::Index>(j)).norm();
        if (noEffect[j] || !(norm > 0.0) || !std::isfinite(norm)) continue;
        active.push_back(j);
        scale.push_back(norm);
    }
    const Eigen::Index a = static_cast<Eigen::Index>(active.size());
    if (a == 0) return;
    Eigen::MatrixXd scaled(n, a);
    for (Eigen::Index c = 0; c < a; ++c)
        scaled.col(c) = J.col(static_cast<Eigen::Index>(active[static_cast<std::size_t>(c)])) / scale[static_cast<std::size_t>(c)];

    Eigen::BDCSVD<Eigen::MatrixXd> svd(scaled, Eigen::ComputeFullV);
    const Eigen::VectorXd& sv = svd.singularValues();
    const Eigen::MatrixXd& V = svd.matrixV();
    const double largest = sv.size() > 0 ? sv(0) : 0.0;
    Eigen::Index rank = 0;
    while (rank < sv.size() && sv(rank) > kRankTolerance * largest) ++rank;

    // Directions without curvature: V's columns from the rank on (more values than points
    // leave some whatever the singular values).
    std::vector<bool> fixed(static_cast<std::size_t>(a), true);
    for (Eigen::Index c = 0; c < a; ++c) {
        const double null = V.row(c).tail(a - rank).squaredNorm();
        if (null > kNullComponent * kNullComponent) fixed[static_cast<std::size_t>(c)] = false;
    }
    const Eigen::MatrixXd Vr = V.leftCols(rank);
    const Eigen::VectorXd inverse = sv.head(rank).array().square().inverse();
    const Eigen::MatrixXd covariance = Vr * inverse.asDiagonal() * Vr.transpose();

    std::vector<double> sigma(static_cast<std::size_t>(a), 0.0);
    for (Eigen::Index c = 0; c < a; ++c) {
        if (!fixed[static_cast<std::size_t>(c)]) continue;
        const double variance = s2 * covariance(c, c) / (scale[static_cast<std::size_t>(c)] * scale[static_cast<std::size_t>(c)]);
        if (!(variance >= 0.0) || !std::isfinite(variance)) {
            fixed[static_cast<std::size_t>(c)] = false;
            continue;
        }
        sigma[static_cast<std::size_t>(c)] = std::sqrt(variance);
        ParameterUncertainty& pu = u.parameters[active[static_cast<std::size_t>(c)]];
        pu.sigma = sigma[static_cast<std::size_t>(c)];
        pu.determined = true;
    }
    for (Eigen::Index c = 0; c < a; ++c) {
        for (Eigen::Index d = 0; d < a; ++d) {
            if (c == d || !fixed[static_cast<std::size_t>(c)] || !fixed[static_cast<std::size_t>(d)]) continue;
            // r = C_cd/(σ_c σ_d), s² and the column scales cancelling.
            const double r = covariance(c, d) / std::sqrt(covariance(c, c) * covariance(d, d));
            u.correlation[active[static_cast<std::size_t>(c)] * p + active[static_cast<std::size_t>(d)]] =
                std::clamp(r, -1.0, 1.0);
        }
    }
}

Uncertainties computeUncertainties(const FitProblem& problem)
{
    return computeUncertainties(problem, currentValues(problem), ResidualOptions{});
}

bool jacobianColumn(bool evaluated, const std::vector<double>& up, const std::vector<double>& down, double h,
                    double weight, int n, double* column)
{
    if (!evaluated || !allFinite(up) || !allFinite(down)) return false;
    double change = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = up[static_cast<std::size_t>(i)] - down[static_cast<std::size_t>(i)];
        change += d * d;
        column[i] = d / (2.0 * h);
    }
    return !(std::sqrt(change) <= kNoEffect * weight);
}

Uncertainties computeUncertainties(const FitProblem& problem, const Values& best, const ResidualOptions& options)
{
    const FitSettings& s = problem.settings();
    const std::vector<LayerLine>& lines = best.lines;
    const bool twoSpectra = s.isDoubleFit();

    Uncertainties u;
    u.points = pointsOf(problem);
    for (const FittedParameter& p : fittedValueList(problem, lines)) {
        ParameterUncertainty pu;
        pu.parameter = p;
        pu.value = valueOf(best, p);
        pu.onBound = onBound(p, pu.value, s, lines, problem.additions());
        u.parameters.push_back(pu);
    }
    const std::size_t p = u.parameters.size();
    // The values held where their min and max meet: no part of the covariance, as in a joint fit.
    std::vector<bool> held = heldValues(problem, best);
    held.resize(p, false);
    for (std::size_t j = 0; j < p; ++j) u.parameters[j].held = held[j];
    const std::size_t moving = static_cast<std::size_t>(std::count(held.begin(), held.end(), false));

    ResidualOptions plain = options;
    plain.fitTerms = false;
    // The curvature at a minimum on a constraint's boundary is taken on both sides of it; the
    // covariance is then held to the constraint.
    plain.constraints = false;
    ResidualSet set(problem, plain);
    Residuals& residuals = set.first();
    std::vector<double> t0, costs;
    const bool base = residuals.at(best, false, t0, costs);
    ++u.evaluations;
    u.reducedCost = base ? reducedCostOfPoints(pointsCost(problem, costs), u.points, moving) : NAN;
    if (!base || !allFinite(t0)) {
        covarianceFromJacobian({}, 0, std::vector<bool>(p, true), NAN, u);
        return u;
    }
    // The residuals' own scale, free of the data's units: R/σ of every point. A value that moves
    // the curve by a relative δ moves a residual by about δ·R/σ, with either cost (the log cost's
    // residuals are ln R·R/σ, χ²'s (Rc − R)/σ).
    double weight = 0.0;
    for (int number = 1; number <= (twoSpectra ? 2 : 1); ++number) {
        const Spectrum& sp = problem.spectrum(number);
        for (int i = 0; i < sp.size(); ++i) {
            const double w = sp.r[static_cast<std::size_t>(i)] / sp.sigma[static_cast<std::size_t>(i)];
            weight += w * w;
        }
    }
    weight = std::sqrt(weight);

    const int n = static_cast<int>(t0.size());
    std::vector<double> jacobian(static_cast<std::size_t>(n) * p, 0.0);
    std::vector<bool> noEffect(p, false);
    // Every moved model side by side; the coef changes only the scaled data, so the model curves
    // of the best model serve for it, in turn. Those are the first residuals' curves now, before
    // the moved models: which of these the first residuals evaluate last depends on how they
    // fall on the threads.
    std::vector<double> steps(p);
    std::vector<Values> moved;
    std::vector<std::size_t> slot(p, 0);
    std::vector<std::vector<double>> coefT;
    std::vector<char> coefOk;
    for (std::size_t j = 0; j < p; ++j) {
        const FittedParameter& fp = u.parameters[j].parameter;
        steps[j] = differenceStep(fp.kind, u.parameters[j].value);
        if (held[j]) continue;
        const bool coef = fp.kind == ParameterKind::Coef;
        slot[j] = coef ? coefT.size() : moved.size();
        for (double sign : {1.0, -1.0}) {
            Values v = best;
            move(v, fp, sign * steps[j]);
            if (!coef) {
                moved.push_back(std::move(v));
                continue;
            }
            coefT.emplace_back();
            coefOk.push_back(residuals.at(v, true, coefT.back(), costs));
        }
    }
    std::vector<std::vector<double>> movedT;
    std::vector<char> movedOk;
    set.atEach(moved, movedT, movedOk);
    u.evaluations += static_cast<int>(moved.size());
    for (std::size_t j = 0; j < p; ++j) {
        if (held[j]) {
            noEffect[j] = true;
            continue;
        }
        const bool coef = u.parameters[j].parameter.kind == ParameterKind::Coef;
        const std::vector<std::vector<double>>& t = coef ? coefT : movedT;
        const std::vector<char>& ok = coef ? coefOk : movedOk;
        if (!jacobianColumn(ok[slot[j]] && ok[slot[j] + 1], t[slot[j]], t[slot[j] + 1], steps[j], weight, n,
                            jacobian.data() + j * static_cast<std::size_t>(n)))
            noEffect[j] = true;
    }
    covarianceFromJacobian(jacobian, n, noEffect, u.reducedCost, u);
    holdActiveConstraints(problem.additions(), best, u);
    tiedUncertainties(problem, best, u);
    return u;
}

double reducedCostAt(const FitProblem& problem, const Values& v, const ResidualOptions& options)
{
    ResidualOptions plain = options;
    plain.fitTerms = false;
    Residuals residuals(problem, plain);
    std::vector<double> t, costs;
    if (!residuals.at(v, false, t, costs)) return NAN;
    const std::vector<bool> held = heldValues(problem, v);
    return reducedCostOfPoints(pointsCost(problem, costs), pointsOf(problem),
                               static_cast<std::size_t>(std::count(held.begin(), held.end(), false)));
}

namespace {

// The σ of a value that follows the fitted ones through `follow` (false where it cannot be made):
// σ² = gᵀ C g, g its gradient in the fitted values by central differences.
template <typename Follow>
void propagated(const Values& best, const Uncertainties& u, Follow follow, ParameterUncertainty& pu)
{
    const std::size_t p = u.parameters.size();
    std::vector<double> g(p, 0.0);
    bool determined = true;
    for (std::size_t j = 0; j < p; ++j) {
        const ParameterUncertainty& fitted = u.parameters[j];
        if (fitted.held) continue;  // a constant: no part of the value's spread
        const double h = differenceStep(fitted.parameter.kind, fitted.value);
        Values up = best, down = best;
        move(up, fitted.parameter, h);
        move(down, fitted.parameter, -h);
        double high = 0.0, low = 0.0;
        const bool ok = follow(up, high) && follow(down, low);
        g[j] = ok ? (high - low) / (2.0 * h) : NAN;
        if (!std::isfinite(g[j]) || (g[j] != 0.0 && !fitted.determined)) determined = false;
    }
    double variance = 0.0;
    if (determined) {
        for (std::size_t j = 0; j < p; ++j)
            for (std::size_t k = 0; k < p; ++k)
                if (g[j] != 0.0 && g[k] != 0.0)
                    variance += g[j] * g[k] * u.parameters[j].sigma * u.parameters[k].sigma * u.r(j, k);
    }
    pu.determined = determined && variance >= 0.0 && std::isfinite(variance);
    pu.sigma = pu.determined ? std::sqrt(variance) : 0.0;
}

}  // namespace

void tiedUncertainties(const FitProblem& problem, const Values& best, Uncertainties& u)
{
    const std::vector<Tie>& ties = problem.additions().ties;
    u.tied.clear();
    std::unique_ptr<TieEvaluator> evaluator;
    if (!ties.empty()) evaluator = std::make_unique<TieEvaluator>(ties);
    for (const Tie& tie : ties) {
        ParameterUncertainty pu;
        pu.parameter = tie.parameter;
        pu.value = valueOf(best, tie.parameter);
        propagated(best, u, [&](Values& v, double& value) {
            const bool ok = evaluator->apply(v);
            value = valueOf(v, tie.parameter);
            return ok;
        }, pu);
        u.tied.push_back(pu);
    }
    // The Nb that the components give their lines, after the ties (which they read).
    std::vector<LayerLine> lines;
    for (const FittedParameter& nb : derivedNbList(problem)) {
        ParameterUncertainty pu;
        pu.parameter = nb;
        if (!componentLines(problem, best, lines)) continue;
        Values at = best;
        at.lines = lines;
        pu.value = valueOf(at, nb);
        propagated(best, u, [&](Values& v, double& value) {
            if (evaluator && !evaluator->apply(v)) return false;
            if (!componentLines(problem, v, lines)) return false;
            Values moved = v;
            moved.lines = lines;
            value = valueOf(moved, nb);
            return true;
        }, pu);
        u.tied.push_back(pu);
    }
}

std::string uncertaintyFileText(const Uncertainties& u)
{
    FieldWriter fields;
    const std::size_t p = u.parameters.size();
    std::string text = common::fortranI(u.points, 6) + common::fortranI(static_cast<long long>(p), 6) + " " +
                       fields.e(u.reducedCost, 12, 5) + "\r\n";
    auto valueLine = [&](const ParameterUncertainty& pu) {
        const ParameterKind kind = pu.parameter.kind;
        // A free value by its own name, on line 0.
        const bool free = kind == ParameterKind::FreeValue;
        std::string name = free ? pu.parameter.name : parameterName(kind);
        if (name.size() < 10) name.resize(10, ' ');
        const bool layerUnits = kind == ParameterKind::Thickness || kind == ParameterKind::Roughness;
        // A background is some 1E-7: written with its exponent.
        const std::string value = kind == ParameterKind::Background ? fields.e(pu.value, 12, 5)
                                                                    : fields.f(pu.value, 10, layerUnits ? 3 : 6);
        return common::fortranI(free ? 0 : pu.parameter.line + 1, 5) + " " + name + " " + value + " " +
               (pu.determined ? fields.e(pu.sigma, 12, 5) : std::string("undetermined"));
    };
    for (const ParameterUncertainty& pu : u.parameters) text += valueLine(pu) + (pu.onBound ? " bound" : "") + "\r\n";
    for (std::size_t j = 0; j < p; ++j) {
        std::string row;
        for (std::size_t k = 0; k < p; ++k) row += " " + common::fortranF(u.r(j, k), 6, 3);
        text += row + "\r\n";
    }
    for (const ParameterUncertainty& pu : u.tied) text += valueLine(pu) + " tied\r\n";
    return text;
}

}  // namespace sepdrin
