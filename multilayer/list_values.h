// Lines of the run's text files, and their free-form numbers: the first value of a line, ended
// by a blank, a comma, a slash or the end of the line, written with or without point or exponent.
#pragma once

#include "common/file_io.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vostane {

using common::splitLines;

// The first value of `line` as a real; empty when it is missing or not a finite number.
std::optional<double> firstReal(std::string_view line);

// The first value of `line` as a 32-bit integer; empty when it is missing or not an integer.
std::optional<int> firstInteger(std::string_view line);

// True when the line holds nothing but blanks (a free-form read then takes the next line).
bool isBlankLine(std::string_view line);

}  // namespace vostane
