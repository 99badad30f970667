// The posterior sampling call (sepdrin41) on the files of a folder: the problem read, the
// sampler started from the least-squares minimum (or on from the folder's chain), the chain to
// "sepdrin35.chn" as it goes, the summary to "sepdrin35.ou4", the best sample to the result
// files as a fit's minimum, and the folder's stop file watched. Also the pieces of the chain
// file and the listing a joint folder's sampling shares.
#pragma once

#include "engine/files/method_settings.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace sepdrin {

class EnsembleSampler;
class FitCall;
class FitListing;
struct ChainContents;
struct ChainHeader;
struct ChainSummary;
struct KeptSamples;

// The whole call with its settings on the files of `folder`; FitCall::guarded runs it.
void posteriorSamplingCall(FitCall& call, const MethodSettings& settings, const std::string& folder);

// Moves the walkers from the sampler's last step to `last`, into `kept`, writing the kept steps
// to `chain` as they come. At a kept step, at most five times a second, `stopAsked` may end it:
// true when it did.
bool sampleSteps(EnsembleSampler& sampler, const ChainHeader& header, const MethodSettings& m, long long last,
                 const std::function<bool()>& stopAsked, std::FILE* chain, KeptSamples& kept);

// The chain file at `path` read to be continued; refused where it is missing or cannot be read.
ChainContents readChainToResume(const std::string& path);
// The chain file at `path` opened to go on after its last whole step (cut there first where a
// write was cut short; nullptr where it cannot be opened), and the listing told.
std::FILE* openChainToResume(const ChainContents& chain, const std::string& path, FitListing& listing);
// The same, and the sampler set at that step of its `walkers` walkers of `values` values.
std::FILE* resumeChain(EnsembleSampler& sampler, const ChainContents& chain, const std::string& path, int walkers,
                       std::size_t values, FitListing& listing);
// A new chain file at `path` begun with its header; nullptr where it cannot be opened.
std::FILE* beginChain(const std::string& path, const ChainHeader& header);
// Refuses the call where the chain file could not be opened or its beginning not written.
void refuseUnwrittenChain(std::FILE* chain);
// The summary's line of the best sample: its reduced cost over the points and values.
std::string bestSampleLine(double reducedCost, int points, int values);

// The summary's line and the listing's line of a poor start (isPoorStart).
std::string poorStartSummaryLine();
std::string poorStartListingLine();
// The listing's lines of the end of a sampling: the steps of this call of those asked and of the
// whole chain, the evaluations, the acceptance, why it stopped, the convergence and the best
// sample's reduced cost.
std::vector<std::string> samplingLines(long long thisCall, long long steps, long long stepsDone, long long evaluations,
                                       double acceptance, bool stopped, const ChainSummary& summary,
                                       double bestReducedCost);

}  // namespace sepdrin
