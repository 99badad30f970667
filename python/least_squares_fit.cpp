// The least squares of a Problem: its settings from keyword texts, the fit, its end.
#include "python/least_squares_fit.h"

#include "common/file_io.h"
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

// The text of the settings `given`, one "key = value" a line, each checked on its own by the
// reader: a slip is its text without the line it names.
std::string givenText(const std::vector<std::pair<std::string, std::string>>& given)
{
    std::string text;
    for (const auto& [key, value] : given) {
        if (value.find_first_of("\r\n#") != std::string::npos)
            refuse(key + ": \"" + value + "\" is not one value (no line break, no #)");
        const std::string line = key + " = " + value + "\n";
        try {
            parseMethodSettings(line, FitMethod::LeastSquares);
        } catch (const EngineStop& stop) {
            const std::string where = fileLineWhere(kMethodSettingsFileName, 1);
            refuse(stop.line.starts_with(where) ? stop.line.substr(where.size()) : stop.line);
        }
        text += line;
    }
    return text;
}

// A host that keeps nothing: the fit counts its own evaluations.
struct QuietHost : MethodHost {
    void countEvaluation(double) override {}
    void improved(const Values&, long long, double, const Residuals&) override {}
};

FitOutcome outcomeOf(const LeastSquaresResult& r, const FitUncertainty& end,
                     const std::vector<std::string>& names, const std::vector<double>& scale)
{
    FitOutcome f;
    f.names = names;
    const Uncertainties& u = end.uncertainties;
    const std::size_t p = u.parameters.size();
    for (std::size_t j = 0; j < p; ++j) {
        const ParameterUncertainty& v = u.parameters[j];
        f.values.push_back(scale[j] * valueOf(r.values, v.parameter));
        f.sigma.push_back(v.determined ? scale[j] * v.sigma : NAN);
        for (std::size_t k = 0; k < p; ++k) f.covariance.push_back(scale[j] * scale[k] * end.covariance[j * p + k]);
    }
    f.correlation = u.correlation;
    f.chi2 = end.cost;
    f.reducedChi2 = end.reducedCost;
    f.status = r.stopReason;
    f.evaluations = r.evaluations;
    f.iterations = r.iterations;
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

MethodSettings leastSquaresSettings(const FitProblemValues& problem,
                                    const std::vector<std::pair<std::string, std::string>>& given)
{
    const std::string text = givenText(given);
    if (problem.folder().empty()) {
        for (const auto& [key, value] : given)
            if (arrayArgument(key))
                refuse(key + ": an array problem takes it from its arguments (Problem(..., dq=, dq_kind=, cost=))");
        MethodSettings settings = parseMethodSettings(text, FitMethod::LeastSquares);
        const ResidualOptions& options = problem.options();
        settings.cost = options.cost;
        settings.smearing = options.smearing;
        settings.smearingNamed = true;
        settings.resolution = options.resolution;
        return settings;
    }
    // The folder's file as the call reads it (its slips named by their line), then each key
    // given in place of the file's.
    readMethodSettings(problem.folder(), FitMethod::LeastSquares);
    std::string bytes;
    common::readWholeFile(common::pathInFolder(problem.folder(), kMethodSettingsFileName), bytes);
    std::string merged;
    for (const KeyValueLine& line : keyValueLines(bytes)) {
        bool replaced = false;
        for (const auto& g : given) replaced = replaced || g.first == line.key;
        if (line.pair && !replaced) merged += line.key + " = " + line.value + "\n";
    }
    return parseMethodSettings(merged + text, FitMethod::LeastSquares);
}

FitOutcome fitLeastSquares(const FitProblemValues& problem, const MethodSettings& settings, bool write,
                           const std::function<bool()>& stop)
{
    const std::string& folder = problem.folder();
    if (folder.empty()) {
        if (write)
            refuse("write: an array problem has no folder to write into; Problem.from_folder(path).fit(..., "
                   "write=True) writes a folder's files");
        StopCallback stopped([&] { return stop(); });
        QuietHost host;
        const FitProblem& p = problem.problem();
        const LeastSquaresResult r = leastSquaresFrom(p, host, settings, currentValues(p), settings.maxEvaluations, false);
        return outcomeOf(r, fitUncertainty(p, settings, r.values), problem.names(), problem.scale());
    }
    // Read as the call reads the folder: a slip stops here, before anything is written.
    const std::unique_ptr<FitProblem> read = readMethodProblem(folder, settings);
    const std::vector<std::string> names = folderNames(*read);
    const std::vector<double> scale(names.size(), 1.0);
    if (!write) {
        StopCallback stopped([&] { return stop(); });
        QuietHost host;
        const LeastSquaresResult r =
            leastSquaresFrom(*read, host, settings, currentValues(*read), settings.maxEvaluations, false);
        return outcomeOf(r, fitUncertainty(*read, settings, r.values), names, scale);
    }
    FitOutcome outcome;
    const bool ran = runMethod(folder, FitMethod::LeastSquares, [&](FitCall& call, const MethodSettings&) {
        // Stopped as asked, or by the folder's stop file.
        MethodStop* file = MethodStop::ofThisThread();
        StopCallback stopped([&] { return stop() || stopRequested(file); });
        const LeastSquaresCallEnd end = leastSquaresCallEnd(call, settings);
        outcome = outcomeOf(end.fit, end.uncertainty, folderNames(call), scale);
    });
    if (!ran) throw EngineStop{lastListingLine(folder)};
    return outcome;
}

}  // namespace sepdrin::python
