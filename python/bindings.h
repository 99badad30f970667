// The parts of the Python module sepdrin, each adding its functions and classes to the module.
#pragma once

#include <pybind11/pybind11.h>

namespace sepdrin::python {

// reflectivity(q, layers, dq=None, dq_kind="fwhm", threads=0)
void bindReflectivity(pybind11::module_& module);
// Problem (from arrays or a fit folder) and EngineError
void bindProblem(pybind11::module_& module);
// Problem.sample and the Sample it gives (after bindProblem)
void bindSampling(pybind11::module_& module);
// Problem.fit and LeastSquaresFit (after bindProblem)
void bindFit(pybind11::module_& module);

}  // namespace sepdrin::python
