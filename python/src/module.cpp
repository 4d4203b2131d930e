// The extension module behind the kintrace package. Its functions take and return plain Python
// values and NumPy arrays; the package's own modules give them their documented shapes.
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "engine/inference_parameters.h"
#include "kintrace_version.h"
#include "status_error.h"

PYBIND11_MODULE(_kintrace, module) {
  module.doc() = "Kintrace's engine and interchange library (private: use the kintrace package)";
  // Most joint iterations of any run: the measure of the progress of the joint stage.
  module.attr("iteration_limit") = kintrace::iterationLimit;
  module.attr("version") = KINTRACE_VERSION;
  kintrace::python::registerStatusTranslator();
  kintrace::python::addDataFileBindings(module);
  kintrace::python::addRunBinding(module);
  kintrace::python::addResultBindings(module);
}
