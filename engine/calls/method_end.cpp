// The start, improvements and end of a call of a method past the step search, and the least
// squares call.
#include "engine/calls/method_end.h"

#include "engine/files/listing.h"
#include "engine/files/model_additions.h"
#include "engine/fitting/constraints.h"
#include "engine/fitting/ties.h"
#include "engine/fitting/uncertainties.h"
#include "engine/problem/problem_folder.h"

namespace sepdrin {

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

LeastSquaresResult leastSquaresMinimum(FitCall& call, const MethodSettings& settings)
{
    return leastSquaresFrom(call, call, settings, currentValues(call), settings.maxEvaluations, false);
}

FitCall::ProgressModel progressModelAt(const FitCall& call, const Values& v, long long counter, double cost,
                                       const Residuals* curves)
{
    FitCall::ProgressModel model;
    model.counter = counter;
    model.cost = curves ? cost : NAN;
    model.halfAngularSpread = v.fullAngularSpread / 2.0;
    model.coef = v.coef;
    model.lines = v.lines;
    const bool twoSpectra = call.settings().isDoubleFit();
    if (curves) {
        model.curve1 = curves->curve(1);
        if (twoSpectra) model.curve2 = curves->curve(2);
    } else {
        model.curve1.assign(static_cast<std::size_t>(call.spectrum(1).size()), NAN);
        if (twoSpectra) model.curve2.assign(static_cast<std::size_t>(call.spectrum(2).size()), NAN);
    }
    return model;
}

FitUncertainty finishMethod(FitCall& call, const MethodSettings& settings, const Values& best, long long counter,
                            const std::vector<std::string>& summary)
{
    ResidualOptions plain = fitResidualOptions(settings);
    plain.fitTerms = false;
    Residuals residuals(call, plain);
    std::vector<double> t, costs;
    const bool evaluated = residuals.at(best, false, t, costs);
    // The cost and uncertainties at the end, on the call's own resolution and grids, before the
    // call takes the values.
    FitUncertainty end = fitUncertainty(call, settings, best);
    // Values that give no curve (a width not positive): the files show asterisks, and the listing
    // says so.
    const FitCall::ProgressModel model = progressModelAt(call, best, counter, end.cost, evaluated ? &residuals : nullptr);
    const std::string uncertainties = uncertaintyFileText(end.uncertainties);
    call.settleProgress();
    for (const std::string& line : heldValueLines(FittedVector(call, best))) call.listing().line(line);
    for (const std::string& line : summary) call.listing().line(line);
    for (const std::string& line : derivedNbLines(call, best)) call.listing().line(line);
    std::vector<LayerLine> derived;
    if (call.additions().hasComponents() && componentLines(call, best, derived)) call.profileWith(derived);
    call.finishWith(model, uncertainties);
    return end;
}

void readAdditions(FitCall& call, const MethodSettings& settings)
{
    readProblemAdditions(call.folder(), call, settings.cost == CostKind::Chi2);
    call.readDataAs({true, settings.dq == DqKind::Sigma, kMaxMethodPoints});
}

void writeAdditionLines(FitCall& call, const MethodSettings& settings)
{
    FitListing& listing = call.listing();
    if (settings.cost == CostKind::Log && call.weakPointsLeftOut() > 0)
        listing.line(" Points left out  : " + std::to_string(call.weakPointsLeftOut()) +
                     " of R at or below 1E-7 (log cost)");
    else if (call.weakPointsLeftOut() > 0)
        listing.line(" Points left out  : " + std::to_string(call.weakPointsLeftOut()) + " without a positive sigma");
    const ModelAdditions& a = call.additions();
    if (!a.present) return;
    const bool two = call.settings().isDoubleFit();
    listing.line(std::string(" Model additions  : ") + kModelAdditionsFileName);
    if (a.frontingGiven[0] || a.frontingGiven[1])
        listing.line(" Fronting medium  : Nb " + freeItem(a.fronting[0]) + (two ? ", spectrum 2 " + freeItem(a.fronting[1]) : ""));
    for (int s = 0; s < (two ? 2 : 1); ++s) {
        const Background& b = a.background[s];
        if (b.value == 0.0 && !b.fitted()) continue;
        listing.line(" Background " + std::to_string(s + 1) + "     : " + freeItem(b.value) +
                     (b.fitted() ? " fitted from " + freeItem(b.low) + " to " + freeItem(b.high) : " held"));
    }
    for (const GaussianPrior& p : a.priors)
        listing.line(" Prior            : " + valueName(p.parameter) + " gaussian, mean " + freeItem(p.mean) + ", sd " +
                     freeItem(p.sd));
    for (const Tie& t : a.ties) listing.line(" Tie              : " + valueName(t.parameter) + " = " + t.expression);
    for (const Constraint& c : a.constraints) listing.line(" Constraint       : " + c.text());
    for (const std::string& line : componentLines(call, FittedVector(call, currentValues(call)))) listing.line(line);
    for (const std::string& line : startMovedLines(FittedVector(call, currentValues(call)))) listing.line(line);
}

void prepareMethodCall(FitCall& call, const MethodSettings& settings, const std::string& headerLine)
{
    call.readParameters();
    readAdditions(call, settings);
    call.prepareData(headerLine);
    writeAdditionLines(call, settings);
}

LeastSquaresCallEnd leastSquaresCallEnd(FitCall& call, const MethodSettings& settings)
{
    prepareMethodCall(call, settings, methodHeader(FitMethod::LeastSquares));
    refuseTooFewPoints(call);
    call.listing().line(methodLine(methodName(FitMethod::LeastSquares), settings));
    checkFileSigmas(call, settings);
    call.listing().line(smearingLine(call, settings));
    LeastSquaresCallEnd end;
    end.fit = leastSquaresFrom(call, call, settings, currentValues(call), settings.maxEvaluations, true);
    const LeastSquaresResult& r = end.fit;
    std::vector<std::string> summary = closingLines(r.evaluations, r.cost, r.stopReason);
    for (const std::string& line : boundEndLines(FittedVector(call, r.values), r.values)) summary.push_back(line);
    for (const std::string& line : activeConstraintLines(call.additions().constraints, r.values)) summary.push_back(line);
    end.uncertainty = finishMethod(call, settings, r.values, r.iterations, summary);
    return end;
}

void leastSquaresCall(FitCall& call, const MethodSettings& settings)
{
    leastSquaresCallEnd(call, settings);
}

}  // namespace sepdrin
