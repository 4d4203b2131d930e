// The extension module behind the kintrace package. Its functions take and return plain Python
// values and NumPy arrays; the package's own modules give them their documented shapes.
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "status_error.h"

PYBIND11_MODULE(_kintrace, module) {
  module.doc() = "Kintrace's engine and interchange library (private: use the kintrace package)";
  kintrace::python::registerStatusTranslator();
  kintrace::python::addDataFileBindings(module);
  kintrace::python::addRunBinding(module);
  kintrace::python::addResultBindings(module);
}
