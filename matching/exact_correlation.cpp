// Raw correlation in exact integer arithmetic for small templates, the
// top-level alternative to cv::matchTemplate(TM_CCORR).
//
// Every output is vectorised across neighbouring placements: the image is
// rewritten once as 16-bit pixel pairs (I[x], I[x+1]), so that one
// multiply-add of pairs against a template column pair (t[c], t[c+1]) serves
// four placements at once.
#include <algorithm>

#include <opencv2/core/hal/intrin.hpp>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

// Placements one vector step computes: four lanes, four accumulators.
constexpr int kBlock = 16;

#if CV_SIMD128
// Row r of the pair image holds (I[r][x], I[r][x+1]) for every x, then zero
// pairs far enough for the last block to read past the row.
void BuildPairImage(const cv::Mat& image, int pairsPerRow, int16_t* pairs) {
  for (int y = 0; y < image.rows; ++y) {
    const uint8_t* src = image.ptr<uint8_t>(y);
    int16_t* dst = pairs + static_cast<size_t>(y) * pairsPerRow * 2;
    int x = 0;
    // Sixteen pairs a step, while x + 16 is still a pixel of the row.
    for (; x + 16 < image.cols; x += 16) {
      cv::v_uint16x8 a0, a1, b0, b1, p0, p1, p2, p3;
      cv::v_expand(cv::v_load(src + x), a0, a1);
      cv::v_expand(cv::v_load(src + x + 1), b0, b1);
      cv::v_zip(a0, b0, p0, p1);
      cv::v_zip(a1, b1, p2, p3);
      uint16_t* out = reinterpret_cast<uint16_t*>(dst + 2 * x);
      cv::v_store(out, p0);
      cv::v_store(out + 8, p1);
      cv::v_store(out + 16, p2);
      cv::v_store(out + 24, p3);
    }
    for (; x < image.cols; ++x) {
      dst[2 * x] = src[x];
      dst[2 * x + 1] = x + 1 < image.cols ? src[x + 1] : 0;
    }
    std::fill(dst + 2 * image.cols, dst + 2 * static_cast<size_t>(pairsPerRow), 0);
  }
}

// Sums over the whole template for 4 * Groups neighbouring placements whose
// pair rows start at `rows`, one accumulator per group of four.
template <int Groups>
void CorrelateBlock(const int16_t* rows, size_t rowStep, const int16_t* coefficients, int h, int columnPairs,
                    cv::v_int32x4 (&acc)[4]) {
  for (int k = 0; k < Groups; ++k) acc[k] = cv::v_setzero_s32();
  for (int r = 0; r < h; ++r) {
    const int16_t* row = rows + r * rowStep;
    const int16_t* coef = coefficients + static_cast<size_t>(r) * columnPairs * 8;
    for (int p = 0; p < columnPairs; ++p, row += 4) {
      const cv::v_int16x8 pair = cv::v_load(coef + 8 * p);
      for (int k = 0; k < Groups; ++k) acc[k] += cv::v_dotprod(cv::v_load(row + 8 * k), pair);
    }
  }
}
#endif

}  // namespace

bool ExactCorrelationFits(const cv::Mat& templ) { return templ.total() <= kExactCorrelationMaxArea; }

void CrossCorrelateExact8uScalar(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result) {
  const int h = templ.rows, w = templ.cols;
  result.create(image.rows - h + 1, image.cols - w + 1, CV_32FC1);
  for (int y = 0; y < result.rows; ++y) {
    float* out = result.ptr<float>(y);
    for (int x = 0; x < result.cols; ++x) {
      int32_t sum = 0;
      for (int r = 0; r < h; ++r) {
        const uint8_t* t = templ.ptr<uint8_t>(r);
        const uint8_t* i = image.ptr<uint8_t>(y + r) + x;
        for (int c = 0; c < w; ++c) sum += t[c] * i[c];
      }
      out[x] = static_cast<float>(sum);
    }
  }
}

void CrossCorrelateExact8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result,
                           CorrelationBuffers& buffers) {
#if CV_SIMD128
  const int h = templ.rows, w = templ.cols;
  const int columnPairs = (w + 1) / 2;
  result.create(image.rows - h + 1, image.cols - w + 1, CV_32FC1);

  // Pairs a block may read: placements up to the last block's end plus the
  // template width.
  const int blocks = (result.cols + kBlock - 1) / kBlock;
  const int pairsPerRow = blocks * kBlock + 2 * columnPairs + 1;
  int16_t* pairs = buffers.pairs.Get(static_cast<size_t>(image.rows) * pairsPerRow * 2);
  BuildPairImage(image, pairsPerRow, pairs);

  // (t[c], t[c+1]) repeated over the four lanes; an odd width pairs its last
  // column with 0.
  int16_t* coefficients = buffers.coefficients.Get(static_cast<size_t>(h) * columnPairs * 8);
  for (int r = 0; r < h; ++r) {
    const uint8_t* t = templ.ptr<uint8_t>(r);
    for (int p = 0; p < columnPairs; ++p) {
      const int16_t a = t[2 * p];
      const int16_t b = 2 * p + 1 < w ? t[2 * p + 1] : 0;
      int16_t* lanes = coefficients + (static_cast<size_t>(r) * columnPairs + p) * 8;
      for (int lane = 0; lane < 8; lane += 2) lanes[lane] = a, lanes[lane + 1] = b;
    }
  }

  const size_t rowStep = static_cast<size_t>(pairsPerRow) * 2;
  for (int y = 0; y < result.rows; ++y) {
    float* out = result.ptr<float>(y);
    for (int x = 0; x < result.cols; x += kBlock) {
      // The last block computes only the groups of four it needs.
      const int groups = std::min(kBlock, result.cols - x + 3) / 4;
      const int16_t* rows = pairs + y * rowStep + 2 * static_cast<size_t>(x);
      cv::v_int32x4 acc[4];
      switch (groups) {
        case 1: CorrelateBlock<1>(rows, rowStep, coefficients, h, columnPairs, acc); break;
        case 2: CorrelateBlock<2>(rows, rowStep, coefficients, h, columnPairs, acc); break;
        case 3: CorrelateBlock<3>(rows, rowStep, coefficients, h, columnPairs, acc); break;
        default: CorrelateBlock<4>(rows, rowStep, coefficients, h, columnPairs, acc); break;
      }
      // Sums of at most 256 products of bytes stay below 2^24: exact in float.
      alignas(16) float values[kBlock];
      for (int k = 0; k < groups; ++k) cv::v_store_aligned(values + 4 * k, cv::v_cvt_f32(acc[k]));
      std::copy(values, values + std::min(kBlock, result.cols - x), out + x);
    }
  }
#else
  (void)buffers;
  CrossCorrelateExact8uScalar(image, templ, result);
#endif
}

void CrossCorrelateExact8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result) {
  CorrelationBuffers buffers;
  CrossCorrelateExact8u(image, templ, result, buffers);
}

}  // namespace templateMatching
