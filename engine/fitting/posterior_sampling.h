// Posterior sampling of a fit (sepdrin41): the fitted values sampled by the ensemble sampler
// under a uniform prior within each value's bounds and the likelihood exp(−cost/2), from a small
// ball around the least-squares minimum; the chain to "sepdrin35.chn" as it goes, the summary to
// "sepdrin35.ou4", and the best sample to the result files as a fit's minimum.
#pragma once

#include "engine/files/method_settings.h"

#include <string>

namespace sepdrin {

class FitCall;

// The whole call with its settings on the files of `folder`; FitCall::guarded runs it.
void posteriorSamplingCall(FitCall& call, const MethodSettings& settings, const std::string& folder);
bool runPosteriorSampling(const std::string& folder);  // sepdrin41

// The walkers when the settings give none: four per fitted value, at least 32.
long long defaultWalkers(std::size_t values);

}  // namespace sepdrin
