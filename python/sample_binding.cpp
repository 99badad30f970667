// Problem.sample: the engine's posterior sampling of a problem from Python, the interpreter
// released while it runs and Ctrl-C seen a few times a second; the chain, its log likelihoods and
// its summary as numpy arrays and a dict.
#include "python/bindings.h"
#include "python/fit_problem_values.h"

#include "engine/calls/fit_call.h"
#include "engine/calls/method_calls.h"
#include "engine/calls/sampling_call.h"
#include "engine/calls/stop_file.h"
#include "engine/files/method_progress.h"
#include "engine/fitting/method_stop.h"
#include "engine/model/worker_pool.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace sepdrin::python {

namespace {

// A sampling's outcome in the problem's units.
struct SampleResult {
    std::vector<std::string> names;
    py::array_t<double> chain;  // (kept steps, walkers, values)
    py::array_t<double> logl;   // (kept steps, walkers)
    py::array_t<long long> steps;
    py::dict summary;
    py::array_t<double> best;
    double acceptance = 0.0;
    bool converged = false;
};

// Ctrl-C seen while the engine runs: the interpreter's signal handlers run, on the thread that
// called, at most every 50 ms; a KeyboardInterrupt they raise ends the sampling at its next look
// and is raised when it has ended.
class Interruption {
public:
    Interruption() : caller_(std::this_thread::get_id()) {}
    bool requested()
    {
        if (interrupted_.load()) return true;
        if (std::this_thread::get_id() != caller_) return false;  // the handlers run on the caller's thread only
        const auto now = std::chrono::steady_clock::now();
        if (now - lastLook_ < std::chrono::milliseconds(50)) return false;
        lastLook_ = now;
        py::gil_scoped_acquire held;
        if (PyErr_CheckSignals() != 0) interrupted_ = true;  // the error stays set for the caller
        return interrupted_.load();
    }
    bool interrupted() const { return interrupted_.load(); }
    // An error of the interpreter set on the caller's thread ends the sampling as Ctrl-C does.
    void raised() { interrupted_ = true; }

private:
    std::thread::id caller_;
    std::chrono::steady_clock::time_point lastLook_{};
    std::atomic<bool> interrupted_{false};
};

// A keyword's value as the settings file writes it.
std::string settingText(const std::string& key, const py::handle& value)
{
    if (py::isinstance<py::bool_>(value)) return value.cast<bool>() ? "1" : "0";
    if (py::isinstance<py::int_>(value) || py::isinstance<py::str>(value)) return py::str(value);
    throw py::type_error(key + ": " + py::repr(value).cast<std::string>() + " is neither a whole number nor a word");
}

py::dict summaryDict(const FitProblemValues& p, const ChainSummary& summary)
{
    py::dict out;
    for (std::size_t j = 0; j < summary.values.size() && j < p.size(); ++j) {
        const ValueSummary& v = summary.values[j];
        const double u = p.unit(j);
        py::dict value;
        value["median"] = u * v.median;
        value["lower"] = u * v.lower;
        value["upper"] = u * v.upper;
        value["mean"] = u * v.mean;
        value["sd"] = u * v.standardDeviation;
        value["tau"] = v.tau;
        value["ess"] = v.effectiveSamples;
        out[py::str(p.names()[j])] = value;
    }
    return out;
}

SampleResult resultOf(const FitProblemValues& p, const PosteriorSample& s)
{
    SampleResult r;
    r.names = p.names();
    const auto rows = static_cast<py::ssize_t>(s.kept.steps.size());
    const auto walkers = static_cast<py::ssize_t>(s.walkers);
    const auto n = static_cast<py::ssize_t>(p.size());
    r.chain = py::array_t<double>({rows, walkers, n});
    r.logl = py::array_t<double>({rows, walkers});
    r.steps = py::array_t<long long>(rows);
    double* chain = r.chain.mutable_data();
    for (py::ssize_t k = 0; k < rows * walkers; ++k)
        for (py::ssize_t j = 0; j < n; ++j)
            chain[k * n + j] = p.unit(static_cast<std::size_t>(j)) * s.kept.values[static_cast<std::size_t>(k * n + j)];
    std::copy_n(s.kept.loglike.get(), static_cast<std::size_t>(rows * walkers), r.logl.mutable_data());
    std::copy(s.kept.steps.begin(), s.kept.steps.end(), r.steps.mutable_data());
    r.summary = summaryDict(p, s.summary);
    r.best = py::array_t<double>(n);
    for (py::ssize_t j = 0; j < n; ++j)
        r.best.mutable_data()[j] =
            s.keptSamples() > 0 ? p.unit(static_cast<std::size_t>(j)) * s.kept.values[s.best * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)]
                                : std::numeric_limits<double>::quiet_NaN();
    r.acceptance = chainAcceptance(0, s.accepted, s.walkers, s.stepsDone, 0);
    r.converged = s.summary.converged;
    return r;
}

// The sampling call of the problem's folder with these settings, as the entry point runs it
// (its stop file watched): true when it ran to its end.
bool writeFolder(const std::string& folder, const MethodSettings& m)
{
    ProgressReport running;
    StopFileWatch stop(folder);
    FitCall call(folder);
    const bool ran = call.guarded([&](FitCall& c) { posteriorSamplingCall(c, m, folder); });
    stop.remove();
    return ran;
}

SampleResult sample(const FitProblemValues& p, const py::kwargs& keywords)
{
    std::vector<std::pair<std::string, std::string>> keys;
    long long threads = 0;
    bool write = false;
    py::object progress = py::none();
    std::vector<double> start;
    for (const auto& [keyHandle, value] : keywords) {
        const std::string key = py::str(keyHandle);
        if (key == "threads") {
            threads = value.cast<long long>();
            if (threads < 0) throw py::value_error("threads: " + std::to_string(threads) + " is below 0 (0 takes the engine's own count)");
        } else if (key == "progress") {
            if (!value.is_none() && !PyCallable_Check(value.ptr())) throw py::type_error("progress: not callable");
            progress = py::reinterpret_borrow<py::object>(value);
        } else if (key == "write") {
            write = value.cast<bool>();
        } else if (key == "start") {
            if (value.is_none()) continue;
            if (py::isinstance<py::str>(value)) {
                keys.emplace_back("start", value.cast<std::string>());
                continue;
            }
            const auto x = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(value);
            if (!x || x.ndim() != 1 || x.shape(0) != static_cast<py::ssize_t>(p.size()))
                throw py::value_error("start: not " + std::to_string(p.size()) + " values, one a fitted value");
            start.assign(x.data(), x.data() + x.size());
            for (std::size_t j = 0; j < start.size(); ++j)
                if (!(start[j] >= p.low()[j] && start[j] <= p.high()[j]))
                    throw py::value_error("start[" + std::to_string(j) + "] (" + p.names()[j] + ") is " +
                                          py::repr(py::float_(start[j])).cast<std::string>() + ", outside its bounds");
        } else if (!value.is_none()) {
            keys.emplace_back(key, settingText(key, value));
        }
    }
    MethodSettings m;
    try {
        m = p.samplingSettings(keys);
    } catch (const std::invalid_argument& e) {
        throw py::value_error(e.what());
    } catch (const EngineStop& stop) {
        throw py::value_error(stop.line);
    }
    if (write && p.folder().empty())
        throw py::value_error("write: an array problem has no folder to write the entry point's files into");
    if (write && !progress.is_none()) throw py::value_error("progress: the entry point's call reports to its progress query");
    if (write && !start.empty())
        throw py::value_error("start: the entry point starts at its least-squares minimum; give no start with write=True");
    if (!write && m.start == SamplerStart::Evolution)
        throw py::value_error("start: the evolution's start is the entry point's: sample with write=True");

    Interruption interruption;
    std::optional<PosteriorSample> outcome;
    std::string stopLine;
    bool ran = true;
    {
        py::gil_scoped_release released;
        std::optional<reflectivity::ThreadsOfThisThread> cap;
        if (threads > 0) cap.emplace(threads > reflectivity::kMaxThreads ? reflectivity::kMaxThreads : static_cast<int>(threads));
        try {
            if (write) {
                ran = writeFolder(p.folder(), m);
            } else {
                StopCallback keyboard([&] { return interruption.requested(); });
                SamplingHooks hooks;
                hooks.stop = [&] { return interruption.requested(); };
                if (!progress.is_none())
                    hooks.progress = [&](long long done, long long steps) {
                        if (interruption.interrupted()) return;
                        py::gil_scoped_acquire held;
                        try {
                            progress(done, steps);
                        } catch (py::error_already_set& error) {
                            error.restore();
                            interruption.raised();
                        }
                    };
                outcome = p.sample(m, start, hooks);
            }
        } catch (const EngineStop& stop) {
            stopLine = stop.line;
        }
    }
    if (interruption.interrupted()) throw py::error_already_set();
    if (!stopLine.empty()) throw py::value_error(stopLine);
    if (!ran) throw py::value_error("the sampling call of " + p.folder() + " stopped: its listing sepdrin35.out says why");
    if (write) return {};
    return resultOf(p, *outcome);
}

const char* const kSampleDoc = R"(sample(walkers=None, steps=None, burn=None, thin=None, seed=None, threads=0, write=False, start=None, progress=None, **settings)

The posterior of the fitted values sampled by the engine's ensemble sampler (the affine-invariant
stretch move), under a uniform prior within each value's bounds and the likelihood
exp(−cost/2) of the plain cost, the Gaussian priors among its terms: ``logl + logp`` up to a
constant. The walkers start in a small ball around the least-squares minimum from the start
values, as ``sepdrin41`` starts them, or around ``start``. The chain is the same at any thread
count and, for a folder problem, the entry point's from the same settings.

Parameters
----------
walkers, steps, burn, thin, seed : int, optional
    As the keys of ``sepdrin35.cfg``; None: the folder's, else the engine's defaults (walkers
    four a fitted value and at least 32, steps 1000, burn 0, thin 1, seed 1).
threads : int
    The most threads the engine takes; 0 its own count.
write : bool
    For a folder problem: run the entry point's sampling in its folder with these settings,
    writing its chain, summary and result files byte for byte as ``sepdrin41`` does, and return
    None. Refused for an array problem.
progress : callable, optional
    Called as ``progress(done, steps)`` after each run of moves (some tens of ms) on the calling thread, with the
    steps done of those asked; an exception it raises ends the sampling and is raised.
start : array_like of float, or str, optional
    The values the walkers start around (within their bounds); or the key ``start`` of the
    settings ("least_squares", "evolution": the latter with write=True).
**settings
    Other keys of ``sepdrin35.cfg`` the sampler reads (``max_evaluations``). The keys that make
    the problem (``cost``, ``smearing``, ``resolution``, ``dq``, ``data_file_1``,
    ``data_file_2``) are its own, and ``resume`` is the entry point's: each is refused.

Returns
-------
Sample
    ``chain`` (kept steps, walkers, values) as emcee's ``get_chain()``, ``logl`` (kept steps,
    walkers), ``steps`` the kept steps, ``summary`` a dict of each name to its median, lower and
    upper (15.87 and 84.13 %), mean, sd, tau (in steps) and ess, ``names``, ``best`` the kept
    sample of the highest log likelihood, ``acceptance`` and ``converged``.

Raises
------
ValueError
    A setting out of its range (the listing's line), too few walkers, a burn past the chain, a
    key of the problem, a start outside the bounds.
KeyboardInterrupt
    Ctrl-C (write=False): the sampling ends within a second and nothing is written. With
    write=True the entry point's call runs to its end; the folder's stop file ends it.
)";

}  // namespace

void bindSampling(py::module_& module)
{
    py::class_<SampleResult>(module, "Sample", "Sample()\n\nThe outcome of Problem.sample(): the chain, its log likelihoods and summary.")
        .def_readonly("names", &SampleResult::names, "The sampled values' names, a list of str.")
        .def_readonly("chain", &SampleResult::chain, "The kept samples, shape (kept steps, walkers, values).")
        .def_readonly("logl", &SampleResult::logl, "The log likelihood −cost/2 of each kept sample, shape (kept steps, walkers).")
        .def_readonly("steps", &SampleResult::steps, "The step of each kept row of the chain.")
        .def_readonly("summary", &SampleResult::summary,
                      "Each name to its median, lower, upper (15.87 and 84.13 %), mean, sd, tau and ess, after the burn-in.")
        .def_readonly("best", &SampleResult::best, "The kept sample of the highest log likelihood.")
        .def_readonly("acceptance", &SampleResult::acceptance, "The fraction of the moves accepted.")
        .def_readonly("converged", &SampleResult::converged, "The chain is longer than 50 τ of every value.");

    py::options options;
    options.disable_function_signatures();
    py::object problem = module.attr("Problem");
    problem.attr("sample") = py::cpp_function(
        [](const FitProblemValues& p, const py::kwargs& keywords) -> py::object {
            SampleResult r = sample(p, keywords);
            if (r.names.empty() && p.size() > 0) return py::none();
            return py::cast(std::move(r));
        },
        py::name("sample"), py::is_method(problem), kSampleDoc);
    (void)options;
}

}  // namespace sepdrin::python
