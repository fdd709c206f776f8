// The search's table of each instruction set.
#include "matching/kernels/kernel_sets.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

#define CORVINA_KERNEL_NAMESPACE baseline
#include "matching/kernels/pyramid_kernels.simd.h"
#include "matching/kernels/search_kernels.simd.h"
#undef CORVINA_KERNEL_NAMESPACE

namespace templateMatching {

// The wider sets' kernels, built in their own units (utils/instruction_sets/).
#define CORVINA_DECLARE_SET(ns, value)    \
  namespace ns {                          \
  KernelSet Kernels();                    \
  void AddPyramidKernels(KernelSet& set); \
  }
CORVINA_FOR_EACH_WIDER_SET(CORVINA_DECLARE_SET)
#undef CORVINA_DECLARE_SET

namespace {

// A set's search kernels and its pyramid passes.
KernelSet Combined(KernelSet set, void (*addPyramid)(KernelSet&)) {
  addPyramid(set);
  return set;
}

// The table of `set`; a set this build lacks is never available.
KernelSet TableOf(InstructionSet set) {
#define CORVINA_TABLE_OF_SET(ns, value) \
  if (set == InstructionSet::value) return Combined(ns::Kernels(), ns::AddPyramidKernels);
  CORVINA_FOR_EACH_WIDER_SET(CORVINA_TABLE_OF_SET)
#undef CORVINA_TABLE_OF_SET
  (void)set;
  return Combined(baseline::Kernels(), baseline::AddPyramidKernels);
}

}  // namespace

std::vector<KernelSet> AvailableKernelSets() { return corvina_internal::TablesOfAvailableSets(TableOf); }

const KernelSet& ActiveKernels() { return corvina_internal::ActiveTable<KernelSet, TableOf>(); }

}  // namespace templateMatching
