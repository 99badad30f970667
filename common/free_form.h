// Free-form values of the calculation libraries' parameter files: one item per line, found from
// the start of the line (blank lines hold none and are passed over by the reader) and ended by a
// blank, a comma, a slash or the end of the line; the rest of the line is not read.
#pragma once

#include <optional>
#include <string_view>

namespace common {

// The first item of `line`: leading blanks skipped, up to the first blank, comma or slash.
// Empty when the line holds no item.
std::string_view firstFreeFormItem(std::string_view line);

// The first item of `line` as a real; empty when it is missing or not a finite number.
std::optional<double> firstReal(std::string_view line);

// The first item of `line` as a single-precision real, rounded once from its text (a point, an
// exponent "E" or "D" or a bare exponent sign all allowed); empty when it is missing or not a
// finite number.
std::optional<float> firstSingle(std::string_view line);

// The first item of `line` as a 32-bit integer (no point); empty when it is missing or not one.
std::optional<int> firstInteger(std::string_view line);

// True when the line holds nothing but blanks (a free-form read then takes the next line).
bool isBlankLine(std::string_view line);

}  // namespace common
