#pragma once

// How the package's C++ functions report a failure of the engine to R: instead of throwing, a
// function returns list(failure = <kind>, message = <text>), and the R layer (R/conditions.R)
// turns it into the condition of that kind. The kind travels as data, never inside the message.
#include <Rcpp.h>

#include "embedding/status_failure.h"
#include "output/status.h"

namespace kintrace::r {

using embedding::StatusFailure;
using embedding::throwIfFailed;

// list(failure = kind name, message = the status's message).
Rcpp::List failureList(const Status& status);

// Runs `body` (returning an R value) and returns its value, or failureList for a StatusFailure it
// throws. Other exceptions go on to Rcpp, which makes them R errors.
template <typename Body>
SEXP reportingFailures(Body body) {
  try {
    return body();
  } catch (const StatusFailure& failure) {
    return failureList(failure.status());
  }
}

}  // namespace kintrace::r
