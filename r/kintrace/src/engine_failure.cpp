/*
 * Builds the list that reportingFailures returns in place of a result, using the kind names the
 * Python binding uses too.
 */
#include "engine_failure.h"

#include "embedding/status_kind_name.h"

namespace kintrace::r {

Rcpp::List failureList(const Status& status) {
  return Rcpp::List::create(Rcpp::Named("failure") = embedding::statusKindName(status.kind()),
                            Rcpp::Named("message") = status.message());
}

}  // namespace kintrace::r
