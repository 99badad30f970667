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

// The kinds of line the window writes, in the order their new lines follow one another.
const char* const kKinds[] = {"member", "weight", "share", "link"};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A line's key and its value's words, read by the engine's own reader of the file: its comment
// and the blanks, tabs and carriage returns at either end dropped, a carriage return within it
// kept as the engine keeps it. Lines of no key (blank, a comment, no "=") are not in the list.
struct KeyLine {
    std::string key;
    std::vector<std::string> words;
};

std::map<int, KeyLine> keyLines(const std::string& bytes)
{
    std::map<int, KeyLine> lines;
    for (const sepdrin::KeyValueLine& l : sepdrin::keyValueLines(bytes))
        if (l.pair) lines[l.line] = KeyLine{l.key, sepdrin::valueWords(l.value)};
    return lines;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// The lines the setup makes, by kind, each "key = words".
std::map<std::string, std::vector<std::string>> setupLines(const JointSetup& setup)
{
    std::map<std::string, std::vector<std::string>> lines;
    for (const std::string& m : setup.members) lines["member"].push_back("member = " + m);
    for (const JointWeight& w : setup.weights) lines["weight"].push_back("weight = " + w.member + " " + w.weight);
    for (const auto& names : setup.shares) lines["share"].push_back("share = " + joined(names));
    for (const auto& group : setup.links) {
        std::vector<std::string> texts;
        for (const JointCell& c : group) texts.push_back(c.text());
        lines["link"].push_back("link = " + joined(texts));
    }
    return lines;
}

bool isKind(const std::string& key)
{
    return std::find_if(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return key == k; }) != std::end(kKinds);
}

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

std::string readJointText(const std::string& bytes, JointSetup& setup)
{
    setup = JointSetup{};
    for (const auto& [number, line] : keyLines(bytes)) {
        const KeyLine* k = &line;
        if (!isKind(k->key)) continue;
        const std::string at = "line " + std::to_string(number) + ": ";
        if (k->key == "member") {
            if (k->words.size() != 1) return at + "a member line names one folder";
            setup.members.push_back(k->words[0]);
        } else if (k->key == "weight") {
            if (k->words.size() != 2 || !typedNumber(k->words[1])) return at + "a weight line gives a member and a number";
            setup.weights.push_back({k->words[0], k->words[1]});
        } else if (k->key == "share") {
            if (k->words.empty()) return at + "a share line names at least one value";
            setup.shares.push_back(k->words);
        } else {
            std::vector<JointCell> group;
            for (const std::string& w : k->words) {
                // Split at the last point, as the engine splits it.
                const size_t dot = w.rfind('.');
                if (dot == std::string::npos || dot == 0 || dot + 1 == w.size())
                    return at + "\"" + w + "\" is not <member>.<name>";
                group.push_back({w.substr(0, dot), w.substr(dot + 1)});
            }
            if (group.size() < 2) return at + "a link line names at least two values";
            setup.links.push_back(group);
        }
    }
    return {};
}

std::string updatedJointText(const std::string& existing, const JointSetup& setup)
{
    std::map<std::string, std::vector<std::string>> wanted = setupLines(setup);
    std::map<std::string, std::vector<bool>> used;
    for (const auto& [kind, lines] : wanted) used[kind].assign(lines.size(), false);
    // A byte-order mark stays at the file's start, whichever line comes first.
    const bool marked = existing.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0;
    const std::vector<std::string> lines =
        common::splitLines(std::string_view(existing).substr(marked ? kByteOrderMark.size() : 0));
    const std::map<int, KeyLine> keys = keyLines(existing);
    struct Out {
        std::string text;
        std::string kind;  // empty: not a line of the window's kinds
        size_t wantedIndex = 0;
    };
    std::vector<Out> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const auto found = keys.find(int(i) + 1);
        const KeyLine* k = found == keys.end() ? nullptr : &found->second;
        if (!k || !isKind(k->key)) {
            out.push_back({line, {}});
            continue;
        }
        const std::string canonical = k->key + " = " + joined(k->words);
        const std::vector<std::string>& candidates = wanted[k->key];
        std::vector<bool>& taken = used[k->key];
        taken.resize(candidates.size(), false);
        bool kept = false;
        for (size_t i = 0; i < candidates.size() && !kept; ++i)
            if (!taken[i] && candidates[i] == canonical) {
                taken[i] = true;
                kept = true;
                out.push_back({line, k->key, i});
            }
        // A line that goes leaves its place to the new lines of its kind.
        if (!kept) out.push_back({{}, "-" + k->key});
    }
    // The members are the order of the joint residuals: when the lines kept stand in another
    // order than the window's, every member line is written anew where the first one stood.
    std::vector<size_t> keptMembers;
    for (const Out& o : out)
        if (o.kind == "member") keptMembers.push_back(o.wantedIndex);
    if (!std::is_sorted(keptMembers.begin(), keptMembers.end())) {
        const auto first = std::find_if(out.begin(), out.end(), [](const Out& o) { return o.kind == "member"; });
        const size_t at = size_t(first - out.begin());
        std::erase_if(out, [](const Out& o) { return o.kind == "member"; });
        std::vector<Out> members;
        for (size_t i = 0; i < wanted["member"].size(); ++i) members.push_back({wanted["member"][i], "member", i});
        out.insert(out.begin() + std::ptrdiff_t(at), members.begin(), members.end());
        used["member"].assign(wanted["member"].size(), true);
    }
    for (const char* kind : kKinds) {
        std::vector<Out> fresh;
        for (size_t i = 0; i < wanted[kind].size(); ++i)
            if (!used[kind][i]) fresh.push_back({wanted[kind][i], kind, i});
        if (fresh.empty()) continue;
        // After the last line of this kind, or where the first one that went stood; a member
        // before the members that follow it.
        auto place = std::find_if(out.begin(), out.end(), [&](const Out& o) { return o.kind == "-" + std::string(kind); });
        for (auto it = out.begin(); it != out.end(); ++it)
            if (it->kind == kind) place = it + 1;
        if (std::string(kind) == "member")
            for (auto it = out.begin(); it != out.end(); ++it)
                if (it->kind == kind && it->wantedIndex > fresh.front().wantedIndex) {
                    place = it;
                    break;
                }
        out.insert(place, fresh.begin(), fresh.end());
    }
    std::string text = marked ? std::string(kByteOrderMark) : std::string();
    for (const Out& o : out)
        if (o.kind.empty() || o.kind[0] != '-') text += o.text + "\r\n";
    return text;
}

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
    for (const AdditionValue& v : additionValues(m.setup)) {
        // A value the member's own additions tie is no fitted value: it is not offered for linking.
        if (std::any_of(additions.ties.begin(), additions.ties.end(), [&](const TieAddition& t) { return t.name == v.name; }))
            continue;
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
