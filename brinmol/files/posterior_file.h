// The files of a posterior sampling as the fitting window shows them: the chain "sepdrin35.chn"
// (every kept sample of every walker) and the summary "sepdrin35.ou4" (percentiles, τ, effective
// sample size, acceptance fraction, correlations, convergence line), both read by the engine
// library (engine/files/chain_file.h); whether they belong to the fit result file beside them,
// the values named as the layer grid names them, and the counts of the corner plot.
#pragma once

#include "brinmol/files/fit_setup.h"
#include "engine/files/chain_file.h"

#include <string>
#include <vector>

namespace brinmol {

inline constexpr const char* kChainFileName = sepdrin::kChainFileName;
inline constexpr const char* kPosteriorSummaryFileName = sepdrin::kSummaryFileName;

// The chain and the summary as the window holds them, read by the engine library's reader.
using sepdrin::PosteriorChain;
using sepdrin::PosteriorSummary;
using sepdrin::PosteriorValue;
using sepdrin::readChainText;
using sepdrin::readPosteriorSummaryText;

// Both files of the working folder when they belong to the last fit: an empty text, or what the
// window says instead (the summary missing, older than the fit parameter file that every start
// of a fit writes, either unreadable, or the two naming other values). A summary missing beside
// a chain of the last fit that holds whole steps gives those steps, `summary.fromChainOnly` set.
// While a sampling runs in the folder (`samplingUnderWay`), any summary there is an earlier
// one's: the chain's whole steps so far are given, `summary.underWay` set too.
std::string readCurrentPosterior(const std::string& workingFolder, PosteriorChain& chain, PosteriorSummary& summary,
                                 bool samplingUnderWay = false);

// The whole steps of a chain: the samples of a last step that not every walker reached are
// dropped. Returns the steps left.
long long keepWholeSteps(PosteriorChain& chain);

// A value named as the layer grid names it: "thickness_2" → "Layer 2 Thic(A)", "Nb1_3" →
// "Layer 3 Nb(1)", "coef_0" → "N.F.", "resolution_0" → "dT°"; and the factor that brings it to
// the grid's unit (100 for an Nb, shown in 10-6 A-2; 1 otherwise).
std::string posteriorValueName(const std::string& chainName, const std::vector<LayerRow>& layers);
double posteriorDisplayFactor(const std::string& chainName);

// A median and its distances to the two percentiles (15.87 and 84.13 %) as the posterior window
// writes them: the distances to two significant digits, the median to the last decimal of the
// smaller one ("500.021", "0.068", "0.067").
struct PosteriorNumbers {
    std::string median, minus, plus;
};
PosteriorNumbers posteriorNumbers(double median, double low, double high);

// The counts of a corner plot, from the samples after the burn (step > burn): per value its range
// (the smallest and largest sample, widened when all are equal), a histogram of `bins` bins and
// its 15.87, 50 and 84.13 % percentiles; per pair i > j the 2-D histogram, bins × bins, rows of
// value i (from its low end) by columns of value j.
struct CornerCounts {
    int bins = 0;
    size_t kept = 0;
    std::vector<double> low, high;
    std::vector<std::vector<long long>> histogram;
    std::vector<double> p16, median, p84;
    std::vector<std::vector<long long>> pairs;  // index i * n + j, j < i
};
CornerCounts cornerCounts(const PosteriorChain& chain, long long burn, int bins);

// The q-quantile (0…1) of sorted numbers, linear between neighbours.
double quantileOfSorted(const std::vector<double>& sorted, double q);

}  // namespace brinmol
