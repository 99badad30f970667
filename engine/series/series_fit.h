// A measurement series fitted run by run (a folder holding "sepdrin35.ser"): one model, every
// run in a sub-folder of its own fitted as a single call would fit it.
#pragma once

#include "engine/files/method_settings.h"

#include <functional>
#include <string>

namespace sepdrin {

class FitCall;

inline constexpr const char* kSeriesFileName = "sepdrin35.ser";

// The series of `folder` fitted by `method`, each run's fit made by `body` (the single call's
// method) in the run's folder. True when the series ran to its end.
bool runSeries(const std::string& folder, FitMethod method,
               const std::function<void(FitCall&, const MethodSettings&)>& body);

}  // namespace sepdrin
