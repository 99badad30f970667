// Run numbers inside data file names: "data/tv01234.nxs;2" is run 1234 of width 5, between
// the folder and name start "data/tv" and the extension and row suffix ".nxs;2". Used to shift
// the reflected beam's runs in a repeated reduction and to name the runs between listed runs.
#pragma once

#include <optional>
#include <string>

namespace reduction {

struct RunName {
    std::string before;   // folder and the name's start
    std::string digits;   // the run number as written
    std::string after;    // extension and row suffix
    long long run = 0;
};

// The digits directly before the extension of the file-name part (the part after the last "/"
// or "\" of the name without its row suffix); nullopt when there are none.
std::optional<RunName> splitRunName(const std::string& name);

// The name of run `run`, written with at least as many digits as the listed number.
std::string withRun(const RunName& name, long long run);

}  // namespace reduction
