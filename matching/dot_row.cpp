// Dot product of two 8-bit rows, the inner loop of the raw correlation.
#include <opencv2/core/hal/intrin.hpp>

#include "matching/pattern_matching.h"

namespace templateMatching {

uint32_t DotRow8uScalar(const uint8_t* a, const uint8_t* b, int n) {
  uint32_t sum = 0;
  for (int i = 0; i < n; ++i) sum += static_cast<uint32_t>(a[i]) * b[i];
  return sum;
}

uint32_t DotRow8u(const uint8_t* a, const uint8_t* b, int n) {
  int i = 0;
  uint32_t sum = 0;
#if CV_SIMD128
  // 16 pixels a step, widening 8-bit products into four 32-bit lanes. A lane
  // gains at most 4 * 255 * 255 per step, so rows of up to 65,536 pixels
  // cannot overflow it.
  cv::v_uint32x4 acc = cv::v_setzero_u32();
  for (; i + 16 <= n; i += 16) {
    acc = cv::v_dotprod_expand(cv::v_load(a + i), cv::v_load(b + i), acc);
  }
  sum = cv::v_reduce_sum(acc);
#endif
  return sum + DotRow8uScalar(a + i, b + i, n - i);
}

}  // namespace templateMatching
