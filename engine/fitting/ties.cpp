// Ties, each an expression of the values it reads.
#include "engine/fitting/ties.h"

#include "engine/fitting/constraints.h"
#include "engine/fitting/least_squares.h"

#include "engine/model/expression.h"
#include "engine/files/fit_parameters.h"
#include "engine/files/key_value_lines.h"
#include "engine/files/listing.h"

#include <cmath>

namespace sepdrin {

namespace {

// A value that is not a finite number fails the range, and both ends count as inside.
bool withinRange(const Tie& t, double value) { return std::isfinite(value) && value >= t.low && value <= t.high; }

// One end of a tie's range in words: "0, below which a roughness cannot go", "the thickness max
// 2000 of sepdrin35.in", "the min 5 of its bounds line".
std::string endWords(const Tie& t, bool low)
{
    const std::string end = freeItem(low ? t.low : t.high);
    // A tie with its own bounds line is described by those bounds, whatever its kind.
    if (t.ownBounds) return std::string(low ? "the min " : "the max ") + end + " of its bounds line";
    const std::string kind = parameterName(t.parameter.kind);
    // For a thickness or roughness, the low end is the floor the kind cannot go below, and the
    // high end is the max in the parameter file.
    if (t.parameter.kind == ParameterKind::Thickness || t.parameter.kind == ParameterKind::Roughness)
        return low ? end + ", below which a " + kind + " cannot go" : "the " + kind + " max " + end + " of " + kParameterFileName;
    // For a solvent fraction or area per molecule, both ends are limits of the kind itself.
    if (t.parameter.kind == ParameterKind::Solvent || t.parameter.kind == ParameterKind::Area)
        return end + (low ? ", below which " : ", above which ") + "a " + kind + " cannot go";
    // Any other kind, such as Nb1 or Nb2, is bounded by the Nb min and max of the parameter file.
    return std::string(low ? "the Nb min " : "the Nb max ") + end + " of " + kParameterFileName;
}

}  // namespace

// One tie's expression, read once, with the storage of the values it reads.
struct TieEvaluator::Compiled {
    Expression expression;
    std::vector<double> uses;
};

TieEvaluator::TieEvaluator(const std::vector<Tie>& ties) : ties_(ties)
{
    for (const Tie& t : ties_) {
        auto c = std::make_unique<Compiled>();
        // The slots are sized before the expression takes their addresses, so the vector must not
        // be resized afterwards.
        c->uses.resize(t.uses.size());
        for (std::size_t i = 0; i < t.uses.size(); ++i) c->expression.define(valueName(t.uses[i]), &c->uses[i]);
        // The expression was read when the file was; a use defined twice shares one storage.
        c->expression.read(t.expression);
        compiled_.push_back(std::move(c));
    }
}

TieEvaluator::~TieEvaluator() = default;
// Moving carries only the owning pointers, so each Compiled, and the slots its expression points
// into, stay where they are.
TieEvaluator::TieEvaluator(TieEvaluator&&) noexcept = default;
TieEvaluator& TieEvaluator::operator=(TieEvaluator&&) noexcept = default;

bool TieEvaluator::apply(Values& v)
{
    bool finite = true;
    // Ties run in their stored order and each result is written into `v` before the next tie
    // reads. A tie that reads an earlier tied value therefore sees its new value.
    for (std::size_t k = 0; k < ties_.size(); ++k) {
        Compiled& c = *compiled_[k];
        for (std::size_t i = 0; i < c.uses.size(); ++i) c.uses[i] = valueOf(v, ties_[k].uses[i]);
        const double value = c.expression.valueOrNan();
        if (!std::isfinite(value)) finite = false;
        // A non-finite result is still written and the loop goes on; the caller learns of it only
        // through the false return.
        setValue(v, ties_[k].parameter, value);
    }
    return finite;
}

const Tie* TieEvaluator::invalid(const Values& v) const
{
    // Only reads the values already in `v`; call apply first so the tied values are current.
    for (const Tie& t : ties_)
        if (!withinRange(t, valueOf(v, t.parameter))) return &t;
    return nullptr;
}

void refuseInvalidTies(const std::vector<Tie>& ties, Values start)
{
    // Nothing to check when there are no ties; the evaluator is only built when one is needed.
    if (ties.empty()) return;
    TieEvaluator evaluator(ties);
    evaluator.apply(start);
    const Tie* t = evaluator.invalid(start);
    if (!t) return;
    const double value = valueOf(start, t->parameter);
    // The non-finite case must come first, since every comparison with NaN is false. A roughness
    // of -0.5 with low 0 takes the "below" branch.
    const std::string gives = !std::isfinite(value) ? "no finite number at the start"
                              : value < t->low     ? freeItem(value) + " at the start: below " + endWords(*t, true)
                                                   : freeItem(value) + " at the start: above " + endWords(*t, false);
    throw EngineStop{fileLineWhere(kModelAdditionsFileName, t->line) + "tie: " + valueName(t->parameter) + " = " +
                     t->expression + " gives " + gives};
}

void refuseInvalidStartTies(const FitProblem& problem)
{
    const ModelAdditions& a = problem.additions();
    if (a.ties.empty() && a.constraints.empty() && a.leaflets.empty()) return;
    Values start = currentValues(problem);
    // Use the resolution from the settings rather than the problem's current value.
    start.fullAngularSpread = problem.settings().angularSpread;
    const FittedVector vector(problem, start);
    const Values at = vector.valuesAt(vector.start().data());
    refuseInvalidTies(a.ties, at);
    // A start that breaks a constraint, or where a leaflet's molecules overfill a part, is
    // outside the model's domain too.
    refuseBrokenConstraints(a.constraints, at);
    if (!a.leaflets.empty()) refuseOverfilledStart(problem, at);
}

std::vector<std::string> tiesAtLimitLines(const std::vector<Tie>& ties, const Values& v)
{
    std::vector<std::string> lines;
    for (const Tie& t : ties) {
        const double value = valueOf(v, t.parameter);
        // A value that is out of range or not finite is skipped; only values inside the range can
        // sit at a limit.
        if (!withinRange(t, value)) continue;
        const double reach = differenceStep(t.parameter.kind, value);
        // With a roughness of 1.2e-6 and low 0, the reach is 1E-4. Since 1.2e-6 ≤ 1E-4, the tie is
        // at its low end. In a range narrower than the reach, the low end is named.
        const bool atLow = value - t.low <= reach, atHigh = t.high - value <= reach;
        if (!atLow && !atHigh) continue;
        lines.push_back(" Tie at limit     : " + valueName(t.parameter) + " = " + freeItem(value) + ", at " +
                        endWords(t, atLow));
    }
    return lines;
}

}  // namespace sepdrin
