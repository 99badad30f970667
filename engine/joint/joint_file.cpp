// Reading "sepdrin35.jnt".
#include "engine/joint/joint_file.h"

#include "common/file_io.h"
#include "engine/files/key_value_lines.h"
#include "engine/files/model_additions.h"
#include "engine/joint/joint_fit.h"
#include "engine/model/engine_data.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>

namespace sepdrin {

namespace {

[[noreturn]] void slip(int line, const std::string& text)
{
    throw EngineStop{jointSlip(line, text)};
}

bool isFolder(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(platform::nativePath(path), error);
}

bool isFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(platform::nativePath(path), error);
}

// Two paths of one folder, whatever their texts ("d2o", "./d2o", a link to it).
bool sameFolder(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(platform::nativePath(a), platform::nativePath(b), error);
}

// "<member>.<name>" split at its last point; the member must be one of the file's.
JointEntry entryOf(const JointFile& file, int line, const std::string& word)
{
    const std::size_t dot = word.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == word.size())
        slip(line, word + " is not <member>.<name>");
    JointEntry entry{word.substr(0, dot), word.substr(dot + 1)};
    if (file.memberIndex(entry.member) < 0) slip(line, word + ": no member " + entry.member);
    return entry;
}

}  // namespace

std::string jointSlip(int line, const std::string& text)
{
    return fileLineWhere(kJointFileName, line) + text;
}

int JointFile::memberIndex(const std::string& name) const
{
    for (std::size_t m = 0; m < members.size(); ++m)
        if (members[m].name == name) return static_cast<int>(m);
    return -1;
}

std::string fittedValueName(const FittedParameter& p)
{
    return valueName(p);
}

std::string fittedValueUnit(const FittedParameter& p)
{
    switch (p.kind) {
    case ParameterKind::Thickness:
    case ParameterKind::Roughness: return "length";
    case ParameterKind::Nb1:
    case ParameterKind::Nb2: return "Nb";
    default: return parameterName(p.kind);
    }
}

std::vector<std::string> possibleValueNames(std::size_t lines)
{
    std::vector<std::string> names{"resolution", "coef", "background_1", "background_2"};
    for (std::size_t i = 1; i <= lines; ++i)
        for (const char* kind : {"thickness_", "roughness_", "Nb1_", "Nb2_"}) names.push_back(kind + std::to_string(i));
    return names;
}

JointFile readJointFile(const std::string& folder)
{
    std::string bytes;
    if (!common::readWholeFile(platform::joinPath(folder, kJointFileName), bytes))
        throw EngineStop{std::string(" Cannot read file : ") + kJointFileName};
    JointFile file;
    const std::vector<KeyValueLine> lines = keyValueLines(bytes);
    // The members first: the other keys name them wherever they stand.
    for (const KeyValueLine& l : lines) {
        if (!l.pair) slip(l.line, l.text + " is not key = value");
        if (l.key != "member") continue;
        if (l.value.empty()) slip(l.line, "member names no folder");
        if (file.memberIndex(l.value) >= 0) slip(l.line, "member " + l.value + " is named twice");
        if (static_cast<int>(file.members.size()) == kMostJointMembers)
            slip(l.line, "member " + l.value + " is one more than " + std::to_string(kMostJointMembers));
        JointFile::Member member;
        member.line = l.line;
        member.name = l.value;
        member.folder = std::filesystem::path(l.value).is_absolute() ? l.value : platform::joinPath(folder, l.value);
        if (!isFolder(member.folder)) slip(l.line, "member " + l.value + ": no such folder");
        if (isFile(platform::joinPath(member.folder, kJointFileName)))
            slip(l.line, "member " + l.value + " is itself a joint folder (" + kJointFileName + ")");
        // One folder under two names would count its data twice.
        for (const JointFile::Member& earlier : file.members)
            if (sameFolder(earlier.folder, member.folder))
                slip(l.line, "member " + l.value + " is the folder of member " + earlier.name + " (line " +
                                 std::to_string(earlier.line) + ")");
        file.members.push_back(member);
    }
    if (file.members.empty()) slip(lines.empty() ? 1 : lines.back().line, "no member");
    std::vector<int> weighted(file.members.size(), 0);
    for (const KeyValueLine& l : lines) {
        const std::vector<std::string> words = valueWords(l.value);
        if (l.key == "member") continue;
        if (l.key == "share") {
            if (words.empty()) slip(l.line, "share names no value");
            file.shares.push_back({l.line, words});
        } else if (l.key == "link") {
            if (words.size() < 2) slip(l.line, "link " + l.value + " names fewer than two entries");
            JointFile::Link link{l.line, {}};
            for (const std::string& w : words) link.entries.push_back(entryOf(file, l.line, w));
            file.links.push_back(link);
        } else if (l.key == "weight") {
            double w = 0.0;
            if (words.size() != 2) slip(l.line, "weight " + l.value + " is not <member> <w>");
            const int m = file.memberIndex(words[0]);
            if (m < 0) slip(l.line, "weight " + words[0] + ": no member " + words[0]);
            if (!readNumber(words[1], w) || !(w >= kLeastJointWeight && w <= kMostJointWeight))
                slip(l.line, "weight " + l.value + ": w must lie from 1E-6 to 1E6");
            if (weighted[static_cast<std::size_t>(m)]++ != 0) slip(l.line, "weight " + words[0] + " is given twice");
            file.members[static_cast<std::size_t>(m)].weight = w;
        } else if (l.key == "value") {
            JointFile::Value v;
            v.line = l.line;
            if (words.size() != 4 || !readNumber(words[1], v.start) || !readNumber(words[2], v.low) ||
                !readNumber(words[3], v.high))
                slip(l.line, "value " + l.value + " is not <name> <start> <min> <max>");
            v.name = words[0];
            if (v.name.find('.') != std::string::npos) slip(l.line, "value " + v.name + ": a joint value's name holds no point");
            // Bounds that meet hold the value there.
            if (v.high < v.low || v.start < v.low || v.start > v.high)
                slip(l.line, "value " + v.name + ": the start must lie between min and max");
            for (const JointFile::Value& other : file.values)
                if (other.name == v.name) slip(l.line, "value " + v.name + " is named twice");
            file.values.push_back(v);
        } else if (l.key == "tie") {
            const std::size_t equals = l.value.find('=');
            if (equals == std::string::npos) slip(l.line, "tie " + l.value + " is not <member>.<name> = <expression>");
            const std::vector<std::string> target = valueWords(l.value.substr(0, equals));
            const std::string expression(trimmedText(std::string_view(l.value).substr(equals + 1)));
            if (target.size() != 1 || expression.empty())
                slip(l.line, "tie " + l.value + " is not <member>.<name> = <expression>");
            file.ties.push_back({l.line, entryOf(file, l.line, target[0]), expression});
        } else {
            slip(l.line, "unknown key " + l.key);
        }
    }
    return file;
}

}  // namespace sepdrin
