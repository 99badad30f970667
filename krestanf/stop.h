// A run of the Gaussian fit that cannot go on: the line that ends the fit report.
#pragma once

#include <string>

namespace krestanf {

struct FitStop {
    std::string line;   // " ARRET : " + reason + " : " + file [+ ", ligne " + n]
};

// " ARRET : <reason> : <file>" and ", ligne <line>" when a line is named (line > 0).
FitStop stopAt(const std::string& reason, const std::string& file, long long line = 0);

// The stop for a file that cannot be opened or written: " ARRET : <reason> : <file>" and the note
// naming the file's real path and why (" (/home/exp/data/tv4525.04: folder not found)"). A
// relative name lies in `folder`; `errnoValue` 0 when the system gave no error number.
FitStop stopAtFile(const std::string& reason, const std::string& file, const std::string& folder, int errnoValue);

}  // namespace krestanf
