// Typed work of the fitting window that no file holds yet: the boxes and cells the user changed
// since the window last read or wrote the fit parameter file, or read the fit result file.
// "Initial values" and "Final values" replace values from a file; before they drop such work
// the window asks.
#pragma once

#include "brinmol/files/fit_setup.h"

#include <string>
#include <vector>

namespace brinmol {

// The names of the boxes and cells (as the window's messages name them) whose value in
// `current` differs from `lastFiled`, the set-up as last read or written, and would change to
// that of `replacement`. The read-outs "Iter. #:" and "Chi**2=", the method boxes and the
// layer count box, which no file takes from the window, are not typed work.
std::vector<std::string> droppedTypedValues(const FitSetup& current, const FitSetup& lastFiled,
                                            const FitSetup& replacement);

// The question before typed work is dropped: the names (the first few of them), the operation
// and the file that would replace them.
std::string replaceTypedWorkQuestion(const std::vector<std::string>& names, const std::string& operation,
                                     const std::string& file);

}  // namespace brinmol
