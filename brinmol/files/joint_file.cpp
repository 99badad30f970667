#include "brinmol/files/joint_file.h"

#include "brinmol/files/fit_numbers.h"
#include "brinmol/files/fit_parameter_file.h"
#include "brinmol/files/fit_ranges.h"
#include "brinmol/files/fit_result_file.h"
#include "brinmol/files/model_additions_file.h"
#include "brinmol/files/uncertainty_file.h"
#include "common/file_io.h"
#include "engine/files/key_value_lines.h"
#include "platform/paths.h"
#include "platform/trim.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

namespace brinmol {

namespace {

bool nameSlip(const std::string& member, std::string& why)
{
    if (member.empty()) why = "A member needs a name.";
    else if (member.find_first_of(" \t.#=\\/") != std::string::npos)
        why = "The member name \"" + member + "\" holds a blank, \".\", \"#\", \"=\" or a slash: the joint file names "
              "values as <member>.<name>.";
    return !why.empty();
}

bool sameCell(const JointCell& a, const JointCell& b) { return a == b; }

bool isShared(const JointSetup& setup, const std::string& name)
{
    for (const auto& names : setup.shares)
        if (std::find(names.begin(), names.end(), name) != names.end()) return true;
    return false;
}

// Groups left with fewer than two entries go.
void dropSmallGroups(JointSetup& setup)
{
    std::erase_if(setup.links, [](const std::vector<JointCell>& g) { return g.size() < 2; });
    std::erase_if(setup.shares, [](const std::vector<std::string>& s) { return s.empty(); });
}

void leaveGroups(JointSetup& setup, const JointCell& cell)
{
    for (auto& group : setup.links) std::erase_if(group, [&](const JointCell& c) { return sameCell(c, cell); });
}

}  // namespace

std::string memberWeight(const JointSetup& setup, const std::string& member)
{
    for (const JointWeight& w : setup.weights)
        if (w.member == member) return w.weight;
    return "1";
}

std::string setMemberWeight(JointSetup& setup, const std::string& member, const std::string& weight)
{
    const std::optional<double> w = typedNumber(weight);
    if (!w || !(*w >= kLeastJointWeight && *w <= kMostJointWeight))
        return "The weight of " + member + " is \"" + weight + "\": a weight is a number from 1E-6 to 1E6.";
    std::erase_if(setup.weights, [&](const JointWeight& x) { return x.member == member; });
    if (*w != 1.0) setup.weights.push_back({member, weight});
    return {};
}

std::string addMember(JointSetup& setup, const std::string& member)
{
    std::string why;
    if (nameSlip(member, why)) return why;
    if (std::find(setup.members.begin(), setup.members.end(), member) != setup.members.end())
        return "The member " + member + " is in the joint fit already.";
    if (setup.members.size() >= size_t(kMostJointMembers))
        return "A joint fit holds " + std::to_string(kMostJointMembers) + " members at most.";
    setup.members.push_back(member);
    return {};
}

void removeMember(JointSetup& setup, const std::string& member)
{
    std::erase(setup.members, member);
    std::erase_if(setup.weights, [&](const JointWeight& w) { return w.member == member; });
    for (auto& group : setup.links) std::erase_if(group, [&](const JointCell& c) { return c.member == member; });
    dropSmallGroups(setup);
}

std::string valueUnit(const std::string& name)
{
    for (const char* length : {"thickness_", "roughness_"})
        if (name.rfind(length, 0) == 0) return "length";
    if (name.rfind("Nb1_", 0) == 0 || name.rfind("Nb2_", 0) == 0) return "Nb";
    if (name.rfind("background_", 0) == 0) return "background";
    return name;  // coef, resolution, a joint value
}

std::string linkCells(JointSetup& setup, const std::vector<JointCell>& cells)
{
    if (cells.size() < 2) return "Choose at least two values to link: cells of the grid, in one or more members.";
    for (size_t i = 0; i < cells.size(); ++i)
        if (std::find(cells.begin(), cells.begin() + std::ptrdiff_t(i), cells[i]) != cells.begin() + std::ptrdiff_t(i))
            return cells[i].text() + " is chosen twice: a value is linked once.";
    for (const JointCell& c : cells) {
        if (isShared(setup, c.name))
            return c.text() + " is shared across members: unlink it before linking it to other values.";
        if (valueUnit(c.name) != valueUnit(cells.front().name))
            return "Only values of one kind are linked: " + cells.front().text() + " and " + c.text() + " are not.";
    }
    for (const JointCell& c : cells) leaveGroups(setup, c);
    dropSmallGroups(setup);
    setup.links.push_back(cells);
    return {};
}

void unlinkCells(JointSetup& setup, const std::vector<JointCell>& cells)
{
    for (const JointCell& c : cells) {
        leaveGroups(setup, c);
        for (auto& names : setup.shares) std::erase(names, c.name);
    }
    dropSmallGroups(setup);
}

std::string shareCells(JointSetup& setup, const std::vector<JointCell>& cells)
{
    if (cells.empty()) return "Choose the values to share across members: cells of the grid.";
    std::vector<std::string> fresh;
    for (const JointCell& c : cells)
        if (!isShared(setup, c.name) && std::find(fresh.begin(), fresh.end(), c.name) == fresh.end()) fresh.push_back(c.name);
    for (const std::string& name : fresh)
        for (auto& group : setup.links) std::erase_if(group, [&](const JointCell& c) { return c.name == name; });
    dropSmallGroups(setup);
    if (!fresh.empty()) setup.shares.push_back(fresh);
    return {};
}

std::string groupLabel(const JointSetup& setup, const JointCell& cell)
{
    for (size_t g = 0; g < setup.links.size(); ++g)
        for (const JointCell& c : setup.links[g])
            if (sameCell(c, cell)) return "L" + std::to_string(g + 1);
    return isShared(setup, cell.name) ? "shared" : std::string();
}

std::string fittedValueText(const FitSetup& setup, const std::string& name)
{
    if (name == "coef") return platform::trimBlanks(setup.coef);
    if (name == "resolution") return platform::trimBlanks(setup.angularSpread);
    const std::pair<const char*, int> columns[] = {
        {"thickness_", ThicknessColumn}, {"roughness_", RoughnessColumn}, {"Nb1_", Nb1Column}, {"Nb2_", Nb2Column}};
    for (const auto& [prefix, column] : columns) {
        if (name.rfind(prefix, 0) != 0) continue;
        const std::optional<double> line = typedNumber(name.substr(std::string(prefix).size()));
        if (!line || *line < 1 || *line > double(setup.layers.size())) return {};
        return platform::trimBlanks(setup.layers[size_t(*line) - 1][size_t(column)]);
    }
    return {};
}

JointMember readJointMember(const std::string& jointFolder, const std::string& member)
{
    JointMember m;
    m.name = member;
    m.folder = common::pathInFolder(jointFolder, member);
    std::string bytes;
    const std::string parameters = platform::joinPath(m.folder, kFitParameterFileName);
    if (!common::readWholeFile(parameters, bytes)) {
        m.problem = "no fit parameter file " + parameters;
        return m;
    }
    if (std::string why = readFitParameterText(bytes, m.setup); !why.empty()) {
        m.problem = parameters + ": " + why;
        return m;
    }
    std::string result;
    if (staleResultRefusal(m.folder).empty() &&
        common::readWholeFile(platform::joinPath(m.folder, kFitResultFileName), result))
        m.fitted = readFitResultText(result, m.setup).empty();
    UncertaintyFile uncertainties;
    const bool haveUncertainties = m.fitted && readCurrentUncertainties(m.folder, uncertainties).empty();
    if (haveUncertainties) {
        m.points = std::to_string(uncertainties.points);
        m.reducedCost = generalText(uncertainties.reducedCost);
    }
    ModelAdditions additions;
    std::string additionBytes;
    if (common::readWholeFile(platform::joinPath(m.folder, kModelAdditionsFileName), additionBytes))
        readModelAdditionsText(additionBytes, additions);
    ComponentAdditions components;
    readComponentAdditionsText(additionBytes, components);
    // A value the member's own additions tie is no fitted value: it is not offered for linking.
    auto tied = [&](const std::string& name) {
        return std::any_of(additions.ties.begin(), additions.ties.end(), [&](const TieAddition& t) { return t.name == name; });
    };
    // The Nb of a leaflet's line follows from the leaflet: no value of its own either.
    auto leafletNb = [&](const std::string& name) {
        for (const LeafletAddition& l : components.leaflets)
            for (int line : {l.line, l.line + 1})
                for (const char* nb : {"Nb1_", "Nb2_"})
                    if (name == nb + std::to_string(line)) return true;
        return false;
    };
    // After a fit, a component's value as its uncertainty file gives it.
    auto fittedText = [&](const std::string& name, const std::string& start) {
        if (haveUncertainties)
            for (const UncertaintyEntry& e : uncertainties.entries)
                if ((e.line > 0 ? e.name + "_" + std::to_string(e.line) : e.name) == name) return generalText(e.value);
        return start;
    };
    for (const AdditionValue& v : additionValues(m.setup)) {
        if (tied(v.name) || leafletNb(v.name)) continue;
        std::string text = fittedValueText(m.setup, v.name);
        if (v.name.rfind("background_", 0) == 0) {
            const BackgroundAddition& b = additions.background[v.name == "background_2" ? 1 : 0];
            if (!b.fit) continue;
            text = b.value;
            if (haveUncertainties)
                for (const UncertaintyEntry& e : uncertainties.entries)
                    if (e.name == "background" && "background_" + std::to_string(e.line) == v.name) text = generalText(e.value);
        }
        m.valueNames.push_back(v.name);
        m.valueTexts.push_back(text);
    }
    // The components' fitted values, in the engine's order: free values, solvents, leaflets.
    auto component = [&](const std::string& name, bool fitted, const std::string& start) {
        if (!fitted || tied(name)) return;
        m.valueNames.push_back(name);
        m.valueTexts.push_back(fittedText(name, start));
    };
    for (const FreeValueAddition& v : components.values) {
        const std::optional<double> low = typedNumber(v.min), high = typedNumber(v.max);
        component(v.name, low && high && *low < *high, v.value);
    }
    for (const SolventAddition& s : components.solvents) component("solvent_" + std::to_string(s.line), s.fit, s.fraction);
    for (const LeafletAddition& l : components.leaflets)
        component("area_per_molecule_" + std::to_string(l.line), l.fit, l.area);
    return m;
}

std::vector<std::string> jointValueNames(const std::vector<JointMember>& members)
{
    std::vector<std::string> names;
    for (const JointMember& m : members)
        for (const std::string& n : m.valueNames)
            if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    return names;
}

std::string readJointFolder(const std::string& jointFolder, JointSetup& setup)
{
    setup = JointSetup{};
    const std::string path = platform::joinPath(jointFolder, kJointFileName);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return {};
    std::string bytes;
    if (!common::readWholeFile(path, bytes)) return "The joint file " + path + " cannot be opened.";
    if (std::string why = readJointText(bytes, setup); !why.empty())
        return "The joint file " + path + " cannot be read whole:\r\n" + why;
    return {};
}

std::string writeJointFolder(const std::string& jointFolder, const JointSetup& setup)
{
    const std::string path = platform::joinPath(jointFolder, kJointFileName);
    std::error_code error;
    if (std::filesystem::exists(platform::joinPath(jointFolder, kFitParameterFileName), error))
        return "The folder " + jointFolder + " holds a fit parameter file " + kFitParameterFileName +
               ": it is a model folder, not a joint folder. Choose an empty folder, or one that holds " +
               kJointFileName + ".";
    std::string existing, why;
    if (std::filesystem::exists(path, error) && !common::readWholeFile(path, existing, &why))
        return "The joint file " + path + " cannot be read:\r\n" + why;
    if (!common::replaceFile(path, updatedJointText(existing, setup), &why))
        return "The joint file cannot be written:\r\n" + path + "\r\n" + why;
    return {};
}

std::string makeMemberFolder(const std::string& jointFolder, const std::string& member, const FitSetup& model,
                             const std::string& modelFolder)
{
    std::string why;
    if (nameSlip(member, why)) return why;
    const std::string folder = platform::joinPath(jointFolder, member);
    std::error_code error;
    if (std::filesystem::exists(folder, error)) return "The folder " + folder + " is there already: choose another name.";
    for (auto check : {checkTypedNumbers, checkTypedRanges, checkFitParameterWidths})
        if (std::string slip = check(model); !slip.empty()) return slip;
    if (std::string slip = checkResultNames(model, folder); !slip.empty()) return slip;
    if (!std::filesystem::create_directories(folder, error))
        return "The member's folder cannot be made:\r\n" + folder + "\r\n" + error.message();
    const std::string parameters = platform::joinPath(folder, kFitParameterFileName);
    if (!common::replaceFile(parameters, formatFitParameterFile(model), &why))
        return "The fit parameter file cannot be written:\r\n" + parameters + "\r\n" + why;
    // The model's additions (fronting medium, backgrounds, ranges, priors, ties) go with it.
    std::string additions;
    if (common::readWholeFile(platform::joinPath(modelFolder, kModelAdditionsFileName), additions)) {
        const std::string copy = platform::joinPath(folder, kModelAdditionsFileName);
        if (!common::replaceFile(copy, additions, &why)) return "The model additions cannot be written:\r\n" + copy + "\r\n" + why;
    }
    return {};
}

}  // namespace brinmol
