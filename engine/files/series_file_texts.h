// What the fitting program's "Series" window reads and changes of a series file "sepdrin35.ser"
// it wrote, its lines read by the engine's grammar (key_value_lines.h): the method the series
// is fitted by, and the file made to fit again from a run on.
#pragma once

#include "engine/files/method_settings.h"

#include <optional>
#include <string>

namespace sepdrin {

// The word of the series file's "method" line: "least_squares", "evolution", "sampling".
const char* seriesMethodWord(FitMethod method);

// The method the file's "method" line names (the last such line); none when it names none of
// the words.
std::optional<FitMethod> seriesFileMethod(const std::string& bytes);

// The series file `existing` made to fit the runs again from run `from` on: its first "from"
// line set (added at its end when it has none), other "from" lines and any "resume" line
// dropped; other lines (comments, a byte-order mark) kept as they are, each ending CR LF.
std::string seriesFileFrom(const std::string& existing, int from);

}  // namespace sepdrin
