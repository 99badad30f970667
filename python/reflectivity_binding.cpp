// reflectivity() of the Python module: numpy arrays in and out, the arguments checked with the
// interpreter held, the curve computed with it released.
#include "python/bindings.h"
#include "python/slab_reflectivity.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <string>
#include <vector>

namespace py = pybind11;

namespace sepdrin::python {

namespace {

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// `value` as a C-ordered array of doubles (numpy's conversions), or ValueError naming `name`.
Doubles doubles(const py::handle& value, const char* name)
{
    Doubles a = Doubles::ensure(value);
    if (!a) throw py::value_error(std::string(name) + ": not an array of real numbers");
    return a;
}

std::string shapeText(const py::array& a)
{
    std::string text = "(";
    for (py::ssize_t d = 0; d < a.ndim(); ++d) text += (d ? ", " : "") + std::to_string(a.shape(d));
    return text + (a.ndim() == 1 ? ",)" : ")");
}

py::array_t<double> reflectivity(const py::object& qArgument, const py::object& layersArgument,
                                 const py::object& dqArgument, const std::string& dqKind, long long threads)
{
    const Doubles q = doubles(qArgument, "q");
    const Doubles layers = doubles(layersArgument, "layers");
    if (layers.ndim() != 2 || layers.shape(1) != static_cast<py::ssize_t>(kSlabColumns))
        throw py::value_error("layers: shape " + shapeText(layers) +
                              ", not (rows, 4) of thickness, SLD, iSLD and roughness");
    Doubles dq;
    if (!dqArgument.is_none()) {
        dq = doubles(dqArgument, "dq");
        if (dq.ndim() != q.ndim() || !std::equal(q.shape(), q.shape() + q.ndim(), dq.shape()))
            throw py::value_error("dq: shape " + shapeText(dq) + ", not the shape of q " + shapeText(q));
    }
    WidthKind kind;
    if (dqKind == "fwhm")
        kind = WidthKind::Fwhm;
    else if (dqKind == "sigma")
        kind = WidthKind::Sigma;
    else
        throw py::value_error("dq_kind: \"" + dqKind + "\", neither \"fwhm\" nor \"sigma\"");

    // Copies the engine reads while the interpreter runs other threads, and the result in the
    // shape of q.
    const std::vector<double> qValues(q.data(), q.data() + q.size());
    const std::vector<double> slabs(layers.data(), layers.data() + layers.size());
    std::vector<double> dqValues;
    if (dq) dqValues.assign(dq.data(), dq.data() + dq.size());
    py::array_t<double> result(std::vector<py::ssize_t>(q.shape(), q.shape() + q.ndim()));
    double* out = result.mutable_data();
    const std::size_t rows = static_cast<std::size_t>(layers.shape(0));
    {
        py::gil_scoped_release released;
        slabReflectivity(qValues.data(), qValues.size(), slabs.data(), rows, dq ? dqValues.data() : nullptr, kind,
                         threads, out);
    }
    return result;
}

const char* const kReflectivityDoc = R"(reflectivity(q, layers, dq=None, dq_kind="fwhm", threads=0)

Specular neutron reflectivity of a layer stack, computed by the engine's kernel.

Parameters
----------
q : array_like of float
    Momentum transfer Q in 1/Å, any shape, each value finite and not below 0.
layers : array_like of float, shape (rows, 4)
    Slab rows from the fronting medium (first row) to the backing (last row), as refnx's
    ``Structure.slabs()[:, :4]``: thickness (Å), SLD and iSLD (10⁻⁶ Å⁻²), roughness (Å).
    The first row's thickness, iSLD and roughness and the last row's thickness are not used;
    the roughness of a row is that of its interface with the row above. At least two rows;
    thickness, iSLD and roughness not below 0.
dq : array_like of float, optional
    The resolution of each point in Q (1/Å), the shape of ``q``: each point is averaged over a
    Gaussian of that width (out to ±3.5 σ on 37 nodes, the engine's ``smearing = gaussian``).
    None: no smearing.
dq_kind : {"fwhm", "sigma"}
    Whether ``dq`` is the full width at half maximum or the standard deviation.
threads : int
    The most threads the computation takes; 0 (default) takes the engine's own count
    (``SUITE_THREADS`` or every core). The result is the same at any count.

Returns
-------
numpy.ndarray
    R at each Q, the shape of ``q``.

Raises
------
ValueError
    An argument that gives no curve (a wrong shape, a NaN, a negative width, a negative thread
    count); the message begins with the argument's name.

Notes
-----
The interpreter is released while the engine computes: calls from several Python threads
run side by side.

Examples
--------
>>> import numpy as np, sepdrin
>>> q = np.linspace(0.005, 0.2, 100)
>>> layers = [[0, 0, 0, 0], [300, 9.41, 0, 5], [0, 2.07, 0, 3]]  # nickel on silicon
>>> r = sepdrin.reflectivity(q, layers, dq=0.05 * q)
)";

}  // namespace

void bindReflectivity(py::module_& module)
{
    // The docstring's first line is the signature, in numpy's style.
    py::options options;
    options.disable_function_signatures();
    module.def("reflectivity", &reflectivity, py::arg("q"), py::arg("layers"), py::arg("dq") = py::none(),
               py::arg("dq_kind") = "fwhm", py::arg("threads") = 0, kReflectivityDoc);
}

}  // namespace sepdrin::python
