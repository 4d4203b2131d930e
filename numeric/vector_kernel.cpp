// Which kernel set a process runs, and the table of every set's entry points.
#include "numeric/vector_kernel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "numeric/kernel_variants.h"

namespace kintrace {

namespace {

using namespace kernels;

// Baseline set; the narrower x86 tables borrow its entries where they have no vector form.
constexpr VectorKernelTable portableKernels = {
    .exchangeSteps = exchangeStepsPortable,
    .exchangeStepsToColumns = exchangeStepsToColumnsPortable,
    .exchangeStepToRow = exchangeStepToRowPortable,
    .exchangeStepsToRow = exchangeStepsToRowPortable,
    .firstLargestEntry = firstLargestEntryPortable,
    .addMagnitudes = addMagnitudesPortable,
    .smallestRatio = smallestRatioPortable,
    .pairMultipliers = pairMultipliersPortable,
    .gatherRow = gatherRowPortable,
};

#if defined(__x86_64__)

// Only the four exchange kernels differ from the portable set.
constexpr VectorKernelTable sse2Kernels = {
    .exchangeSteps = exchangeStepsSse2,
    .exchangeStepsToColumns = exchangeStepsToColumnsSse2,
    .exchangeStepToRow = exchangeStepToRowSse2,
    .exchangeStepsToRow = exchangeStepsToRowSse2,
    .firstLargestEntry = firstLargestEntryPortable,
    .addMagnitudes = addMagnitudesPortable,
    .smallestRatio = smallestRatioPortable,
    .pairMultipliers = pairMultipliersPortable,
    .gatherRow = gatherRowPortable,
};

// Pair multipliers and row gathering stay portable here; the other entries use AVX2.
constexpr VectorKernelTable avx2Kernels = {
    .exchangeSteps = exchangeStepsAvx2,
    .exchangeStepsToColumns = exchangeStepsToColumnsAvx2,
    .exchangeStepToRow = exchangeStepToRowAvx2,
    .exchangeStepsToRow = exchangeStepsToRowAvx2,
    .firstLargestEntry = firstLargestEntryAvx2,
    .addMagnitudes = addMagnitudesAvx2,
    .smallestRatio = smallestRatioAvx2,
    .pairMultipliers = pairMultipliersPortable,
    .gatherRow = gatherRowPortable,
};

// The one table in which no entry falls back to the portable form.
constexpr VectorKernelTable avx512Kernels = {
    .exchangeSteps = exchangeStepsAvx512,
    .exchangeStepsToColumns = exchangeStepsToColumnsAvx512,
    .exchangeStepToRow = exchangeStepToRowAvx512,
    .exchangeStepsToRow = exchangeStepsToRowAvx512,
    .firstLargestEntry = firstLargestEntryAvx512,
    .addMagnitudes = addMagnitudesAvx512,
    .smallestRatio = smallestRatioAvx512,
    .pairMultipliers = pairMultipliersAvx512,
    .gatherRow = gatherRowAvx512,
};

// Indexed by VectorKernel.
constexpr const VectorKernelTable* kernelTables[] = {&portableKernels, &sse2Kernels, &avx2Kernels,
                                                     &avx512Kernels};
#else
// Off x86-64 every kernel is the portable one (and only it is supported).
constexpr const VectorKernelTable* kernelTables[] = {&portableKernels, &portableKernels,
                                                     &portableKernels, &portableKernels};
#endif

// The enumerator's value is the index, so the order of VectorKernel and of kernelTables must
// change together.
const VectorKernelTable& tableOf(VectorKernel kernel) {
  return *kernelTables[static_cast<std::size_t>(kernel)];
}

// startup keeps the first choice for good, while kind follows later calls to setVectorKernel.
struct ActiveKernel {
  VectorKernel startup;
  std::atomic<VectorKernel> kind;
};

// Chosen once, at the first use of any entry point or of the choice.
ActiveKernel& activeKernel() {
  // Initialisation of a local static runs once even when threads race to it. The atomic member
  // cannot be copied or moved, so the lambda's returned value is built directly in place.
  static ActiveKernel active = [] {
    const VectorKernel kind = chooseVectorKernel(std::getenv("KINTRACE_PORTABLE_KERNEL"));
    // Publishes the table as part of the choice, so the pointer is set once activeKernel() has
    // returned. Relaxed order is enough because the tables are compile-time constants and nothing
    // else has to become visible with the pointer.
    detail::activeKernelTable.store(&tableOf(kind), std::memory_order_relaxed);
    return ActiveKernel{kind, kind};
  }();
  return active;
}

}  // namespace

std::string_view vectorKernelName(VectorKernel kernel) {
  switch (kernel) {
    case VectorKernel::portable:
      return "portable";
    case VectorKernel::sse2:
      return "sse2";
    case VectorKernel::avx2:
      return "avx2";
    case VectorKernel::avx512:
      return "avx512";
  }
  // Reached only by a value outside the enumerators.
  return "portable";
}

// SSE2 belongs to the x86-64 baseline and needs no check; the wider sets are asked of the CPU at
// run time.
bool vectorKernelSupported(VectorKernel kernel) {
#if defined(__x86_64__)
  switch (kernel) {
    case VectorKernel::portable:
    case VectorKernel::sse2:
      return true;
    case VectorKernel::avx2:
      return __builtin_cpu_supports("avx2");
    case VectorKernel::avx512:
      return __builtin_cpu_supports("avx512f");
  }
  return false;
#else
  return kernel == VectorKernel::portable;
#endif
}

// A null, empty or "0" setting leaves the choice to the CPU; other text forces the portable set,
// so "1" does, and so does "false".
VectorKernel chooseVectorKernel(const char* portableSetting) {
  if (portableSetting != nullptr && std::strcmp(portableSetting, "") != 0 &&
      std::strcmp(portableSetting, "0") != 0) {
    return VectorKernel::portable;
  }
  // Widest first, since the first supported set wins.
  for (VectorKernel kernel : {VectorKernel::avx512, VectorKernel::avx2, VectorKernel::sse2}) {
    if (vectorKernelSupported(kernel)) return kernel;
  }
  return VectorKernel::portable;
}

VectorKernel activeVectorKernel() { return activeKernel().kind.load(std::memory_order_relaxed); }

VectorKernel startupVectorKernel() { return activeKernel().startup; }

// An unsupported kernel returns false and leaves the current choice alone.
bool setVectorKernel(VectorKernel kernel) {
  if (!vectorKernelSupported(kernel)) return false;
  // Must come before the stores: it forces the startup choice now, which would otherwise run at a
  // later first use and overwrite the table stored here.
  ActiveKernel& active = activeKernel();
  active.kind.store(kernel, std::memory_order_relaxed);
  detail::activeKernelTable.store(&tableOf(kernel), std::memory_order_relaxed);
  return true;
}

// Called for its side effect of storing the table. The pointer is then loaded rather than derived
// from startup, so a kernel set in the meantime is respected.
const VectorKernelTable& detail::chooseKernelsAtFirstUse() {
  activeKernel();
  return *activeKernelTable.load(std::memory_order_relaxed);
}

}  // namespace kintrace
