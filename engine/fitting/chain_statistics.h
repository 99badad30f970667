// What a chain of the ensemble sampler says about each value: percentiles, mean, standard
// deviation, the integrated autocorrelation time τ and the effective sample size, the
// correlations between the values, and whether the chain is long enough to trust them.
#pragma once

#include "engine/files/chain_summary.h"

#include <string>
#include <vector>

namespace sepdrin {

// Integrated autocorrelation time of `series` (several series of equal length `length`, one
// after the other, e.g. one per walker): the normalised autocorrelation functions of the series
// (by FFT) averaged, τ(M) = 1 + 2·Σ_{t=1..M} ρ(t), and the window M the smallest with
// M ≥ c·τ(M) (c = 5), or the longest lag when there is none. Series with no spread are left
// out; with none left, τ is the length. At least 1.
double integratedAutocorrelationTime(const std::vector<double>& series, int length, double c = 5.0);

// The p-th percentile (0 .. 100) of `values`, reordered in place: linear between the order
// statistics at (N − 1)·p/100.
double percentile(std::vector<double>& values, double p);

inline constexpr double kConvergenceTaus = 50.0;

// The summary of a chain of `kept` written samples per walker, sample after sample, each the
// `walkers` walkers' `dims` values one after the other: samples[(s·walkers + w)·dims + d].
// `thin`: steps of the sampler between two written samples.
ChainSummary summariseChain(const double* samples, long long kept, int walkers, int dims, int thin);
inline ChainSummary summariseChain(const std::vector<double>& samples, long long kept, int walkers, int dims, int thin)
{
    return summariseChain(samples.data(), kept, walkers, dims, thin);
}

}  // namespace sepdrin
