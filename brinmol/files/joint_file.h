// A joint fit as the fitting program sees it: the joint file "sepdrin35.jnt" of a joint folder
// (its members, weights, shared names and link groups; value and tie lines are kept as they
// stand), the editing of its links by cells of the window's grid, and what each member's own
// files say (its data file, its fitted values, the points and reduced cost of the last fit).
#pragma once

#include "brinmol/files/fit_setup.h"
#include "engine/files/joint_file.h"

#include <string>
#include <vector>

namespace brinmol {

inline constexpr const char* kJointFileName = "sepdrin35.jnt";
// The joint file's reader and writer, and the set-up the window shows and edits of it, are the
// engine library's (engine/files/joint_file.h).
using sepdrin::JointCell;
using sepdrin::JointSetup;
using sepdrin::JointWeight;
using sepdrin::kLeastJointWeight;
using sepdrin::kMostJointMembers;
using sepdrin::kMostJointWeight;
using sepdrin::readJointText;
using sepdrin::updatedJointText;

// The weight of a member as the file gives it, "1" when it gives none.
std::string memberWeight(const JointSetup& setup, const std::string& member);
// A member's weight set: a number from 1E-6 to 1E6, or a refusal naming the member; "1" drops its line.
std::string setMemberWeight(JointSetup& setup, const std::string& member, const std::string& weight);

// A member added (refused: a name already there, a name with a blank, "." or "#", a 21st member)
// or removed, with its weight and its entries of the link groups.
std::string addMember(JointSetup& setup, const std::string& member);
void removeMember(JointSetup& setup, const std::string& member);

// The unit a value is counted in (lengths, Nb, coef, resolution, background): values of one
// group share it.
std::string valueUnit(const std::string& name);

// The selected cells made one value: they leave the groups they were in and form a new one.
// Refused (nothing changed): fewer than two cells, a cell given twice, cells of different units, a
// cell whose name is shared across members.
std::string linkCells(JointSetup& setup, const std::vector<JointCell>& cells);
// Each cell out of its link group (a group left with one entry goes), and the names of the cells
// no longer shared.
void unlinkCells(JointSetup& setup, const std::vector<JointCell>& cells);
// The names of the cells shared across members (one "share" line for the new ones); every link
// entry of those names leaves its group, as a value is in one group only.
std::string shareCells(JointSetup& setup, const std::vector<JointCell>& cells);

// The group a cell is in, as the grid shows it beside its value: "L1", "L2", ... by the link
// groups' order, "shared" for a shared name; empty when none.
std::string groupLabel(const JointSetup& setup, const JointCell& cell);

// What a member's folder says.
struct JointMember {
    std::string name;     // as the joint file names it
    std::string folder;   // the member's folder, the joint folder's path before a relative name
    std::string problem;  // why its fit parameter file cannot be read; empty when it can
    FitSetup setup;       // its fit parameter file, the last fit's values put in when there is one
    bool fitted = false;  // its result file is the last fit's
    std::string points, reducedCost;  // texts from its uncertainty file; empty before a fit
    std::vector<std::string> valueNames;  // the values it fits, in the engine's order (none its additions tie)
    std::vector<std::string> valueTexts;  // their values, Nb in the grid's unit (10-6 A-2)
};
JointMember readJointMember(const std::string& jointFolder, const std::string& member);

// The value of a fitted value's name in a set-up, as its box or cell holds it.
std::string fittedValueText(const FitSetup& setup, const std::string& name);

// The rows of the values grid: every name some member fits, in the order the members give them.
std::vector<std::string> jointValueNames(const std::vector<JointMember>& members);

// The joint folder's file read (`setup` empty when there is none yet): an empty text, or why it
// cannot be read, naming the file.
std::string readJointFolder(const std::string& jointFolder, JointSetup& setup);
// The joint file written through the file writer, its lines the window does not show kept.
// Refused when the folder holds a fit parameter file (a joint folder is no model folder).
std::string writeJointFolder(const std::string& jointFolder, const JointSetup& setup);

// A new member's folder `member` in the joint folder, holding the fit parameter file of `model`
// (the fitting window's set-up, checked as "Start Fit" checks it) and a copy of the model
// folder's additions when it has them. Refused, nothing made: the folder there already, a slip
// of the name, a slip of the set-up.
std::string makeMemberFolder(const std::string& jointFolder, const std::string& member, const FitSetup& model,
                             const std::string& modelFolder);

}  // namespace brinmol
