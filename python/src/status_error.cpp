#include "status_error.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace kintrace::python {

void throwIfFailed(const Status& status) {
  if (!status.ok()) throw StatusFailure(status);
}

const char* statusKindName(StatusKind kind) {
  switch (kind) {
    case StatusKind::Ok: return "ok";
    case StatusKind::BadDataFile: return "bad_data_file";
    case StatusKind::CannotWrite: return "cannot_write";
    case StatusKind::OutOfMemory: return "out_of_memory";
    case StatusKind::NotFinite: return "not_finite";
    case StatusKind::Unexpected: return "unexpected";
    case StatusKind::Cancelled: return "cancelled";
    case StatusKind::BadRequest: return "bad_request";
  }
  return "unexpected";
}

void registerStatusTranslator() {
  py::register_exception_translator([](std::exception_ptr pending) {
    try {
      if (pending) std::rethrow_exception(pending);
    } catch (const StatusFailure& failure) {
      // Called with the interpreter lock held; the Python layer builds the exception object.
      py::object error = py::module_::import("kintrace._errors")
                             .attr("exception_for")(statusKindName(failure.status().kind()),
                                                    failure.status().message());
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    }
  });
}

}  // namespace kintrace::python
