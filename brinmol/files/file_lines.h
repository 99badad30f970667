// The lines of a text file, and the list items of one line.
#pragma once

#include "common/file_io.h"

#include <string>
#include <string_view>
#include <vector>

namespace brinmol {

using common::splitLines;

// The numbers of a line in list form: items separated by blanks or commas.
std::vector<std::string_view> listItems(std::string_view line);

}  // namespace brinmol
