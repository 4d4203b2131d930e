/*
 * Maps a status kind to a string literal, so the returned pointer stays valid for the whole
 * program and is not to be freed.
 */
#include "embedding/status_kind_name.h"

namespace kintrace::embedding {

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
  // Reached for a value that matches no case, so callers never get null.
  return "unexpected";
}

}  // namespace kintrace::embedding
