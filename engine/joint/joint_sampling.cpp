// Posterior sampling of a joint problem: the free joint values sampled by the ensemble sampler
// under a uniform prior within their bounds and the likelihood exp(−cost/2) of the joint cost
// (the members' priors among its residuals), from a small ball around the joint least-squares
// minimum; the chain "sepdrin35.chn" and the summary "sepdrin35.ou4" of the joint folder named
// "<member>.<name>", the best sample written to the members as a fit's minimum.
#include "engine/files/chain_file.h"
#include "engine/files/method_progress.h"
#include "engine/files/problem_identity.h"
#include "engine/files/result_files.h"
#include "engine/fitting/chain_statistics.h"
#include "engine/fitting/ensemble_sampler.h"
#include "engine/fitting/posterior_sampling.h"
#include "engine/fitting/stop_file.h"
#include "engine/joint/joint_fit.h"
#include "engine/joint/joint_methods.h"
#include "engine/model/worker_pool.h"
#include "platform/paths.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace sepdrin {

namespace {

constexpr double kExcluded = -std::numeric_limits<double>::infinity();
// Moves of one run of the sampler at most, between two looks at the stop file and two writes of
// the chain.
constexpr long long kMovesARun = 1LL << 16;

[[noreturn]] void refuse(const std::string& text)
{
    throw EngineStop{" " + text};
}

// The chain's header: the sampler's settings, the free joint values' names and each member's
// problem, its entries named "<member>.<entry>".
ChainHeader jointChainHeader(const JointProblem& problem, const MethodSettings& m)
{
    const std::vector<std::size_t> free = problem.freeIndices();
    if (free.empty()) refuse("No value to sample: no fit mark is set");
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
    for (const JointMember& member : problem.members())
        for (const auto& [key, value] : problemEntries(*member.call, m, member.folder))
            header.problem.emplace_back(member.name + "." + key, value);
    for (const JointValue& v : problem.values())
        if (v.entries.empty()) header.problem.emplace_back(v.name, shortestNumber(v.low) + "/" + shortestNumber(v.high));
    return header;
}

ChainContents readJointChain(const std::string& folder, const ChainHeader& header)
{
    ChainContents c = readChainToResume(platform::joinPath(folder, kChainFileName));
    const ChainHeader& h = c.header;
    if (h.walkers != header.walkers || h.thin != header.thin || h.seed != header.seed || h.cost != header.cost)
        refuse(std::string("Cannot resume: ") + kChainFileName + " was sampled with other settings than " +
               kMethodSettingsFileName + " gives");
    if (h.names != header.names)
        refuse(std::string("Cannot resume: ") + kChainFileName + " holds other joint values than " + kJointFileName);
    const std::string difference = problemDifference(h.problem, header.problem);
    if (!difference.empty()) refuse(std::string("Cannot resume: ") + kChainFileName + " samples another problem: " + difference);
    if (c.steps.empty()) refuse(std::string("Cannot resume: ") + kChainFileName + " holds no whole step");
    return c;
}

}  // namespace

void jointSampling(JointProblem& problem, const MethodSettings& m, FitListing& listing)
{
    const ChainHeader header = jointChainHeader(problem, m);
    const std::vector<std::size_t> free = problem.freeIndices();
    const std::size_t n = free.size();
    const int walkers = header.walkers;
    listing.line(freeLine({" Walkers, steps, burn, thin, seed :", freeItem(static_cast<long long>(walkers)),
                           freeItem(m.steps), freeItem(m.burn), freeItem(m.thin), freeItem(static_cast<long long>(m.seed))}));

    ResidualOptions plain = fitResidualOptions(m);
    plain.fitTerms = false;
    const int slots = std::max(1, reflectivity::evaluationThreads());
    JointFunction function(problem, plain, slots);
    const std::vector<double> full = problem.start();
    struct alignas(64) Slot {
        std::vector<double> joint, t, costs;
    };
    std::vector<Slot> slot(static_cast<std::size_t>(slots));
    for (Slot& s : slot) s.joint = full;
    SlotTally tally(slots);
    auto logLikelihoodOf = [&](const double* x, int k) {
        Slot& s = slot[static_cast<std::size_t>(k)];
        for (std::size_t d = 0; d < n; ++d) {
            const JointValue& v = problem.values()[free[d]];
            if (!(x[d] >= v.low && x[d] <= v.high)) return kExcluded;
            s.joint[free[d]] = x[d];
        }
        if (!function.at(s.joint.data(), k, s.t, s.costs)) return kExcluded;
        const double cost = jointSumOfSquares(s.t);
        return std::isfinite(cost) ? -0.5 * cost : kExcluded;
    };
    auto logLikelihood = [&](const double* x, int k) {
        const double lp = logLikelihoodOf(x, k);
        tally.note(k, lp);
        return lp;
    };
    auto forEach = [&](int count, const std::function<void(int, int)>& work) { tally.run(count, work); };
    EnsembleSampler sampler(walkers, header.values, m.seed, logLikelihood, forEach);

    const std::string chainPath = platform::joinPath(problem.folder(), kChainFileName);
    std::vector<long long> keptSteps;
    std::vector<double> keptValues, keptLogp;
    std::FILE* chain = nullptr;
    FieldWriter fields;
    if (m.resume) {
        ChainContents c = readJointChain(problem.folder(), header);
        if (m.burn >= c.steps.back() + m.steps) refuse(std::string(kMethodSettingsFileName) + ": burn must be below the steps of the chain");
        chain = resumeChain(sampler, c, chainPath, walkers, n, listing);
        keptSteps = std::move(c.steps);
        keptValues = std::move(c.values);
        keptLogp = std::move(c.loglike);
    } else {
        if (m.burn >= m.steps) refuse(std::string(kMethodSettingsFileName) + ": burn must be below the steps of the chain");
        // The start: the joint least-squares minimum (from the evolution's with start = evolution).
        std::vector<double> start = full;
        if (m.start == SamplerStart::Evolution) {
            MethodSettings evolution = m;
            evolution.maxEvaluations = kEvolutionEvaluations;
            const JointEvolution found = jointEvolution(problem, evolution);
            listing.line(" Evolution start, cost :" + fields.e(found.cost, 15, 6) + ", evaluations " + freeItem(found.evaluations));
            start = found.values;
        }
        const JointLeastSquares minimum = jointLeastSquares(problem, m, start, m.maxEvaluations);
        if (minimum.ok) {
            start = minimum.values;
            listing.line(" Least-squares start, cost :" + fields.e(minimum.cost, 15, 6) + ", evaluations " +
                         freeItem(minimum.evaluations));
        } else {
            listing.line(" Least-squares start: none, the starting values taken");
        }
        // A small ball: a tenth of each value's σ at the start, else 10⁻³ of the value.
        const JointUncertainties u = jointUncertainties(problem, plain, start);
        std::vector<double> positions(static_cast<std::size_t>(walkers) * n);
        for (int w = 0; w < walkers; ++w) {
            StreamRandom random(m.seed, 0, w);
            for (std::size_t d = 0; d < n; ++d) {
                const JointValue& v = problem.values()[free[d]];
                const double centre = start[free[d]];
                double scale = u.determined[d] && std::isfinite(u.sigma[d]) ? 0.1 * u.sigma[d] : 0.0;
                if (!(scale > 0.0)) scale = 1e-3 * std::max(std::abs(centre), 1e-3);
                const double u1 = 1.0 - random.uniform(), u2 = random.uniform();
                double x = centre + scale * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
                if (x < v.low) x = std::min(2.0 * v.low - x, v.high);
                if (x > v.high) x = std::max(2.0 * v.high - x, v.low);
                positions[static_cast<std::size_t>(w) * n + d] = x;
            }
        }
        sampler.start(positions);
        chain = beginChain(chainPath, header);
    }
    refuseUnwrittenChain(chain);

    // Runs of whole kept steps, the chain written and the stop file looked for after each.
    const long long first = sampler.stepsDone();
    const long long last = first + m.steps;
    StopFileWatch* stop = StopFileWatch::ofThisThread();
    bool stopped = false;
    ProgressReport::setSteps(0, m.steps);
    // Runs of as many kept steps as take some 15 to 60 ms, so that the progress, the chain and
    // the stop file are seen to a few times a second; at most some 65,000 moves a run.
    const long long mostKept = std::max(1LL, kMovesARun / walkers / m.thin);
    long long keptARun = 1;
    while (sampler.stepsDone() < last) {
        const long long done = sampler.stepsDone();
        const long long end = std::min(last, (done / m.thin + keptARun) * m.thin);
        std::vector<double> values, logp;
        const auto started = std::chrono::steady_clock::now();
        sampler.steps(end - done, [&](long long s) { return s % m.thin == 0; }, values, logp);
        const auto took = std::chrono::steady_clock::now() - started;
        if (took < std::chrono::milliseconds(15)) keptARun = std::min(mostKept, 2 * keptARun);
        else if (took > std::chrono::milliseconds(60)) keptARun = std::max(1LL, keptARun / 2);
        const std::size_t rowSize = static_cast<std::size_t>(walkers) * n;
        std::string text;
        for (long long s = (done / m.thin + 1) * m.thin, row = 0; s <= end; s += m.thin, ++row) {
            keptSteps.push_back(s);
            const std::vector<double> v(values.begin() + static_cast<long>(row * rowSize),
                                        values.begin() + static_cast<long>((row + 1) * rowSize));
            const std::vector<double> l(logp.begin() + row * walkers, logp.begin() + (row + 1) * walkers);
            text += chainStepText(s, header, v, l);
        }
        keptValues.insert(keptValues.end(), values.begin(), values.end());
        keptLogp.insert(keptLogp.end(), logp.begin(), logp.end());
        if (std::fwrite(text.data(), 1, text.size(), chain) != text.size() || std::fflush(chain) != 0) {
            std::fclose(chain);
            refuse(std::string("Cannot write file : ") + kChainFileName);
        }
        ProgressReport::setSteps(sampler.stepsDone() - first, m.steps);
        if (sampler.stepsDone() < last && stopRequested(stop)) {
            stopped = true;
            break;
        }
    }
    std::fclose(chain);

    const long long stepsDone = sampler.stepsDone();
    const long long burn = m.burn < stepsDone ? m.burn : 0;
    const std::size_t firstKept =
        static_cast<std::size_t>(std::lower_bound(keptSteps.begin(), keptSteps.end(), burn + 1) - keptSteps.begin());
    const std::size_t rowSize = static_cast<std::size_t>(walkers) * n;
    const ChainSummary summary = summariseChain(keptValues.data() + firstKept * rowSize,
                                                static_cast<long long>(keptSteps.size() - firstKept), walkers,
                                                header.values, static_cast<int>(m.thin));
    const long long thisCall = stepsDone - first;
    const double acceptance =
        thisCall > 0 ? static_cast<double>(sampler.accepted()) / (static_cast<double>(walkers) * static_cast<double>(thisCall)) : 0.0;
    std::size_t best = 0;
    for (std::size_t i = 1; i < keptLogp.size(); ++i)
        if (keptLogp[i] > keptLogp[best]) best = i;
    std::vector<double> bestValues = full;
    if (!keptLogp.empty())
        for (std::size_t d = 0; d < n; ++d) bestValues[free[d]] = keptValues[best * n + d];
    const double bestReduced =
        keptLogp.empty() ? NAN : reducedCost(-2.0 * keptLogp[best], problem.points(), 0, static_cast<int>(n));

    std::vector<SummaryValue> named;
    for (const std::string& name : header.names) named.push_back({0, name});
    const std::string summaryText = summaryFileText(walkers, stepsDone, burn, m.thin, acceptance, named, summary) +
                                    bestSampleLine(bestReduced, problem.points(), static_cast<int>(n));
    writeJointFile(problem, kSummaryFileName, summaryText);
    finishJoint(problem, m, listing, bestValues, stepsDone,
                samplingLines(thisCall, m.steps, stepsDone, tally.evaluations(), acceptance, stopped, summary, bestReduced));
}

}  // namespace sepdrin
