// The baseline kernels (128-bit universal intrinsics) and the run-time choice
// of the widest set the processor runs.
#include "matching/kernel_sets.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

#if defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>
#ifndef HWCAP_ASIMDDP
#define HWCAP_ASIMDDP (1 << 20)
#endif
#endif

#define CORVINA_KERNEL_NAMESPACE baseline
#include "matching/simd_kernels.h"
#undef CORVINA_KERNEL_NAMESPACE

namespace templateMatching {

// Sets built in their own translation units, when this build has them.
#ifdef CORVINA_HAVE_AVX2_KERNELS
namespace avx2 {
KernelSet Kernels();
}
#endif
#ifdef CORVINA_HAVE_DOTPROD_KERNELS
namespace dotprod {
KernelSet Kernels();
}
#endif

namespace {

KernelSet Named(KernelSet set, const char* name) {
  set.name = name;
  return set;
}

}  // namespace

std::vector<KernelSet> AvailableKernelSets() {
  std::vector<KernelSet> sets{Named(baseline::Kernels(), "baseline")};
#ifdef CORVINA_HAVE_AVX2_KERNELS
  if (cv::checkHardwareSupport(CV_CPU_AVX2)) sets.push_back(Named(avx2::Kernels(), "avx2"));
#endif
#ifdef CORVINA_HAVE_DOTPROD_KERNELS
  if (getauxval(AT_HWCAP) & HWCAP_ASIMDDP) sets.push_back(Named(dotprod::Kernels(), "dotprod"));
#endif
  return sets;
}

const KernelSet& ActiveKernels() {
  static const KernelSet active = AvailableKernelSets().back();
  return active;
}

}  // namespace templateMatching
