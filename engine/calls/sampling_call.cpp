// The posterior sampling call (sepdrin41).
#include "engine/calls/sampling_call.h"

#include "common/file_io.h"
#include "engine/calls/fit_call.h"
#include "engine/calls/method_end.h"
#include "engine/files/chain_file.h"
#include "engine/files/problem_identity.h"
#include "engine/files/progress_writer.h"
#include "engine/files/result_files.h"
#include "engine/fitting/chain_statistics.h"
#include "engine/fitting/ensemble_sampler.h"
#include "engine/fitting/evolution.h"
#include "engine/fitting/large_array.h"
#include "engine/fitting/least_squares.h"
#include "engine/fitting/posterior_sampling.h"
#include "engine/problem/problem_entries.h"
#include "platform/trim.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

namespace sepdrin {

namespace {

std::string stopFilePath(const std::string& folder)
{
    return common::pathInFolder(folder, kStopFileName);
}

bool stopFileThere(const std::string& folder)
{
    std::error_code error;
    return std::filesystem::exists(stopFilePath(folder), error);
}

// The chain lines of a run's kept samples, each in a place of lineSize characters. The places
// are left as they come: each line is written before it is read, and its pages are first touched
// by the thread that makes it, not all at once by the caller.
struct ChainLines {
    std::shared_ptr<char[]> text;  // shared only to be carried by a copyable task
    std::size_t capacity = 0;
    std::vector<std::size_t> lengths;
    std::size_t count = 0;
};

// The buffers of chain lines back from the writes, for the next runs: a run's lines are
// megabytes, too many to clear and fault in again each time.
class SpareChainLines {
public:
    ChainLines take(std::size_t count, std::size_t lineSize)
    {
        ChainLines lines;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!spare_.empty()) {
                lines = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (lines.capacity < count * lineSize) {
            lines.capacity = count * lineSize;
            lines.text = largeArray<char>(lines.capacity);
        }
        if (lines.lengths.size() < count) lines.lengths.resize(count);
        lines.count = count;
        return lines;
    }
    void give(ChainLines lines)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(lines));
    }

private:
    std::mutex mutex_;
    std::vector<ChainLines> spare_;
};

// The kept steps of a sampling written to its chain file as they come: each kept walker's chain
// line made on the thread that moved it, into a place of its own, and a run's lines written on a
// worker while the next run is sampled, one run after the other; a write that fails stops the
// sampling at the next run's end.
class ChainWriter {
public:
    ChainWriter(std::FILE* chain, const ChainHeader& header, long long thin)
        : chain_(chain), walkers_(header.walkers), values_(header.values), thin_(thin),
          lineSize_(chainLineSize(header.values))
    {
    }

    SamplingHooks hooks(const std::function<bool()>& stopAsked)
    {
        SamplingHooks h;
        h.stop = stopAsked;
        h.beginRun = [this](const std::vector<long long>& keptAt) {
            if (keptAt.empty()) return;
            lines_ = spare_.take(keptAt.size() * static_cast<std::size_t>(walkers_), lineSize_);
            firstKept_ = keptAt.front();
        };
        h.sample = [this](long long s, int w, const double* position, double logp) {
            const std::size_t place = static_cast<std::size_t>((s - firstKept_) / thin_) * static_cast<std::size_t>(walkers_) +
                                      static_cast<std::size_t>(w);
            char* at = lines_.text.get() + place * lineSize_;
            lines_.lengths[place] = static_cast<std::size_t>(chainLine(at, s, w, logp, position, values_) - at);
        };
        h.endRun = [this](const std::vector<long long>&) {
            if (writer_.failed()) settle();
            writer_.post([chain = chain_, lineSize = lineSize_, &spare = spare_,
                          lines = std::move(lines_)](std::vector<std::string>&) mutable {
                bool written = true;
                for (std::size_t place = 0; place < lines.count; ++place) {
                    const std::size_t length = lines.lengths[place];
                    written = written && std::fwrite(lines.text.get() + place * lineSize, 1, length, chain) == length;
                }
                spare.give(std::move(lines));
                if (!written || std::fflush(chain) != 0)
                    throw EngineStop{std::string(" Cannot write file : ") + kChainFileName};
            });
            lines_ = {};
        };
        return h;
    }

    // Waits for the writes; a failed one is thrown again.
    void settle()
    {
        std::vector<std::vector<std::string>> lines;
        writer_.settle(lines);
    }
    void wait() { writer_.wait(); }

private:
    std::FILE* chain_;
    int walkers_, values_;
    long long thin_;
    std::size_t lineSize_;
    long long firstKept_ = 0;
    ChainLines lines_;        // of the run being sampled
    SpareChainLines spare_;   // before the writer: its writes give their lines back
    ProgressWriter writer_;
};

// Runs `sampling` with the chain written as it goes.
template <class Sampling>
auto writingChain(std::FILE* chain, const ChainHeader& header, long long thin, const std::function<bool()>& stopAsked,
                  Sampling sampling)
{
    ChainWriter writer(chain, header, thin);
    try {
        auto outcome = sampling(writer.hooks(stopAsked));
        writer.settle();
        return outcome;
    } catch (...) {
        writer.wait();
        throw;
    }
}

[[noreturn]] void refuse(const std::string& text)
{
    throw EngineStop{" " + text};
}

// The chain's header: the settings of the sampling, the fitted values' names and the problem.
ChainHeader chainHeaderOf(const FitCall& call, const MethodSettings& m, const std::string& folder)
{
    const std::vector<FittedParameter> parameters = fittedValueList(call, call.lines());
    const std::size_t n = parameters.size();
    const long long walkers = samplingWalkers(m, n);
    ChainHeader header;
    header.walkers = static_cast<int>(walkers);
    header.values = static_cast<int>(n);
    header.thin = m.thin;
    header.seed = m.seed;
    header.cost = costName(m.cost);
    for (const FittedParameter& p : parameters)
        header.names.push_back(p.kind == ParameterKind::FreeValue ? p.name
                                                                  : std::string(parameterName(p.kind)) + "_" +
                                                                        std::to_string(p.line + 1));
    header.problem = problemEntries(call, m, folder);
    return header;
}

// The chain a resume goes on from, and the moves accepted in it (-1 when its summary is gone).
struct EarlierChain {
    ChainContents contents;
    long long accepted = 0;
    bool problemUnchecked = false;  // a chain written before its header named its problem
};

// The chain of the folder, read to be continued: refused when it is not one of this sampling
// of this problem, naming what differs.
EarlierChain readEarlierChain(const std::string& folder, const ChainHeader& header)
{
    EarlierChain earlier;
    earlier.contents = readChainToResume(common::pathInFolder(folder, kChainFileName));
    const ChainHeader& h = earlier.contents.header;
    auto differs = [&](const std::string& key, const std::string& chain, const std::string& now) {
        refuse(std::string("Cannot resume: ") + kChainFileName + " was sampled with " + key + "=" + chain + ", " +
               kMethodSettingsFileName + " gives " + now);
    };
    if (h.walkers != header.walkers) differs("walkers", std::to_string(h.walkers), std::to_string(header.walkers));
    if (h.thin != header.thin) differs("thin", std::to_string(h.thin), std::to_string(header.thin));
    if (h.seed != header.seed) differs("seed", std::to_string(h.seed), std::to_string(header.seed));
    if (h.cost != header.cost) differs("cost", h.cost, header.cost);
    if (h.names != header.names)
        refuse(std::string("Cannot resume: ") + kChainFileName + " holds other fitted values than sepdrin35.in");
    if (h.problem.empty()) {
        earlier.problemUnchecked = true;
    } else {
        const std::string difference = problemDifference(h.problem, header.problem);
        if (!difference.empty())
            refuse(std::string("Cannot resume: ") + kChainFileName + " samples another problem: " + difference);
    }
    if (earlier.contents.steps.empty()) refuse(std::string("Cannot resume: ") + kChainFileName + " holds no whole step");
    std::string summary;
    earlier.accepted = common::readWholeFile(common::pathInFolder(folder, kSummaryFileName), summary)
                           ? acceptedMovesOfSummary(summary, header.walkers, earlier.contents.steps.back())
                           : -1;
    return earlier;
}

// The minimum the walkers start around: the least squares from the values of the fit parameter
// file, or from the minimum the differential evolution finds within the bounds.
Values samplingStart(FitCall& call, const MethodSettings& m, const FittedVector& vector)
{
    FitListing& listing = call.listing();
    FieldWriter fields;
    LeastSquaresResult minimum;
    if (m.start == SamplerStart::Evolution) {
        MethodSettings evolution = m;
        evolution.maxEvaluations = kEvolutionEvaluations;
        const EvolutionResult found = evolutionMinimum(call, call, evolution, currentValues(call), false);
        listing.line(" Evolution start, cost :" + fields.e(found.cost, 15, 6) + ", evaluations " +
                     freeItem(found.evaluations));
        minimum = leastSquaresFrom(call, call, m, found.values, m.maxEvaluations, false);
        if (!minimum.ok) return found.values;
    } else {
        minimum = leastSquaresMinimum(call, m);
    }
    if (!minimum.ok) {
        listing.line(" Least-squares start: none, the starting values taken");
        return vector.base;
    }
    listing.line(" Least-squares start, cost :" + fields.e(minimum.cost, 15, 6) + ", evaluations " +
                 freeItem(minimum.evaluations));
    return minimum.values;
}

// The best sample's reduced cost, its line in the summary and, far above what the data's errors
// allow, the poor start's line.
struct BestSample {
    double reducedCost = 0.0;
    int points = 0;
    bool poorStart = false;
};

std::string bestSampleText(const BestSample& best, int values)
{
    return bestSampleLine(best.reducedCost, best.points, values) + (best.poorStart ? poorStartSummaryLine() : "");
}

}  // namespace

std::string poorStartSummaryLine()
{
    return "Poor start: the best sample's reduced cost is far above what the data's errors allow; the "
           "posterior describes a side minimum\r\n";
}

std::string poorStartListingLine()
{
    return " Poor start       : the best sample's reduced cost is far above what the data's errors allow;"
           " the posterior describes a side minimum, not the fit";
}

bool sampleSteps(EnsembleSampler& sampler, const ChainHeader& header, const MethodSettings& m, long long last,
                 const std::function<bool()>& stopAsked, std::FILE* chain, KeptSamples& kept)
{
    return writingChain(chain, header, m.thin, stopAsked,
                        [&](const SamplingHooks& hooks) { return sampleRuns(sampler, m, last, kept, hooks); });
}

ChainContents readChainToResume(const std::string& path)
{
    std::string text;
    if (!common::readWholeFile(path, text)) refuse(std::string("Cannot resume: no chain file ") + kChainFileName);
    ChainContents contents;
    try {
        contents = readChain(text);
    } catch (const std::exception& error) {
        refuse(std::string("Cannot resume: ") + kChainFileName + " " + error.what());
    }
    return contents;
}

std::FILE* openChainToResume(const ChainContents& c, const std::string& path, FitListing& listing)
{
    std::FILE* chain = nullptr;
    std::error_code error;
    if (c.cutShort) std::filesystem::resize_file(path, c.wholeBytes, error);
    if (!error) chain = std::fopen(path.c_str(), "ab");
    listing.line(freeLine({" Resumed after step", freeItem(c.steps.back()), "of", kChainFileName}));
    return chain;
}

std::FILE* resumeChain(EnsembleSampler& sampler, const ChainContents& c, const std::string& path, int walkers,
                       std::size_t values, FitListing& listing)
{
    const std::size_t last = (c.steps.size() - 1) * static_cast<std::size_t>(walkers);
    std::vector<double> positions(c.values.begin() + static_cast<long>(last * values), c.values.end());
    std::vector<double> logp(c.loglike.begin() + static_cast<long>(last), c.loglike.end());
    std::FILE* chain = openChainToResume(c, path, listing);
    sampler.resume(positions, logp, c.steps.back());
    return chain;
}

std::FILE* beginChain(const std::string& path, const ChainHeader& header)
{
    std::FILE* chain = std::fopen(path.c_str(), "wb");
    if (chain) std::fputs(chainHeaderText(header).c_str(), chain);
    return chain;
}

void refuseUnwrittenChain(std::FILE* chain)
{
    if (!chain || std::ferror(chain) || std::fflush(chain) != 0) {
        if (chain) std::fclose(chain);
        refuse(std::string("Cannot open file : ") + kChainFileName);
    }
}

std::string bestSampleLine(double reducedCost, int points, int values)
{
    FieldWriter fields;
    return "Best sample: reduced cost " + platform::trimBlanks(fields.e(reducedCost, 12, 5)) + " over " +
           std::to_string(points) + " points and " + std::to_string(values) + " values\r\n";
}

std::vector<std::string> samplingLines(long long thisCall, long long steps, long long stepsDone, long long evaluations,
                                       double acceptance, bool stopped, const ChainSummary& summary,
                                       double bestReducedCost)
{
    FieldWriter fields;
    return {freeLine({" Steps done       :", freeItem(thisCall), "of", freeItem(steps) + ",", "chain of",
                      freeItem(stepsDone), "steps"}),
            freeLine({" Evaluations used :", freeItem(evaluations)}),
            freeLine({" Acceptance       :", freeItem(acceptance)}),
            " Stopped          : " + (stopped ? std::string("stop file ") + kStopFileName : std::string("all steps done")),
            " " + convergenceLine(summary),
            " Best sample      : reduced cost" + fields.e(bestReducedCost, 12, 5)};
}

void posteriorSamplingCall(FitCall& call, const MethodSettings& m, const std::string& folder)
{
    call.readParameters();
    readAdditions(call, m);
    ChainHeader header = chainHeaderOf(call, m, folder);
    const long long walkers = header.walkers;

    const std::string chainPath = common::pathInFolder(folder, kChainFileName);
    EarlierChain earlier;
    if (m.resume) earlier = readEarlierChain(folder, header);
    if (m.burn >= (m.resume ? earlier.contents.steps.back() : 0) + m.steps)
        refuse(std::string(kMethodSettingsFileName) + ": burn must be below the steps of the chain");

    call.prepareData(methodHeader(FitMethod::Sampler));
    writeAdditionLines(call, m);
    refuseTooFewPoints(call);
    FitListing& listing = call.listing();
    listing.line(methodLine(methodName(FitMethod::Sampler), m));
    listing.line(smearingLine(call, m));
    listing.line(freeLine({" Walkers, steps, burn, thin, seed :", freeItem(walkers), freeItem(m.steps), freeItem(m.burn),
                           freeItem(m.thin), freeItem(static_cast<long long>(m.seed))}));
    checkFileSigmas(call, m);
    // The values and their bounds, with the resolution the data have given the call.
    const FittedVector vector(call, currentValues(call));

    // The chain file: continued after its last whole step, or begun around the minimum.
    SamplingStart start;
    std::FILE* chain = nullptr;
    if (m.resume) {
        chain = openChainToResume(earlier.contents, chainPath, listing);
        if (earlier.problemUnchecked)
            listing.line(std::string(" ") + kChainFileName +
                         " names no problem (written before chains did): its data and held values are not checked");
        start.earlier = &earlier.contents;
    } else {
        start.minimum = samplingStart(call, m, vector);
        chain = beginChain(chainPath, header);
    }
    refuseUnwrittenChain(chain);

    PosteriorSample sample;
    try {
        sample = writingChain(chain, header, m.thin, [&] { return stopFileThere(folder); },
                              [&](const SamplingHooks& hooks) { return samplePosterior(call, m, start, hooks); });
    } catch (...) {
        std::fclose(chain);
        throw;
    }
    std::fclose(chain);
    // The stop file ends this call only: one made after the last look goes too, so that it does
    // not stop the next call at its first step.
    std::remove(stopFilePath(folder).c_str());

    const long long thisCall = sample.stepsDone - sample.firstStep;
    const double acceptance =
        chainAcceptance(earlier.accepted, sample.accepted, walkers, sample.stepsDone, sample.firstStep);
    // The best sample of the whole chain becomes the result, as a fit's minimum.
    BestSample bestSample;
    bestSample.points = sample.points;
    bestSample.reducedCost = sample.bestReducedCost;
    bestSample.poorStart = isPoorStart(m.cost, bestSample.points, bestSample.reducedCost);

    std::vector<SummaryValue> named;
    for (const FittedParameter& p : sample.parameters)
        named.push_back(p.kind == ParameterKind::FreeValue ? SummaryValue{0, p.name} : SummaryValue{p.line + 1, parameterName(p.kind)});
    const std::string summaryText =
        summaryFileText(header.walkers, sample.stepsDone, sample.burn, m.thin, acceptance, named, sample.summary) +
        bestSampleText(bestSample, header.values);
    if (!common::replaceFile(common::pathInFolder(folder, kSummaryFileName), summaryText))
        refuse(std::string("Cannot create file : ") + kSummaryFileName);

    std::vector<std::string> lines = samplingLines(thisCall, m.steps, sample.stepsDone, sample.evaluations, acceptance,
                                                   sample.stopped, sample.summary, bestSample.reducedCost);
    if (bestSample.poorStart) lines.push_back(poorStartListingLine());
    finishMethod(call, m, sample.bestValues, sample.stepsDone, lines);
}

}  // namespace sepdrin
