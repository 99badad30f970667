// Reading "sepdrin35.ou3".
#include "engine/files/uncertainty_file.h"

#include "common/file_io.h"
#include "common/numtext.h"
#include "engine/files/key_value_lines.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace sepdrin {

namespace {

// The blank-separated fields of a line.
std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (in >> field) fields.push_back(field);
    return fields;
}

std::string lineProblem(size_t number, const std::string& what)
{
    return "line " + std::to_string(number) + ": " + what;
}

}  // namespace

std::string readUncertaintyText(const std::string& bytes, UncertaintyFile& file)
{
    file = UncertaintyFile{};
    std::vector<std::string> lines = common::splitLines(bytes);
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
    if (lines.empty()) return "the file is empty";
    std::vector<std::string> head = fieldsOf(lines[0]);
    std::optional<double> n, p, s2;
    if (head.size() == 3) {
        n = common::parseNumber(head[0]);
        p = common::parseNumber(head[1]);
        s2 = common::parseNumber(head[2]);
    }
    // Counts beyond what an int holds are no counts (a damaged file).
    const auto whole = [](const std::optional<double>& v) { return v && *v >= 0 && *v <= 2147483647.0 && *v == std::floor(*v); };
    if (!whole(n) || !s2 || !whole(p) || *p > 10000)
        return lineProblem(1, "\"" + lines[0] + "\" is not the count of points, of values and the reduced cost");
    const size_t count = static_cast<size_t>(*p);
    // Tied values may follow the correlations.
    if (lines.size() < 1 + 2 * count) return "the file holds " + std::to_string(lines.size()) + " lines, not " +
                                             std::to_string(1 + 2 * count);
    file.points = static_cast<int>(*n);
    file.reducedCost = *s2;
    // A value line: line number, name, value, σ or "undetermined", then "bound" or "tied" (`mark`).
    auto valueLine = [&](size_t at, const char* mark, UncertaintyEntry& e) {
        std::vector<std::string> f = fieldsOf(lines[at]);
        std::optional<double> number, value, sigma;
        if (f.size() >= 4) {
            number = common::parseNumber(f[0]);
            value = common::parseNumber(f[2]);
            e.determined = f[3] != "undetermined";
            if (e.determined) sigma = common::parseNumber(f[3]);
        }
        const bool tail = (f.size() == 4 && std::string(mark) == "bound") || (f.size() == 5 && f[4] == mark);
        const bool lineNumber = number && *number >= 0 && *number <= 100000 && *number == std::floor(*number);
        if (!lineNumber || !value || (e.determined && !sigma) || !tail) return false;
        e.line = static_cast<int>(*number);
        e.name = f[1];
        e.value = *value;
        e.sigma = sigma.value_or(0.0);
        e.onBound = f.size() == 5 && f[4] == "bound";
        return true;
    };
    for (size_t j = 0; j < count; ++j) {
        UncertaintyEntry e;
        if (!valueLine(1 + j, "bound", e))
            return lineProblem(2 + j, "\"" + lines[1 + j] + "\" is not a fitted value with its uncertainty");
        file.entries.push_back(e);
    }
    for (size_t j = 0; j < count; ++j) {
        const std::string& line = lines[1 + count + j];
        std::vector<double> row;
        for (const std::string& field : fieldsOf(line)) {
            std::optional<double> r = common::parseNumber(field);
            if (!r) return lineProblem(2 + count + j, "\"" + field + "\" is not a correlation");
            row.push_back(*r);
        }
        if (row.size() != count)
            return lineProblem(2 + count + j, "a row of the correlations holds " + std::to_string(row.size()) +
                                                  " numbers, not " + std::to_string(count));
        file.correlation.push_back(row);
    }
    for (size_t at = 1 + 2 * count; at < lines.size(); ++at) {
        UncertaintyEntry e;
        if (!valueLine(at, "tied", e))
            return lineProblem(at + 1, "\"" + lines[at] + "\" is not a tied value with its uncertainty");
        file.tied.push_back(e);
    }
    return {};
}
UncertaintyFile readUncertaintyValues(const std::string& bytes)
{
    UncertaintyFile file;
    const std::vector<std::string> lines = common::splitLines(bytes);
    if (lines.empty()) return file;
    const std::vector<std::string> first = valueWords(lines[0]);
    const std::size_t p = first.size() >= 2 ? static_cast<std::size_t>(std::max(0, std::atoi(first[1].c_str()))) : 0;
    auto valueLine = [&](const std::vector<std::string>& w, std::vector<UncertaintyEntry>& into) {
        if (w.size() < 4) return;
        UncertaintyEntry e;
        e.line = std::atoi(w[0].c_str());
        e.name = w[1];
        e.value = NAN;
        readNumber(w[2], e.value);
        e.determined = w[3] != "undetermined" && readNumber(w[3], e.sigma);
        if (!e.determined) e.sigma = 0.0;
        e.onBound = w.size() == 5 && w[4] == "bound";
        into.push_back(e);
    };
    for (std::size_t i = 1; i <= p && i < lines.size(); ++i) valueLine(valueWords(lines[i]), file.entries);
    for (std::size_t i = 1 + 2 * p; i < lines.size(); ++i) {
        const std::vector<std::string> w = valueWords(lines[i]);
        if (!w.empty() && w.back() == "tied") valueLine(w, file.tied);
    }
    return file;
}

}  // namespace sepdrin
