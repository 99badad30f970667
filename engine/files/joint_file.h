// The file "sepdrin35.jnt" of a joint folder, in the grammar of "sepdrin35.cfg":
//   member = <folder>                         the members, in the order of the joint residuals (20 at most)
//   share = <name> <name> ...                 each named value one value in every member that fits it
//   link = <member>.<name> <member>.<name> ... one value for a group of entries
//   weight = <member> <w>                     the member's cost counts w times (default 1, from 1E-6 to 1E6)
//   value = <name> <start> <min> <max>        a free value of the joint problem itself
//   tie = <member>.<name> = <expression>      a member's value computed from the others
// A slip stops the call with one listing line that names the line and the entry.
// Beside the engine's reader, what the fitting program's joint window holds of the file (its
// members, weights, shares and links, as the file gives them), read by the same line grammar and
// written back keeping the lines the window does not show.
#pragma once

#include <functional>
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

// A word split at its last point into "<member>.<name>": false when it has no point, or none
// with text on both sides.
bool splitJointEntry(const std::string& word, JointEntry& entry);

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

// What the caller checks of each member as its line is read, after the line itself passed
// (`file` holds the members before it); it throws EngineStop to refuse the member.
using JointMemberCheck = std::function<void(const JointFile& file, const JointFile::Member& member)>;

// Reads the file's text, the folder of a relative member put under `folder`. Throws EngineStop
// with the listing line of the first slip; a member line's slips, `check`'s among them, come
// in the order of the lines, before those of the other keys.
JointFile readJointFileText(const std::string& bytes, const std::string& folder, const JointMemberCheck& check = {});

// Reads and checks the file of `folder` as far as it stands alone (the members' folders exist, no
// folder is named twice under two names, and none is itself a joint folder). Throws EngineStop with the listing line of the first slip.
JointFile readJointFile(const std::string& folder);

// " sepdrin35.jnt line <n>: <text>".
std::string jointSlip(int line, const std::string& text);

// One value of one member as the joint window's grid shows it: "<member>.<name>", the name as
// "sepdrin35.ou3" gives it.
struct JointCell {
    std::string member, name;
    std::string text() const { return member + "." + name; }
    bool operator==(const JointCell&) const = default;
};

struct JointWeight {
    std::string member, weight;  // the weight as the file gives it
};

// What the window shows and edits of the joint file, in the file's order.
struct JointSetup {
    std::vector<std::string> members;
    std::vector<JointWeight> weights;
    std::vector<std::vector<std::string>> shares;  // each line's names
    std::vector<std::vector<JointCell>> links;     // each group's entries
};

// Reads the file's text by the engine's grammar (the settings files' lines: CR LF or LF, "#"
// comments, a byte-order mark; "<member>.<name>" split at the last point). Lines of other keys
// ("value", "tie") are left to the engine. Returns an empty text, or the first line the window cannot read ("line 4:
// ..."), the lines before it read.
std::string readJointText(const std::string& bytes, JointSetup& setup);

// The file's text after the window changed `setup`, CR LF: a member, weight, share or link line
// that still says what `setup` holds stays as it stood (its comment too), one that no longer
// does goes, and the new ones follow the last line of their kind (the file's end when it has
// none); comments, blank lines and lines of other keys stay where they are.
std::string updatedJointText(const std::string& existing, const JointSetup& setup);

}  // namespace sepdrin
