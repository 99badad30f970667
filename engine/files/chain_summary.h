// The summary of a chain of the ensemble sampler, as its summary file gives it: each value's
// percentiles, mean, standard deviation, τ and effective sample size, the correlations, and
// whether the chain is long enough to trust them (fitting/chain_statistics.h makes it).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sepdrin {

struct ValueSummary {
    double median = 0.0, lower = 0.0, upper = 0.0;  // 50, 15.87 and 84.13 %
    double mean = 0.0, standardDeviation = 0.0;
    double tau = 0.0;  // in steps of the sampler
    double effectiveSamples = 0.0;
};

struct ChainSummary {
    std::vector<ValueSummary> values;
    std::vector<double> correlation;  // n × n, row by row
    long long stepsUsed = 0;          // steps after the burn-in
    // Longer than 50 τ of every value; else the steps still missing.
    bool converged = false;
    long long moreSteps = 0;

    double r(std::size_t j, std::size_t k) const { return correlation[j * values.size() + k]; }
};

// "Converged: …" or "Not converged: k more steps …".
std::string convergenceLine(const ChainSummary& summary);

}  // namespace sepdrin
