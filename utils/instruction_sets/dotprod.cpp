// Every family's vector kernels for aarch64 processors with the Armv8.2
// dot-product instructions. This file alone is built with +dotprod; OpenCV's
// universal intrinsics do not use those instructions themselves, so the
// search's multiply-accumulate is given to its kernels here, with the pairwise
// additions that gather four vectors' lane sums in three instructions (the
// universal intrinsics have them for floats only).
#define CV_CPU_DISPATCH_MODE NEON_DOTPROD
#include <arm_neon.h>

#include <opencv2/core/hal/intrin.hpp>

namespace templateMatching {
namespace dotprod {
namespace {
inline cv::v_uint32x4 DotAccumulateNeon(const cv::v_uint8x16& a, const cv::v_uint8x16& b, const cv::v_uint32x4& acc) {
  return cv::v_uint32x4(vdotq_u32(acc.val, a.val, b.val));
}
inline cv::v_uint32x4 LaneSumsNeon(const cv::v_uint32x4& s0, const cv::v_uint32x4& s1, const cv::v_uint32x4& s2,
                                   const cv::v_uint32x4& s3) {
  return cv::v_uint32x4(vpaddq_u32(vpaddq_u32(s0.val, s1.val), vpaddq_u32(s2.val, s3.val)));
}
}  // namespace
}  // namespace dotprod
}  // namespace templateMatching

#define CORVINA_DOT_ACCUMULATE DotAccumulateNeon
#define CORVINA_LANE_SUMS LaneSumsNeon
#define CORVINA_KERNEL_NAMESPACE dotprod
#include "matching/kernels/pyramid_kernels.simd.h"
#include "matching/kernels/search_kernels.simd.h"
#include "utils/ingestion/kernels/contrast_kernels.simd.h"
