#include "engine_failure.h"

#include "embedding/status_kind_name.h"

namespace kintrace::r {

void throwIfFailed(const Status& status) {
  if (!status.ok()) throw StatusFailure(status);
}

Rcpp::List failureList(const Status& status) {
  return Rcpp::List::create(Rcpp::Named("failure") = embedding::statusKindName(status.kind()),
                            Rcpp::Named("message") = status.message());
}

}  // namespace kintrace::r
