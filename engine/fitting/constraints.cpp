// Constraints, each a relation between two expressions of the values.
#include "engine/fitting/constraints.h"

#include "engine/files/key_value_lines.h"
#include "engine/fitting/ties.h"
#include "engine/files/listing.h"
#include "engine/model/expression.h"

#include <algorithm>
#include <cmath>

namespace sepdrin {

// One constraint's two sides, read once, with the storage of the values they read.
struct ConstraintEvaluator::Compiled {
    Expression left, right;
    std::vector<double> uses;
};

ConstraintEvaluator::ConstraintEvaluator(const std::vector<Constraint>& constraints) : constraints_(constraints)
{
    for (const Constraint& c : constraints_) {
        auto compiled = std::make_unique<Compiled>();
        compiled->uses.resize(c.uses.size());
        for (std::size_t i = 0; i < c.uses.size(); ++i) {
            compiled->left.define(valueName(c.uses[i]), &compiled->uses[i]);
            compiled->right.define(valueName(c.uses[i]), &compiled->uses[i]);
        }
        // Both sides were read when the file was.
        compiled->left.read(c.left);
        compiled->right.read(c.right);
        compiled_.push_back(std::move(compiled));
    }
}

ConstraintEvaluator::~ConstraintEvaluator() = default;
ConstraintEvaluator::ConstraintEvaluator(ConstraintEvaluator&&) noexcept = default;
ConstraintEvaluator& ConstraintEvaluator::operator=(ConstraintEvaluator&&) noexcept = default;

double ConstraintEvaluator::margin(std::size_t k, const Values& v)
{
    Compiled& c = *compiled_[k];
    for (std::size_t i = 0; i < c.uses.size(); ++i) c.uses[i] = valueOf(v, constraints_[k].uses[i]);
    const double left = c.left.valueOrNan(), right = c.right.valueOrNan();
    if (!std::isfinite(left) || !std::isfinite(right)) return NAN;
    return constraints_[k].atLeast ? left - right : right - left;
}

const Constraint* ConstraintEvaluator::broken(const Values& v)
{
    for (std::size_t k = 0; k < constraints_.size(); ++k)
        if (!(margin(k, v) >= 0.0)) return &constraints_[k];
    return nullptr;
}

void refuseBrokenConstraints(const std::vector<Constraint>& constraints, const Values& start)
{
    if (constraints.empty()) return;
    ConstraintEvaluator evaluator(constraints);
    const Constraint* c = evaluator.broken(start);
    if (!c) return;
    Expression left, right;
    std::vector<double> uses(c->uses.size());
    for (std::size_t i = 0; i < uses.size(); ++i) {
        uses[i] = valueOf(start, c->uses[i]);
        left.define(valueName(c->uses[i]), &uses[i]);
        right.define(valueName(c->uses[i]), &uses[i]);
    }
    left.read(c->left);
    right.read(c->right);
    const double l = left.valueOrNan(), r = right.valueOrNan();
    const std::string gives = !std::isfinite(l) || !std::isfinite(r)
                                  ? "gives no finite number at the start"
                                  : "is broken at the start: " + freeItem(l) + (c->atLeast ? " < " : " > ") + freeItem(r);
    throw EngineStop{fileLineWhere(kModelAdditionsFileName, c->line) + "constraint: " + c->text() + " " + gives};
}

namespace {

// Constraint k is kept at `v` on its boundary: its margin within what one difference step of each
// value it reads moves it.
bool active(ConstraintEvaluator& evaluator, const Constraint& c, std::size_t k, const Values& v)
{
    const double margin = evaluator.margin(k, v);
    if (!(margin >= 0.0)) return false;
    double reach = 0.0;
    for (const FittedParameter& p : c.uses) {
        Values moved = v;
        move(moved, p, differenceStep(p.kind, valueOf(v, p)));
        const double change = std::abs(evaluator.margin(k, moved) - margin);
        if (std::isfinite(change)) reach += change;
    }
    return margin <= reach;
}

}  // namespace

std::vector<std::string> activeConstraintLines(const std::vector<Constraint>& constraints, const Values& v)
{
    std::vector<std::string> lines;
    if (constraints.empty()) return lines;
    ConstraintEvaluator evaluator(constraints);
    for (std::size_t k = 0; k < constraints.size(); ++k) {
        const Constraint& c = constraints[k];
        if (!active(evaluator, c, k, v)) continue;
        const double margin = evaluator.margin(k, v);
        lines.push_back(" Constraint active : " + c.text() + " (" + kModelAdditionsFileName + " line " +
                        std::to_string(c.line) + "), margin " + freeItem(margin));
    }
    return lines;
}

void holdActiveConstraints(const ModelAdditions& additions, const Values& best, Uncertainties& u)
{
    const std::vector<Constraint>& constraints = additions.constraints;
    if (constraints.empty()) return;
    ConstraintEvaluator evaluator(constraints);
    TieEvaluator ties(additions.ties);
    const std::size_t p = u.parameters.size();
    std::vector<std::size_t> determined;
    for (std::size_t j = 0; j < p; ++j)
        if (u.parameters[j].determined) determined.push_back(j);
    const std::size_t m = determined.size();
    std::vector<double> c(m * m);
    for (std::size_t a = 0; a < m; ++a)
        for (std::size_t b = 0; b < m; ++b)
            c[a * m + b] = u.parameters[determined[a]].sigma * u.parameters[determined[b]].sigma *
                           u.r(determined[a], determined[b]);
    bool held = false;
    for (std::size_t k = 0; k < constraints.size(); ++k) {
        if (!active(evaluator, constraints[k], k, best)) continue;
        // The margin's gradient over the determined values, the ties following each move.
        std::vector<double> gradient(m, 0.0);
        for (std::size_t a = 0; a < m; ++a) {
            const FittedParameter& fp = u.parameters[determined[a]].parameter;
            const double h = differenceStep(fp.kind, valueOf(best, fp));
            Values up = best, down = best;
            move(up, fp, h);
            move(down, fp, -h);
            ties.apply(up);
            ties.apply(down);
            gradient[a] = (evaluator.margin(k, up) - evaluator.margin(k, down)) / (2.0 * h);
            if (!std::isfinite(gradient[a])) gradient[a] = 0.0;
        }
        std::vector<double> ca(m, 0.0);
        double aca = 0.0;
        for (std::size_t a = 0; a < m; ++a) {
            for (std::size_t b = 0; b < m; ++b) ca[a] += c[a * m + b] * gradient[b];
            aca += gradient[a] * ca[a];
        }
        if (!(aca > 0.0)) continue;
        for (std::size_t a = 0; a < m; ++a)
            for (std::size_t b = 0; b < m; ++b) c[a * m + b] -= ca[a] * ca[b] / aca;
        held = true;
    }
    if (!held) return;
    for (std::size_t a = 0; a < m; ++a) u.parameters[determined[a]].sigma = std::sqrt(std::max(c[a * m + a], 0.0));
    for (std::size_t a = 0; a < m; ++a)
        for (std::size_t b = 0; b < m; ++b) {
            if (a == b) continue;
            const double sa = u.parameters[determined[a]].sigma, sb = u.parameters[determined[b]].sigma;
            u.correlation[determined[a] * p + determined[b]] =
                sa > 0.0 && sb > 0.0 ? std::clamp(c[a * m + b] / (sa * sb), -1.0, 1.0) : 0.0;
        }
}

void pullIntoConstraints(std::vector<double>& positions, const std::vector<double>& centre, int walkers,
                         const std::function<bool(const double*)>& keeps)
{
    const std::size_t n = centre.size();
    for (int w = 0; w < walkers; ++w) {
        double* x = positions.data() + static_cast<std::size_t>(w) * n;
        for (int halving = 0; halving < 60 && !keeps(x); ++halving)
            for (std::size_t d = 0; d < n; ++d) x[d] = centre[d] + 0.5 * (x[d] - centre[d]);
        if (!keeps(x))
            for (std::size_t d = 0; d < n; ++d) x[d] = centre[d];
    }
}

}  // namespace sepdrin
