// Joint fits: the call, the least squares and the evolution on the joint residual vector, the
// uncertainties from its Jacobian, and the files of the members and of the joint folder.
#include "engine/joint/joint_fit.h"

#include "engine/calls/method_end.h"
#include "common/file_io.h"
#include "common/fit_folder_lock.h"
#include "common/fixed_fields.h"
#include "engine/files/chain_file.h"
#include "engine/files/listing.h"
#include "engine/files/method_progress.h"
#include "engine/files/result_files.h"
#include "engine/calls/evolution_call.h"
#include "engine/fitting/constraints.h"
#include "engine/fitting/island_evolution.h"
#include "engine/calls/stop_file.h"
#include "engine/joint/joint_methods.h"
#include "engine/model/worker_pool.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace sepdrin {

namespace {

int threads()
{
    // At least one thread, even where the evaluation thread count is 0 or below.
    return std::max(1, reflectivity::evaluationThreads());
}

// The kind of a joint value, for the size of its difference step and the units of its file:
// its first entry's, a joint file's own value a coef's.
ParameterKind kindOf(const JointProblem& problem, std::size_t value)
{
    const JointValue& v = problem.values()[value];
    if (v.entries.empty()) return ParameterKind::Coef;
    // Each entry pairs a member index with an index into that member's fitted values, and the kind
    // is read from that member's parameter list.
    const auto& [m, j] = v.entries.front();
    return problem.members()[static_cast<std::size_t>(m)].parameters[static_cast<std::size_t>(j)].kind;
}

// The joint problem as the island search sees it: the joint cost at the free values, each island
// on residuals of its own; after each epoch the progress and the stop file.
class JointIslands : public IslandSearchHooks {
public:
    // The problem, the function and the full vector are held by reference, so they must outlive
    // the object; `full` supplies every value that is not free.
    JointIslands(JointProblem& problem, JointFunction& function, const std::vector<double>& full, MethodStop* stop)
        : problem_(problem), function_(function), full_(full), stop_(stop)
    {
    }
    double cost(const double* x, int island) override
    {
        // A stop request answers kNoCost before any evaluation, so islands still running give up
        // their work quickly.
        if (stopRequested(stop_)) return kNoCost;
        // The buffers are per thread, so islands on different threads never share residual
        // storage, and each thread reuses its buffers from call to call.
        thread_local std::vector<double> t, costs;
        const std::vector<double> joint = problem_.withFree(full_, x);
        // The island index picks that island's own residual storage in the function; a failed
        // evaluation reaches searchCost as NaN.
        return searchCost(function_.at(joint.data(), island, t, costs) ? jointSumOfSquares(t) : NAN);
    }
    void forEachIsland(int count, const std::function<void(int)>& work) override { forEachIslandOnThreads(count, work); }
    // Reports the generations done and allowed; returning false ends the search once a stop is
    // requested.
    bool epochDone(const IslandEpoch& epoch) override
    {
        ProgressReport::setSteps(epoch.generations, epoch.generationsAllowed);
        return !stopRequested(stop_);
    }

private:
    JointProblem& problem_;
    JointFunction& function_;
    const std::vector<double>& full_;
    MethodStop* stop_;
};

// The joint listing's description of the problem: members, weights, links and shares, the joint
// file's own values and ties.
std::vector<std::string> problemLines(const JointProblem& problem)
{
    std::vector<std::string> lines{freeLine({"Joint fit of", freeItem(static_cast<long long>(problem.members().size())),
                                             "members :", kJointFileName})};
    for (const JointMember& m : problem.members())
        lines.push_back(freeLine({"Member", m.name, ": weight", freeItem(m.weight) + ",",
                                  freeItem(static_cast<long long>(m.names.size())), "fitted values"}));
    // Only a value with two or more entries gets a Linked line, which names every entry after the
    // first as member.value; a value with no entries is the joint file's own and is shown with its
    // start and bounds; a value with one entry writes nothing.
    for (const JointValue& v : problem.values()) {
        if (v.entries.size() > 1) {
            std::string line = " Linked           : " + v.name + " =";
            for (std::size_t e = 1; e < v.entries.size(); ++e) {
                const JointMember& m = problem.members()[static_cast<std::size_t>(v.entries[e].first)];
                line += " " + m.name + "." + m.names[static_cast<std::size_t>(v.entries[e].second)];
            }
            lines.push_back(line);
        } else if (v.entries.empty()) {
            lines.push_back(" Joint value      : " + v.name + " from " + freeItem(v.start) + " within " + freeItem(v.low) +
                            " " + freeItem(v.high));
        }
    }
    for (const JointFile::Tie& tie : problem.file().ties)
        lines.push_back(" Tied             : " + tie.target.text() + " = " + tie.expression);
    return lines;
}

// s² of the joint residuals `t` (no fit terms), by the rule of every fit: each member's points
// counted as often as its weight counts its cost, its priors' terms left out.
double jointReducedCost(const JointProblem& problem, const JointFunction& function, const std::vector<double>& t,
                        std::size_t moving)
{
    // `t` holds each member's block in turn, and only the first memberPoints(m) residuals of a
    // block are points. `at` moves past the whole block, prior terms included. Two members of 100
    // points at weight 1 and 50 at weight 2 count 200 points; with 3 moving values s² is cost /
    // 197.
    double cost = 0.0, points = 0.0;
    std::size_t at = 0;
    for (std::size_t m = 0; m < problem.members().size(); ++m) {
        const int n = problem.memberPoints(m);
        // The bound on t.size() keeps the sum inside `t` if it is shorter than the blocks.
        for (std::size_t i = at; i < at + static_cast<std::size_t>(n) && i < t.size(); ++i) cost += t[i] * t[i];
        // The block size is read from island 0's residuals, the only island the callers evaluate
        // here.
        at += static_cast<std::size_t>(function.memberResiduals(0, m).count());
        points += problem.members()[m].weight * static_cast<double>(n);
    }
    return reducedCostOfPoints(cost, points, moving);
}

// The listing lines of a member's reading, kept until its call's listing takes them: start()
// where the reading opened its first data file, which is where the listing is created.
struct MemberReading : CollectedLines {
    // Set only by start(), so the listing is created only for a reading that opened a data file.
    bool started = false;
    bool start() override { return started = true; }
};

// Each member's problem read with its data through the joint problem, and its listing written as
// a single call writes it: the reading's lines, the opening part and the lines of its model
// additions. A member's slip ends its listing with the slip's line and stops the call.
void readMembers(JointProblem& problem, MemberCalls& calls, const MethodSettings& settings,
                 const std::string& headerLine, std::vector<std::string>& notes)
{
    for (std::size_t m = 0; m < calls.size(); ++m) {
        FitCall& call = *calls[m];
        MemberReading reading;
        // The reading's lines in the listing, created where the reading began it.
        auto writeReading = [&] {
            if (reading.started && !call.listing().create())
                throw EngineStop{stopLine(" Cannot create the fit listing sepdrin35.out", {})};
            for (const std::string& line : reading.lines) call.listing().line(line);
        };
        try {
            bool sigmaMessage = false;
            // The inner catch writes the reading's lines before rethrowing, so the outer catch's
            // stop line comes after them in the member's listing.
            try {
                problem.readMemberParameters(m);
                // The member's earlier uncertainty file is removed before its data are read.
                call.removeEarlierUncertainties();
                // The result says whether the reading produced a sigma message; takeProblem
                // receives it with the member's problem.
                sigmaMessage = problem.readMemberData(m, reading);
            } catch (const EngineStop&) {
                writeReading();
                throw;
            }
            writeReading();
            call.takeProblem(problem.members()[m].problem, sigmaMessage, headerLine);
            writeAdditionLines(call, settings);
        } catch (const EngineStop& stop) {
            // A failing member ends its own listing and closes it. The rethrow prefixes the
            // member's name, as in " Member A:" followed by the stop line, and so stops the joint
            // call; members after it are not read.
            call.listing().writeStop(stop.line);
            call.listing().close();
            throw EngineStop{" Member " + problem.members()[m].name + ":" + stop.line};
        }
    }
    // Runs only after every member has been read; its notes go to the joint listing.
    problem.dataRead(notes);
}

}  // namespace

// One thread and island 0 on the given options. NaN where the values give no residuals. Every free
// joint value counts as moving.
double jointReducedCost(JointProblem& problem, const ResidualOptions& plain, const std::vector<double>& values)
{
    JointFunction function(problem, plain, 1);
    std::vector<double> t, memberCosts;
    if (!function.at(values.data(), 0, t, memberCosts)) return NAN;
    return jointReducedCost(problem, function, t, problem.freeIndices().size());
}

JointLeastSquares jointLeastSquares(JointProblem& problem, const MethodSettings& settings,
                                    const std::vector<double>& start, long long maxEvaluations)
{
    JointLeastSquares result;
    result.values = start;
    const std::vector<std::size_t> free = problem.freeIndices();
    JointFunction function(problem, fitResidualOptions(settings), threads());
    // With nothing free the start is evaluated once and returned. The stop reason tells an empty
    // value list apart from values that are all held.
    if (free.empty()) {
        std::vector<double> t, costs;
        result.ok = function.at(start.data(), 0, t, costs);
        result.cost = jointSumOfSquares(t);
        result.evaluations = 1;
        result.stopReason = problem.values().empty() ? "no value is fitted" : "every fitted value is held at its bound";
        return result;
    }
    std::vector<double> x;
    // The search works on the free values only, in freeIndices order; their bounds and kinds
    // follow below in the same order.
    for (std::size_t v : free) x.push_back(start[v]);
    BoundedResiduals residuals;
    for (std::size_t v : free) {
        residuals.low.push_back(problem.values()[v].low);
        residuals.high.push_back(problem.values()[v].high);
        residuals.kinds.push_back(kindOf(problem, v));
    }
    residuals.count = function.count();
    // Each trial point of free values is spread into a full joint vector from `start`, and the
    // batch is evaluated together.
    residuals.atEach = [&](const std::vector<std::vector<double>>& points, std::vector<std::vector<double>>& t,
                           std::vector<char>& ok) {
        std::vector<std::vector<double>> joint;
        for (const std::vector<double>& point : points) joint.push_back(problem.withFree(start, point.data()));
        function.atEach(joint, t, ok);
    };
    const BoundedMinimum found = boundedLeastSquares(residuals, x, maxEvaluations);
    // Copies the shared end fields of the search into the result; `values` is then set to the full
    // joint vector.
    static_cast<LeastSquaresEnd&>(result) = found;
    result.values = problem.withFree(start, found.x.data());
    return result;
}

JointEvolution jointEvolution(JointProblem& problem, const MethodSettings& settings)
{
    JointEvolution result;
    problem.setBounds(true);
    const std::vector<double> full = problem.start();
    const std::vector<std::size_t> free = problem.freeIndices();
    result.values = full;
    // With nothing free the start is returned with a default end.
    if (free.empty()) return result;
    std::vector<double> low, high;
    for (std::size_t v : free) {
        low.push_back(problem.values()[v].low);
        high.push_back(problem.values()[v].high);
    }
    MethodStop* stop = MethodStop::ofThisThread();
    // One residual set per island, so islands evaluating at once do not share storage.
    JointFunction function(problem, fitResidualOptions(settings), kIslands);
    JointIslands islands(problem, function, full, stop);
    const IslandSearchResult found = searchIslands(low, high, evolutionPopulation(settings, free.size()), settings, islands);
    result.values = problem.withFree(full, found.best.data());
    static_cast<EvolutionEnd&>(result) = evolutionEnd(found, stop);
    // The polish keeps to the bounds of the fit parameter files.
    problem.setBounds(false);
    return result;
}

JointUncertainties jointUncertainties(JointProblem& problem, const ResidualOptions& plain, const std::vector<double>& best)
{
    JointUncertainties u;
    u.free = problem.freeIndices();
    const std::size_t p = u.free.size();
    // The curvature at a minimum on a member's constraint is taken on both sides of it.
    ResidualOptions unconstrained = plain;
    // Constraints are switched off only for this Jacobian; the options passed in are left
    // unchanged.
    unconstrained.constraints = false;
    JointFunction function(problem, unconstrained, threads());
    // The points are the best first, then +h and −h for each free value: index 1 + 2k is up and 2
    // + 2k is down, so p = 2 gives 5 evaluations, 2p + 1.
    std::vector<std::vector<double>> points{best};
    std::vector<double> steps(p);
    for (std::size_t k = 0; k < p; ++k) {
        // The step size depends on the value's kind and its size at the best.
        steps[k] = differenceStep(kindOf(problem, u.free[k]), best[u.free[k]]);
        for (double sign : {1.0, -1.0}) {
            points.push_back(best);
            points.back()[u.free[k]] += sign * steps[k];
        }
    }
    std::vector<std::vector<double>> t;
    std::vector<char> ok;
    function.atEach(points, t, ok);
    u.points = problem.points();
    // Without residuals at the best, the cost and s² are NaN.
    u.cost = ok[0] ? jointSumOfSquares(t[0]) : NAN;
    u.reducedCost = ok[0] ? jointReducedCost(problem, function, t[0], p) : NAN;
    Uncertainties covariance;
    covariance.parameters.resize(p);
    const int n = function.count();
    // A failed or non-finite best gives an empty Jacobian with every column marked as having no
    // effect, so every value comes out undetermined.
    if (!ok[0] || !allFinite(t[0])) {
        covarianceFromJacobian({}, 0, std::vector<bool>(p, true), NAN, covariance);
    } else {
        // The residuals' own scale, R/σ of every point, as for a single fit.
        double weight = 0.0;
        // Sums w·(R/σ)² over each member's spectra, two in a double fit and one otherwise. A point
        // with R = 0.5 and σ = 0.05 in a member of weight 2 adds 2·100 = 200 before the root.
        for (const JointMember& m : problem.members())
            for (int number = 1; number <= (m.problem.settings().isDoubleFit() ? 2 : 1); ++number) {
                const Spectrum& sp = m.problem.spectrum(number);
                for (std::size_t i = 0; i < sp.r.size(); ++i) weight += m.weight * std::pow(sp.r[i] / sp.sigma[i], 2);
            }
        weight = std::sqrt(weight);
        std::vector<double> jacobian(static_cast<std::size_t>(n) * p, 0.0);
        std::vector<bool> noEffect(p, false);
        // Column k starts at k·n, so the Jacobian is column-major. A failed side, or a column
        // jacobianColumn rejects, marks the value as having no effect.
        for (std::size_t k = 0; k < p; ++k)
            if (!jacobianColumn(ok[1 + 2 * k] && ok[2 + 2 * k], t[1 + 2 * k], t[2 + 2 * k], steps[k], weight, n,
                                jacobian.data() + k * static_cast<std::size_t>(n)))
                noEffect[k] = true;
        covarianceFromJacobian(jacobian, n, noEffect, u.reducedCost, covariance);
    }
    // σ and determined are copied in freeIndices order, which is the order the file and
    // finishJoint index them by.
    for (std::size_t k = 0; k < p; ++k) {
        u.sigma.push_back(covariance.parameters[k].sigma);
        u.determined.push_back(covariance.parameters[k].determined);
    }
    u.correlation = covariance.correlation;
    return u;
}

std::string jointUncertaintyFileText(const JointProblem& problem, const JointUncertainties& u, const std::vector<double>& best)
{
    FieldWriter fields;
    const std::size_t p = u.free.size();
    // The header is the point count in I6, p in I6, a space and s² in E12.5, with CRLF line ends
    // like the rest.
    std::string text = common::fortranI(u.points, 6) + common::fortranI(static_cast<long long>(p), 6) + " " +
                       fields.e(u.reducedCost, 12, 5) + "\r\n";
    for (std::size_t k = 0; k < p; ++k) {
        const JointValue& v = problem.values()[u.free[k]];
        const ParameterKind kind = kindOf(problem, u.free[k]);
        // Thickness and roughness are written in F10.3 and other values in F10.6; a name shorter
        // than 10 is padded to 10, and a longer one is kept whole.
        const bool layerUnits = kind == ParameterKind::Thickness || kind == ParameterKind::Roughness;
        std::string name = v.name;
        if (name.size() < 10) name.resize(10, ' ');
        // A background in E12.5, as a single fit's file writes it.
        const std::string value = kind == ParameterKind::Background ? fields.e(best[u.free[k]], 12, 5)
                                                                     : fields.f(best[u.free[k]], 10, layerUnits ? 3 : 6);
        // The line field is 0 for every joint value, since a joint value belongs to no single
        // layer line.
        text += common::fortranI(0, 5) + " " + name + " " + value + " " +
                (u.determined[k] ? fields.e(u.sigma[k], 12, 5) : std::string("undetermined")) + "\r\n";
    }
    for (std::size_t j = 0; j < p; ++j) {
        std::string row;
        // Each entry is a space and an F6.3 field, seven characters in all, row j at j·p.
        for (std::size_t k = 0; k < p; ++k) row += " " + common::fortranF(u.correlation[j * p + k], 6, 3);
        text += row + "\r\n";
    }
    return text;
}

void writeJointFile(const JointProblem& problem, const std::string& name, const std::string& text)
{
    // Replaces the named file in the joint folder; a failure stops the call with the file's name.
    if (!common::replaceFile(platform::joinPath(problem.folder(), name), text))
        throw EngineStop{" Cannot create file : " + name};
}

void finishJoint(JointProblem& problem, MemberCalls& calls, const MethodSettings& settings, FitListing& listing,
                 const std::vector<double>& best, long long counter, const std::vector<std::string>& summary)
{
    // The fit's options without the fit terms, so costs and s² are those of the measured points.
    ResidualOptions plain = fitResidualOptions(settings);
    plain.fitTerms = false;
    const JointUncertainties u = jointUncertainties(problem, plain, best);
    JointFunction function(problem, plain, 1);
    std::vector<double> t, memberCosts;
    const bool evaluated = function.at(best.data(), 0, t, memberCosts);
    std::vector<std::vector<double>> x;
    // Each member's fitted values at the best, in that member's own order.
    problem.memberValues(best.data(), 0, x);
    // Each member's values as linear functions of the free joint values near the best: their
    // covariance is A·C·Aᵀ of the joint covariance C.
    const std::size_t p = u.free.size();
    // slope[m][j][k] holds ∂(member m's value j)/∂(free joint value k): the matrix A of A·C·Aᵀ.
    std::vector<std::vector<std::vector<double>>> slope(problem.members().size());
    for (std::size_t m = 0; m < problem.members().size(); ++m)
        slope[m].assign(x[m].size(), std::vector<double>(p, 0.0));
    for (std::size_t k = 0; k < p; ++k) {
        // The step is relative with a floor: a value of 50 gives 5e-5, and a value of 0 gives
        // 1e-9.
        const double h = 1e-6 * std::max(std::abs(best[u.free[k]]), 1e-3);
        std::vector<double> up = best, down = best;
        up[u.free[k]] += h;
        down[u.free[k]] -= h;
        std::vector<std::vector<double>> xu, xd;
        problem.memberValues(up.data(), 0, xu);
        problem.memberValues(down.data(), 0, xd);
        for (std::size_t m = 0; m < x.size(); ++m)
            for (std::size_t j = 0; j < x[m].size(); ++j) {
                const double d = (xu[m][j] - xd[m][j]) / (2.0 * h);
                // A slope under 1e-9 counts as none, so a member value that does not depend on
                // joint value k takes neither σ nor an undetermined mark from it.
                slope[m][j][k] = std::abs(d) < 1e-9 ? 0.0 : d;
            }
    }
    FieldWriter fields;
    const int jointPoints = problem.points();
    // The joint cost is combined from the member costs, and is NaN where the best could not be
    // evaluated.
    const double jointCost = evaluated ? jointCostOf(problem, memberCosts) : NAN;
    std::vector<std::string> memberLines, activeLines;
    for (std::size_t m = 0; m < problem.members().size(); ++m) {
        JointMember& member = problem.members()[m];
        FitCall& call = *calls[m];
        const Values v = member.vector->valuesAt(x[m].data());
        // The member's progress model at its values, with its share of the cost and residuals, or
        // NaN and null when the evaluation failed.
        const FitCall::ProgressModel model = progressModelAt(call, v, counter, evaluated ? memberCosts[m] : NAN,
                                                             evaluated ? &function.memberResiduals(0, m) : nullptr);
        // The member's own uncertainty file, its σ and correlations those of the joint covariance.
        Uncertainties own = computeUncertainties(call, v, plain);
        // `own` supplies the member's value layout, its own s² and its tied values. Only its first
        // q σ, determined flags and correlations are replaced from the joint covariance, q being
        // the smaller of its parameter count and the member's value count.
        const std::size_t q = std::min(own.parameters.size(), x[m].size());
        std::vector<double> cov(q * q, 0.0);
        std::vector<bool> determined(q, true);
        // cov[a][b] = Σ_k Σ_l A[a][k]·A[b][l]·r_kl·σ_k·σ_l, which is A·C·Aᵀ with C_kl =
        // r_kl·σ_k·σ_l; terms with no slope or with an undetermined joint value are skipped.
        for (std::size_t a = 0; a < q; ++a) {
            for (std::size_t k = 0; k < p; ++k)
                if (slope[m][a][k] != 0.0 && !u.determined[k]) determined[a] = false;
            for (std::size_t b = 0; b < q; ++b) {
                double c = 0.0;
                for (std::size_t k = 0; k < p; ++k) {
                    if (slope[m][a][k] == 0.0 || !u.determined[k]) continue;
                    for (std::size_t l = 0; l < p; ++l) {
                        if (slope[m][b][l] == 0.0 || !u.determined[l]) continue;
                        c += slope[m][a][k] * slope[m][b][l] * u.correlation[k * p + l] * u.sigma[k] * u.sigma[l];
                    }
                }
                cov[a * q + b] = c;
            }
        }
        for (std::size_t a = 0; a < q; ++a) {
            ParameterUncertainty& pu = own.parameters[a];
            // A determined value also needs a positive variance; otherwise its σ is written as 0.
            pu.determined = determined[a] && cov[a * q + a] > 0.0;
            pu.sigma = pu.determined ? std::sqrt(cov[a * q + a]) : 0.0;
        }
        for (std::size_t a = 0; a < q; ++a)
            for (std::size_t b = 0; b < q; ++b) {
                // The diagonal is 1. Off the diagonal, 0 where either value is undetermined;
                // otherwise cov over σ_a·σ_b, clamped to [−1, 1] against rounding.
                double r = a == b ? 1.0 : 0.0;
                if (a != b && own.parameters[a].determined && own.parameters[b].determined)
                    r = std::clamp(cov[a * q + b] / (own.parameters[a].sigma * own.parameters[b].sigma), -1.0, 1.0);
                // Indexed with the stride of own.parameters, so any entries past q keep
                // computeUncertainties' values.
                own.correlation[a * own.parameters.size() + b] = r;
            }
        // Runs after the σ are replaced, so tied values propagate the joint σ.
        tiedUncertainties(call, v, own);
        // The member's line counts its measured points. `reduced` below is the member's own s²,
        // not the joint one.
        const int n = problem.memberPoints(m);
        // The member's own s², as its uncertainty file writes it.
        const double reduced = own.reducedCost;
        // Progress is settled before the closing lines of the member's listing.
        call.settleProgress();
        for (const std::string& line : heldValueLines(*member.vector)) call.listing().line(line);
        for (const std::string& line : summary) call.listing().line(line);
        // A member's constraint met at the end, in its listing and, naming its file, in the joint one.
        for (std::string line : activeConstraintLines(call.additions().constraints, v)) {
            call.listing().line(line);
            // In the joint listing the model additions file gets the member's name after "(", as
            // "(A/" followed by the file name, so each line says which member's file holds the
            // constraint.
            const std::size_t file = line.find("(" + std::string(kModelAdditionsFileName));
            if (file != std::string::npos) line.insert(file + 1, member.name + "/");
            activeLines.push_back(line);
        }
        for (const std::string& line : derivedNbLines(call, v)) call.listing().line(line);
        std::vector<LayerLine> derived;
        if (call.additions().hasComponents() && componentLines(call, v, derived)) call.profileWith(derived);
        call.listing().line(" Joint fit        : " + problem.folder() + ", member " + member.name + ", weight " +
                            freeItem(member.weight));
        call.listing().line(" Joint cost       :" + fields.cost(jointCost, 15, 6) + ", this member" +
                            fields.cost(model.cost, 15, 6));
        // Writes the member's result with the uncertainty text built from the joint covariance.
        call.finishWith(model, uncertaintyFileText(own));
        memberLines.push_back(freeLine({"Member", member.name, ":", freeItem(static_cast<long long>(n)), "points, cost"}) +
                              fields.cost(model.cost, 15, 6) + ", reduced cost" + fields.cost(reduced, 12, 5));
    }
    for (const std::string& line : memberLines) listing.line(line);
    for (const std::string& line : summary) listing.line(line);
    for (const std::string& line : activeLines) listing.line(line);
    // The reduced cost counts each member's points as often as its weight: the count it divides
    // by is named when weights make it differ from the points measured.
    double weightedPoints = 0.0;
    // Two members of 100 points at weight 1 and 50 at weight 2 give 200 weighted points. The line
    // then reads " over 200 weighted points (150 measured)"; with all weights 1 it reads " over
    // 150 points".
    for (std::size_t m = 0; m < problem.members().size(); ++m)
        weightedPoints += problem.members()[m].weight * static_cast<double>(problem.memberPoints(m));
    std::string over = " over " + std::to_string(jointPoints) + " points";
    if (weightedPoints != static_cast<double>(jointPoints))
        over = " over " + freeItem(weightedPoints) + " weighted points (" + std::to_string(jointPoints) + " measured)";
    listing.line(" Joint cost       :" + fields.cost(jointCost, 15, 6) + ", reduced cost" +
                 fields.cost(u.reducedCost, 12, 5) + over);
    // The joint uncertainty file is written first, then the end line, then status 2; status 1 was
    // written before the method ran.
    writeJointFile(problem, kUncertaintyFileName, jointUncertaintyFileText(problem, u, best));
    listing.line(" End of the joint fit");
    writeJointFile(problem, kStatusFileName, "2\r\n");
}

void jointCall(JointProblem& problem, MemberCalls& calls, const MethodSettings& settings, FitMethod method,
               FitListing& listing)
{
    for (const std::string& line : problemLines(problem)) listing.line(line);
    std::vector<std::string> notes;
    // All members are read before any method line is written; a failure in any member stops the
    // whole call.
    readMembers(problem, calls, settings, methodHeader(method), notes);
    for (const std::string& line : notes) listing.line(line);
    for (const JointValue& v : problem.values())
        if (v.held())
            listing.line(" Held at bound    : " + v.name + " = " + freeItem(v.low) + ", where its min and max meet");
    const std::string line = methodLine(methodName(method), settings);
    listing.line(line);
    // The smearing of each member in its own listing, each different one once in the joint one.
    std::vector<std::string> smearings;
    // Every member's listing gets the method line, the sigma check and its smearing; the joint
    // listing gets each different smearing line once.
    for (const std::unique_ptr<FitCall>& call : calls) {
        call->listing().line(line);
        checkFileSigmas(*call, settings);
        const std::string smearing = smearingLine(*call, settings);
        call->listing().line(smearing);
        if (std::find(smearings.begin(), smearings.end(), smearing) == smearings.end()) {
            smearings.push_back(smearing);
            listing.line(smearing);
        }
    }
    writeJointFile(problem, kStatusFileName, "1\r\n");
    if (method == FitMethod::LeastSquares) {
        // For least squares the counter passed on is the iteration count.
        const JointLeastSquares r = jointLeastSquares(problem, settings, problem.start(), settings.maxEvaluations);
        finishJoint(problem, calls, settings, listing, r.values, r.iterations,
                    closingLines(r.evaluations, r.cost, r.stopReason));
        return;
    }
    if (method == FitMethod::Evolution) {
        const JointEvolution found = jointEvolution(problem, settings);
        std::vector<std::string> summary =
            evolutionLines(found, evolutionPopulation(settings, problem.freeIndices().size()), settings);
        // A stopped evolution is finished at its best without a polish, counted in generations.
        if (found.stopped) {
            for (const std::string& line : evolutionClosingLines(found, nullptr)) summary.push_back(line);
            finishJoint(problem, calls, settings, listing, found.values, found.generations, summary);
            return;
        }
        // The polish starts from the evolution's values, under the polish's own evaluation budget;
        // the counter adds its iterations to the generations.
        const JointLeastSquares polished = jointLeastSquares(problem, settings, found.values, polishEvaluations(found, settings));
        for (const std::string& line : evolutionClosingLines(found, &polished)) summary.push_back(line);
        finishJoint(problem, calls, settings, listing, polished.values, found.generations + polished.iterations, summary);
        return;
    }
    // Any method other than least squares or evolution goes to the joint sampling.
    jointSampling(problem, calls, settings, listing);
}

bool runJoint(const std::string& folder, FitMethod method)
{
    const std::string listingPath = platform::joinPath(folder, "sepdrin35.out");
    // Writes the stop line to a new listing in the joint folder and returns false.
    auto refuse = [&](const std::string& line) {
        FitListing listing(listingPath);
        listing.writeStop(line);
        listing.close();
        return false;
    };
    std::error_code error;
    // A fit parameter file in the folder refuses the joint call. If the check itself fails,
    // `exists` reports false and the call goes on.
    if (std::filesystem::exists(platform::nativePath(platform::joinPath(folder, "sepdrin35.in")), error))
        return refuse(stopLine(" A joint folder holds no fit parameter file :", {kJointFileName, "sepdrin35.in"}));
    MethodSettings settings;
    std::unique_ptr<JointProblem> problem;
    try {
        settings = readMethodSettings(folder, method);
        problem = std::make_unique<JointProblem>(folder, settings);
    } catch (const EngineStop& stop) {
        return refuse(stop.line);
    }
    // Each member's folder marked as a fit's for the call: none is fitted meanwhile by another
    // program, nor is this fit mixed with one already running there.
    std::vector<std::unique_ptr<common::FitFolderLock>> marks;
    // The marks stay alive until return, so every member folder stays marked for the whole call. A
    // refusal on a later member releases the earlier marks when the vector is destroyed.
    for (const JointMember& m : problem->members()) {
        marks.push_back(std::make_unique<common::FitFolderLock>(m.folder));
        if (!marks.back()->held()) return refuse(stopLine(" A fit runs in the folder of member :", {m.name}));
    }
    MemberCalls calls;
    // One call per member, in the members' order, which the member indices of readMembers and
    // finishJoint rely on.
    for (const JointMember& m : problem->members()) calls.push_back(std::make_unique<FitCall>(m.folder));
    ProgressReport running;
    StopFileWatch stop(folder);
    FitListing listing(listingPath);
    // Stops raised inside are written by runWritingStop; the result says whether the call ran
    // through.
    const bool ran = runWritingStop(listing, [&] {
        if (!listing.create()) throw EngineStop{" Cannot create file : sepdrin35.out"};
        jointCall(*problem, calls, settings, method, listing);
    });
    // The listings are closed and the stop file removed whether the call ran through or stopped.
    listing.close();
    for (const std::unique_ptr<FitCall>& call : calls) call->listing().close();
    stop.remove();
    return ran;
}

}  // namespace sepdrin
