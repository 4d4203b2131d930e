#include "status_error.h"

#include <pybind11/pybind11.h>

#include "embedding/status_kind_name.h"

namespace py = pybind11;

namespace kintrace::python {

void registerStatusTranslator() {
  py::register_exception_translator([](std::exception_ptr pending) {
    try {
      if (pending) std::rethrow_exception(pending);
    } catch (const StatusFailure& failure) {
      // Called with the interpreter lock held; the Python layer builds the exception object.
      py::object error =
          py::module_::import("kintrace._errors")
              .attr("exception_for")(embedding::statusKindName(failure.status().kind()),
                                     failure.status().message());
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    }
  });
}

}  // namespace kintrace::python
