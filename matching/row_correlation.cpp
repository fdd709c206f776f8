// The refinement's raw correlation: every cell is the float sum of the
// template's exact integer row sums, added in row order.
//
// The vector form takes four neighbouring placements at once. Each template
// row is multiplied 16 pixels at a time into 32-bit lanes (one set per
// placement), the four row sums are formed together by a transpose, and the
// remaining 0 to 15 pixels of the row are added one by one before the single
// float conversion and addition per row and placement.
#include <algorithm>

#include <opencv2/core/hal/intrin.hpp>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

// Creates or reuses a zeroed result of the placements' size.
void PrepareResult(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result) {
  CV_Assert(image.type() == CV_8UC1 && templ.type() == CV_8UC1);
  CV_Assert(image.isContinuous() && templ.isContinuous());
  const int rows = image.rows - templ.rows + 1;
  const int cols = image.cols - templ.cols + 1;
  if (result.dims != 2 || result.type() != CV_32FC1 || result.rows != rows || result.cols != cols ||
      result.empty()) {
    result.create(rows, cols, CV_32FC1);
  }
  result.setTo(0.f);
}

}  // namespace

uint32_t DotRow8uScalar(const uint8_t* a, const uint8_t* b, int n) {
  uint32_t sum = 0;
  for (int i = 0; i < n; ++i) sum += static_cast<uint32_t>(a[i]) * b[i];
  return sum;
}

void CrossCorrelate8uScalar(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result) {
  PrepareResult(image, templ, result);
  const int h = templ.rows, w = templ.cols;
  for (int y = 0; y < result.rows; ++y) {
    float* out = result.ptr<float>(y);
    for (int x = 0; x < result.cols; ++x) {
      for (int r = 0; r < h; ++r) {
        out[x] += static_cast<float>(DotRow8uScalar(templ.ptr<uint8_t>(r), image.ptr<uint8_t>(y + r) + x, w));
      }
    }
  }
}

void CrossCorrelate8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result) {
#if CV_SIMD128
  if (templ.cols > kRowCorrelationMaxWidth) {
    CrossCorrelate8uScalar(image, templ, result);
    return;
  }
  PrepareResult(image, templ, result);
  const int h = templ.rows, w = templ.cols;
  const int vectorWidth = w & ~15;
  for (int y = 0; y < result.rows; ++y) {
    float* out = result.ptr<float>(y);
    for (int x = 0; x < result.cols; x += 4) {
      // A last group of fewer than four placements repeats its last one, so
      // that every read stays inside the image rows; the repeats are dropped.
      const int placements = std::min(4, result.cols - x);
      int offset[4];
      for (int j = 0; j < 4; ++j) offset[j] = x + std::min(j, placements - 1);

      cv::v_float32x4 cells = cv::v_setzero_f32();
      for (int r = 0; r < h; ++r) {
        const uint8_t* t = templ.ptr<uint8_t>(r);
        const uint8_t* row = image.ptr<uint8_t>(y + r);
        // A lane gains at most 4 * 255 * 255 per step, far from overflowing.
        cv::v_uint32x4 s0 = cv::v_setzero_u32(), s1 = s0, s2 = s0, s3 = s0;
        for (int c = 0; c < vectorWidth; c += 16) {
          const cv::v_uint8x16 tv = cv::v_load(t + c);
          s0 = cv::v_dotprod_expand(tv, cv::v_load(row + offset[0] + c), s0);
          s1 = cv::v_dotprod_expand(tv, cv::v_load(row + offset[1] + c), s1);
          s2 = cv::v_dotprod_expand(tv, cv::v_load(row + offset[2] + c), s2);
          s3 = cv::v_dotprod_expand(tv, cv::v_load(row + offset[3] + c), s3);
        }
        cv::v_uint32x4 t0, t1, t2, t3;
        cv::v_transpose4x4(s0, s1, s2, s3, t0, t1, t2, t3);
        alignas(16) uint32_t sums[4];
        cv::v_store_aligned(sums, t0 + t1 + t2 + t3);
        if (vectorWidth < w) {
          for (int j = 0; j < 4; ++j) {
            sums[j] += DotRow8uScalar(t + vectorWidth, row + offset[j] + vectorWidth, w - vectorWidth);
          }
        }
        // Row sums stay below 2^31 at the admitted widths, so the signed
        // conversion is exact.
        cells += cv::v_cvt_f32(cv::v_reinterpret_as_s32(cv::v_load_aligned(sums)));
      }
      alignas(16) float values[4];
      cv::v_store_aligned(values, cells);
      std::copy(values, values + placements, out + x);
    }
  }
#else
  CrossCorrelate8uScalar(image, templ, result);
#endif
}

}  // namespace templateMatching
