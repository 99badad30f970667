// Posterior sampling (sepdrin41).
#include "engine/fitting/posterior_sampling.h"

#include "common/file_io.h"
#include "engine/files/chain_file.h"
#include "engine/files/problem_identity.h"
#include "engine/problem/problem_entries.h"
#include "engine/files/result_files.h"
#include "engine/fitting/chain_statistics.h"
#include "engine/fitting/constraints.h"
#include "engine/fitting/ensemble_sampler.h"
#include "engine/fitting/evolution.h"
#include "engine/calls/fit_call.h"
#include "engine/calls/method_end.h"
#include "engine/fitting/large_array.h"
#include "engine/fitting/least_squares.h"
#include "engine/files/method_progress.h"
#include "engine/files/progress_writer.h"
#include "engine/fitting/residuals.h"
#include "engine/model/worker_pool.h"
#include "platform/trim.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>

namespace sepdrin {

namespace {

constexpr double kExcluded = -std::numeric_limits<double>::infinity();
constexpr long long kMostMovesARun = 1LL << 20;

// The log likelihood −cost/2 of positions of the fitted values under a uniform prior within
// their bounds (−∞ outside): each position on its own thread, in residuals of its own, so that
// a position's value does not depend on the thread that computes it.
class Posterior {
public:
    Posterior(const FitCall& call, const FittedVector& vector, const ResidualOptions& options)
        : vector_(vector), tally_(std::max(1, reflectivity::evaluationThreads()))
    {
        for (int i = 0; i < tally_.slots(); ++i) slots_.push_back(Slot{Residuals(call, options), vector.base, {}, {}});
    }

    // The log likelihood of position x on thread `slot`.
    double logLikelihood(const double* x, int slot)
    {
        const double lp = logLikelihood(slots_[static_cast<std::size_t>(slot)], x);
        tally_.note(slot, lp);
        return lp;
    }
    // Runs work(k, slot) for k = 0 .. count − 1 on every thread, then reports the evaluations and
    // the best cost to the progress query.
    void forEach(int count, const std::function<void(int, int)>& work) { tally_.run(count, work); }
    long long evaluations() const { return tally_.evaluations(); }

private:
    // On cache lines of its own: the threads write their slots at once.
    struct alignas(64) Slot {
        Residuals residuals;
        Values values;
        std::vector<double> t, costs;
    };

    double logLikelihood(Slot& slot, const double* x) const
    {
        for (std::size_t d = 0; d < vector_.size(); ++d) {
            if (!(x[d] >= vector_.low[d] && x[d] <= vector_.high[d])) return kExcluded;
            setValue(slot.values, vector_.parameters[d], x[d]);
        }
        if (!slot.residuals.at(slot.values, false, slot.t, slot.costs)) return kExcluded;
        double cost = 0.0;
        for (double c : slot.costs) cost += c;
        return std::isfinite(cost) ? -0.5 * cost : kExcluded;
    }

    const FittedVector& vector_;
    SlotTally tally_;
    std::vector<Slot> slots_;
};

// A small ball around `centre`: each value moved by a normal deviate of `scale`, folded back
// into its bounds. The draws come from the chain's streams of step 0.
std::vector<double> startingBall(const std::vector<double>& centre, const std::vector<double>& scale,
                                 const FittedVector& vector, int walkers, std::uint64_t seed)
{
    const std::size_t n = centre.size();
    std::vector<double> positions(static_cast<std::size_t>(walkers) * n);
    for (int w = 0; w < walkers; ++w) {
        StreamRandom random(seed, 0, w);
        for (std::size_t d = 0; d < n; ++d) {
            // Box–Muller.
            const double u1 = 1.0 - random.uniform(), u2 = random.uniform();
            const double g = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
            double x = centre[d] + scale[d] * g;
            const double low = vector.low[d], high = vector.high[d];
            if (x < low) x = std::min(2.0 * low - x, high);
            if (x > high) x = std::max(2.0 * high - x, low);
            positions[static_cast<std::size_t>(w) * n + d] = x;
        }
    }
    return positions;
}

// The ball's size of each value: a tenth of its standard uncertainty at the start where the
// curvature gives one, else 10⁻³ of the value (10⁻⁶ when it is 0).
std::vector<double> ballScale(const FitCall& call, const Values& start, const std::vector<double>& centre,
                              const ResidualOptions& options)
{
    const Uncertainties u = computeUncertainties(call, start, options);
    std::vector<double> scale;
    for (std::size_t d = 0; d < centre.size(); ++d) {
        double s = 0.0;
        if (d < u.parameters.size() && u.parameters[d].determined && std::isfinite(u.parameters[d].sigma))
            s = 0.1 * u.parameters[d].sigma;
        if (!(s > 0.0)) s = 1e-3 * std::max(std::abs(centre[d]), 1e-3);
        scale.push_back(s);
    }
    return scale;
}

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

[[noreturn]] void refuse(const std::string& text)
{
    throw EngineStop{" " + text};
}

}  // namespace

long long defaultWalkers(std::size_t values)
{
    return std::max<long long>(32, 4 * static_cast<long long>(values));
}

namespace {

// The chain's header: the settings of the sampling, the fitted values' names and the problem.
ChainHeader chainHeaderOf(const FitCall& call, const MethodSettings& m, const std::string& folder)
{
    const std::vector<FittedParameter> parameters = fittedValueList(call, call.lines());
    const std::size_t n = parameters.size();
    if (n == 0) refuse("No value to sample: no fit mark is set");
    const long long walkers = m.walkers != 0 ? m.walkers : defaultWalkers(n);
    if (walkers < 2 * static_cast<long long>(n))
        refuse(std::string(kMethodSettingsFileName) + ": walkers must be at least twice the fitted values (" +
               std::to_string(2 * n) + "), not " + std::to_string(walkers));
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
        const EvolutionResult found = evolutionMinimum(call, evolution, false);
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

double chainAcceptance(long long acceptedBefore, long long acceptedNow, long long walkers, long long stepsDone,
                       long long firstStep)
{
    const long long thisCall = stepsDone - firstStep;
    if (acceptedBefore >= 0 && stepsDone > 0)
        return static_cast<double>(acceptedBefore + acceptedNow) /
               (static_cast<double>(walkers) * static_cast<double>(stepsDone));
    if (thisCall > 0)
        return static_cast<double>(acceptedNow) / (static_cast<double>(walkers) * static_cast<double>(thisCall));
    return 0.0;
}

bool isPoorStart(CostKind cost, int points, double bestReducedCost)
{
    constexpr double kPoorReducedCost = 3.0;
    constexpr int kPoorStartPoints = 20;
    return cost == CostKind::Chi2 && points > kPoorStartPoints && bestReducedCost > kPoorReducedCost;
}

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

SlotTally::SlotTally(int slots) : counts_(static_cast<std::size_t>(slots)) {}

void SlotTally::note(int slot, double logp)
{
    Count& c = counts_[static_cast<std::size_t>(slot)];
    c.best = std::max(c.best, logp);
    ++c.evaluations;
}

void SlotTally::run(int count, const std::function<void(int, int)>& work)
{
    reflectivity::runBlocks(count, slots(), work);
    long long evaluations = 0;
    double best = kExcluded;
    for (Count& c : counts_) {
        evaluations += c.evaluations;
        best = std::max(best, c.best);
        c.evaluations = 0;
    }
    ProgressReport::addEvaluations(evaluations);
    if (best > kExcluded) ProgressReport::offerCost(-2.0 * best);
    evaluations_ += evaluations;
}

namespace {
// The kept samples' first places: at most some 64 MB beyond the earlier chain's.
constexpr std::size_t kFirstKeptBytes = std::size_t{64} << 20;
}  // namespace

void KeptSamples::begin(std::vector<long long> earlierSteps, const std::vector<double>& earlierValues,
                        const std::vector<double>& earlierLoglike, std::size_t rows, std::size_t walkers,
                        std::size_t values)
{
    walkers_ = walkers;
    values_ = values;
    steps = std::move(earlierSteps);
    const std::size_t rowBytes = std::max<std::size_t>(1, walkers * (values + 1) * sizeof(double));
    const std::size_t first = std::max<std::size_t>(std::min(rows, steps.size() + kFirstKeptBytes / rowBytes), 1);
    room_ = 0;
    this->values = nullptr;
    loglike = nullptr;
    makeRoom(first);
    std::copy(earlierValues.begin(), earlierValues.end(), this->values.get());
    std::copy(earlierLoglike.begin(), earlierLoglike.end(), loglike.get());
    steps.reserve(first);
}

void KeptSamples::makeRoom(std::size_t rows)
{
    if (rows <= room_) return;
    const std::size_t room = std::max(rows, 2 * room_);
    LargeArray<double> v = largeArray<double>(room * walkers_ * values_);
    LargeArray<double> l = largeArray<double>(room * walkers_);
    if (room_ > 0) {
        std::copy_n(values.get(), steps.size() * walkers_ * values_, v.get());
        std::copy_n(loglike.get(), steps.size() * walkers_, l.get());
    }
    values = std::move(v);
    loglike = std::move(l);
    room_ = room;
}

bool sampleSteps(EnsembleSampler& sampler, const ChainHeader& header, const MethodSettings& m, long long last,
                 const std::function<bool()>& stopAsked, std::FILE* chain, KeptSamples& kept)
{
    const long long first = sampler.stepsDone();
    const int walkers = header.walkers;
    const std::size_t rowSize = static_cast<std::size_t>(walkers) * static_cast<std::size_t>(header.values);
    // Steps are moved in runs of whole kept steps (steps % thin = 0), as many as take some 15 to
    // 60 ms, so that the threads meet once a run and the progress, the chain and the stop file
    // are seen to a few times a second. The chain lines of a run's kept steps are made on the
    // threads that moved the walkers and written on a worker while the next run is sampled, one
    // run after the other; a write that fails stops the call at the next run's end.
    const std::size_t lineSize = chainLineSize(header.values);
    SpareChainLines spare;
    ProgressWriter writer;
    auto settle = [&] {
        std::vector<std::vector<std::string>> lines;
        writer.settle(lines);
    };
    bool stopped = false;
    auto lastLook = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    long long keptSteps = 1;  // kept steps a run
    try {
        ProgressReport::setSteps(0, m.steps);
        while (sampler.stepsDone() < last) {
            const long long done = sampler.stepsDone();
            // A run holds at most some million moves, whatever thin asks for: its tables of
            // partners grow with it.
            const long long end = std::min({last, (done / m.thin + keptSteps) * m.thin,
                                            done + std::max(1LL, kMostMovesARun / walkers)});
            std::vector<long long> keptAt;
            for (long long s = (done / m.thin + 1) * m.thin; s <= end; s += m.thin) keptAt.push_back(s);
            // Each kept walker's chain line is made on the thread that moved it, into a place of
            // its own; the worker then only writes them out.
            ChainLines lines = spare.take(keptAt.size() * static_cast<std::size_t>(walkers), lineSize);
            kept.makeRoom(kept.steps.size() + keptAt.size());
            const auto started = std::chrono::steady_clock::now();
            sampler.steps(
                end - done, [&](long long s) { return s % m.thin == 0; }, kept.values.get() + kept.steps.size() * rowSize,
                kept.loglike.get() + kept.steps.size() * static_cast<std::size_t>(walkers),
                [&](long long s, int w, const double* position, double logp) {
                    const std::size_t place = static_cast<std::size_t>((s - keptAt.front()) / m.thin) *
                                                  static_cast<std::size_t>(walkers) +
                                              static_cast<std::size_t>(w);
                    char* at = lines.text.get() + place * lineSize;
                    lines.lengths[place] = static_cast<std::size_t>(chainLine(at, s, w, logp, position, header.values) - at);
                });
            const auto now = std::chrono::steady_clock::now();
            if (now - started < std::chrono::milliseconds(15) && keptSteps < 4096)
                keptSteps *= 2;
            else if (now - started > std::chrono::milliseconds(60) && keptSteps > 1)
                keptSteps /= 2;
            const long long step = sampler.stepsDone();
            ProgressReport::setSteps(step - first, m.steps);
            if (keptAt.empty()) {
                spare.give(std::move(lines));
                continue;
            }
            if (writer.failed()) settle();
            kept.steps.insert(kept.steps.end(), keptAt.begin(), keptAt.end());
            writer.post([chain, lineSize, &spare, lines = std::move(lines)](std::vector<std::string>&) mutable {
                bool written = true;
                for (std::size_t place = 0; place < lines.count; ++place) {
                    const std::size_t length = lines.lengths[place];
                    written = written && std::fwrite(lines.text.get() + place * lineSize, 1, length, chain) == length;
                }
                spare.give(std::move(lines));
                if (!written || std::fflush(chain) != 0)
                    throw EngineStop{std::string(" Cannot write file : ") + kChainFileName};
            });
            // The stop file, looked for a few times a second, ends the chain at a written step.
            if (step < last && step == keptAt.back() && now - lastLook >= std::chrono::milliseconds(200)) {
                lastLook = now;
                if (stopAsked()) {
                    stopped = true;
                    break;
                }
            }
        }
        settle();
    } catch (...) {
        writer.wait();
        throw;
    }
    return stopped;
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

std::FILE* resumeChain(EnsembleSampler& sampler, const ChainContents& c, const std::string& path, int walkers,
                       std::size_t values, FitListing& listing)
{
    std::FILE* chain = nullptr;
    std::error_code error;
    if (c.cutShort) std::filesystem::resize_file(path, c.wholeBytes, error);
    if (!error) chain = std::fopen(path.c_str(), "ab");
    const std::size_t last = (c.steps.size() - 1) * static_cast<std::size_t>(walkers);
    std::vector<double> positions(c.values.begin() + static_cast<long>(last * values), c.values.end());
    std::vector<double> logp(c.loglike.begin() + static_cast<long>(last), c.loglike.end());
    sampler.resume(positions, logp, c.steps.back());
    listing.line(freeLine({" Resumed after step", freeItem(c.steps.back()), "of", kChainFileName}));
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
    const std::size_t n = static_cast<std::size_t>(header.values);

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

    // The likelihood of the plain cost: no high-q weight, no smoothness terms.
    ResidualOptions options = fitResidualOptions(m);
    options.fitTerms = false;
    Posterior posterior(call, vector, options);
    EnsembleSampler sampler(
        header.walkers, header.values, m.seed,
        [&](const double* x, int slot) { return posterior.logLikelihood(x, slot); },
        [&](int count, const std::function<void(int, int)>& work) { posterior.forEach(count, work); });

    // The chain file: continued after its last whole step, or begun.
    std::FILE* chain = nullptr;
    if (m.resume) {
        chain = resumeChain(sampler, earlier.contents, chainPath, header.walkers, n, listing);
        if (earlier.problemUnchecked)
            listing.line(std::string(" ") + kChainFileName +
                         " names no problem (written before chains did): its data and held values are not checked");
    } else {
        // The start: a minimum, and a small ball around it.
        const Values start = samplingStart(call, m, vector);
        std::vector<double> centre;
        for (const FittedParameter& p : vector.parameters) centre.push_back(valueOf(start, p));
        const std::vector<double> scale = ballScale(call, start, centre, options);
        std::vector<double> ball = startingBall(centre, scale, vector, header.walkers, m.seed);
        if (!call.additions().constraints.empty()) {
            // No walker starts outside a constraint: each is drawn towards the minimum till it keeps them.
            ConstraintEvaluator constraints(call.additions().constraints);
            pullIntoConstraints(ball, centre, static_cast<int>(header.walkers),
                                [&](const double* x) { return !constraints.broken(vector.valuesAt(x)); });
        }
        sampler.start(std::move(ball));
        chain = beginChain(chainPath, header);
    }
    refuseUnwrittenChain(chain);

    // Kept samples of the whole chain: the earlier ones, then this call's, each step's in the
    // places made here for it. They are not cleared first: the threads that move the walkers write
    // them (tens of megabytes when every step is kept, too many to clear on this thread alone).
    const long long first = sampler.stepsDone();
    const long long last = first + m.steps;
    KeptSamples kept;
    const std::size_t rowSize = static_cast<std::size_t>(walkers) * n;
    const std::size_t rows = earlier.contents.steps.size() + static_cast<std::size_t>(last / m.thin - first / m.thin);
    kept.begin(std::move(earlier.contents.steps), earlier.contents.values, earlier.contents.loglike, rows,
               static_cast<std::size_t>(walkers), n);
    const long long acceptedBefore = earlier.accepted;
    earlier = {};
    bool stopped = false;
    try {
        stopped = sampleSteps(sampler, header, m, last, [&] { return stopFileThere(folder); }, chain, kept);
    } catch (...) {
        std::fclose(chain);
        throw;
    }
    std::fclose(chain);
    // The stop file ends this call only: one made after the last look goes too, so that it does
    // not stop the next call at its first step.
    std::remove(stopFilePath(folder).c_str());

    // The summary of the steps after the burn-in; of every step when a stop came before its end.
    const std::vector<long long>& steps = kept.steps;
    const long long stepsDone = sampler.stepsDone();
    const long long burn = m.burn < stepsDone ? m.burn : 0;
    const std::size_t firstKept = static_cast<std::size_t>(
        std::lower_bound(steps.begin(), steps.end(), burn + 1) - steps.begin());
    const ChainSummary summary = summariseChain(kept.values.get() + firstKept * rowSize,
                                                static_cast<long long>(steps.size() - firstKept), header.walkers,
                                                header.values, static_cast<int>(m.thin));
    const long long thisCall = stepsDone - first;
    const double acceptance = chainAcceptance(acceptedBefore, sampler.accepted(), walkers, stepsDone, first);

    // The best sample of the whole chain becomes the result, as a fit's minimum.
    const std::size_t keptSamples = steps.size() * static_cast<std::size_t>(walkers);
    std::size_t best = 0;
    for (std::size_t i = 1; i < keptSamples; ++i)
        if (kept.loglike[i] > kept.loglike[best]) best = i;
    // The best sample's values, its ties holding.
    Values bestValues = keptSamples > 0 ? vector.valuesAt(&kept.values[best * n]) : vector.base;
    BestSample bestSample;
    const int n1 = call.spectrum(1).size(), n2 = call.settings().isDoubleFit() ? call.spectrum(2).size() : 0;
    bestSample.points = n1 + n2;
    bestSample.reducedCost = keptSamples > 0 ? reducedCostAt(call, bestValues, options) : NAN;
    bestSample.poorStart = isPoorStart(m.cost, bestSample.points, bestSample.reducedCost);

    std::vector<SummaryValue> named;
    for (const FittedParameter& p : vector.parameters)
        named.push_back(p.kind == ParameterKind::FreeValue ? SummaryValue{0, p.name} : SummaryValue{p.line + 1, parameterName(p.kind)});
    const std::string summaryText = summaryFileText(header.walkers, stepsDone, burn, m.thin, acceptance, named, summary) +
                                    bestSampleText(bestSample, header.values);
    if (!common::replaceFile(common::pathInFolder(folder, kSummaryFileName), summaryText))
        refuse(std::string("Cannot create file : ") + kSummaryFileName);

    std::vector<std::string> lines = samplingLines(thisCall, m.steps, stepsDone, posterior.evaluations(), acceptance,
                                                   stopped, summary, bestSample.reducedCost);
    if (bestSample.poorStart) lines.push_back(poorStartListingLine());
    finishMethod(call, m, bestValues, stepsDone, lines);
}

}  // namespace sepdrin
