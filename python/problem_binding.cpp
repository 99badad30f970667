// sepdrin.Problem: a fit problem from arrays or from a fit folder, evaluated at values given as
// numpy arrays; the arguments checked with the interpreter held, the engine run with it released.
#include "python/bindings.h"
#include "python/fit_problem_values.h"
#include "python/slab_reflectivity.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace py = pybind11;

namespace sepdrin::python {

namespace {

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A slip of the engine's files: its listing line.
struct EngineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Doubles::ensure turns any array-like (a list, a tuple, or a numpy array of another dtype) into a
// C-contiguous float64 array, copying when needed. A value it cannot convert gives an empty
// handle, raised here as a ValueError that names the argument.
Doubles doubles(const py::handle& value, const std::string& name)
{
    Doubles a = Doubles::ensure(value);
    if (!a) throw py::value_error(name + ": not an array of real numbers");
    return a;
}

// Writes the shape as Python prints a tuple: one dimension of 60 gives "(60,)", two give "(3, 5)",
// and zero dimensions give "()".
std::string shapeText(const py::array& a)
{
    std::string text = "(";
    for (py::ssize_t d = 0; d < a.ndim(); ++d) text += (d ? ", " : "") + std::to_string(a.shape(d));
    return text + (a.ndim() == 1 ? ",)" : ")");
}

// A one-dimensional array of real numbers.
std::vector<double> column(const py::handle& value, const std::string& name)
{
    const Doubles a = doubles(value, name);
    // A scalar or a table is refused with its shape, for example "q: shape (60, 2), not one
    // dimension".
    if (a.ndim() != 1) throw py::value_error(name + ": shape " + shapeText(a) + ", not one dimension");
    // Copied out, so the vector stays usable once the interpreter is released and the array may be
    // gone.
    return std::vector<double>(a.data(), a.data() + a.size());
}

// A point of the fitted values: `size` finite numbers.
std::vector<double> point(const FitProblemValues& p, const py::handle& value, const char* name)
{
    const Doubles a = doubles(value, name);
    // The length must equal p.size(): for a problem of two values, x of shape (3,) gives "x: shape
    // (3,), not (2,), one number a fitted value".
    if (a.ndim() != 1 || a.shape(0) != static_cast<py::ssize_t>(p.size()))
        throw py::value_error(std::string(name) + ": shape " + shapeText(a) + ", not (" + std::to_string(p.size()) +
                              ",), one number a fitted value");
    std::vector<double> x(a.data(), a.data() + a.size());
    // Only NaN is refused here, named by its index and the value's name; ±inf passes on to the
    // engine calls.
    for (std::size_t j = 0; j < x.size(); ++j)
        if (std::isnan(x[j])) throw py::value_error(std::string(name) + "[" + std::to_string(j) + "] (" + p.names()[j] + ") is NaN");
    return x;
}

// Makes a fresh one-dimensional array that owns a copy of v; this needs the interpreter held, so
// callers build it after retaking it.
py::array_t<double> array(const std::vector<double>& v)
{
    py::array_t<double> out(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), out.mutable_data());
    return out;
}

// Converts and checks every argument with the interpreter held, then builds the problem with it
// released; a wrong shape or an unknown text raises ValueError before the engine is reached.
std::unique_ptr<FitProblemValues> fromArrays(const py::object& q, const py::object& r, const py::object& dr,
                                             const py::object& layers, const py::object& dq, const std::string& dqKind,
                                             const std::vector<std::string>& fit,
                                             const std::map<std::string, std::pair<double, double>>& bounds,
                                             double background,
                                             const std::map<std::string, std::pair<double, double>>& priors,
                                             const std::map<std::string, std::string>& ties, const std::string& cost)
{
    ArrayProblemInput in;
    in.q = column(q, "q");
    in.r = column(r, "r");
    in.dr = column(dr, "dr");
    if (!dq.is_none()) in.dq = column(dq, "dq");
    const Doubles table = doubles(layers, "layers");
    // The column count must equal kSlabColumns, the four slab columns that the message names; a
    // (3, 3) table, for example, is refused.
    if (table.ndim() != 2 || table.shape(1) != static_cast<py::ssize_t>(kSlabColumns))
        throw py::value_error("layers: shape " + shapeText(table) +
                              ", not (rows, 4) of thickness, SLD, iSLD and roughness");
    // c_style lays the data out row by row, so slabs holds row 0's numbers, then row 1's, and rows
    // counts them: a (3, 4) table gives 12 numbers and rows 3.
    in.slabs.assign(table.data(), table.data() + table.size());
    in.rows = static_cast<std::size_t>(table.shape(0));
    // Any text but these two is refused; "fwhm" sets dqFwhm true and "sigma" sets it false.
    if (dqKind == "fwhm" || dqKind == "sigma")
        in.dqFwhm = dqKind == "fwhm";
    else
        throw py::value_error("dq_kind: \"" + dqKind + "\", neither \"fwhm\" nor \"sigma\"");
    // Any other text, upper case "CHI2" included, is refused.
    if (cost == "chi2" || cost == "log")
        in.cost = cost == "chi2" ? CostKind::Chi2 : CostKind::Log;
    else
        throw py::value_error("cost: \"" + cost + "\", neither \"chi2\" nor \"log\"");
    in.fit = fit;
    in.bounds = bounds;
    in.background = background;
    in.priors = priors;
    in.ties = ties;
    try {
        // The release ends with this block, and its destructor retakes the interpreter while an
        // exception unwinds, so the catch below raises the ValueError with it held; fromArrays
        // sees only the copied C++ input.
        py::gil_scoped_release released;
        return FitProblemValues::fromArrays(in);
    } catch (const std::invalid_argument& e) {
        throw py::value_error(e.what());
    }
}

std::unique_ptr<FitProblemValues> fromFolder(const py::object& path)
{
    // os.fspath accepts a str or an os.PathLike such as pathlib.Path, so both reach the engine as
    // the same text.
    const std::string folder = py::str(py::module_::import("os").attr("fspath")(path));
    try {
        // The folder is read with the interpreter released; as above, the interpreter is held
        // again by the time a catch runs.
        py::gil_scoped_release released;
        return FitProblemValues::fromFolder(folder);
    } catch (const EngineStop& stop) {
        // EngineStop's listing line becomes the EngineError text, which Python raises as
        // sepdrin.EngineError; an invalid_argument becomes a plain ValueError.
        throw EngineError(stop.line);
    } catch (const std::invalid_argument& e) {
        throw py::value_error(e.what());
    }
}

// Used both as the class doc and as the constructor doc; its first line is the signature, because
// generated signatures are turned off in bindProblem.
const char* const kProblemDoc = R"(Problem(q, r, dr, layers, dq=None, dq_kind="fwhm", fit=(), bounds=None, background=0.0, priors=None, ties=None, cost="chi2")

A fit problem: measured reflectivity, a layer model with its fitted values, and the engine's
residuals, cost, likelihood and prior. Built from arrays (here) or from a fit folder
(``Problem.from_folder``). It writes nothing.

Parameters
----------
q, r, dr : array_like of float, shape (points,)
    The measured curve: Q in 1/Å (above 0 and rising), R and its standard deviation (above 0).
layers : array_like of float, shape (rows, 4)
    Slab rows as ``reflectivity()`` takes them, from the fronting medium (first row, whose SLD
    is the medium the beam comes from) to the backing: thickness (Å), SLD and iSLD
    (10⁻⁶ Å⁻²), roughness (Å) of the interface with the row above. Values not fitted keep the
    table's numbers.
dq : array_like of float, shape (points,), optional
    The resolution of each point in Q (1/Å): the model is averaged over a Gaussian of that
    width (the engine's ``resolution = file``). None: the exact curve.
dq_kind : {"fwhm", "sigma"}
    Whether ``dq`` is the full width at half maximum or the standard deviation.
fit : sequence of str
    The fitted values by name: ``thickness_i`` (i from 1 to rows − 2), ``sld_i`` and
    ``roughness_i`` (i from 1 to rows − 1), i the row of ``layers``, and ``background``.
bounds : dict of str to (float, float), optional
    The range of a value. Without one a thickness and a roughness lie from 0 up, an SLD takes
    any number, and a roughness stays within half the thickness of its row and of the row above
    where those are not fitted. A fitted background needs bounds.
background : float
    A constant added to the model curve (its start when fitted).
priors : dict of str to (float, float), optional
    Gaussian priors, name to (mean, sd), in the values' units.
ties : dict of str to str, optional
    Values that follow an expression of others (``{"thickness_2": "thickness_1 / 2"}``), in
    the names above and muparser's grammar. A tied value is not fitted.
cost : {"chi2", "log"}
    The cost: Σ((Rc − R)/dR)², or the engine's log cost Σ((ln Rc − ln R)·R/dR)².

Raises
------
ValueError
    An argument that makes no problem (a wrong shape, a NaN, a dR not above 0, Q not rising, a
    bound's min above its max, an unknown name); the message begins with the argument's name.

Examples
--------
>>> import numpy as np, sepdrin
>>> layers = [[0, 0, 0, 0], [300, 9.41, 0, 5], [0, 2.07, 0, 3]]
>>> q = np.linspace(0.01, 0.15, 60)
>>> r = sepdrin.reflectivity(q, layers)
>>> p = sepdrin.Problem(q, r, 0.05 * r, layers, fit=["thickness_1", "sld_1"],
...                     bounds={"thickness_1": (200, 400)})
>>> p.names
['thickness_1', 'sld_1']
>>> p.cost(p.values)
0.0
)";

// Its first line also carries the signature; the text covers both a plain folder and a joint
// folder, since the same static method returns either.
const char* const kFromFolderDoc = R"(Problem.from_folder(path)

The fit problem of a fit folder, read as the least squares (``sepdrin39``) reads it:
``sepdrin35.in`` and its data files, the settings of ``sepdrin35.cfg`` (``cost``,
``smearing``, ``resolution``) and the model additions of ``sepdrin35.mdl``. Values in the
folder's units (Nb in the unit of ``sepdrin35.in``, the resolution in degrees), named as
``sepdrin35.ou3`` and the chain name them. Nothing is written in the folder.

A joint folder (one that holds ``sepdrin35.jnt``) gives its joint problem, read as the joint
least squares reads it: the joint file, the joint folder's ``sepdrin35.cfg`` and each member's
folder. Its values are the joint values, named as the joint ``sepdrin35.ou3`` names them
(``<member>.<name>``, a link or a share by its first entry, or the joint file's own ``value``
names), held ones included (their bounds meet). ``residuals`` joins the members' residuals in
member order, each scaled by √w; ``cost`` is the joint cost Σ w·cost that the joint listing
gives; ``logl`` is −cost/2, the members' Gaussian priors among its terms; ``logp`` and
``prior_transform`` are uniform within the joint bounds; ``curve`` gives a list of one array a
member.

Raises
------
sepdrin.EngineError
    A slip of a file that the entry point would stop on; the text is its listing line (a
    member's own slip as ``" Member <name>: ..."``).
ValueError
    A series folder (``sepdrin35.ser``): its runs' folders are single fits.
)";

// The residuals, cost, logl, logp, prior_transform and curve docs below follow the same layout,
// one text for each method bound in bindProblem.
const char* const kResidualsDoc = R"(residuals(x)

The engine's residuals at the fitted values ``x``: one per measured point, then
(value − mean)/sd of each Gaussian prior. All NaN where ``x`` gives no model (a tied value
outside its range, a width that is not positive).
)";

const char* const kCostDoc = R"(cost(x)

The cost Σ residuals² at ``x``, which a fit minimises and ends on; inf where ``x`` gives no
model. The bounds are not checked (``logp`` holds them).
)";

const char* const kLoglDoc = R"(logl(x)

The log likelihood at ``x``: −½ the cost of the measured points (and of the priors of values
that are not fitted); -inf where ``x`` gives no model. ``logl(x) + logp(x)`` is the engine
sampler's log posterior −cost/2 within the bounds, up to a constant.
)";

const char* const kLogpDoc = R"(logp(x)

The log density of the prior of the fitted values at ``x``: each value uniform within its
bounds (a range without an end adds 0), or under its Gaussian prior truncated to its bounds;
-inf outside the bounds. ``prior_transform`` samples the same prior.
)";

const char* const kPriorTransformDoc = R"(prior_transform(u)

The point of the prior at ``u`` of the unit cube, as nested samplers take it: each value the
quantile ``u[j]`` of its prior (uniform within its bounds, or its Gaussian prior truncated to
its bounds). A value held by its bounds stays there.

Raises
------
ValueError
    ``u`` not of one number within [0, 1] a value, or a value uniform on a range without end.
)";

const char* const kCurveDoc = R"(curve(x)

The model reflectivity at the measured points at ``x``, smeared as the cost takes it and with
its background: an array of shape (points,), spectrum 1 then spectrum 2 of a double fit. For a
joint folder's problem a list with one such array a member, in the order of the joint file's
``member`` lines. Raises ValueError where ``x`` gives no model.
)";

}  // namespace

// Registers EngineError before the class, then Problem with its constructor, from_folder, three
// read-only properties and six methods.
void bindProblem(py::module_& module)
{
    // The exception's Python class derives from ValueError, so `except ValueError` catches it too;
    // a C++ EngineError thrown through a binding arrives with its what() text as the message.
    py::register_exception<EngineError>(module, "EngineError", PyExc_ValueError);
    module.attr("EngineError").attr("__doc__") =
        "EngineError(line)\n\nA slip of a fit folder's files, which the entry point would stop on: the text is\n"
        "its listing line. A ValueError.";

    // The options last until bindProblem returns, so signatures stay off only for the definitions
    // made here, and each doc text opens with its own.
    py::options options;
    options.disable_function_signatures();
    // Defaults: dq None, empty containers for fit, bounds, priors and ties, background 0 and cost
    // "chi2"; pybind11's stl casters convert a list, tuple or dict given in their place.
    py::class_<FitProblemValues>(module, "Problem", kProblemDoc)
        .def(py::init(&fromArrays), py::arg("q"), py::arg("r"), py::arg("dr"), py::arg("layers"),
             py::arg("dq") = py::none(), py::arg("dq_kind") = "fwhm", py::arg("fit") = std::vector<std::string>{},
             py::arg("bounds") = std::map<std::string, std::pair<double, double>>{}, py::arg("background") = 0.0,
             py::arg("priors") = std::map<std::string, std::pair<double, double>>{},
             py::arg("ties") = std::map<std::string, std::string>{}, py::arg("cost") = "chi2", kProblemDoc)
        .def_static("from_folder", &fromFolder, py::arg("path"), kFromFolderDoc)
        .def_property_readonly(
            "names", [](const FitProblemValues& p) { return p.names(); }, "The fitted values' names, a list of str.")
        .def_property_readonly(
            "values", [](const FitProblemValues& p) { return array(p.start()); },
            "The start values, within their bounds (a new array).")
        .def_property_readonly(
            "bounds",
            [](const FitProblemValues& p) {
                // Shape (values, 2): row j holds the bounds of names[j], with the min in column 0
                // and the max in column 1; unchecked<2> writes without index checks while j stays
                // below p.size().
                py::array_t<double> out({static_cast<py::ssize_t>(p.size()), py::ssize_t{2}});
                auto b = out.mutable_unchecked<2>();
                for (std::size_t j = 0; j < p.size(); ++j) {
                    b(static_cast<py::ssize_t>(j), 0) = p.low()[j];
                    b(static_cast<py::ssize_t>(j), 1) = p.high()[j];
                }
                return out;
            },
            "The (min, max) of each fitted value, shape (values, 2); ±inf where a range has no end.")
        .def(
            "residuals",
            [](const FitProblemValues& p, const py::object& xArgument) {
                // x is checked with the interpreter held; only the engine call runs released, and
                // the array is made after the block has retaken the interpreter.
                const std::vector<double> x = point(p, xArgument, "x");
                std::vector<double> t;
                {
                    py::gil_scoped_release released;
                    p.residuals(x.data(), t);
                }
                return array(t);
            },
            py::arg("x"), kResidualsDoc)
        .def(
            "cost",
            [](const FitProblemValues& p, const py::object& xArgument) {
                const std::vector<double> x = point(p, xArgument, "x");
                // The release lasts to the end of the lambda: the double is computed released, and
                // pybind11 turns it into a float once the interpreter is back.
                py::gil_scoped_release released;
                return p.cost(x.data());
            },
            py::arg("x"), kCostDoc)
        .def(
            "logl",
            [](const FitProblemValues& p, const py::object& xArgument) {
                const std::vector<double> x = point(p, xArgument, "x");
                py::gil_scoped_release released;
                return p.logLikelihood(x.data());
            },
            py::arg("x"), kLoglDoc)
        .def(
            "logp",
            [](const FitProblemValues& p, const py::object& xArgument) {
                const std::vector<double> x = point(p, xArgument, "x");
                return p.logPrior(x.data());
            },
            py::arg("x"), kLogpDoc)
        .def(
            "prior_transform",
            [](const FitProblemValues& p, const py::object& uArgument) {
                const std::vector<double> u = point(p, uArgument, "u");
                // point has already refused NaN, so this test catches numbers below 0 or above 1
                // and ±inf; u[1] = 1.5 gives "u[1] is 1.5, not within [0, 1]".
                for (std::size_t j = 0; j < u.size(); ++j)
                    if (!(u[j] >= 0.0 && u[j] <= 1.0))
                        throw py::value_error("u[" + std::to_string(j) + "] is " + py::repr(py::float_(u[j])).cast<std::string>() +
                                              ", not within [0, 1]");
                // One slot per value, filled by priorTransform in the order of names.
                std::vector<double> x(u.size());
                try {
                    // Called with the interpreter held; a std::invalid_argument from it, such as
                    // for a value uniform on a range without end, becomes a ValueError.
                    p.priorTransform(u.data(), x.data());
                } catch (const std::invalid_argument& e) {
                    throw py::value_error(e.what());
                }
                return array(x);
            },
            py::arg("u"), kPriorTransformDoc)
        .def(
            "curve",
            [](const FitProblemValues& p, const py::object& xArgument) -> py::object {
                // Returns py::object because a joint problem gives a list and any other problem
                // gives an array.
                const std::vector<double> x = point(p, xArgument, "x");
                // A joint problem's curves, one array a member.
                if (const JointProblemValues* joint = p.joint()) {
                    // Filled with the interpreter released; the list of one array for each member
                    // is built only after the interpreter is back.
                    std::vector<std::vector<double>> curves;
                    bool made;
                    {
                        py::gil_scoped_release released;
                        made = joint->curves(x.data(), curves);
                    }
                    // When x gives no model this raises ValueError instead of returning an empty
                    // list.
                    if (!made) throw py::value_error("x: these values give no model");
                    py::list members;
                    for (const std::vector<double>& curve : curves) members.append(array(curve));
                    return members;
                }
                std::vector<double> r;
                bool made;
                {
                    py::gil_scoped_release released;
                    // The single problem's curve: spectrum 1, then spectrum 2 of a double fit, as
                    // one array.
                    made = p.curve(x.data(), r);
                }
                if (!made) throw py::value_error("x: these values give no model");
                return array(r);
            },
            py::arg("x"), kCurveDoc);
}

}  // namespace sepdrin::python
