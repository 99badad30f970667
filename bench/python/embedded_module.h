// The module sepdrin in an interpreter embedded in the benchmark, made once for the process and
// shared by every benchmark of it.
#pragma once

#include <pybind11/embed.h>

namespace pythonbench {

inline pybind11::module_& sepdrinModule()
{
    static pybind11::scoped_interpreter* interpreter = new pybind11::scoped_interpreter();
    static pybind11::module_ module = [] {
        pybind11::module_::import("sys").attr("path").attr("insert")(0, SEPDRIN_MODULE_DIR);
        return pybind11::module_::import("sepdrin");
    }();
    (void)interpreter;
    return module;
}

}  // namespace pythonbench
