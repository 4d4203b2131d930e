#pragma once

#include <string_view>

// Which set of vector kernels the simplex solver runs (the sets themselves: the internal
// vector_kernel.h). Every set gives the same results; the wider ones are only faster.

namespace kintrace {

enum class VectorKernel { portable, sse2, avx2, avx512 };

// Every kernel, narrowest first.
inline constexpr VectorKernel allVectorKernels[] = {VectorKernel::portable, VectorKernel::sse2,
                                                    VectorKernel::avx2, VectorKernel::avx512};

// The name of a kernel as benchmarks and messages show it ("portable", "sse2", "avx2", "avx512").
std::string_view vectorKernelName(VectorKernel kernel);

// True when this processor can run `kernel` (portable and sse2 always can on x86-64).
bool vectorKernelSupported(VectorKernel kernel);

// The kernel a process uses unless told otherwise: the portable one when `portableSetting` (the
// value of the environment variable KINTRACE_PORTABLE_KERNEL, null when unset) is set to anything
// but "" or "0"; otherwise the widest kernel this processor supports.
VectorKernel chooseVectorKernel(const char* portableSetting);

// The kernel every entry point runs now. The first call reads KINTRACE_PORTABLE_KERNEL and
// applies chooseVectorKernel.
VectorKernel activeVectorKernel();

// The kernel the first call of activeVectorKernel chose from the environment; setVectorKernel
// does not change it.
VectorKernel startupVectorKernel();

// Makes every entry point run `kernel` from now on, in every thread (for tests and benchmarks).
// Returns false and changes nothing when this processor cannot run it.
bool setVectorKernel(VectorKernel kernel);

}  // namespace kintrace
