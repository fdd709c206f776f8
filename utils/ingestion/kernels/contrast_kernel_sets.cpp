// The contrast mapping's baseline vector passes (128-bit universal
// intrinsics) and its table of each instruction set.
#include "utils/ingestion/kernels/contrast_kernel_sets.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

#define CORVINA_KERNEL_NAMESPACE baseline
#include "utils/ingestion/kernels/contrast_kernels.simd.h"
#undef CORVINA_KERNEL_NAMESPACE

namespace corvina_internal {

// The wider sets' passes, built in their own units (utils/instruction_sets/).
#define CORVINA_DECLARE_SET(ns, value) \
  namespace ns {                       \
  ContrastKernels Kernels();           \
  }
CORVINA_FOR_EACH_WIDER_SET(CORVINA_DECLARE_SET)
#undef CORVINA_DECLARE_SET

namespace {

// The table of `set`; a set this build lacks is never available.
ContrastKernels TableOf(InstructionSet set) {
#define CORVINA_TABLE_OF_SET(ns, value) \
  if (set == InstructionSet::value) return ns::Kernels();
  CORVINA_FOR_EACH_WIDER_SET(CORVINA_TABLE_OF_SET)
#undef CORVINA_TABLE_OF_SET
  (void)set;
  return baseline::Kernels();
}

}  // namespace

std::vector<ContrastKernels> AvailableContrastKernels() { return TablesOfAvailableSets(TableOf); }

const ContrastKernels& ActiveContrastKernels() { return ActiveTable<ContrastKernels, TableOf>(); }

}  // namespace corvina_internal
