// The grammar of the engine's small settings files.
#include "engine/files/key_value_lines.h"

#include "common/file_io.h"

#include <cmath>
#include <cstdlib>

namespace sepdrin {

std::string_view trimmedText(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string_view withoutByteOrderMark(std::string_view bytes)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    return bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark ? bytes.substr(kByteOrderMark.size()) : bytes;
}

std::vector<KeyValueLine> keyValueLines(const std::string& bytes)
{
    // A byte-order mark of UTF-8 before the first line is no part of it.
    const std::vector<std::string> lines = common::splitLines(withoutByteOrderMark(bytes));
    std::vector<KeyValueLine> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        const std::size_t comment = line.find('#');
        if (comment != std::string_view::npos) line = line.substr(0, comment);
        line = trimmedText(line);
        if (line.empty()) continue;
        KeyValueLine entry;
        entry.line = static_cast<int>(i + 1);
        entry.text = std::string(line);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            entry.pair = true;
            entry.key = std::string(trimmedText(line.substr(0, equals)));
            entry.value = std::string(trimmedText(line.substr(equals + 1)));
        }
        out.push_back(std::move(entry));
    }
    return out;
}

std::string fileLineWhere(const std::string& fileName, int line)
{
    return " " + fileName + " line " + std::to_string(line) + ": ";
}

std::vector<std::string> valueWords(std::string_view value)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < value.size()) {
        const std::size_t start = value.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        std::size_t end = value.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = value.size();
        words.emplace_back(value.substr(start, end - start));
        at = end;
    }
    return words;
}

bool readNumber(std::string_view text, double& value)
{
    if (text.empty() || text.size() > 64) return false;
    std::string s(text);
    for (char& c : s) {
        const bool allowed = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' ||
                             c == 'd' || c == 'D';
        if (!allowed) return false;
        if (c == 'd' || c == 'D') c = 'E';
    }
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace sepdrin
