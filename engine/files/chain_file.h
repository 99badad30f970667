// The posterior sampler's files: the chain "sepdrin35.chn", written step by step as the
// sampling goes and read back to continue it, and the summary "sepdrin35.ou4".
//
// sepdrin35.chn, text, CR LF:
//   # sepdrin35.chn walkers=<W> values=<n> thin=<t> seed=<s> cost=<chi2|log>
//   # step walker loglike <name>_<line> ...
//   # problem <name>=<value> ...                   what the chain samples (problem_identity.h)
//   <step> <walker> <loglike> <v1> ... <vn>        one line per walker of every written step
// the numbers in the shortest form that reads back to the same double, so that a chain
// continued from its last step goes on exactly as if it had never stopped.
#pragma once

#include "engine/files/problem_identity.h"
#include "engine/files/chain_summary.h"
#include "engine/model/engine_data.h"

#include <cstdio>
#include <string>
#include <vector>

namespace sepdrin {

inline constexpr const char* kChainFileName = "sepdrin35.chn";
inline constexpr const char* kSummaryFileName = "sepdrin35.ou4";
inline constexpr const char* kStopFileName = "sepdrin35.stp";

struct ChainHeader {
    int walkers = 0;
    int values = 0;
    long long thin = 1;
    unsigned long long seed = 0;
    std::string cost;                // "chi2" or "log"
    std::vector<std::string> names;  // "<name>_<line>", in the order of sepdrin35.ou3
    ProblemEntries problem;          // none in a chain written before chains named their problem
};

// The two header lines, CR LF each.
std::string chainHeaderText(const ChainHeader& header);
// The lines of one written step: walker after walker, `values` (walkers × n) and `loglike`.
std::string chainStepText(long long step, const ChainHeader& header, const std::vector<double>& values,
                          const std::vector<double>& loglike);
// The line of one walker at one written step, into `at` (at least chainLineSize(n) characters
// from there): step, walker (from 1), log-likelihood and the n values, CR LF. Returns its end.
char* chainLine(char* at, long long step, int walker, double loglike, const double* values, int n);
constexpr std::size_t chainLineSize(int n) { return static_cast<std::size_t>(n + 3) * 26; }
// A number in the shortest form that reads back to the same double.
std::string shortestNumber(double value);

// A chain read back: its header, and the written steps that are whole (every walker's line).
struct ChainContents {
    ChainHeader header;
    std::vector<long long> steps;        // step numbers, one per written step
    std::vector<double> values;          // step after step, walker after walker, n values each
    std::vector<double> loglike;         // step after step, walker after walker
    std::size_t wholeBytes = 0;          // the file's bytes up to the end of the last whole step
    bool cutShort = false;               // bytes after the last whole step (a step not ended)
};

// The ranges a chain's numbers may take, as a sampling writes them: walkers and thin as its
// settings allow, at most the fitted values a layer table can hold (the resolution, the coef and
// four a line), and step numbers far past any sampling yet within reach of the counts a chain
// continued by the longest call makes.
inline constexpr long long kMaxChainValues = 2 + 4 * static_cast<long long>(kMaxLayerLines);
inline constexpr long long kMaxChainStep = 1000000000000000000LL;

// Reads `text`, the bytes of a chain file. A header or line that does not read as the chain
// writes it, or a number out of its range, throws std::runtime_error saying where; a header is
// refused before any of its samples is read.
ChainContents readChain(const std::string& text);

// The chain as the fitting program's posterior window reads it, from the same lines, words and
// numbers as readChain, more leniently: LF or CR LF, blank lines at the end, tabs between the
// words and a CR between the header's, the header's settings in any order and seed and cost
// left out, the problem's line unread, steps in any order, a last line without its line end left
// out (a step still being written). The window's ranges: up to 100000 walkers, 10000 values and
// step 10^12; the values finite.
struct PosteriorChain {
    long long walkers = 0;
    long long thin = 1;
    std::string seed, cost;
    std::vector<std::string> names;  // "thickness_2", "Nb1_2", "coef_0", in the summary's order
    std::vector<long long> step;     // per sample
    std::vector<long long> walker;
    std::vector<double> logLike;
    std::vector<double> values;  // per sample, names.size() values in a row
    std::size_t samples() const { return step.size(); }
    double value(std::size_t sample, std::size_t j) const { return values[sample * names.size() + j]; }
};

// Reads the chain's text: its two header lines, then "step walker loglike v1 … vn" lines.
// Returns an empty text, or why it cannot be read (naming the line).
std::string readChainText(const std::string& bytes, PosteriorChain& chain);

// sepdrin35.ou4: "<W> <steps done> <burn> <thin> <n> <acceptance fraction>", one line per value
// ("<line> <name> <median> <p15.87> <p84.13> <mean> <std> <tau> <ess>"), the correlation rows
// in F7.3 fields, and the convergence line; CR LF.
struct SummaryValue {
    int line = 0;          // as sepdrin35.ou3 numbers it (0 for the coef and the resolution)
    std::string name;      // as sepdrin35.ou3 names it
};
std::string summaryFileText(int walkers, long long stepsDone, long long burn, long long thin, double acceptance,
                            const std::vector<SummaryValue>& values, const ChainSummary& summary);

// sepdrin35.ou4 as the posterior window reads it, from the same lines and words as
// acceptedMovesOfSummary: LF or CR LF, tabs, numbers in any form a number box takes, and the
// best sample's and the poor start's lines after the convergence line when the engine wrote them.
struct PosteriorValue {
    int line = 0;
    std::string name;  // thickness, roughness, Nb1, Nb2, coef, resolution
    double median = 0, low = 0, high = 0;  // the 50, 15.87 and 84.13 % percentiles
    double mean = 0, deviation = 0, tau = 0, ess = 0;
};

struct PosteriorSummary {
    long long walkers = 0, stepsDone = 0, burn = 0, thin = 1;
    double acceptance = 0;
    std::vector<PosteriorValue> values;
    std::vector<std::vector<double>> correlation;
    std::string convergence;  // the convergence line, as the engine wrote it
    // The best sample's line (absent in the summaries of older engines): its reduced cost, over
    // how many points and fitted values; and the poor start's line, when the engine wrote one
    // (the best sample's cost far above what the data's errors allow: a side minimum).
    bool bestSampleGiven = false;
    double bestReducedCost = 0;
    long long bestPoints = 0, bestValues = 0;
    std::string poorStart;
    // No summary was written (the sampling ended before it, as on a full disk): these numbers
    // are those of the chain's whole steps alone, without τ, effective sample size, acceptance
    // or correlations.
    bool fromChainOnly = false;
    // The sampling of the folder still runs: the chain is that of the steps written so far.
    bool underWay = false;
};

// Returns an empty text, or why the summary cannot be read (naming the line).
std::string readPosteriorSummaryText(const std::string& bytes, PosteriorSummary& summary);

// The acceptance fraction that a summary file gives for a chain of `walkers` and `stepsDone`
// steps, as accepted moves; -1 when the file is not one of that chain.
long long acceptedMovesOfSummary(const std::string& text, int walkers, long long stepsDone);

}  // namespace sepdrin
