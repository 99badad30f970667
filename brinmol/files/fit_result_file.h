// The fit result file "sepdrin35.ou2" read back into the fitting window ("Final values"):
// resolution, coefficient, reduced cost and counter, then the values of each layer line.
#pragma once

#include "brinmol/files/fit_setup.h"

#include <string>

namespace brinmol {

// Reads the file with the engine library's reader (readFitResultValues, by the fixed columns the
// engine writes). Fills the angular spread, N.F., cost and iteration texts and the
// value cells of the existing layer rows, at most as many lines as there are rows; marks,
// labels and the row count stay. Returns an empty text, or why the reading stopped (the
// values read so far are kept).
std::string readFitResultText(const std::string& bytes, FitSetup& setup);

// Why the fit result file of `workingFolder` is not the last fit's: the fit status file still
// reads "0", as "Start Fit" writes it, so the engine stopped before its first result (or was
// not run) and the result file holds an earlier fit. Empty when the status is "1" or "2", or
// when there is no status file.
std::string staleResultRefusal(const std::string& workingFolder);

}  // namespace brinmol
