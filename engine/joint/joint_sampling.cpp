// Posterior sampling of a joint problem: the free joint values sampled by the ensemble sampler
// under a uniform prior within their bounds and the likelihood exp(−cost/2) of the joint cost
// (the members' priors among its residuals), from a small ball around the joint least-squares
// minimum; the chain "sepdrin35.chn" and the summary "sepdrin35.ou4" of the joint folder named
// "<member>.<name>", the best sample written to the members as a fit's minimum.
#include "common/file_io.h"
#include "engine/files/chain_file.h"
#include "engine/files/problem_identity.h"
#include "engine/problem/problem_entries.h"
#include "engine/files/result_files.h"
#include "engine/fitting/chain_statistics.h"
#include "engine/fitting/constraints.h"
#include "engine/fitting/ensemble_sampler.h"
#include "engine/fitting/posterior_sampling.h"
#include "engine/calls/sampling_call.h"
#include "engine/calls/stop_file.h"
#include "engine/joint/joint_fit.h"
#include "engine/joint/joint_methods.h"
#include "engine/model/worker_pool.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace sepdrin {

namespace {

constexpr double kExcluded = -std::numeric_limits<double>::infinity();

// Every refusal starts with a space, like the listing's other lines, and stops the call through
// EngineStop.
[[noreturn]] void refuse(const std::string& text)
{
    throw EngineStop{" " + text};
}

// The chain's header: the sampler's settings, the free joint values' names and each member's
// problem, its entries named "<member>.<entry>".
ChainHeader jointChainHeader(const JointProblem& problem, const MethodSettings& m)
{
    // A joint value is free only when its bounds do not meet, so "no fit mark" here means every
    // joint value is held.
    const std::vector<std::size_t> free = problem.freeIndices();
    if (free.empty()) refuse("No value to sample: no fit mark is set");
    // Zero walkers in the settings means the default for the number of free values. With 3 free
    // values, a setting of 5 walkers is refused (5 < 6), while 6 or more pass.
    const long long walkers = m.walkers != 0 ? m.walkers : defaultWalkers(free.size());
    if (walkers < 2 * static_cast<long long>(free.size()))
        refuse(std::string(kMethodSettingsFileName) + ": walkers must be at least twice the fitted values (" +
               std::to_string(2 * free.size()) + "), not " + std::to_string(walkers));
    ChainHeader header;
    header.walkers = static_cast<int>(walkers);
    header.values = static_cast<int>(free.size());
    header.thin = m.thin;
    header.seed = m.seed;
    header.cost = costName(m.cost);
    for (std::size_t v : free) header.names.push_back(problem.values()[v].name);
    for (const JointMember& member : problem.members()) {
        // Each member's problem entries are prefixed "<member>." so that a resume's
        // problemDifference can tell which member's problem changed. The member's weight is
        // recorded beside them.
        for (const auto& [key, value] : problemEntries(member.problem, m, member.folder))
            header.problem.emplace_back(member.name + "." + key, value);
        header.problem.emplace_back(member.name + ".weight", shortestNumber(member.weight));
    }
    // Values with no entries are the joint file's own values, so only their bounds can identify
    // them in the header. Ties are recorded by their target text.
    for (const JointValue& v : problem.values())
        if (v.entries.empty()) header.problem.emplace_back(v.name, shortestNumber(v.low) + "/" + shortestNumber(v.high));
    for (const JointFile::Tie& tie : problem.file().ties)
        header.problem.emplace_back("tie_" + tie.target.text(), problemEntryText(tie.expression));
    return header;
}

// The chain a resume goes on from, and the moves accepted in it (-1 when its summary is gone).
struct EarlierJointChain {
    ChainContents contents;
    long long accepted = 0;
};

// A resume is refused in this order: other sampler settings, other free values, another problem,
// then a chain without a whole step. Only after these checks is the summary read.
EarlierJointChain readJointChain(const std::string& folder, const ChainHeader& header)
{
    EarlierJointChain earlier;
    earlier.contents = readChainToResume(platform::joinPath(folder, kChainFileName));
    ChainContents& c = earlier.contents;
    const ChainHeader& h = c.header;
    if (h.walkers != header.walkers || h.thin != header.thin || h.seed != header.seed || h.cost != header.cost)
        refuse(std::string("Cannot resume: ") + kChainFileName + " was sampled with other settings than " +
               kMethodSettingsFileName + " gives");
    if (h.names != header.names)
        refuse(std::string("Cannot resume: ") + kChainFileName + " holds other joint values than " + kJointFileName);
    const std::string difference = problemDifference(h.problem, header.problem);
    if (!difference.empty()) refuse(std::string("Cannot resume: ") + kChainFileName + " samples another problem: " + difference);
    if (c.steps.empty()) refuse(std::string("Cannot resume: ") + kChainFileName + " holds no whole step");
    std::string summary;
    // The accepted moves are read from the summary up to the chain's last step. When no summary
    // can be read, -1 is returned instead.
    earlier.accepted = common::readWholeFile(platform::joinPath(folder, kSummaryFileName), summary)
                           ? acceptedMovesOfSummary(summary, header.walkers, c.steps.back())
                           : -1;
    return earlier;
}

}  // namespace

void jointSampling(JointProblem& problem, MemberCalls& calls, const MethodSettings& m, FitListing& listing)
{
    const ChainHeader header = jointChainHeader(problem, m);
    const std::vector<std::size_t> free = problem.freeIndices();
    const std::size_t n = free.size();
    const int walkers = header.walkers;
    listing.line(freeLine({" Walkers, steps, burn, thin, seed :", freeItem(static_cast<long long>(walkers)),
                           freeItem(m.steps), freeItem(m.burn), freeItem(m.thin), freeItem(static_cast<long long>(m.seed))}));

    // These plain residual options, with fitTerms off, serve the likelihood, the starting ball's σ
    // and the best sample's reduced cost alike.
    ResidualOptions plain = fitResidualOptions(m);
    plain.fitTerms = false;
    // At least one slot is used even when no evaluation thread is reported.
    const int slots = std::max(1, reflectivity::evaluationThreads());
    JointFunction function(problem, plain, slots);
    const std::vector<double> full = problem.start();
    // Each slot is aligned to 64 bytes so that threads filling different slots do not write to one
    // cache line.
    struct alignas(64) Slot {
        std::vector<double> joint, t, costs;
    };
    std::vector<Slot> slot(static_cast<std::size_t>(slots));
    // Every slot starts as the full start, so held values keep their starts; only free entries are
    // overwritten per call.
    for (Slot& s : slot) s.joint = full;
    SlotTally tally(slots);
    auto logLikelihoodOf = [&](const double* x, int k) {
        Slot& s = slot[static_cast<std::size_t>(k)];
        for (std::size_t d = 0; d < n; ++d) {
            const JointValue& v = problem.values()[free[d]];
            // The test is written negated so that NaN is excluded as well. With bounds [0, 1], x =
            // 1 is kept, while 1.0001 or NaN gives a likelihood of zero.
            if (!(x[d] >= v.low && x[d] <= v.high)) return kExcluded;
            s.joint[free[d]] = x[d];
        }
        if (!function.at(s.joint.data(), k, s.t, s.costs)) return kExcluded;
        // The log-likelihood is −cost/2, so a cost of 12 gives −6. An infinite or NaN cost counts
        // as excluded.
        const double cost = jointSumOfSquares(s.t);
        return std::isfinite(cost) ? -0.5 * cost : kExcluded;
    };
    auto logLikelihood = [&](const double* x, int k) {
        const double lp = logLikelihoodOf(x, k);
        // Each evaluation is noted on its slot, so the tally can report the evaluations
        // afterwards.
        tally.note(k, lp);
        return lp;
    };
    // The sampler's parallel work runs through the tally's threads, with each thread using its own
    // slot index k.
    auto forEach = [&](int count, const std::function<void(int, int)>& work) { tally.run(count, work); };
    EnsembleSampler sampler(walkers, header.values, m.seed, logLikelihood, forEach);

    const std::string chainPath = platform::joinPath(problem.folder(), kChainFileName);
    KeptSamples kept;
    std::vector<long long> earlierSteps;
    std::vector<double> earlierValues, earlierLogp;
    std::FILE* chain = nullptr;
    FieldWriter fields;
    long long acceptedBefore = 0;
    if (m.resume) {
        EarlierJointChain earlier = readJointChain(problem.folder(), header);
        ChainContents& c = earlier.contents;
        acceptedBefore = earlier.accepted;
        // When resuming, burn is measured over the whole chain. With 1000 earlier steps and 500
        // new ones, a burn of 1500 is refused.
        if (m.burn >= c.steps.back() + m.steps) refuse(std::string(kMethodSettingsFileName) + ": burn must be below the steps of the chain");
        // The sampler goes on from the earlier chain's contents; the returned file is the one the
        // new steps are written to.
        chain = resumeChain(sampler, c, chainPath, walkers, n, listing);
        // The earlier steps, values and likelihoods are moved out so the kept samples can start
        // with them.
        earlierSteps = std::move(c.steps);
        earlierValues = std::move(c.values);
        earlierLogp = std::move(c.loglike);
    } else {
        if (m.burn >= m.steps) refuse(std::string(kMethodSettingsFileName) + ": burn must be below the steps of the chain");
        // The start: the joint least-squares minimum (from the evolution's with start = evolution).
        std::vector<double> start = full;
        // The evolution runs only for start = evolution, capped at kEvolutionEvaluations, and its
        // values feed the least-squares search.
        if (m.start == SamplerStart::Evolution) {
            MethodSettings evolution = m;
            evolution.maxEvaluations = kEvolutionEvaluations;
            const JointEvolution found = jointEvolution(problem, evolution);
            listing.line(" Evolution start, cost :" + fields.cost(found.cost, 15, 6) + ", evaluations " + freeItem(found.evaluations));
            start = found.values;
        }
        const JointLeastSquares minimum = jointLeastSquares(problem, m, start, m.maxEvaluations);
        // If the least-squares search fails, the walkers centre on the file's starts or on the
        // evolution's values.
        if (minimum.ok) {
            start = minimum.values;
            listing.line(" Least-squares start, cost :" + fields.cost(minimum.cost, 15, 6) + ", evaluations " +
                         freeItem(minimum.evaluations));
        } else {
            listing.line(" Least-squares start: none, the starting values taken");
        }
        // A small ball: a tenth of each value's σ at the start, else 10⁻³ of the value.
        const JointUncertainties u = jointUncertainties(problem, plain, start);
        std::vector<double> positions(static_cast<std::size_t>(walkers) * n);
        for (int w = 0; w < walkers; ++w) {
            // Each walker draws from its own stream, keyed by the seed and its index, so its start
            // depends only on these two.
            StreamRandom random(m.seed, 0, w);
            for (std::size_t d = 0; d < n; ++d) {
                const JointValue& v = problem.values()[free[d]];
                const double centre = start[free[d]];
                // The ball's width: a σ of 0.02 gives 0.002. Without a usable σ, a centre of 5
                // gives 0.005, and a centre of 0 gives 10⁻⁶.
                double scale = u.determined[d] && std::isfinite(u.sigma[d]) ? 0.1 * u.sigma[d] : 0.0;
                if (!(scale > 0.0)) scale = 1e-3 * std::max(std::abs(centre), 1e-3);
                // This is a Box–Muller normal draw; taking 1 − uniform() keeps the logarithm's
                // argument off 0 when uniform() gives 0.
                const double u1 = 1.0 - random.uniform(), u2 = random.uniform();
                double x = centre + scale * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
                // Draws past a bound are reflected back inside and then clamped to the other
                // bound. With bounds [0, 1], −0.3 becomes 0.3 and −1.7 becomes 1.
                if (x < v.low) x = std::min(2.0 * v.low - x, v.high);
                if (x > v.high) x = std::max(2.0 * v.high - x, v.low);
                positions[static_cast<std::size_t>(w) * n + d] = x;
            }
        }
        // Pulling walkers in is done only when some member has constraints. The test uses slot 0
        // before any thread runs.
        bool constrained = false;
        for (const JointMember& member : problem.members())
            constrained = constrained || !member.problem.additions().constraints.empty();
        if (constrained) {
            // No walker starts outside a member's constraint: each is drawn towards the minimum.
            std::vector<double> centre(n);
            for (std::size_t d = 0; d < n; ++d) centre[d] = start[free[d]];
            pullIntoConstraints(positions, centre, walkers,
                                [&](const double* x) { return logLikelihoodOf(x, 0) > kExcluded; });
        }
        // The sampler gets its starting positions before a new chain file is begun with the
        // header.
        sampler.start(positions);
        chain = beginChain(chainPath, header);
    }
    refuseUnwrittenChain(chain);

    // The kept steps of the whole chain in places made for them; the chain lines made on the
    // threads that move the walkers and written aside, as a single fit's sampling does.
    const long long first = sampler.stepsDone();
    const long long last = first + m.steps;
    const std::size_t rowSize = static_cast<std::size_t>(walkers) * n;
    const std::size_t rows = earlierSteps.size() + static_cast<std::size_t>(last / m.thin - first / m.thin);
    kept.begin(std::move(earlierSteps), earlierValues, earlierLogp, rows, static_cast<std::size_t>(walkers), n);
    // The earlier buffers are released once they have been passed to the kept samples.
    earlierValues = {};
    earlierLogp = {};
    MethodStop* stop = MethodStop::ofThisThread();
    bool stopped = false;
    try {
        stopped = sampleSteps(sampler, header, m, last, [&] { return stopRequested(stop); }, chain, kept);
    } catch (...) {
        std::fclose(chain);
        throw;
    }
    std::fclose(chain);

    const std::vector<long long>& keptSteps = kept.steps;
    const long long stepsDone = sampler.stepsDone();
    // A burn that is not below the steps done, as after an early stop, is dropped, and the whole
    // chain is summarised.
    const long long burn = m.burn < stepsDone ? m.burn : 0;
    // Only steps numbered above burn are summarised. With burn 200 and thin 10, the first
    // summarised step is 210.
    const std::size_t firstKept =
        static_cast<std::size_t>(std::lower_bound(keptSteps.begin(), keptSteps.end(), burn + 1) - keptSteps.begin());
    const ChainSummary summary = summariseChain(kept.values.get() + firstKept * rowSize,
                                                static_cast<long long>(keptSteps.size() - firstKept), walkers,
                                                header.values, static_cast<int>(m.thin));
    const long long thisCall = stepsDone - first;
    const double acceptance = chainAcceptance(acceptedBefore, sampler.accepted(), walkers, stepsDone, first);
    const std::size_t keptSamples = keptSteps.size() * static_cast<std::size_t>(walkers);
    // The best sample is the highest log-likelihood over every kept row, burn-in included. Index i
    // is row × walkers + walker, and its values start at i × n.
    std::size_t best = 0;
    for (std::size_t i = 1; i < keptSamples; ++i)
        if (kept.loglike[i] > kept.loglike[best]) best = i;
    // Without kept samples, the best values stay at the starts and the reduced cost is NaN.
    std::vector<double> bestValues = full;
    if (keptSamples > 0)
        for (std::size_t d = 0; d < n; ++d) bestValues[free[d]] = kept.values[best * n + d];
    const double bestReduced =
        keptSamples == 0 ? NAN : jointReducedCost(problem, plain, bestValues);

    std::vector<SummaryValue> named;
    for (const std::string& name : header.names) named.push_back({0, name});
    // The reduced cost of the best sample decides whether the summary and the listing get the
    // poor-start line.
    const bool poorStart = isPoorStart(m.cost, problem.points(), bestReduced);
    const std::string summaryText = summaryFileText(walkers, stepsDone, burn, m.thin, acceptance, named, summary) +
                                    bestSampleLine(bestReduced, problem.points(), static_cast<int>(n)) +
                                    (poorStart ? poorStartSummaryLine() : std::string());
    // The summary text goes into the joint folder, after the chain statistics and the best-sample
    // line.
    writeJointFile(problem, kSummaryFileName, summaryText);
    std::vector<std::string> lines =
        samplingLines(thisCall, m.steps, stepsDone, tally.evaluations(), acceptance, stopped, summary, bestReduced);
    if (poorStart) lines.push_back(poorStartListingLine());
    // The best sample's values are passed on to finishJoint, which takes the sampling lines for
    // the listing.
    finishJoint(problem, calls, m, listing, bestValues, stepsDone, lines);
}

}  // namespace sepdrin
