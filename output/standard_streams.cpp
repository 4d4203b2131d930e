// Standard descriptors kept from reuse at start, and standard streams checked before exit.
#include "output/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace kintrace {

void guardStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free number, which is this one as the lower ones are open.
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != descriptor) ::close(opened);
  }
}

namespace {

// Flushes `stream` and its C stream; returns errno's text of the failure, or empty.
std::string flushFailure(std::ostream& stream, std::FILE* file) {
  errno = 0;
  stream.flush();
  const bool streamFailed = stream.fail();
  int error = errno;
  const bool fileFailed = std::fflush(file) != 0 || std::ferror(file) != 0;
  if (!streamFailed && !fileFailed) return {};
  if (error == 0) error = errno;
  return error != 0 ? std::strerror(error) : "the stream reported a failed write";
}

}  // namespace

int exitStatusAfterFlush(int status, std::string_view program) {
  const std::string outFailure = flushFailure(std::cout, stdout);
  const std::string errFailure = flushFailure(std::cerr, stderr);
  if (outFailure.empty() && errFailure.empty()) return status;
  std::string message(program);
  if (!outFailure.empty()) {
    message += ": standard output could not be written (" + outFailure + ")\n";
  } else {
    message += ": standard error could not be written (" + errFailure + ")\n";
  }
  // Straight to the descriptor: the stream may be the one in a failed state.
  (void)!::write(STDERR_FILENO, message.data(), message.size());
  return 1;
}

}  // namespace kintrace
