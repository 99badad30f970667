// The first free-form item of a line and its value.
#include "common/free_form.h"

#include <cmath>
#include <limits>

#include "common/numtext.h"

namespace common {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::string_view firstFreeFormItem(std::string_view line)
{
    std::size_t begin = 0;
    while (begin < line.size() && isBlank(line[begin])) ++begin;
    std::size_t end = begin;
    while (end < line.size() && !isBlank(line[end]) && line[end] != ',' && line[end] != '/') ++end;
    return line.substr(begin, end - begin);
}

bool isBlankLine(std::string_view line)
{
    for (char c : line)
        if (!isBlank(c)) return false;
    return true;
}

std::optional<double> firstReal(std::string_view line)
{
    std::string_view item = firstFreeFormItem(line);
    if (item.empty()) return std::nullopt;
    std::optional<double> value = parseNumber(item);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<float> firstSingle(std::string_view line)
{
    std::string_view item = firstFreeFormItem(line);
    if (item.empty()) return std::nullopt;
    std::optional<float> value = readFortranSingle(item, 0);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<int> firstInteger(std::string_view line)
{
    std::string_view item = firstFreeFormItem(line);
    if (item.empty()) return std::nullopt;
    std::optional<long long> value = readFortranInt(item);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace common
