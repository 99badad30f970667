// The calls of the methods past the step search, each taking the folder of the engine files
// (settings in "sepdrin35.cfg"): the folder read as a single fit, a joint problem or a series,
// and the method run on it. True when the call ran to its end; false when it stopped with a
// listing line.
#pragma once

#include "engine/files/method_settings.h"

#include <functional>
#include <string>

namespace sepdrin {

class FitCall;

bool runLeastSquares(const std::string& folder);       // sepdrin39
bool runEvolution(const std::string& folder);          // sepdrin40
bool runPosteriorSampling(const std::string& folder);  // sepdrin41

// A call of a method past the step search in `folder`: its settings read first (a slip writes
// its one line into the fit listing and nothing else), then `body` run with every stop caught,
// the progress query answering meanwhile and the folder's stop file watched (StopFileWatch),
// which is removed at the end. True when the call ran to its end.
bool runMethod(const std::string& folder, FitMethod method,
               const std::function<void(FitCall&, const MethodSettings&)>& body);

}  // namespace sepdrin
