// A run of the Gaussian fit that cannot go on: the line that ends the fit report.
#pragma once

#include <string>

namespace krestanf {

struct FitStop {
    std::string line;   // " ARRET : " + reason + " : " + file [+ ", ligne " + n]
};

// " ARRET : <reason> : <file>" and ", ligne <line>" when a line is named (line > 0).
FitStop stopAt(const std::string& reason, const std::string& file, long long line = 0);

}  // namespace krestanf
