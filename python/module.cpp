// The Python module sepdrin: the reflectivity engine for scripts and notebooks.
#include "python/bindings.h"

PYBIND11_MODULE(sepdrin, module)
{
    // Becomes the module's __doc__, the text that help(sepdrin) shows.
    module.doc() =
        "The suite's neutron reflectivity engine.\n\n"
        "reflectivity(q, layers, dq=None, dq_kind='fwhm', threads=0) computes the specular\n"
        "reflectivity of a layer table given as slab rows (thickness, SLD, iSLD, roughness).\n"
        "Problem(...) and Problem.from_folder(path) give a fit problem's names, values, bounds,\n"
        "residuals, cost, log likelihood, log prior, prior transform and model curve;\n"
        "p.fit('least_squares', **settings) fits it and gives values, sigma and covariance;\n"
        "Problem.sample(...) samples its posterior with the engine's sampler (a Sample).";
    // Each binder is given the same module; bindProblem adds Problem and EngineError to it.
    sepdrin::python::bindReflectivity(module);
    sepdrin::python::bindProblem(module);
    sepdrin::python::bindFit(module);
    sepdrin::python::bindSampling(module);
}
