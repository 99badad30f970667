#include "brinmol/files/file_lines.h"

namespace brinmol {

std::vector<std::string_view> listItems(std::string_view line)
{
    std::vector<std::string_view> items;
    size_t i = 0;
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        size_t start = i;
        while (i < line.size() && !separator(line[i])) ++i;
        items.push_back(line.substr(start, i - start));
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i < line.size() && line[i] == ',') ++i;
    }
    return items;
}

}  // namespace brinmol
