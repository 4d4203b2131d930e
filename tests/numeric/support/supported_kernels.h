#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "numeric/vector_kernel.h"

namespace kintrace::testing {

// Runs body(kernel) with each kernel this processor runs made active, narrowest first, under a
// trace naming the kernel. The kernel active before comes back afterwards, also when the body
// fails an assertion or throws; after a fatal failure the later kernels are not run. Prints the
// kernels this processor skips, so that a run on a narrower machine says what it left out.
template <typename Body>
void forEachSupportedKernel(Body&& body) {
  struct Restore {
    VectorKernel previous = activeVectorKernel();
    ~Restore() { setVectorKernel(previous); }
  } restore;
  std::string skipped;
  for (VectorKernel kernel : allVectorKernels) {
    if (!setVectorKernel(kernel)) {
      skipped += skipped.empty() ? "" : ", ";
      skipped += vectorKernelName(kernel);
      continue;
    }
    SCOPED_TRACE(std::string(vectorKernelName(kernel)) + " kernel");
    body(kernel);
    if (::testing::Test::HasFatalFailure()) break;
  }
  if (!skipped.empty()) std::cout << "[ kernels  ] not on this processor: " << skipped << '\n';
}

}  // namespace kintrace::testing
