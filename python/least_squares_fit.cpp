// The fits of a Problem: their settings from keyword texts, the fit, its end.
#include "python/least_squares_fit.h"

#include "common/file_io.h"
#include "engine/calls/evolution_call.h"
#include "engine/calls/method_calls.h"
#include "engine/calls/method_end.h"
#include "engine/files/key_value_lines.h"
#include "engine/fitting/fit_uncertainty.h"
#include "engine/fitting/method_stop.h"

#include <cmath>
#include <stdexcept>

namespace sepdrin::python {

namespace {

[[noreturn]] void refuse(const std::string& text) { throw std::invalid_argument(text); }

// The keys an array problem takes from its arguments, not from the settings.
bool arrayArgument(const std::string& key)
{
    for (const char* k : {"cost", "smearing", "resolution", "dq", "data_file_1", "data_file_2"})
        if (key == k) return true;
    return false;
}

// A host that keeps nothing: the fit counts its own evaluations.
struct QuietHost : MethodHost {
    void countEvaluation(double) override {}
    void improved(const Values&, long long, double, const Residuals&) override {}
};

// The end of a fit at `values`, with the uncertainties `end` there.
FitOutcome outcomeOf(const Values& values, const FitUncertainty& end, const std::vector<std::string>& names,
                     const std::vector<double>& scale)
{
    FitOutcome f;
    f.names = names;
    const Uncertainties& u = end.uncertainties;
    const std::size_t p = u.parameters.size();
    for (std::size_t j = 0; j < p; ++j) {
        const ParameterUncertainty& v = u.parameters[j];
        f.values.push_back(scale[j] * valueOf(values, v.parameter));
        f.sigma.push_back(v.determined ? scale[j] * v.sigma : NAN);
        for (std::size_t k = 0; k < p; ++k) f.covariance.push_back(scale[j] * scale[k] * end.covariance[j * p + k]);
    }
    f.correlation = u.correlation;
    f.chi2 = end.cost;
    f.reducedChi2 = end.reducedCost;
    return f;
}

FitOutcome outcomeOf(const LeastSquaresResult& r, const FitUncertainty& end, const std::vector<std::string>& names,
                     const std::vector<double>& scale)
{
    FitOutcome f = outcomeOf(r.values, end, names, scale);
    f.status = r.stopReason;
    f.evaluations = r.evaluations;
    f.iterations = r.iterations;
    return f;
}

// The evolution's end: why it ended as the listing's closing line says, its evaluations those of
// the search and of every polish, its generations those of the search.
FitOutcome outcomeOf(const EvolutionResult& r, const FitUncertainty& end, const std::vector<std::string>& names,
                     const std::vector<double>& scale)
{
    FitOutcome f = outcomeOf(r.values, end, names, scale);
    f.status = r.stopReason;
    f.evaluations = r.evaluations;
    if (r.polish) {
        f.status = (r.polish->stopped ? "" : "least squares polish: ") + r.polish->stopReason;
        f.evaluations += r.islandPolishEvaluations + r.polish->evaluations;
        f.iterations = r.polish->iterations;
    }
    f.generations = r.generations;
    return f;
}

std::vector<std::string> folderNames(const FitProblem& problem)
{
    std::vector<std::string> names;
    for (const FittedParameter& p : fittedValueList(problem, problem.lines())) names.push_back(valueName(p));
    return names;
}

// The last line of a call's listing that holds more than blanks: the line it stopped with.
std::string lastListingLine(const std::string& folder)
{
    std::string bytes;
    common::readWholeFile(common::pathInFolder(folder, "sepdrin35.out"), bytes);
    std::string last;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!trimmedText(line).empty()) last = line;
        start = end + 1;
    }
    return last.empty() ? " The call stopped: see sepdrin35.out in " + folder : last;
}

}  // namespace

MethodSettings fitSettings(const FitProblemValues& problem, FitMethod method,
                           const std::vector<std::pair<std::string, std::string>>& given)
{
    return problem.methodSettings(method, given, [&](const std::string& key) -> std::string {
        if (problem.folder().empty() && arrayArgument(key))
            return key + ": an array problem takes it from its arguments (Problem(..., dq=, dq_kind=, cost=))";
        return "";
    });
}

FitOutcome fitProblem(const FitProblemValues& problem, FitMethod method, const MethodSettings& settings, bool write,
                      const std::function<bool()>& stop)
{
    const bool evolution = method == FitMethod::Evolution;
    // The method on `p` from its start, its improvements kept by no one, and its end.
    const auto fitted = [&](const FitProblem& p, const std::vector<std::string>& names, const std::vector<double>& scale) {
        StopCallback stopped([&] { return stop(); });
        QuietHost host;
        if (evolution) {
            const EvolutionResult r = evolutionFrom(p, host, settings, currentValues(p));
            return outcomeOf(r, fitUncertainty(p, settings, r.values), names, scale);
        }
        const LeastSquaresResult r = leastSquaresFrom(p, host, settings, currentValues(p), settings.maxEvaluations, false);
        return outcomeOf(r, fitUncertainty(p, settings, r.values), names, scale);
    };
    const std::string& folder = problem.folder();
    if (folder.empty()) {
        if (write)
            refuse("write: an array problem has no folder to write into; Problem.from_folder(path).fit(..., "
                   "write=True) writes a folder's files");
        return fitted(problem.problem(), problem.names(), problem.scale());
    }
    // Read as the call reads the folder: a slip stops here, before anything is written.
    const std::unique_ptr<FitProblem> read = readMethodProblem(folder, settings);
    const std::vector<std::string> names = folderNames(*read);
    const std::vector<double> scale(names.size(), 1.0);
    if (!write) return fitted(*read, names, scale);
    FitOutcome outcome;
    const bool ran = runMethod(folder, method, [&](FitCall& call, const MethodSettings&) {
        // Stopped as asked, or by the folder's stop file.
        MethodStop* file = MethodStop::ofThisThread();
        StopCallback stopped([&] { return stop() || stopRequested(file); });
        if (evolution) {
            const EvolutionCallEnd end = evolutionCallEnd(call, settings);
            outcome = outcomeOf(end.fit, end.uncertainty, folderNames(call), scale);
        } else {
            const LeastSquaresCallEnd end = leastSquaresCallEnd(call, settings);
            outcome = outcomeOf(end.fit, end.uncertainty, folderNames(call), scale);
        }
    });
    if (!ran) throw EngineStop{lastListingLine(folder)};
    return outcome;
}

}  // namespace sepdrin::python
