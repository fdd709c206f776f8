// The processor check behind the choice of instruction set.
#include "utils/instruction_sets/instruction_sets.h"

#include <opencv2/core.hpp>

#if defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>
#ifndef HWCAP_ASIMDDP
#define HWCAP_ASIMDDP (1 << 20)
#endif
#endif

namespace corvina_internal {

const char* InstructionSetName(InstructionSet set) {
  switch (set) {
    case InstructionSet::kAvx2: return "avx2";
    case InstructionSet::kDotprod: return "dotprod";
    case InstructionSet::kBaseline: break;
  }
  return "baseline";
}

std::vector<InstructionSet> AvailableInstructionSets() {
  std::vector<InstructionSet> sets{InstructionSet::kBaseline};
#ifdef CORVINA_HAVE_AVX2_KERNELS
  // The AVX2 unit is built with -mfma: its contrast passes fuse their
  // multiply-adds.
  if (cv::checkHardwareSupport(CV_CPU_AVX2) && cv::checkHardwareSupport(CV_CPU_FMA3)) {
    sets.push_back(InstructionSet::kAvx2);
  }
#endif
#ifdef CORVINA_HAVE_DOTPROD_KERNELS
  if (getauxval(AT_HWCAP) & HWCAP_ASIMDDP) sets.push_back(InstructionSet::kDotprod);
#endif
  return sets;
}

InstructionSet ActiveInstructionSet() {
  static const InstructionSet active = AvailableInstructionSets().back();
  return active;
}

}  // namespace corvina_internal
