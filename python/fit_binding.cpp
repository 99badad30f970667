// Problem.fit: the least squares or the evolution of a problem from Python, the settings of "sepdrin35.cfg" as
// keyword arguments, computed with the interpreter released; Ctrl-C ends it.
#include "python/bindings.h"
#include "python/least_squares_fit.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace sepdrin::python {

namespace {

// How often the fit's thread looks for Ctrl-C (and calls the progress function) while it runs.
constexpr std::chrono::milliseconds kSignalCheck{50};

py::array_t<double> vectorArray(const std::vector<double>& v)
{
    py::array_t<double> out(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), out.mutable_data());
    return out;
}

py::array_t<double> squareArray(const std::vector<double>& v, std::size_t p)
{
    py::array_t<double> out({static_cast<py::ssize_t>(p), static_cast<py::ssize_t>(p)});
    std::copy(v.begin(), v.end(), out.mutable_data());
    return out;
}

// The text a keyword argument's value gives the settings' reader: a bool 1 or 0, else str().
std::string settingText(const py::handle& value)
{
    if (py::isinstance<py::bool_>(value)) return value.cast<bool>() ? "1" : "0";
    return py::str(value).cast<std::string>();
}

// The stop of a fit run from Python: on the thread that called fit, at its first question and then
// at most every kSignalCheck, the interpreter taken to call the progress function and run its
// signal handlers (Ctrl-C raises KeyboardInterrupt there); an exception of either ends the fit
// and stays set to be raised.
class InterpreterStop {
public:
    explicit InterpreterStop(py::object progress) : progress_(std::move(progress)) {}

    bool operator()()
    {
        if (stopped_) return true;
        if (std::this_thread::get_id() != caller_) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now - checked_ < kSignalCheck) return false;
        checked_ = now;
        py::gil_scoped_acquire held;
        if (!progress_.is_none()) {
            try {
                progress_();
            } catch (py::error_already_set& e) {
                e.restore();
                stopped_ = true;
                return true;
            }
        }
        if (PyErr_CheckSignals() != 0) stopped_ = true;
        return stopped_;
    }
    bool stopped() const { return stopped_; }

private:
    py::object progress_;
    const std::thread::id caller_ = std::this_thread::get_id();
    std::chrono::steady_clock::time_point checked_{};
    std::atomic<bool> stopped_{false};
};

py::object fit(const FitProblemValues& problem, const std::string& method, bool write, const py::object& progress,
               const py::kwargs& keywords)
{
    if (method != "least_squares" && method != "evolution")
        throw py::value_error("method: \"" + method + "\", not \"least_squares\" or \"evolution\"");
    const FitMethod fitMethod = method == "evolution" ? FitMethod::Evolution : FitMethod::LeastSquares;
    if (problem.joint() != nullptr)
        throw py::value_error("fit: a joint folder is fitted by its entry point; fit() takes a single fit's problem");
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw py::type_error("progress: not callable");
    std::vector<std::pair<std::string, std::string>> given;
    for (const auto& [key, value] : keywords) given.emplace_back(py::str(key).cast<std::string>(), settingText(value));
    const py::object engineError = py::module_::import("sepdrin").attr("EngineError");
    InterpreterStop stop(progress);
    FitOutcome outcome;
    try {
        py::gil_scoped_release released;
        const MethodSettings settings = fitSettings(problem, fitMethod, given);
        outcome = fitProblem(problem, fitMethod, settings, write, [&] { return stop(); });
    } catch (const EngineStop& slip) {
        PyErr_SetString(engineError.ptr(), slip.line.c_str());
        throw py::error_already_set();
    } catch (const std::invalid_argument& e) {
        throw py::value_error(e.what());
    }
    if (stop.stopped()) {
        if (!PyErr_Occurred()) PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    }
    return py::cast(std::move(outcome));
}

const char* const kFitDoc = R"(fit(method, write=False, progress=None, **settings)

The least squares of the problem (``method="least_squares"``, the engine's ``sepdrin39``): a
projected Levenberg–Marquardt within the bounds from the start values; or its differential
evolution (``method="evolution"``, the engine's ``sepdrin40``): a search of islands within the
bounds from the seed, each island's best then polished by the least squares. Then the
uncertainties at its end from the curvature of the cost. The interpreter is released while it computes, so
fits of different problems run side by side in threads. Ctrl-C ends it (the interpreter looks
every 50 ms): nothing is returned and KeyboardInterrupt is raised.

Parameters
----------
method : str
    ``"least_squares"`` or ``"evolution"``.
write : bool
    A folder problem only: fit by the entry point's own call in the folder, which writes its
    files (listing, result files, ``sepdrin35.ou3``) byte for byte as ``sepdrin39`` (or
    ``sepdrin40``) does; a
    stop file ends it as it ends the call. Without, nothing is written.
progress : callable, optional
    Called without arguments as the fit starts, then every 50 ms or so while it runs, on the
    calling thread; an exception it raises ends the fit and is raised.
**settings
    The keys of ``sepdrin35.cfg``, e.g. ``max_evaluations=2000, cost="chi2"``, and for the
    evolution ``seed``, ``population``. A folder problem is fitted as its entry point fits its folder: the folder read again, with its own
    ``sepdrin35.cfg`` and each key given in place of the file's. An array problem takes its cost
    and resolution from its arguments.

Returns
-------
LeastSquaresFit
    values, sigma, covariance, correlation, chi2, reduced_chi2, status, names, evaluations (and
    generations, of the evolution's search).

Raises
------
ValueError
    An unknown method or key, or a value the settings' reader refuses (its text); ``write=True``
    on an array problem.
sepdrin.EngineError
    A slip of the folder's files that the entry point would stop on (its listing line).
KeyboardInterrupt
    Ctrl-C while the fit ran.
)";

const char* const kResultDoc = R"(LeastSquaresFit(names, values, sigma, covariance, correlation, chi2, reduced_chi2, status, evaluations)

What ``Problem.fit()`` returns: the end of a least squares fit or an evolution, in the problem's units and the order of ``names``: the numbers
the entry point writes into ``sepdrin35.ou3`` and its fit result file, in full precision.

Attributes
----------
names : list of str
values : ndarray, shape (p,)
    The values at the end.
sigma : ndarray, shape (p,)
    The standard uncertainty of each, C = s²·(JᵀJ)⁻¹; NaN where the data leave a value
    undetermined or its bounds hold it.
covariance : ndarray, shape (p, p)
    σ_j σ_k r_jk; NaN in the row and column of a value without σ.
correlation : ndarray, shape (p, p)
    r_jk as ``sepdrin35.ou3`` writes it (1 on the diagonal, 0 beside a value without σ).
chi2 : float
    The cost at the end without the fit's extra terms, as the fit result file writes it (the χ²
    of ``cost="chi2"``).
reduced_chi2 : float
    s²: the cost of the points over the points less the values that move.
status : str
    Why the fit stopped, as the listing's "Stopped" line says.
evaluations : int
    The evaluations of the residuals the fit used (the evolution's with its polishes').
generations : int
    The generations of the evolution's search; 0 after a least squares.
)";

}  // namespace

void bindFit(py::module_& module)
{
    py::class_<FitOutcome>(module, "LeastSquaresFit", kResultDoc)
        .def_readonly("names", &FitOutcome::names, "The fitted values' names, a list of str.")
        .def_property_readonly(
            "values", [](const FitOutcome& f) { return vectorArray(f.values); }, "The values at the end.")
        .def_property_readonly(
            "sigma", [](const FitOutcome& f) { return vectorArray(f.sigma); },
            "The standard uncertainty of each value, NaN where undetermined.")
        .def_property_readonly(
            "covariance", [](const FitOutcome& f) { return squareArray(f.covariance, f.values.size()); },
            "The covariance matrix of the values, shape (p, p).")
        .def_property_readonly(
            "correlation", [](const FitOutcome& f) { return squareArray(f.correlation, f.values.size()); },
            "The correlation matrix of the values, shape (p, p).")
        .def_readonly("chi2", &FitOutcome::chi2, "The cost at the end, as the fit result file writes it.")
        .def_readonly("reduced_chi2", &FitOutcome::reducedChi2, "s² of sepdrin35.ou3.")
        .def_readonly("status", &FitOutcome::status, "Why the fit stopped, as the listing says.")
        .def_readonly("evaluations", &FitOutcome::evaluations, "The evaluations of the residuals used.")
        .def_readonly("generations", &FitOutcome::generations, "The generations of the evolution's search.")
        .def("__repr__", [](const FitOutcome& f) {
            std::string text = "LeastSquaresFit(";
            for (std::size_t j = 0; j < f.names.size(); ++j)
                text += (j ? ", " : "") + f.names[j] + "=" + py::repr(py::float_(f.values[j])).cast<std::string>() +
                        "±" + py::repr(py::float_(f.sigma[j])).cast<std::string>();
            return text + ", chi2=" + py::repr(py::float_(f.chi2)).cast<std::string>() + ", status='" + f.status + "')";
        });

    auto problem = py::reinterpret_borrow<py::class_<FitProblemValues>>(module.attr("Problem"));
    py::options options;
    options.disable_function_signatures();
    problem.def("fit", &fit, py::arg("method"), py::arg("write") = false, py::arg("progress") = py::none(), kFitDoc);
}

}  // namespace sepdrin::python
