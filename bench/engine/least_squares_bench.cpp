// The least squares where the minimum holds values on their bounds: the polymer film on an oxide
// the data cannot resolve (tests/engine/oxide_film_fixture.h), fitted from the 20 starts of its
// test. Reports the evaluations of the residuals a fit takes (those of its Jacobians included)
// and how far above the lowest end each fit ends, beside scipy's trust-region reflective least
// squares (scipy.optimize.least_squares, method 'trf', its Jacobian by forward differences) on
// the same residuals in the same run: a Python process asks this one for the residuals at each
// point it needs, so both minimise one cost, and every point it asks for is counted as ours are.
// Without Debian's python3-scipy the scipy figures are left out and the label says so.
#include "engine/fitting/least_squares.h"
#include "engine/model/worker_pool.h"
#include "oxide_film_fixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace enginetest;

// The Python side: reads the start and bounds, asks for residuals line by line, ends with its
// counts. "noscipy" when scipy cannot be imported.
constexpr const char* kScipyScript = R"(
import sys
try:
    import numpy as np
    from scipy.optimize import least_squares
except ImportError:
    print("noscipy", flush=True)
    sys.exit(0)
print("ready", flush=True)
calls = 0
def residuals(x):
    global calls
    calls += 1
    print("x " + " ".join(repr(float(v)) for v in x), flush=True)
    return np.array([float(v) for v in sys.stdin.readline().split()])
while True:
    line = sys.stdin.readline().split()
    if not line or line[0] == "quit":
        break
    p = int(line[0])
    x0 = np.array([float(v) for v in line[1:1 + p]])
    low = np.array([float(v) for v in line[1 + p:1 + 2 * p]])
    high = np.array([float(v) for v in line[1 + 2 * p:1 + 3 * p]])
    calls = 0
    r = least_squares(residuals, x0, bounds=(low, high), method="trf")
    print("end %d %d %d %r" % (calls, r.nfev, r.njev if r.njev is not None else 0, float(2.0 * r.cost)), flush=True)
)";

// A Python process running kScipyScript, its standard input and output as pipes.
class ScipyProcess {
public:
    ScipyProcess()
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            execl("/usr/bin/python3", "python3", "-c", kScipyScript, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = fdopen(toChild[1], "w");
        out_ = fdopen(fromChild[0], "r");
        ready_ = pid_ > 0 && readLine() == "ready";
    }
    ~ScipyProcess()
    {
        if (in_) {
            std::fputs("quit\n", in_);
            std::fclose(in_);
        }
        if (out_) std::fclose(out_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool ready() const { return ready_; }
    std::string readLine()
    {
        std::string line;
        for (int c; out_ && (c = std::fgetc(out_)) != EOF && c != '\n';) line += static_cast<char>(c);
        return line;
    }
    void writeLine(const std::string& line)
    {
        std::fputs((line + "\n").c_str(), in_);
        std::fflush(in_);
    }

private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    bool ready_ = false;
};

std::string numbers(const std::vector<double>& values)
{
    std::string text;
    char item[40];
    for (double v : values) {
        std::snprintf(item, sizeof item, " %.17g", v);
        text += item;
    }
    return text;
}

struct ScipyEnd {
    long long calls = 0, nfev = 0, njev = 0;
    double cost = NAN;
};

// scipy's fit from x on the residuals of `vector`'s values.
ScipyEnd scipyFit(ScipyProcess& scipy, sepdrin::Residuals& residuals, const sepdrin::FittedVector& vector,
                  const std::vector<double>& x)
{
    // Infinite bounds as scipy writes them.
    auto bound = [](std::vector<double> b) {
        std::string text;
        for (double v : b) text += std::isfinite(v) ? numbers({v}) : (v > 0 ? " inf" : " -inf");
        return text;
    };
    scipy.writeLine(std::to_string(x.size()) + numbers(x) + bound(vector.low) + bound(vector.high));
    for (;;) {
        const std::string line = scipy.readLine();
        if (line.rfind("x ", 0) == 0) {
            std::vector<double> at;
            for (std::size_t from = 2; from < line.size();) {
                std::size_t used = 0;
                at.push_back(std::stod(line.substr(from), &used));
                from += used;
                while (from < line.size() && line[from] == ' ') ++from;
            }
            std::vector<double> t, costs;
            if (!residuals.at(vector.valuesAt(at.data()), false, t, costs)) t.assign(t.size(), 1e10);
            scipy.writeLine(numbers(t));
            continue;
        }
        ScipyEnd end;
        if (std::sscanf(line.c_str(), "end %lld %lld %lld %lf", &end.calls, &end.nfev, &end.njev, &end.cost) != 4)
            end.cost = NAN;
        return end;
    }
}

// The 20 starts fitted by the engine's least squares, then by scipy's when it can be run.
void boundedMinimumFits(benchmark::State& state)
{
    reflectivity::setEvaluationThreads(1);
    const OxideFilmFit fit(oxideFilmData());
    const auto call = fit.call();
    const sepdrin::FittedVector vector(*call, sepdrin::currentValues(*call));
    const std::vector<std::vector<double>> starts = oxideFilmStarts(vector, 20);
    std::vector<double> ours(starts.size());
    long long evaluations = 0, most = 0;
    for (auto _ : state) {
        evaluations = most = 0;
        for (std::size_t s = 0; s < starts.size(); ++s) {
            const sepdrin::LeastSquaresResult r = sepdrin::leastSquaresFrom(
                *call, *call, fit.settings, vector.valuesAt(starts[s].data()), fit.settings.maxEvaluations, false);
            ours[s] = r.cost;
            evaluations += r.evaluations;
            most = std::max(most, r.evaluations);
        }
    }
    double lowest = *std::min_element(ours.begin(), ours.end());
    state.counters["evaluations"] = static_cast<double>(evaluations) / static_cast<double>(starts.size());
    state.counters["evaluations_max"] = static_cast<double>(most);

    ScipyProcess scipy;
    std::vector<ScipyEnd> theirs;
    if (scipy.ready()) {
        sepdrin::Residuals residuals(*call, sepdrin::fitResidualOptions(fit.settings));
        for (const std::vector<double>& x : starts) theirs.push_back(scipyFit(scipy, residuals, vector, x));
        for (const ScipyEnd& e : theirs) lowest = std::min(lowest, e.cost);
    }
    double above = 0.0;
    for (double c : ours) above = std::max(above, c - lowest);
    state.counters["above_lowest_max"] = above;
    state.counters["lowest_cost"] = lowest;
    if (theirs.empty()) {
        state.SetLabel("scipy not measured: /usr/bin/python3 with python3-scipy not found");
    } else {
        double calls = 0, nfev = 0, njev = 0, theirAbove = 0.0, theirMost = 0;
        for (const ScipyEnd& e : theirs) {
            calls += static_cast<double>(e.calls);
            nfev += static_cast<double>(e.nfev);
            njev += static_cast<double>(e.njev);
            theirMost = std::max(theirMost, static_cast<double>(e.calls));
            theirAbove = std::max(theirAbove, std::isfinite(e.cost) ? e.cost - lowest : HUGE_VAL);
        }
        const double count = static_cast<double>(theirs.size());
        state.counters["scipy_evaluations"] = calls / count;
        state.counters["scipy_evaluations_max"] = theirMost;
        state.counters["scipy_nfev"] = nfev / count;
        state.counters["scipy_njev"] = njev / count;
        state.counters["scipy_above_lowest_max"] = theirAbove;
        state.SetLabel("engine and scipy trf, 20 starts each");
    }
    reflectivity::setEvaluationThreads(0);
}
BENCHMARK(boundedMinimumFits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
