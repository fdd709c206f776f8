// The search's table of each instruction set.
#include "matching/kernel_sets.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

#define CORVINA_KERNEL_NAMESPACE baseline
#include "matching/pyramid_kernels.simd.h"
#include "matching/search_kernels.simd.h"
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

// A set's search kernels and its pyramid passes.
KernelSet Combined(KernelSet set, void (*addPyramid)(KernelSet&)) {
  addPyramid(set);
  return set;
}

// The table of `set`; a set this build lacks is never available.
KernelSet TableOf(InstructionSet set) {
  switch (set) {
#ifdef CORVINA_HAVE_AVX2_KERNELS
    case InstructionSet::kAvx2: return Combined(avx2::Kernels(), avx2::AddPyramidKernels);
#endif
#ifdef CORVINA_HAVE_DOTPROD_KERNELS
    case InstructionSet::kDotprod: return Combined(dotprod::Kernels(), dotprod::AddPyramidKernels);
#endif
    default: return Combined(baseline::Kernels(), baseline::AddPyramidKernels);
  }
}

}  // namespace

std::vector<KernelSet> AvailableKernelSets() { return corvina_internal::TablesOfAvailableSets(TableOf); }

const KernelSet& ActiveKernels() { return corvina_internal::ActiveTable<KernelSet, TableOf>(); }

}  // namespace templateMatching
