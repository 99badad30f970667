// The entries that identify the problem a chain samples (files/problem_identity.h), made from a
// fit problem read from its folder.
#pragma once

#include "engine/files/problem_identity.h"

#include <string>

namespace sepdrin {

class FitProblem;
struct MethodSettings;

// The entries of the problem, its fit parameter file read. The data files are read from
// `folder` for their checksum (a file that cannot be read gives "unreadable").
ProblemEntries problemEntries(const FitProblem& problem, const MethodSettings& settings, const std::string& folder);

}  // namespace sepdrin
