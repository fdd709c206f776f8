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
#include "matching/pyramid_kernels.h"
#include "matching/simd_kernels.h"
#undef CORVINA_KERNEL_NAMESPACE

namespace templateMatching {

// Sets built in their own translation units, when this build has them.
#ifdef CORVINA_HAVE_AVX2_KERNELS
namespace avx2 {
KernelSet Kernels();
void AddPyramidKernels(KernelSet& set);
}  // namespace avx2
#endif
#ifdef CORVINA_HAVE_DOTPROD_KERNELS
namespace dotprod {
KernelSet Kernels();
void AddPyramidKernels(KernelSet& set);
}  // namespace dotprod
#endif

namespace {

// A set of one instruction set: its search kernels and its pyramid passes.
KernelSet Named(KernelSet set, void (*addPyramid)(KernelSet&), const char* name) {
  addPyramid(set);
  set.name = name;
  return set;
}

}  // namespace

std::vector<KernelSet> AvailableKernelSets() {
  std::vector<KernelSet> sets{Named(baseline::Kernels(), baseline::AddPyramidKernels, "baseline")};
#ifdef CORVINA_HAVE_AVX2_KERNELS
  if (cv::checkHardwareSupport(CV_CPU_AVX2)) sets.push_back(Named(avx2::Kernels(), avx2::AddPyramidKernels, "avx2"));
#endif
#ifdef CORVINA_HAVE_DOTPROD_KERNELS
  if (getauxval(AT_HWCAP) & HWCAP_ASIMDDP)
    sets.push_back(Named(dotprod::Kernels(), dotprod::AddPyramidKernels, "dotprod"));
#endif
  return sets;
}

const KernelSet& ActiveKernels() {
  static const KernelSet active = AvailableKernelSets().back();
  return active;
}

}  // namespace templateMatching
