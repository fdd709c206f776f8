// Raw correlation in exact integer arithmetic for small templates, the
// top-level alternative to cv::matchTemplate(TM_CCORR).
//
// Every output is vectorised across neighbouring placements: the image is
// rewritten once as 16-bit pixel pairs (I[x], I[x+1]), so that one
// multiply-add of pairs against a template column pair (t[c], t[c+1]) serves
// a lane of placements at once (matching/kernels/search_kernels.simd.h).
// Where the processor has a byte dot product, the image is rewritten as pixel
// quads (I[x] .. I[x+3]) instead, so that one dot product against a template
// column quad serves a lane of placements over four columns.
#include <algorithm>

#include <opencv2/core/hal/intrin.hpp>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

// Row r of the pair image holds (I[r][x], I[r][x+1]) for every x, then zero
// pairs up to pairsPerRow.
void FillPairImage(const cv::Mat& image, int pairsPerRow, int16_t* pairs) {
  for (int y = 0; y < image.rows; ++y) {
    const uint8_t* src = image.ptr<uint8_t>(y);
    int16_t* dst = pairs + static_cast<size_t>(y) * pairsPerRow * 2;
    int x = 0;
#if CV_SIMD128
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
#endif
    for (; x < image.cols; ++x) {
      dst[2 * x] = src[x];
      dst[2 * x + 1] = x + 1 < image.cols ? src[x + 1] : 0;
    }
    std::fill(dst + 2 * image.cols, dst + 2 * static_cast<size_t>(pairsPerRow), 0);
  }
}

// Row r of the quad image holds (I[r][x], I[r][x+1], I[r][x+2], I[r][x+3])
// for every x, bytes past the row zero, up to quadsPerRow quads.
void FillQuadImage(const cv::Mat& image, int quadsPerRow, uint8_t* quads) {
  for (int y = 0; y < image.rows; ++y) {
    const uint8_t* src = image.ptr<uint8_t>(y);
    uint8_t* dst = quads + static_cast<size_t>(y) * quadsPerRow * 4;
    int x = 0;
#if CV_SIMD128
    // Sixteen quads a step, while the step's last byte x + 18 is a pixel of
    // the row: the byte pairs (I[x], I[x+1]) beside the pairs (I[x+2],
    // I[x+3]) are the quads.
    for (; x + 19 <= image.cols; x += 16) {
      cv::v_uint8x16 ab0, ab1, cd0, cd1;
      cv::v_zip(cv::v_load(src + x), cv::v_load(src + x + 1), ab0, ab1);
      cv::v_zip(cv::v_load(src + x + 2), cv::v_load(src + x + 3), cd0, cd1);
      cv::v_uint16x8 q0, q1, q2, q3;
      cv::v_zip(cv::v_reinterpret_as_u16(ab0), cv::v_reinterpret_as_u16(cd0), q0, q1);
      cv::v_zip(cv::v_reinterpret_as_u16(ab1), cv::v_reinterpret_as_u16(cd1), q2, q3);
      uint8_t* out = dst + 4 * x;
      cv::v_store(out, cv::v_reinterpret_as_u8(q0));
      cv::v_store(out + 16, cv::v_reinterpret_as_u8(q1));
      cv::v_store(out + 32, cv::v_reinterpret_as_u8(q2));
      cv::v_store(out + 48, cv::v_reinterpret_as_u8(q3));
    }
#endif
    for (; x < image.cols; ++x) {
      for (int k = 0; k < 4; ++k) dst[4 * x + k] = x + k < image.cols ? src[x + k] : 0;
    }
    std::fill(dst + 4 * image.cols, dst + 4 * static_cast<size_t>(quadsPerRow), 0);
  }
}

// The column quads of `templ` (see QuadCorrelationJob), (templ.cols + 3) / 4
// a row.
void FillTemplateQuads(const cv::Mat& templ, uint32_t* templQuads) {
  const int quadsPerRow = (templ.cols + 3) / 4;
  for (int r = 0; r < templ.rows; ++r) {
    const uint8_t* t = templ.ptr<uint8_t>(r);
    uint32_t* rowQuads = templQuads + static_cast<size_t>(r) * quadsPerRow;
    for (int q = 0; q < quadsPerRow; ++q) {
      uint32_t quad = 0;
      for (int k = 0; k < 4 && 4 * q + k < templ.cols; ++k) quad |= static_cast<uint32_t>(t[4 * q + k]) << (8 * k);
      rowQuads[q] = quad;
    }
  }
}

// The quad image and the template's quads in `buffers`, as a quad kernel of
// `block` placements reads them into `result` (already of the placements'
// size).
QuadCorrelationJob PrepareQuadJob(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result, int block,
                                  CorrelationBuffers& buffers) {
  // Quads a block may read: placements up to the last block's end plus four
  // for each template quad.
  const int templQuadsPerRow = (templ.cols + 3) / 4;
  const int blocks = (result.cols + block - 1) / block;
  const int quadsPerRow = blocks * block + 4 * templQuadsPerRow;
  uint8_t* quads = buffers.quads.Get(static_cast<size_t>(image.rows) * quadsPerRow * 4);
  FillQuadImage(image, quadsPerRow, quads);
  uint32_t* templQuads = buffers.templQuads.Get(static_cast<size_t>(templ.rows) * templQuadsPerRow);
  FillTemplateQuads(templ, templQuads);
  return QuadCorrelationJob{quads,
                            static_cast<size_t>(quadsPerRow) * 4,
                            templQuads,
                            templ.rows,
                            templ.cols,
                            result.ptr<float>(),
                            result.step[0] / sizeof(float),
                            result.rows,
                            result.cols};
}

}  // namespace

void FillTemplatePairs(const cv::Mat& templ, uint32_t* templPairs) {
  const int templPairsPerRow = (templ.cols + 1) / 2;
  for (int r = 0; r < templ.rows; ++r) {
    const uint8_t* t = templ.ptr<uint8_t>(r);
    uint32_t* rowPairs = templPairs + static_cast<size_t>(r) * templPairsPerRow;
    int c = 0;
#if CV_SIMD128
    // Sixteen pixels widened to 16 bits are eight pairs on a little-endian
    // processor: t[c] in the low half of each 32-bit lane.
    for (; c + 16 <= templ.cols; c += 16) {
      cv::v_uint16x8 low, high;
      cv::v_expand(cv::v_load(t + c), low, high);
      cv::v_store(rowPairs + c / 2, cv::v_reinterpret_as_u32(low));
      cv::v_store(rowPairs + c / 2 + 4, cv::v_reinterpret_as_u32(high));
    }
#endif
    for (; c < templ.cols; c += 2) {
      rowPairs[c / 2] = t[c] | (c + 1 < templ.cols ? static_cast<uint32_t>(t[c + 1]) << 16 : 0u);
    }
  }
}

const uint32_t* TemplatePairs(const cv::Mat& templ, const uint32_t* made, CorrelationBuffers& buffers) {
  if (made != nullptr) return made;
  uint32_t* pairs = buffers.templPairs.Get(static_cast<size_t>(templ.rows) * ((templ.cols + 1) / 2));
  FillTemplatePairs(templ, pairs);
  return pairs;
}

PairCorrelationJob PreparePairJob(const cv::Mat& image, const cv::Mat& templ, const uint32_t* templPairs,
                                  cv::Mat& result, int block, CorrelationBuffers& buffers) {
  // Pairs a block may read: placements up to the last block's end plus the
  // template width.
  const int blocks = (result.cols + block - 1) / block;
  const int pairsPerRow = blocks * block + templ.cols + 2;
  int16_t* pairs = buffers.pairs.Get(static_cast<size_t>(image.rows) * pairsPerRow * 2);
  FillPairImage(image, pairsPerRow, pairs);
  return PairCorrelationJob{pairs,
                            static_cast<size_t>(pairsPerRow) * 2,
                            TemplatePairs(templ, templPairs, buffers),
                            templ.rows,
                            templ.cols,
                            result.ptr<float>(),
                            result.step[0] / sizeof(float),
                            result.rows,
                            result.cols};
}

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

void CrossCorrelateExact8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result, CorrelationBuffers& buffers,
                           const KernelSet& kernels) {
  result.create(image.rows - templ.rows + 1, image.cols - templ.cols + 1, CV_32FC1);
  if (kernels.exactOnQuads) {
    kernels.exactQuadCorrelation(PrepareQuadJob(image, templ, result, kernels.pairBlock, buffers));
    return;
  }
  kernels.exactCorrelation(PreparePairJob(image, templ, nullptr, result, kernels.pairBlock, buffers));
}

void CrossCorrelateExact8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result, CorrelationBuffers& buffers) {
  CrossCorrelateExact8u(image, templ, result, buffers, ActiveKernels());
}

void CrossCorrelateExact8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result) {
  CorrelationBuffers buffers;
  CrossCorrelateExact8u(image, templ, result, buffers);
}

}  // namespace templateMatching
