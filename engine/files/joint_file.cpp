// Reading "sepdrin35.jnt": the engine's reader, and the joint window's reading and writing of the
// lines it shows.
#include "engine/files/joint_file.h"

#include "common/file_io.h"
#include "common/number_reading.h"
#include "engine/files/fit_parameters.h"
#include "engine/files/key_value_lines.h"
#include "engine/model/engine_data.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>
#include <map>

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
    JointEntry entry;
    if (!splitJointEntry(word, entry)) slip(line, word + " is not <member>.<name>");
    if (file.memberIndex(entry.member) < 0) slip(line, word + ": no member " + entry.member);
    return entry;
}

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
    for (const KeyValueLine& l : keyValueLines(bytes))
        if (l.pair) lines[l.line] = KeyLine{l.key, valueWords(l.value)};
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

}  // namespace

bool splitJointEntry(const std::string& word, JointEntry& entry)
{
    const std::size_t dot = word.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == word.size()) return false;
    entry = JointEntry{word.substr(0, dot), word.substr(dot + 1)};
    return true;
}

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

JointFile readJointFileText(const std::string& bytes, const std::string& folder, const JointMemberCheck& check)
{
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
        if (check) check(file, member);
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

JointFile readJointFile(const std::string& folder)
{
    std::string bytes;
    if (!common::readWholeFile(platform::joinPath(folder, kJointFileName), bytes))
        throw EngineStop{std::string(" Cannot read file : ") + kJointFileName};
    return readJointFileText(bytes, folder, [](const JointFile& file, const JointFile::Member& member) {
        const int line = member.line;
        const std::string& name = member.name;
        if (!isFolder(member.folder)) slip(line, "member " + name + ": no such folder");
        if (isFile(platform::joinPath(member.folder, kJointFileName)))
            slip(line, "member " + name + " is itself a joint folder (" + kJointFileName + ")");
        // One folder under two names would count its data twice.
        for (const JointFile::Member& earlier : file.members)
            if (sameFolder(earlier.folder, member.folder))
                slip(line, "member " + name + " is the folder of member " + earlier.name + " (line " +
                               std::to_string(earlier.line) + ")");
    });
}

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
            if (k->words.size() != 2 || !common::typedNumber(k->words[1])) return at + "a weight line gives a member and a number";
            setup.weights.push_back({k->words[0], k->words[1]});
        } else if (k->key == "share") {
            if (k->words.empty()) return at + "a share line names at least one value";
            setup.shares.push_back(k->words);
        } else {
            std::vector<JointCell> group;
            for (const std::string& w : k->words) {
                // Split at the last point, as the engine splits it.
                JointEntry entry;
                if (!splitJointEntry(w, entry)) return at + "\"" + w + "\" is not <member>.<name>";
                group.push_back({entry.member, entry.name});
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

}  // namespace sepdrin
