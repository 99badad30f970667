// The joint problem: the members' fit problems, the joint values (the members' fitted values with
// links and shares merged, the joint file's own values, the tied entries left out) and the one
// joint residual vector, the members' residuals joined in member order, each scaled by √w. It is
// read from a joint folder and writes nothing: a joint call (joint_fit.h) reads through it.
#pragma once

#include "engine/files/listing.h"
#include "engine/fitting/least_squares.h"
#include "engine/joint/joint_file.h"
#include "engine/problem/fit_problem.h"

#include <memory>
#include <string>
#include <vector>

namespace sepdrin {

// One member: its fit problem, its fitted values and where each comes from.
struct JointMember {
    std::string name;
    std::string folder;
    double weight = 1.0;
    // Its fit parameter file and model additions, then, once read, its data too.
    FitProblem problem;
    std::vector<FittedParameter> parameters;  // as the member fits them
    std::vector<std::string> names;           // of each, as the chain names them
    std::vector<int> source;                  // joint value of each, or −1 − tie when tied
    std::unique_ptr<FittedVector> vector;     // after the data are read
};

// One value of the joint problem.
struct JointValue {
    std::string name;                      // "<member>.<name>" of its first entry, or the joint file's name
    std::vector<std::pair<int, int>> entries;  // (member, fitted value of the member)
    int groupLine = 0;                     // the joint file's line of its link or share, 0 alone
    double start = 0.0, low = 0.0, high = 0.0;
    bool held() const { return !(low < high); }
};

class JointTies;

class JointProblem {
public:
    // Reads the joint file and every member's fit parameter file and model additions, and checks
    // the links, shares and ties against the members' fitted values, before any data is read.
    // Throws EngineStop with the one listing line of a slip. Nothing is written.
    JointProblem(std::string folder, const MethodSettings& settings);
    ~JointProblem();

    // Reads every member's problem again with its data, then the joint values' starts and
    // bounds; listing lines for starts that differ within a group go to `notes`. A member's slip
    // throws EngineStop with " Member <name>:" before its line. Nothing is written.
    void readData(std::vector<std::string>& notes);
    // The same in its steps, for a call that acts between them (member by member: the fit
    // parameter file alone, with its names checked against the engine's own files, then the
    // model additions and the data, their listing lines to `listing`, which returns whether the
    // zero-σ line was among them), then the end once every member is read.
    void readMemberParameters(std::size_t m);
    bool readMemberData(std::size_t m, ListingLines& listing);
    void dataRead(std::vector<std::string>& notes);
    // The joint values' bounds (`finite`: as a search that needs every bound) and starts.
    void setBounds(bool finite);

    const std::string& folder() const { return folder_; }
    const JointFile& file() const { return file_; }
    std::vector<JointMember>& members() { return members_; }
    const std::vector<JointMember>& members() const { return members_; }
    const std::vector<JointValue>& values() const { return values_; }
    // The joint values that move (bounds that do not meet), by index into values().
    std::vector<std::size_t> freeIndices() const;
    std::vector<double> start() const;  // every joint value at its start
    // Every joint value with the free ones at `x`.
    std::vector<double> withFree(const std::vector<double>& full, const double* x) const;

    // Each member's fitted values at the joint values `joint` (ties applied): `memberX` gets one
    // vector a member. `slot` picks the ties' evaluator (one a thread).
    void memberValues(const double* joint, int slot, std::vector<std::vector<double>>& memberX);
    // The points of every member (both spectra of a double fit counted), and of all.
    int memberPoints(std::size_t m) const;
    int points() const;
    // Evaluators of the ties, for `slots` threads at once.
    void makeSlots(int slots);
    const MethodSettings& settings() const { return settings_; }

private:
    std::string folder_;
    MethodSettings settings_;
    JointFile file_;
    std::vector<JointMember> members_;
    std::vector<JointValue> values_;
    std::vector<std::unique_ptr<JointTies>> ties_;
};

// The one joint residual vector on every thread: Residuals of each member a slot.
class JointFunction {
public:
    JointFunction(JointProblem& problem, const ResidualOptions& options, int slots);
    int count() const { return count_; }
    int slots() const { return static_cast<int>(residuals_.size()) - 1; }
    // At the joint values `joint`, the members in turn on `slot`: the joined residuals in `t`,
    // each member's plain share of the cost (before its weight) in `memberCosts`. False when the
    // values give no residuals.
    bool at(const double* joint, int slot, std::vector<double>& t, std::vector<double>& memberCosts);
    // At each of `points` (every joint value), side by side on the threads: a member whose values
    // at a point are those of points[0] is not computed again there, and one whose coef or
    // background alone moved keeps its curves of points[0].
    void atEach(const std::vector<std::vector<double>>& points, std::vector<std::vector<double>>& t,
                std::vector<char>& ok);
    // The joint cost Σ w·cost at the joint values `joint` on `slot`, as the joint listing gives it
    // (on the plain cost: the end of a fit); NaN where the values give no residuals.
    double cost(const double* joint, int slot);
    // The residuals of member `m` on `slot`, with its model curves of their last evaluation.
    const Residuals& memberResiduals(int slot, std::size_t m) const { return residuals_[static_cast<std::size_t>(slot)][m]; }

private:
    // Member m's residuals at its fitted values x on the residuals of `set` (a slot, or the set of
    // atEach's first point), scaled by √w into t. With `sameCurves` its curves of the last
    // evaluation on that set serve (only its coef or background moved).
    bool member(std::size_t m, const std::vector<double>& x, std::size_t set, double* t, double& cost,
                bool sameCurves = false);
    // Member m's values at `x` differ from those at `base` in its coef or backgrounds alone.
    bool curvesKept(std::size_t m, const std::vector<double>& x, const std::vector<double>& base) const;

    JointProblem& problem_;
    // [set][member]: a set a slot, and a last set for atEach's first point.
    std::vector<std::vector<Residuals>> residuals_;
    std::vector<int> offset_;                        // of each member's residuals in the joint vector
    std::vector<double> root_;                       // √w
    int count_ = 0;
};

// Σ t².
double jointSumOfSquares(const std::vector<double>& t);
// Σ w·cost of the members' shares of the cost `memberCosts` (before their weights): the joint cost.
double jointCostOf(const JointProblem& problem, const std::vector<double>& memberCosts);

}  // namespace sepdrin
