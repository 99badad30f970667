// The file "sepdrin35.jnt" of a joint folder, in the grammar of "sepdrin35.cfg":
//   member = <folder>                         the members, in the order of the joint residuals (20 at most)
//   share = <name> <name> ...                 each named value one value in every member that fits it
//   link = <member>.<name> <member>.<name> ... one value for a group of entries
//   weight = <member> <w>                     the member's cost counts w times (default 1, from 1E-6 to 1E6)
//   value = <name> <start> <min> <max>        a free value of the joint problem itself
//   tie = <member>.<name> = <expression>      a member's value computed from the others
// A slip stops the call with one listing line that names the line and the entry.
#pragma once

#include "engine/fitting/uncertainties.h"

#include <string>
#include <vector>

namespace sepdrin {

inline constexpr int kMostJointMembers = 20;
// The range of a member's weight: its cost stays a number whatever the members' costs.
inline constexpr double kLeastJointWeight = 1e-6, kMostJointWeight = 1e6;

// "<member>.<name>": a value of one member.
struct JointEntry {
    std::string member;
    std::string name;
    std::string text() const { return member + "." + name; }
};

struct JointFile {
    struct Member {
        int line = 0;
        std::string name;    // as the file gives it
        std::string folder;  // the member's folder, the joint folder's path put before a relative one
        double weight = 1.0;
    };
    struct Share {
        int line = 0;
        std::vector<std::string> names;
    };
    struct Link {
        int line = 0;
        std::vector<JointEntry> entries;
    };
    struct Value {
        int line = 0;
        std::string name;
        double start = 0.0, low = 0.0, high = 0.0;
    };
    struct Tie {
        int line = 0;
        JointEntry target;
        std::string expression;
    };
    std::vector<Member> members;
    std::vector<Share> shares;
    std::vector<Link> links;
    std::vector<Value> values;
    std::vector<Tie> ties;

    // The member of that name, or -1.
    int memberIndex(const std::string& name) const;
};

// Reads and checks the file of `folder` as far as it stands alone (the members' folders exist, no
// folder is named twice under two names, and none is itself a joint folder). Throws EngineStop with the listing line of the first slip.
JointFile readJointFile(const std::string& folder);

// The name of a fitted value in the chain, "sepdrin35.ou3" and the joint file: thickness_N,
// roughness_N, Nb1_N, Nb2_N (N the line from 1), coef, resolution, background_S (S the spectrum).
std::string fittedValueName(const FittedParameter& p);
// The unit a fitted value is counted in: values of one link group share it.
std::string fittedValueUnit(const FittedParameter& p);
// Every value name a layer table of `lines` lines may fit.
std::vector<std::string> possibleValueNames(std::size_t lines);

// " sepdrin35.jnt line <n>: <text>".
std::string jointSlip(int line, const std::string& text);

}  // namespace sepdrin
