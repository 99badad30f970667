// The uncertainty file "sepdrin35.ou3" read back, as the fitting program's windows and a series
// fit read it: "<points> <values> <reduced cost>", one line per fitted value ("<line> <name>
// <value> <σ or undetermined> [bound]"), the rows of the correlations, then the tied values
// ("<line> <name> <value> <σ or undetermined> tied").
#pragma once

#include <string>
#include <vector>

namespace sepdrin {

inline constexpr const char* kUncertaintyFileName = "sepdrin35.ou3";

// One fitted value of the file: line number (0 for the coef and the resolution, the spectrum for
// a background), the engine's name (coef, resolution, Nb1, Nb2, thickness, roughness,
// background), value and σ in the engine's units.
struct UncertaintyEntry {
    int line = 0;
    std::string name;
    double value = 0.0;
    bool determined = false;
    double sigma = 0.0;
    bool onBound = false;
};

struct UncertaintyFile {
    int points = 0;
    double reducedCost = 0.0;
    std::vector<UncertaintyEntry> entries;
    std::vector<std::vector<double>> correlation;  // p rows of p values
    // The values tied to others by the model additions, after the correlations: not fitted, their
    // σ from the fitted values' through the tie.
    std::vector<UncertaintyEntry> tied = {};
};

// Reads the file's text; returns an empty text, or why it cannot be read (naming the line).
std::string readUncertaintyText(const std::string& bytes, UncertaintyFile& file);

// The fitted and tied values of the file as a fit that ran before reads them (a run of a series):
// the count of values from the first line, a value line of fewer than four words passed over, a
// value that does not read as a number (the asterisks of one that is not finite) NaN and a σ that
// does not read undetermined; after the correlations, the lines that end in "tied". The points,
// the reduced cost and the correlations are not read.
UncertaintyFile readUncertaintyValues(const std::string& bytes);

}  // namespace sepdrin
