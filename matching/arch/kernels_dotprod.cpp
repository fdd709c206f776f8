// The row kernel with the Armv8.2 dot-product instructions, for aarch64
// processors that have them. This file alone is built with +dotprod;
// OpenCV's universal intrinsics do not use those instructions themselves, so
// the row kernel's multiply-accumulate is given to it here.
#define CV_CPU_DISPATCH_MODE NEON_DOTPROD
#include <arm_neon.h>

#include <opencv2/core/hal/intrin.hpp>

namespace templateMatching {
namespace dotprod {
namespace {
inline cv::v_uint32x4 DotAccumulateNeon(const cv::v_uint8x16& a, const cv::v_uint8x16& b, const cv::v_uint32x4& acc) {
  return cv::v_uint32x4(vdotq_u32(acc.val, a.val, b.val));
}
}  // namespace
}  // namespace dotprod
}  // namespace templateMatching

#define CORVINA_DOT_ACCUMULATE DotAccumulateNeon
#define CORVINA_KERNEL_NAMESPACE dotprod
#include "matching/pyramid_kernels.h"
#include "matching/simd_kernels.h"
