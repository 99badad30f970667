// The posterior of a problem read with no call: its log likelihood and log prior at positions in
// and out of the bounds, and the sampling on it, which writes nothing and gives the chain of the
// sampling call sample for sample, at any thread count, with its stop and its hooks.
#include "engine/fitting/posterior_sampling.h"

#include "engine/calls/method_calls.h"
#include "engine/files/chain_file.h"
#include "engine/fitting/least_squares.h"
#include "engine/fitting/log_posterior.h"
#include "engine/fitting/ties.h"
#include "engine/files/model_additions.h"
#include "engine/model/worker_pool.h"
#include "engine/problem/problem_folder.h"
#include "fit_fixture.h"
#include "oxide_film_fixture.h"
#include "method_core_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace enginetest;
namespace fs = std::filesystem;

// The folder's problem as the sampling call reads it, with its settings.
sepdrin::FitProblem folderProblem(const std::string& folder, const sepdrin::MethodSettings& m)
{
    sepdrin::CollectedLines lines;
    sepdrin::FolderReading reading;
    reading.keepWeakPoints = m.cost == sepdrin::CostKind::Chi2;
    reading.checkStart = sepdrin::refuseInvalidStartTies;
    reading.data = {true, m.dq == sepdrin::DqKind::Sigma, sepdrin::kMaxMethodPoints};
    return sepdrin::readFolderProblem(folder, lines, reading);
}

struct NoHost : sepdrin::MethodHost {
    void countEvaluation(double) override {}
    void improved(const sepdrin::Values&, long long, double, const sepdrin::Residuals&) override {}
};

sepdrin::ResidualOptions plainOptions(const sepdrin::MethodSettings& m)
{
    sepdrin::ResidualOptions options = sepdrin::fitResidualOptions(m);
    options.fitTerms = false;
    return options;
}

constexpr double kOut = -std::numeric_limits<double>::infinity();

TEST(PosteriorCore, TheLogLikelihoodIsTheSamplersAndTheLogPriorTheRestOfItWithinTheBounds)
{
    const OxideFilmFit fit(oxideFilmData());
    // A Gaussian prior on the film's thickness among the bounds.
    std::ofstream(fit.folder / "sepdrin35.mdl", std::ios::binary | std::ios::app) << "prior = thickness_1 gaussian 421 6\r\n";
    const auto before = folderBytes(fit.folder);
    const sepdrin::FitProblem problem = folderProblem(fit.path(), fit.settings);
    const sepdrin::FittedVector vector(problem, sepdrin::currentValues(problem));
    const sepdrin::LogPosterior posterior(problem, vector, plainOptions(fit.settings));
    sepdrin::LogPosterior::Place place = posterior.place();
    sepdrin::Residuals residuals(problem, plainOptions(fit.settings));
    const std::vector<double> start = vector.start();

    // The film's thickness (line 1) and the oxide's thickness and roughness (line 2): bounds of
    // their own.
    auto indexOf = [&](sepdrin::ParameterKind kind, int line) {
        for (std::size_t j = 0; j < vector.size(); ++j)
            if (vector.parameters[j].kind == kind && vector.parameters[j].line == line) return j;
        ADD_FAILURE() << "no such value";
        return std::size_t{0};
    };
    const std::size_t film = indexOf(sepdrin::ParameterKind::Thickness, 0);
    const std::size_t oxide = indexOf(sepdrin::ParameterKind::Thickness, 1);
    const std::size_t rough = indexOf(sepdrin::ParameterKind::Roughness, 1);
    struct Case {
        const char* what;
        std::size_t value;  // moved, or size() for none
        double to;          // where, as a fraction of its range from its min (above 1: past its max)
        bool inside;
    };
    const std::vector<Case> cases{{"the start", vector.size(), 0.0, true},
                                  {"a value on its min", oxide, 0.0, true},
                                  {"a value on its max", rough, 1.0, true},
                                  {"a value within", film, 0.3, true},
                                  {"a value below its min", oxide, -0.25, false},
                                  {"a value above its max", rough, 1.5, false}};
    double difference = NAN;  // logl + logp − the sampler's, the same at every position within
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> x = start;
        if (c.value < x.size()) {
            const double low = vector.low[c.value], high = vector.high[c.value];
            x[c.value] = c.to == 1.0 ? high : low + c.to * (high - low);
        }
        const double sampler = posterior.logProbability(place, x.data());
        const double logl = posterior.logLikelihood(place, x.data());
        const double logp = posterior.logPrior(x.data());
        ASSERT_TRUE(std::isfinite(logl));
        if (!c.inside) {
            EXPECT_EQ(sampler, kOut);
            EXPECT_EQ(logp, kOut);
            continue;
        }
        // −cost/2 of the plain cost's residuals, the prior's term among them, to the bit.
        sepdrin::Values v = vector.base;
        for (std::size_t d = 0; d < x.size(); ++d) sepdrin::setValue(v, vector.parameters[d], x[d]);
        std::vector<double> t, costs;
        ASSERT_TRUE(residuals.at(v, false, t, costs));
        double cost = 0.0;
        for (double share : costs) cost += share;
        EXPECT_EQ(sampler, -0.5 * cost);
        // The points' share apart: the prior's term is the log prior's.
        const double prior = t.back() * t.back();
        EXPECT_NEAR(logl, -0.5 * (cost - prior), 1e-9 * std::abs(cost));
        if (std::isnan(difference)) difference = logl + logp - sampler;
        EXPECT_NEAR(logl + logp - sampler, difference, 1e-9 * std::abs(cost));
    }
    EXPECT_EQ(folderBytes(fit.folder), before);
}

// A 100 Å film with a 3 Å roughness in line 1 under the vacuum; thickness and roughness sampled.
Parameters sampledFilm()
{
    Parameters p;
    p.layers = {{0, 0, 0.04, 0.04, 0, 0, 1, 100.0, 1, 3.0}, {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 0.0}};
    p.thickness = {80, 120, 1};
    p.roughness = {0, 10, 1};
    return p;
}

// The chain lines of a sampling's kept samples, as the chain file holds them after its header.
std::string chainBody(const sepdrin::PosteriorSample& s)
{
    const int n = static_cast<int>(s.parameters.size());
    std::string body;
    std::vector<char> line(sepdrin::chainLineSize(n));
    for (std::size_t row = 0; row < s.kept.steps.size(); ++row)
        for (int w = 0; w < s.walkers; ++w) {
            const std::size_t k = row * static_cast<std::size_t>(s.walkers) + static_cast<std::size_t>(w);
            char* end = sepdrin::chainLine(line.data(), s.kept.steps[row], w, s.kept.loglike[k], &s.kept.values[k * n], n);
            body.append(line.data(), end);
        }
    return body;
}

TEST(PosteriorCore, SamplesTheCallsChainWritingNothingAtOneThreeAndEightThreads)
{
    const std::string data = computedData(sampledFilm());
    const std::string settings = "walkers = 6\r\nsteps = 30\r\nthin = 2\r\nburn = 6\r\nseed = 11\r\n";
    FitFolder called(sampledFilm(), data);
    testsupport::writeFile(called.folder.file("sepdrin35.cfg"), settings);
    ASSERT_TRUE(sepdrin::runPosteriorSampling(called.folder.path()));
    const std::string chain = called.read("sepdrin35.chn");
    const std::string body = chain.substr(sepdrin::chainHeaderText(sepdrin::readChain(chain).header).size());

    for (int threads : {1, 3, 8, 1}) {
        SCOPED_TRACE(threads);
        reflectivity::setEvaluationThreads(threads);
        FitFolder f(sampledFilm(), data);
        testsupport::writeFile(f.folder.file("sepdrin35.cfg"), settings);
        const auto before = folderBytes(f.folder.path());
        const sepdrin::MethodSettings m = sepdrin::readMethodSettings(f.folder.path(), sepdrin::FitMethod::Sampler);
        const sepdrin::FitProblem problem = folderProblem(f.folder.path(), m);
        NoHost host;
        sepdrin::SamplingStart start;
        start.minimum = sepdrin::leastSquaresFrom(problem, host, m, sepdrin::currentValues(problem), m.maxEvaluations, false).values;
        std::atomic<long long> keptSamples{0};
        long long runs = 0, lastDone = 0;
        sepdrin::SamplingHooks hooks;
        hooks.sample = [&](long long, int, const double*, double) { ++keptSamples; };
        hooks.progress = [&](long long done, long long steps) {
            EXPECT_EQ(steps, 30);
            EXPECT_GT(done, lastDone);
            lastDone = done;
            ++runs;
        };
        const sepdrin::PosteriorSample s = sepdrin::samplePosterior(problem, m, start, hooks);
        EXPECT_EQ(folderBytes(f.folder.path()), before);
        EXPECT_EQ(chainBody(s), body);
        EXPECT_EQ(s.stepsDone, 30);
        EXPECT_EQ(s.burn, 6);
        EXPECT_FALSE(s.stopped);
        EXPECT_EQ(keptSamples.load(), 15 * 6);
        EXPECT_EQ(lastDone, 30);
        EXPECT_GE(runs, 1);
        // The summary the call wrote, of the same chain.
        std::vector<sepdrin::SummaryValue> named;
        for (const sepdrin::FittedParameter& p : s.parameters) named.push_back({p.line + 1, sepdrin::parameterName(p.kind)});
        const std::string summary = sepdrin::summaryFileText(
            6, s.stepsDone, s.burn, 2, sepdrin::chainAcceptance(0, s.accepted, 6, s.stepsDone, 0), named, s.summary);
        EXPECT_EQ(called.read("sepdrin35.ou4").substr(0, summary.size()), summary);
    }
    reflectivity::setEvaluationThreads(0);
}

TEST(PosteriorCore, TheStopEndsTheChainAtAKeptStepAndMisuseIsRefused)
{
    const std::string data = computedData(sampledFilm());
    FitFolder f(sampledFilm(), data);
    testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "walkers = 6\r\nsteps = 400000\r\nthin = 2\r\nburn = 4\r\n");
    sepdrin::MethodSettings m = sepdrin::readMethodSettings(f.folder.path(), sepdrin::FitMethod::Sampler);
    const sepdrin::FitProblem problem = folderProblem(f.folder.path(), m);
    sepdrin::SamplingStart start;
    start.minimum = sepdrin::currentValues(problem);
    sepdrin::SamplingHooks hooks;
    hooks.stop = [] { return true; };  // at the first look
    const sepdrin::PosteriorSample s = sepdrin::samplePosterior(problem, m, start, hooks);
    EXPECT_TRUE(s.stopped);
    EXPECT_LT(s.stepsDone, 400000);
    EXPECT_EQ(s.kept.steps.back(), s.stepsDone);
    EXPECT_EQ(s.stepsDone % 2, 0);

    struct Case {
        long long walkers, steps, burn;
        const char* line;
    };
    const std::vector<Case> cases{
        {2, 10, 0, " sepdrin35.cfg: walkers must be at least twice the fitted values (4), not 2"},
        {6, 10, 10, " sepdrin35.cfg: burn must be below the steps of the chain"}};
    for (const Case& c : cases) {
        m.walkers = c.walkers;
        m.steps = c.steps;
        m.burn = c.burn;
        try {
            sepdrin::samplePosterior(problem, m, start);
            ADD_FAILURE() << c.line;
        } catch (const sepdrin::EngineStop& stop) {
            EXPECT_EQ(stop.line, c.line);
        }
    }
}

}  // namespace
