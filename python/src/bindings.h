#pragma once

#include <pybind11/pybind11.h>

namespace kintrace::python {

// Each adds its functions to the extension module `module`.
void addDataFileBindings(pybind11::module_& module);  // reading, importing, writing data files
void addRunBinding(pybind11::module_& module);        // running an inference
void addResultBindings(pybind11::module_& module);    // links, confidences, scores, result files

}  // namespace kintrace::python
