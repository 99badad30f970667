// The joint problem and its residual vector.
#include "engine/joint/joint_problem.h"

#include "engine/calls/method_end.h"
#include "common/fixed_fields.h"
#include "engine/files/fit_parameters.h"
#include "engine/files/listing.h"
#include "engine/files/model_additions.h"
#include "engine/fitting/ties.h"
#include "engine/model/expression.h"
#include "engine/model/kernel.h"
#include "engine/model/worker_pool.h"
#include "engine/problem/problem_folder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace sepdrin {

namespace {

// Throws an EngineStop whose line jointSlip builds from the joint file's line number and the text;
// it never returns, so every check below that calls it ends the whole reading there.
[[noreturn]] void slip(int line, const std::string& text)
{
    throw EngineStop{jointSlip(line, text)};
}

// The tie of the member's own model additions that sets the value `name`, or none.
const Tie* memberTie(const JointMember& member, const std::string& name)
{
    // Returns the first of the member's own model-addition ties whose target, written by
    // valueName, equals `name`; the order of that list decides which tie is reported when several
    // match.
    for (const Tie& tie : member.problem.additions().ties)
        if (valueName(tie.parameter) == name) return &tie;
    return nullptr;
}

// "member <m>'s sepdrin35.mdl ties it (line <n>)".
std::string tiedByMember(const JointMember& member, const Tie& tie)
{
    return "member " + member.name + "'s " + kModelAdditionsFileName + " ties it (line " + std::to_string(tie.line) + ")";
}

// The model additions of a member's folder, read as the methods past the step search read them,
// and how its data files are read.
void readMemberAdditions(const JointMember& member, FitProblem& problem, const MethodSettings& settings)
{
    // The cost kind picks how the additions are read: the flag is true only for chi-squared cost.
    // The data read options then carry the σ choice, true only when settings.dq is Sigma, and the
    // method point limit.
    readProblemAdditions(member.folder, problem, settings.cost == CostKind::Chi2);
    problem.readDataAs({true, settings.dq == DqKind::Sigma, kMaxMethodPoints});
}

}  // namespace

// Plain Σ t² over the vector; an empty vector gives 0.
double jointSumOfSquares(const std::vector<double>& t)
{
    double sum = 0.0;
    for (double x : t) sum += x * x;
    return sum;
}

// Weights each member's own cost by its joint weight: weights 1 and 2 on costs 3 and 4 give 3 + 8
// = 11. memberCosts must hold one entry for each member, in member order.
double jointCostOf(const JointProblem& problem, const std::vector<double>& memberCosts)
{
    double cost = 0.0;
    for (std::size_t m = 0; m < problem.members().size(); ++m) cost += problem.members()[m].weight * memberCosts[m];
    return cost;
}

// The ties of the joint file, evaluated in their order after each move: one evaluator a thread,
// each with the values its expressions read. An expression reads any member's values
// (`<member>.<name>`, fitted or not) and the joint file's own values.
class JointTies {
public:
    // Builds one table of named doubles: for each member, every value name its line count allows
    // and that parses, then its component values, then the joint file's own values. Each name is
    // defined in every tie expression as the address of its slot in vars_, so an evaluation reads
    // whatever apply last wrote there.
    JointTies(const JointFile& file, const std::vector<JointMember>& members, const std::vector<JointValue>& values,
              const std::vector<Values>& bases)
    {
        std::map<std::string, std::size_t> index;
        std::vector<std::pair<std::string, double>> named;
        for (std::size_t m = 0; m < members.size(); ++m) {
            const int lines = static_cast<int>(bases[m].lines.size());
            for (const std::string& name : possibleValueNames(bases[m].lines.size())) {
                FittedParameter p;
                if (!parseValueName(name, lines, members[m].problem.settings().isDoubleFit(), p)) continue;
                index[members[m].name + "." + name] = named.size();
                named.emplace_back(members[m].name + "." + name, valueOf(bases[m], p));
            }
            // The values of the member's components: its free values, solvents and leaflets.
            for (const FittedParameter& p : componentValueList(members[m].problem.additions())) {
                index[members[m].name + "." + valueName(p)] = named.size();
                named.emplace_back(members[m].name + "." + valueName(p), valueOf(bases[m], p));
            }
        }
        for (std::size_t v = 0; v < values.size(); ++v) {
            // Only the joint file's own values have no entries; their slots are refreshed from the
            // joint vector at each apply through jointVar_.
            if (!values[v].entries.empty()) continue;
            jointVar_.emplace_back(v, named.size());
            index[values[v].name] = named.size();
            named.emplace_back(values[v].name, values[v].start);
        }
        // The storage does not move once the parsers hold its addresses. It is written at every
        // evaluation, each thread's in its own evaluator: on whole cache lines of its own.
        storage_.assign(named.size() + 24, 0.0);
        void* start = storage_.data();
        std::size_t room = storage_.size() * sizeof(double);
        vars_ = static_cast<double*>(std::align(64, named.size() * sizeof(double), start, room));
        // Slots start at the members' base values and the joint values' starts. These are what a
        // name no move ever writes, such as an unfitted member value, reads for the whole fit.
        for (std::size_t i = 0; i < named.size(); ++i) vars_[i] = named[i].second;
        // fitted_ links each member's fitted position (m, j) to its slot, in member order and then
        // in the member's fitted order.
        for (std::size_t m = 0; m < members.size(); ++m)
            for (std::size_t j = 0; j < members[m].names.size(); ++j)
                fitted_.push_back({static_cast<int>(m), static_cast<int>(j), index.at(members[m].name + "." + members[m].names[j])});
        // targets_[i] belongs to file.ties[i]. The JointProblem constructor has already passed
        // each target through its find check before makeSlots builds this, so j is a fitted
        // position of member m.
        for (const JointFile::Tie& tie : file.ties) {
            const int m = file.memberIndex(tie.target.member);
            const auto& names = members[static_cast<std::size_t>(m)].names;
            const int j = static_cast<int>(std::find(names.begin(), names.end(), tie.target.name) - names.begin());
            targets_.push_back({m, j, index.at(tie.target.text())});
        }
        for (std::size_t i = 0; i < file.ties.size(); ++i) {
            const JointFile::Tie& tie = file.ties[i];
            Expression expression(true);
            try {
                // Every name is defined before the text is read, so an expression may name any
                // member value or joint value.
                for (std::size_t k = 0; k < named.size(); ++k) expression.define(named[k].first, &vars_[k]);
                expression.read(tie.expression);
                for (const std::string& used : expression.names()) {
                    // A member's own tie is worked out within its residuals, after the joint ties:
                    // here its value would be its start for the whole fit.
                    const std::size_t dot = used.rfind('.');
                    const int m = dot == std::string::npos ? -1 : file.memberIndex(used.substr(0, dot));
                    if (m >= 0)
                        if (const Tie* own = memberTie(members[static_cast<std::size_t>(m)], used.substr(dot + 1)))
                            slip(tie.line, "tie " + tie.target.text() + " reads " + used + ": " +
                                               tiedByMember(members[static_cast<std::size_t>(m)], *own) +
                                               "; write that expression here instead");
                    // The ties run in file order, so a target tied on this or a later line would
                    // still hold a stale value when read. Starting at `later = i` also refuses a
                    // tie that reads its own target.
                    for (std::size_t later = i; later < file.ties.size(); ++later)
                        if (file.ties[later].target.text() == used)
                            slip(tie.line, "tie " + tie.target.text() + " reads " + used + ", tied on this or a later line");
                }
                // One evaluation here, at the base values, so that an ExpressionError surfaces
                // while reading and is reported at the tie's line instead of during a fit.
                expression.value();
            } catch (const ExpressionError& error) {
                slip(tie.line, "tie " + tie.target.text() + ": " + error.what());
            }
            // expressions_[i], targets_[i] and file.ties[i] share one index, which apply relies
            // on.
            expressions_.push_back(std::move(expression));
        }
    }

    // Turns the joint vector into each member's fitted values. Positions fed from a joint value
    // are copied first. If the file has ties, the slots are then refreshed and the ties evaluated
    // in order, each result written both to its member position and to its slot, so later ties
    // read it. A failing expression gives NaN, which JointFunction::member refuses as a non-finite
    // value.
    void apply(const std::vector<JointMember>& members, const double* joint, std::vector<std::vector<double>>& x)
    {
        x.resize(members.size());
        for (std::size_t m = 0; m < members.size(); ++m) x[m].resize(members[m].source.size());
        for (const Fitted& f : fitted_) {
            const int source = members[static_cast<std::size_t>(f.member)].source[static_cast<std::size_t>(f.j)];
            // A negative source (−1 − i) marks a position set by joint tie i; it is filled in the
            // tie loop below.
            if (source < 0) continue;
            x[static_cast<std::size_t>(f.member)][static_cast<std::size_t>(f.j)] = joint[source];
        }
        // Without ties the slots are never read, so refreshing them is skipped.
        if (expressions_.empty()) return;
        for (const Fitted& f : fitted_) {
            const int source = members[static_cast<std::size_t>(f.member)].source[static_cast<std::size_t>(f.j)];
            if (source >= 0) vars_[f.var] = joint[source];
        }
        for (const auto& [value, var] : jointVar_) vars_[var] = joint[value];
        for (std::size_t i = 0; i < expressions_.size(); ++i) {
            const double v = expressions_[i].valueOrNan();
            const Fitted& t = targets_[i];
            x[static_cast<std::size_t>(t.member)][static_cast<std::size_t>(t.j)] = v;
            vars_[t.var] = v;
        }
    }

private:
    // One named slot fed from a member's fitted position j, or the target of a joint tie.
    struct Fitted {
        int member, j;
        std::size_t var;
    };
    std::vector<double> storage_;
    double* vars_ = nullptr;  // in storage_, from a cache line's start to well before its end
    std::vector<Expression> expressions_;
    std::vector<Fitted> fitted_, targets_;
    std::vector<std::pair<std::size_t, std::size_t>> jointVar_;  // (joint value, var)
};

// Reads the joint file, then each member's fit parameters and additions without data, so that
// shares, links and ties can be checked against the fitted names. It then builds the joint values:
// groups and lone entries in member order, then the file's own values. readData reads each member
// again with its data.
JointProblem::JointProblem(std::string folder, const MethodSettings& settings)
    : folder_(std::move(folder)), settings_(settings), file_(readJointFile(folder_))
{
    // Every member's fit parameter file, before any data is read.
    for (const JointFile::Member& fm : file_.members) {
        JointMember m;
        m.name = fm.name;
        m.folder = fm.folder;
        m.weight = fm.weight;
        // The file alone: the member's problem is read again with its data.
        try {
            m.problem.parameters() = readFitParameters(fm.folder);
            readMemberAdditions(m, m.problem, settings_);
        } catch (const EngineStop& stop) {
            // A member's error is reported at the member's line in the joint file, prefixed with
            // its name.
            slip(fm.line, "member " + fm.name + ":" + stop.line);
        }
        m.parameters = fittedValueList(m.problem, m.problem.lines());
        for (const FittedParameter& p : m.parameters) m.names.push_back(fittedValueName(p));
        // Source encoding: ≥ 0 is a joint value index, −1 − i is joint tie i (tie 2 gives −3), and
        // −2 is not yet assigned.
        m.source.assign(m.parameters.size(), -2);
        members_.push_back(std::move(m));
    }
    // Gives (member index, fitted position) of an entry. Otherwise it stops with the most precise
    // reason: the member ties it itself, it is a value of the member but not fitted, or it is no
    // value at all. Each path after the return ends in slip, so the lambda needs no final return.
    auto find = [&](int line, const JointEntry& e) {
        const JointMember& m = members_[static_cast<std::size_t>(file_.memberIndex(e.member))];
        const auto at = std::find(m.names.begin(), m.names.end(), e.name);
        if (at != m.names.end()) return std::make_pair(file_.memberIndex(e.member), static_cast<int>(at - m.names.begin()));
        if (const Tie* own = memberTie(m, e.name)) slip(line, e.text() + " is no fitted value: " + tiedByMember(m, *own));
        const std::vector<std::string> possible = possibleValueNames(m.problem.lines().size());
        if (std::find(possible.begin(), possible.end(), e.name) != possible.end())
            slip(line, e.text() + " is not fitted in member " + e.member);
        slip(line, e.text() + " is no value of member " + e.member);
    };

    // The groups of the shares and links; an entry in one at most.
    struct Group {
        int line = 0;
        std::vector<std::pair<int, int>> entries;
    };
    std::vector<Group> groups;
    std::map<std::pair<int, int>, std::size_t> groupOf;
    // Refuses an entry named twice in the group or already in an earlier group, and one counted in
    // a unit other than the group's first entry. The first entry is compared with itself. groupOf
    // records groups.size(), the index the group gets when it is pushed right after its entries
    // are added.
    auto add = [&](Group& g, std::pair<int, int> entry) {
        const std::string text = members_[static_cast<std::size_t>(entry.first)].name + "." +
                                 members_[static_cast<std::size_t>(entry.first)].names[static_cast<std::size_t>(entry.second)];
        if (std::find(g.entries.begin(), g.entries.end(), entry) != g.entries.end())
            slip(g.line, text + " is named twice in one group");
        const auto earlier = groupOf.find(entry);
        if (earlier != groupOf.end())
            slip(g.line, text + " is in two groups (lines " + std::to_string(groups[earlier->second].line) + " and " +
                             std::to_string(g.line) + ")");
        const auto& [m0, j0] = g.entries.empty() ? entry : g.entries.front();
        const FittedParameter& first = members_[static_cast<std::size_t>(m0)].parameters[static_cast<std::size_t>(j0)];
        const FittedParameter& p = members_[static_cast<std::size_t>(entry.first)].parameters[static_cast<std::size_t>(entry.second)];
        if (fittedValueUnit(p) != fittedValueUnit(first))
            slip(g.line, text + " is counted in " + fittedValueUnit(p) + ", the group's first entry " +
                             members_[static_cast<std::size_t>(m0)].name + "." +
                             members_[static_cast<std::size_t>(m0)].names[static_cast<std::size_t>(j0)] + " in " +
                             fittedValueUnit(first));
        groupOf[entry] = groups.size();
        g.entries.push_back(entry);
    };
    // Each name on a share line forms its own group of every member that fits it. "share a b" over
    // members M1 and M2 that both fit `a` gives the group {M1.a, M2.a}, and `b` is grouped
    // separately.
    for (const JointFile::Share& share : file_.shares) {
        for (const std::string& name : share.names) {
            Group g{share.line, {}};
            for (std::size_t m = 0; m < members_.size(); ++m) {
                const auto at = std::find(members_[m].names.begin(), members_[m].names.end(), name);
                if (at != members_[m].names.end()) add(g, {static_cast<int>(m), static_cast<int>(at - members_[m].names.begin())});
                // A member that ties the value itself would not share it, as a link to it is refused.
                else if (const Tie* own = memberTie(members_[m], name))
                    slip(share.line, "share " + name + ": " + tiedByMember(members_[m], *own));
            }
            if (g.entries.empty()) slip(share.line, "share " + name + ": no member fits it");
            groups.push_back(g);
        }
    }
    // A link names its entries explicitly, possibly with different names in each member; find
    // stops on any that is not fitted.
    for (const JointFile::Link& link : file_.links) {
        Group g{link.line, {}};
        for (const JointEntry& e : link.entries) add(g, find(link.line, e));
        groups.push_back(g);
    }
    // A joint tie's target must be fitted, outside every group and tied once; its source then
    // records the tie's index.
    for (std::size_t i = 0; i < file_.ties.size(); ++i) {
        const JointFile::Tie& tie = file_.ties[i];
        const auto entry = find(tie.line, tie.target);
        if (groupOf.count(entry)) slip(tie.line, "tie " + tie.target.text() + ": a linked or shared entry is not tied");
        int& source = members_[static_cast<std::size_t>(entry.first)].source[static_cast<std::size_t>(entry.second)];
        if (source != -2) slip(tie.line, "tie " + tie.target.text() + " is tied twice");
        source = -1 - static_cast<int>(i);
    }

    // The joint values: each group and each entry alone where the members first name them, then
    // the joint file's own.
    std::vector<int> valueOfGroup(groups.size(), -1);
    // Walking members and positions in order, the first entry of a group that is met creates the
    // joint value with all the group's entries, and later entries reuse its index. The value is
    // named after the group's first entry, which for a link is the entry written first.
    for (std::size_t m = 0; m < members_.size(); ++m) {
        for (std::size_t j = 0; j < members_[m].names.size(); ++j) {
            int& source = members_[m].source[j];
            if (source != -2) continue;
            const auto g = groupOf.find({static_cast<int>(m), static_cast<int>(j)});
            if (g != groupOf.end() && valueOfGroup[g->second] >= 0) {
                source = valueOfGroup[g->second];
                continue;
            }
            JointValue v;
            if (g != groupOf.end()) {
                v.entries = groups[g->second].entries;
                v.groupLine = groups[g->second].line;
                valueOfGroup[g->second] = static_cast<int>(values_.size());
            } else {
                v.entries = {{static_cast<int>(m), static_cast<int>(j)}};
            }
            const auto& [m0, j0] = v.entries.front();
            v.name = members_[static_cast<std::size_t>(m0)].name + "." + members_[static_cast<std::size_t>(m0)].names[static_cast<std::size_t>(j0)];
            source = static_cast<int>(values_.size());
            values_.push_back(v);
        }
    }
    // The file's own values have no entries, take start and bounds from the file, and come after
    // every member value, so member-fed indices stay unchanged.
    for (const JointFile::Value& fv : file_.values) {
        JointValue v;
        v.name = fv.name;
        v.groupLine = fv.line;
        v.start = fv.start;
        v.low = fv.low;
        v.high = fv.high;
        values_.push_back(v);
    }
    // The ties read as the file gives them, with the values of the fit parameter files.
    makeSlots(1);
}

JointProblem::~JointProblem() = default;

// One JointTies for each slot (at least one), so that each thread writes its own slots. The bases
// come from a member's vector once data is read, otherwise from its current values. Rebuilding
// re-reads every tie expression and re-runs its checks.
void JointProblem::makeSlots(int slots)
{
    std::vector<Values> bases;
    for (const JointMember& m : members_) bases.push_back(m.vector ? m.vector->base : currentValues(m.problem));
    ties_.clear();
    for (int i = 0; i < std::max(1, slots); ++i)
        ties_.push_back(std::make_unique<JointTies>(file_, members_, values_, bases));
}

// Re-reads each member's parameters and data in member order; an error names the member. dataRead
// then fixes bounds, starts and the point check.
void JointProblem::readData(std::vector<std::string>& notes)
{
    for (std::size_t m = 0; m < members_.size(); ++m) {
        CollectedLines listing;
        try {
            readMemberParameters(m);
            readMemberData(m, listing);
        } catch (const EngineStop& stop) {
            throw EngineStop{" Member " + members_[m].name + ":" + stop.line};
        }
    }
    dataRead(notes);
}

// The old vector is dropped before the problem is replaced; a new one is made only by
// readMemberData.
void JointProblem::readMemberParameters(std::size_t m)
{
    JointMember& member = members_[m];
    member.vector.reset();
    member.problem = FitProblem();
    readProblemParameters(member.folder, member.problem);
}

// The additions are read again because readMemberParameters replaced the problem. The start check
// refuses invalid start ties, and the vector is built from the values as read. The return value is
// whatever readProblemData reports.
bool JointProblem::readMemberData(std::size_t m, ListingLines& listing)
{
    JointMember& member = members_[m];
    readMemberAdditions(member, member.problem, settings_);
    FolderReading reading;
    reading.checkStart = refuseInvalidStartTies;
    const bool sigmaMessage = readProblemData(member.folder, member.problem, listing, reading);
    member.vector = std::make_unique<FittedVector>(member.problem, currentValues(member.problem));
    return sigmaMessage;
}

// Bounds are set allowing infinite values. For each value, every entry after the first is compared
// with the joint start, and each one that starts elsewhere gets a note.
void JointProblem::dataRead(std::vector<std::string>& notes)
{
    setBounds(false);
    for (const JointValue& v : values_) {
        for (std::size_t e = 1; e < v.entries.size(); ++e) {
            const auto& [m, j] = v.entries[e];
            const JointMember& member = members_[static_cast<std::size_t>(m)];
            const double own = member.vector->start()[static_cast<std::size_t>(j)];
            if (own != v.start) {
                notes.push_back(" Linked value     : " + v.name + " starts at " + freeItem(v.start) + ", not at " +
                                member.name + "." + member.names[static_cast<std::size_t>(j)] + " = " + freeItem(own));
            }
        }
    }
    // At least one point more than free values: 3 free values need 4 points, and with none free no
    // count is required.
    const std::size_t free = freeIndices().size();
    if (free > 0 && points() < static_cast<int>(free) + 1)
        throw EngineStop{" Too few points to fit: " + std::to_string(points()) + " points for " + std::to_string(free) +
                         " fitted values (at least " + std::to_string(free + 1) + ")"};
    // The evaluators are rebuilt on the bases of the vectors just made.
    makeSlots(1);
}

// Sets each member's own bounds, then gives each member-fed value the intersection of its entries'
// bounds. Bounds [0, 10] and [2, 20] give [2, 10], and a first-entry base of 12 then starts at 10.
// Joint file values keep the file's bounds.
void JointProblem::setBounds(bool finite)
{
    for (JointMember& m : members_) sepdrin::setBounds(m.problem, *m.vector, finite);
    for (JointValue& v : values_) {
        if (v.entries.empty()) continue;
        v.low = -HUGE_VAL;
        v.high = HUGE_VAL;
        for (const auto& [m, j] : v.entries) {
            const FittedVector& vector = *members_[static_cast<std::size_t>(m)].vector;
            v.low = std::max(v.low, vector.low[static_cast<std::size_t>(j)]);
            v.high = std::min(v.high, vector.high[static_cast<std::size_t>(j)]);
        }
        if (v.high < v.low) slip(v.groupLine, v.name + ": the bounds of its entries do not meet");
        const auto& [m0, j0] = v.entries.front();
        const JointMember& first = members_[static_cast<std::size_t>(m0)];
        v.start = std::clamp(valueOf(first.vector->base, first.parameters[static_cast<std::size_t>(j0)]), v.low, v.high);
    }
}

// The indices of the values that are not held, in index order; withFree packs its x in this same
// order.
std::vector<std::size_t> JointProblem::freeIndices() const
{
    std::vector<std::size_t> free;
    for (std::size_t v = 0; v < values_.size(); ++v)
        if (!values_[v].held()) free.push_back(v);
    return free;
}

std::vector<double> JointProblem::start() const
{
    std::vector<double> x;
    for (const JointValue& v : values_) x.push_back(v.start);
    return x;
}

// `full` must hold every joint value, and `x` one value for each free index in freeIndices order;
// held values keep their entries in `full`.
std::vector<double> JointProblem::withFree(const std::vector<double>& full, const double* x) const
{
    std::vector<double> all = full;
    std::size_t k = 0;
    for (std::size_t v = 0; v < values_.size(); ++v)
        if (!values_[v].held()) all[v] = x[k++];
    return all;
}

// `slot` must be below the number of evaluators last made by makeSlots.
void JointProblem::memberValues(const double* joint, int slot, std::vector<std::vector<double>>& memberX)
{
    ties_[static_cast<std::size_t>(slot)]->apply(members_, joint, memberX);
}

int JointProblem::memberPoints(std::size_t m) const
{
    const FitProblem& problem = members_[m].problem;
    // The second spectrum counts only in a double fit.
    return problem.spectrum(1).size() + (problem.settings().isDoubleFit() ? problem.spectrum(2).size() : 0);
}

int JointProblem::points() const
{
    int n = 0;
    for (std::size_t m = 0; m < members_.size(); ++m) n += memberPoints(m);
    return n;
}

// There are slots + 1 residual sets: one for each thread slot, and the last for the first point of
// atEach. Every set holds one residual object for each member, all sharing one SmearingGrids.
// offset_ places each member's residuals in the joint vector, and root_ holds √weight, so that a
// weight of 4 doubles the residuals and their squares sum to Σ w·cost.
JointFunction::JointFunction(JointProblem& problem, const ResidualOptions& options, int slots) : problem_(problem)
{
    problem_.makeSlots(slots);
    residuals_.resize(static_cast<std::size_t>(std::max(1, slots)) + 1);
    // One fine grid of the exact smearing for every set, and for the members on the same points.
    const auto grids = std::make_shared<SmearingGrids>();
    for (std::size_t set = 0; set < residuals_.size(); ++set)
        for (const JointMember& m : problem_.members()) residuals_[set].emplace_back(m.problem, options, grids);
    for (std::size_t m = 0; m < problem_.members().size(); ++m) {
        offset_.push_back(count_);
        count_ += residuals_[0][m].count();
        root_.push_back(std::sqrt(problem_.members()[m].weight));
    }
}

// Writes member m's residuals, scaled by √weight, at t for the member values x on residual set
// `set`, and returns its unweighted cost; jointCostOf applies the weight. It fails on non-finite
// input, on a failed evaluation, on a residual count other than the member's, or on a non-finite
// cost.
bool JointFunction::member(std::size_t m, const std::vector<double>& x, std::size_t set, double* t, double& cost,
                           bool sameCurves)
{
    thread_local std::vector<double> own, costs;
    const JointMember& member = problem_.members()[m];
    if (!allFinite(x)) return false;
    // The values set one by one on the member's base, as a single fit sets them (the residuals
    // apply the member's ties), in a copy of the thread's own: its lines are written at every
    // evaluation, in memory no other thread writes.
    thread_local Values v;
    v = member.vector->base;
    for (std::size_t j = 0; j < x.size(); ++j) setValue(v, member.vector->parameters[j], x[j]);
    // The members' layers are mostly shared: what a line gives at each k is taken from the
    // member evaluated before on this thread where the line is the same.
    const reflectivity::LinesShared shared;
    if (!residuals_[set][m].at(v, sameCurves, own, costs)) return false;
    cost = 0.0;
    for (double c : costs) cost += c;
    const std::size_t n = static_cast<std::size_t>(residuals_[0][m].count());
    if (own.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) t[i] = root_[m] * own[i];
    return std::isfinite(cost);
}

// True only when the member has no ties of its own and every value that differs from `base` is a
// Coef or Background. atEach then evaluates such a point with sameCurves on the set that holds the
// first point.
bool JointFunction::curvesKept(std::size_t m, const std::vector<double>& x, const std::vector<double>& base) const
{
    const JointMember& member = problem_.members()[m];
    if (!member.problem.additions().ties.empty()) return false;
    for (std::size_t j = 0; j < x.size(); ++j) {
        const ParameterKind kind = member.vector->parameters[j].kind;
        if (x[j] != base[j] && kind != ParameterKind::Coef && kind != ParameterKind::Background) return false;
    }
    return true;
}

// Stops at the first member that fails, so `t` may then be partly written; x is per thread and
// reused between calls.
bool JointFunction::at(const double* joint, int slot, std::vector<double>& t, std::vector<double>& memberCosts)
{
    thread_local std::vector<std::vector<double>> x;
    problem_.memberValues(joint, slot, x);
    t.resize(static_cast<std::size_t>(count_));
    memberCosts.assign(x.size(), 0.0);
    for (std::size_t m = 0; m < x.size(); ++m)
        if (!member(m, x[m], static_cast<std::size_t>(slot), t.data() + offset_[m], memberCosts[m])) return false;
    return true;
}

// NaN marks a failed evaluation.
double JointFunction::cost(const double* joint, int slot)
{
    std::vector<double> t, memberCosts;
    if (!at(joint, slot, t, memberCosts)) return NAN;
    return jointCostOf(problem_, memberCosts);
}

// Evaluates many joint points at once. All member values are worked out first on slot 0's
// evaluator, before any thread starts. Each member of the first point runs on the reserved last
// set; a member a point leaves unchanged copies those residuals. A member whose only change is
// coef or background reuses the first point's curves on that set, and every other member runs on
// its thread's own set.
void JointFunction::atEach(const std::vector<std::vector<double>>& points, std::vector<std::vector<double>>& t,
                           std::vector<char>& ok)
{
    const std::size_t members = problem_.members().size();
    const std::size_t first = residuals_.size() - 1;  // the set of the first point
    std::vector<std::vector<std::vector<double>>> x(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) problem_.memberValues(points[i].data(), 0, x[i]);
    t.assign(points.size(), std::vector<double>(static_cast<std::size_t>(count_)));
    std::vector<char> memberOk(points.size() * members, 1);
    auto run = [&](int blocks, const std::function<void(int, int)>& work) {
        // A single block or slot runs inline on slot 0.
        const int threads = std::min(slots(), blocks);
        if (threads <= 1)
            for (int b = 0; b < blocks; ++b) work(b, 0);
        else
            reflectivity::runBlocks(blocks, threads, work);
    };
    // The first point, each member on the first point's set.
    run(static_cast<int>(members), [&](int m, int) {
        double cost = 0.0;
        const std::size_t at = static_cast<std::size_t>(m);
        memberOk[at] = member(at, x[0][at], first, t[0].data() + offset_[at], cost);
    });
    // Then only the members whose values a point moves: those whose coef or background alone
    // moved on the first point's curves, each member's in turn in one block, the others each
    // in a block of its own.
    std::vector<std::vector<std::size_t>> kept(members);
    std::vector<std::pair<std::size_t, std::size_t>> computed;
    for (std::size_t i = 1; i < points.size(); ++i)
        for (std::size_t m = 0; m < members; ++m) {
            // A member unchanged from the first point is neither evaluated nor queued; its result
            // is copied at the end.
            if (x[i][m] == x[0][m]) continue;
            // Reuse needs a first-point evaluation that succeeded. For example, point 1 moving
            // only member 0's background joins kept[0], while point 2 moving member 1's other
            // values becomes the block (2, 1).
            if (memberOk[m] && curvesKept(m, x[i][m], x[0][m])) kept[m].push_back(i);
            else computed.emplace_back(i, m);
        }
    std::vector<std::size_t> keptMembers;
    for (std::size_t m = 0; m < members; ++m)
        if (!kept[m].empty()) keptMembers.push_back(m);
    run(static_cast<int>(keptMembers.size() + computed.size()), [&](int block, int slot) {
        double cost = 0.0;
        const std::size_t b = static_cast<std::size_t>(block);
        // All of one kept member's points run in one block, on the first point's set, so only this
        // block uses that member's residual object there.
        if (b < keptMembers.size()) {
            const std::size_t m = keptMembers[b];
            for (std::size_t i : kept[m])
                memberOk[i * members + m] = member(m, x[i][m], first, t[i].data() + offset_[m], cost, true);
            return;
        }
        const auto [i, m] = computed[b - keptMembers.size()];
        // A block's index in `memberOk` is i·members + m, so point 0's entries are simply indices
        // 0 to members − 1.
        memberOk[i * members + m] = member(m, x[i][m], static_cast<std::size_t>(slot), t[i].data() + offset_[m], cost);
    });
    ok.assign(points.size(), 1);
    // Unchanged members take the first point's residuals and status. A point is ok only when every
    // member succeeded for it.
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t m = 0; m < members; ++m) {
            if (i > 0 && x[i][m] == x[0][m]) {
                memberOk[i * members + m] = memberOk[m];
                const std::size_t n = static_cast<std::size_t>(residuals_[0][m].count());
                std::copy_n(t[0].begin() + offset_[m], n, t[i].begin() + offset_[m]);
            }
            if (!memberOk[i * members + m]) ok[i] = 0;
        }
    }
}

}  // namespace sepdrin
