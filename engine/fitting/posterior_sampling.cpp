// Posterior sampling of a problem.
#include "engine/fitting/posterior_sampling.h"

#include "engine/files/chain_file.h"
#include "engine/files/method_progress.h"
#include "engine/fitting/chain_statistics.h"
#include "engine/fitting/constraints.h"
#include "engine/fitting/least_squares.h"
#include "engine/fitting/log_posterior.h"
#include "engine/fitting/uncertainties.h"
#include "engine/model/worker_pool.h"
#include "engine/problem/fit_problem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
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
    Posterior(const FitProblem& problem, const FittedVector& vector, const ResidualOptions& options)
        : posterior_(problem, vector, options), tally_(std::max(1, reflectivity::evaluationThreads()))
    {
        for (int i = 0; i < tally_.slots(); ++i) slots_.push_back(Slot{posterior_.place()});
    }

    // The log likelihood of position x on thread `slot`.
    double logLikelihood(const double* x, int slot)
    {
        const double lp = posterior_.logProbability(slots_[static_cast<std::size_t>(slot)].place, x);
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
        LogPosterior::Place place;
    };

    LogPosterior posterior_;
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
std::vector<double> ballScale(const FitProblem& problem, const Values& start, const std::vector<double>& centre,
                              const ResidualOptions& options)
{
    const Uncertainties u = computeUncertainties(problem, start, options);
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

[[noreturn]] void refuse(const std::string& text)
{
    throw EngineStop{" " + text};
}

}  // namespace

long long defaultWalkers(std::size_t values)
{
    return std::max<long long>(32, 4 * static_cast<long long>(values));
}

long long samplingWalkers(const MethodSettings& m, std::size_t n)
{
    if (n == 0) refuse("No value to sample: no fit mark is set");
    const long long walkers = m.walkers != 0 ? m.walkers : defaultWalkers(n);
    if (walkers < 2 * static_cast<long long>(n))
        refuse(std::string(kMethodSettingsFileName) + ": walkers must be at least twice the fitted values (" +
               std::to_string(2 * n) + "), not " + std::to_string(walkers));
    return walkers;
}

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

bool sampleRuns(EnsembleSampler& sampler, const MethodSettings& m, long long last, KeptSamples& kept,
                const SamplingHooks& hooks)
{
    const long long first = sampler.stepsDone();
    const int walkers = sampler.walkers();
    const std::size_t rowSize = static_cast<std::size_t>(walkers) * static_cast<std::size_t>(sampler.dims());
    // Steps are moved in runs of whole kept steps (steps % thin = 0), as many as take some 15 to
    // 60 ms, so that the threads meet once a run and the progress, the kept steps and the stop
    // are seen to a few times a second.
    bool stopped = false;
    auto lastLook = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    long long keptSteps = 1;  // kept steps a run
    ProgressReport::setSteps(0, m.steps);
    while (sampler.stepsDone() < last) {
        const long long done = sampler.stepsDone();
        // A run holds at most some million moves, whatever thin asks for: its tables of
        // partners grow with it.
        const long long end =
            std::min({last, (done / m.thin + keptSteps) * m.thin, done + std::max(1LL, kMostMovesARun / walkers)});
        std::vector<long long> keptAt;
        for (long long s = (done / m.thin + 1) * m.thin; s <= end; s += m.thin) keptAt.push_back(s);
        if (hooks.beginRun) hooks.beginRun(keptAt);
        kept.makeRoom(kept.steps.size() + keptAt.size());
        const auto started = std::chrono::steady_clock::now();
        sampler.steps(
            end - done, [&](long long s) { return s % m.thin == 0; }, kept.values.get() + kept.steps.size() * rowSize,
            kept.loglike.get() + kept.steps.size() * static_cast<std::size_t>(walkers), hooks.sample);
        const auto now = std::chrono::steady_clock::now();
        if (now - started < std::chrono::milliseconds(15) && keptSteps < 4096)
            keptSteps *= 2;
        else if (now - started > std::chrono::milliseconds(60) && keptSteps > 1)
            keptSteps /= 2;
        const long long step = sampler.stepsDone();
        ProgressReport::setSteps(step - first, m.steps);
        if (hooks.progress) hooks.progress(step - first, m.steps);
        if (keptAt.empty()) continue;
        kept.steps.insert(kept.steps.end(), keptAt.begin(), keptAt.end());
        if (hooks.endRun) hooks.endRun(keptAt);
        // The stop, asked a few times a second, ends the chain at a kept step.
        if (step < last && step == keptAt.back() && now - lastLook >= std::chrono::milliseconds(200)) {
            lastLook = now;
            if (hooks.stop && hooks.stop()) {
                stopped = true;
                break;
            }
        }
    }
    return stopped;
}

PosteriorSample samplePosterior(const FitProblem& problem, const MethodSettings& m, SamplingStart from,
                                const SamplingHooks& hooks)
{
    PosteriorSample out;
    // The values and their bounds, with the resolution the data have given the problem.
    const FittedVector vector(problem, currentValues(problem));
    out.parameters = vector.parameters;
    const std::size_t n = vector.size();
    const int walkers = static_cast<int>(samplingWalkers(m, n));
    out.walkers = walkers;
    ChainContents* earlier = from.earlier;
    if (earlier && (earlier->steps.empty() || earlier->header.walkers != walkers ||
                    earlier->header.values != static_cast<int>(n)))
        refuse("Cannot resume: the chain holds no whole step of these walkers and values");
    if (m.burn >= (earlier ? earlier->steps.back() : 0) + m.steps)
        refuse(std::string(kMethodSettingsFileName) + ": burn must be below the steps of the chain");

    // The likelihood of the plain cost: no high-q weight, no smoothness terms.
    ResidualOptions options = fitResidualOptions(m);
    options.fitTerms = false;
    Posterior posterior(problem, vector, options);
    EnsembleSampler sampler(
        walkers, static_cast<int>(n), m.seed, [&](const double* x, int slot) { return posterior.logLikelihood(x, slot); },
        [&](int count, const std::function<void(int, int)>& work) { posterior.forEach(count, work); });

    if (earlier) {
        // On after the earlier chain's last whole step.
        const ChainContents& c = *earlier;
        const std::size_t lastRow = (c.steps.size() - 1) * static_cast<std::size_t>(walkers);
        std::vector<double> positions(c.values.begin() + static_cast<long>(lastRow * n), c.values.end());
        std::vector<double> logp(c.loglike.begin() + static_cast<long>(lastRow), c.loglike.end());
        sampler.resume(positions, logp, c.steps.back());
    } else {
        // A small ball around the minimum.
        std::vector<double> centre;
        for (const FittedParameter& p : vector.parameters) centre.push_back(valueOf(from.minimum, p));
        const std::vector<double> scale = ballScale(problem, from.minimum, centre, options);
        std::vector<double> ball = startingBall(centre, scale, vector, walkers, m.seed);
        if (!problem.additions().constraints.empty()) {
            // No walker starts outside a constraint: each is drawn towards the minimum till it keeps them.
            ConstraintEvaluator constraints(problem.additions().constraints);
            pullIntoConstraints(ball, centre, walkers,
                                [&](const double* x) { return !constraints.broken(vector.valuesAt(x)); });
        }
        sampler.start(std::move(ball));
    }

    // Kept samples of the whole chain: the earlier ones, then this sampling's, each step's in the
    // places made here for it. They are not cleared first: the threads that move the walkers write
    // them (tens of megabytes when every step is kept, too many to clear on this thread alone).
    const long long first = sampler.stepsDone();
    const long long last = first + m.steps;
    KeptSamples& kept = out.kept;
    const std::size_t rowSize = static_cast<std::size_t>(walkers) * n;
    const std::size_t rows =
        (earlier ? earlier->steps.size() : 0) + static_cast<std::size_t>(last / m.thin - first / m.thin);
    if (earlier) {
        kept.begin(std::move(earlier->steps), earlier->values, earlier->loglike, rows, static_cast<std::size_t>(walkers), n);
        *earlier = {};
    } else {
        kept.begin({}, {}, {}, rows, static_cast<std::size_t>(walkers), n);
    }
    out.firstStep = first;
    out.stopped = sampleRuns(sampler, m, last, kept, hooks);
    out.stepsDone = sampler.stepsDone();
    out.accepted = sampler.accepted();
    out.evaluations = posterior.evaluations();

    // The summary of the steps after the burn-in; of every step when a stop came before its end.
    const std::vector<long long>& steps = kept.steps;
    out.burn = m.burn < out.stepsDone ? m.burn : 0;
    const std::size_t firstKept =
        static_cast<std::size_t>(std::lower_bound(steps.begin(), steps.end(), out.burn + 1) - steps.begin());
    out.summary = summariseChain(kept.values.get() + firstKept * rowSize, static_cast<long long>(steps.size() - firstKept),
                                 walkers, static_cast<int>(n), static_cast<int>(m.thin));

    // The best sample of the whole chain, its ties holding.
    const std::size_t keptSamples = out.keptSamples();
    out.best = 0;
    for (std::size_t i = 1; i < keptSamples; ++i)
        if (kept.loglike[i] > kept.loglike[out.best]) out.best = i;
    out.bestValues = keptSamples > 0 ? vector.valuesAt(&kept.values[out.best * n]) : vector.base;
    const int n1 = problem.spectrum(1).size(), n2 = problem.settings().isDoubleFit() ? problem.spectrum(2).size() : 0;
    out.points = n1 + n2;
    out.bestReducedCost = keptSamples > 0 ? reducedCostAt(problem, out.bestValues, options) : NAN;
    return out;
}

}  // namespace sepdrin
