// The fit methods of the engine, one per entry point, each taking the folder of the engine
// files. True when the call ran to its end; false when it stopped with a listing line. The
// methods past the step search are called through method_calls.h.
#pragma once

#include "engine/calls/method_calls.h"

#include <string>

namespace sepdrin {

class FitCall;

// The whole of one call of each method, from the reading of the fit parameter file to the
// final status; FitCall::guarded runs it with every stop caught.
void stepSearchCall(FitCall& call);
void monteCarloCall(FitCall& call);
void bruteForceCall(FitCall& call);
void randomSamplingCall(FitCall& call);

bool runStepSearch(const std::string& folder);      // sepdrin35
bool runMonteCarlo(const std::string& folder);      // sepdrin36
bool runBruteForce(const std::string& folder);      // sepdrin37
bool runRandomSampling(const std::string& folder);  // sepdrin38

}  // namespace sepdrin
