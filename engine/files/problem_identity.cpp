// The problem a chain samples: the chain's header line, and the first difference between two
// problems.
#include "engine/files/problem_identity.h"

#include <cstdint>
#include <cstdio>

namespace sepdrin {

namespace {

constexpr const char* kProblemPrefix = "# problem";

std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ') out += "%20";
        else if (c == '%') out += "%25";
        else if (c == '=') out += "%3D";
        else if (c == '\t') out += "%09";
        else out += c;
    }
    return out;
}

std::string unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string code = text.substr(i + 1, 2);
            if (code == "20") { out += ' '; i += 2; continue; }
            if (code == "25") { out += '%'; i += 2; continue; }
            if (code == "3D") { out += '='; i += 2; continue; }
            if (code == "09") { out += '\t'; i += 2; continue; }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

std::string problemEntryText(const std::string& text)
{
    return escaped(text);
}

std::string contentChecksum(const std::string& bytes)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string problemLineText(const ProblemEntries& entries)
{
    std::string text = kProblemPrefix;
    for (const auto& [name, value] : entries) text += " " + name + "=" + value;
    return text + "\r\n";
}

ProblemEntries readProblemLine(const std::string& line)
{
    ProblemEntries e;
    const std::string prefix = std::string(kProblemPrefix) + " ";
    if (line.compare(0, prefix.size(), prefix) != 0) return e;
    std::size_t at = prefix.size();
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(at, end - at);
        const std::size_t equals = word.find('=');
        if (!word.empty() && equals != std::string::npos && equals > 0)
            e.push_back({word.substr(0, equals), word.substr(equals + 1)});
        at = end;
    }
    return e;
}

std::string problemDifference(const ProblemEntries& chain, const ProblemEntries& now)
{
    auto find = [](const ProblemEntries& e, const std::string& name) -> const std::string* {
        for (const auto& entry : e)
            if (entry.first == name) return &entry.second;
        return nullptr;
    };
    auto differs = [&](const std::string& name, const std::string* was, const std::string* is) -> std::string {
        if (name.rfind("checksum_", 0) == 0) {
            const std::string* data = find(now, "data_" + name.substr(9));
            return "the bytes of " + (data ? unescaped(*data) : std::string("the data file")) + " changed";
        }
        auto shown = [&](const std::string* v) { return v ? unescaped(*v) : std::string("none"); };
        return name + " was " + shown(was) + ", now " + shown(is);
    };
    // The data files first: a new file explains its new checksum.
    for (const auto& [name, value] : now) {
        const std::string* was = find(chain, name);
        if (name.rfind("data_", 0) == 0 && (!was || *was != value)) return differs(name, was, &value);
    }
    for (const auto& [name, value] : now) {
        const std::string* was = find(chain, name);
        if (!was || *was != value) return differs(name, was, &value);
    }
    for (const auto& [name, value] : chain)
        if (!find(now, name)) return differs(name, &value, nullptr);
    return {};
}

}  // namespace sepdrin
