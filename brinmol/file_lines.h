// Splitting a text file into its lines (CR LF or LF ends; a last line without an end counts).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brinmol {

std::vector<std::string> splitLines(const std::string& bytes);

// The numbers of a line in list form: items separated by blanks or commas.
std::vector<std::string_view> listItems(std::string_view line);

}  // namespace brinmol
