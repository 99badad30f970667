// The four fit methods of the engine, one per entry point, each taking the folder of the engine
// files. True when the call ran to its end; false when it stopped with a listing line.
#pragma once

#include <string>

namespace sepdrin {

bool runStepSearch(const std::string& folder);      // sepdrin35
bool runMonteCarlo(const std::string& folder);      // sepdrin36
bool runBruteForce(const std::string& folder);      // sepdrin37
bool runRandomSampling(const std::string& folder);  // sepdrin38

}  // namespace sepdrin
