// Normalised correlation: raw cross-correlation, then the Pearson
// normalisation from the window sums of the search image and the template
// statistics stored at learning.
#include <algorithm>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

// PlacementSums from the differences of cv::integral's CV_64F images, for
// templates too high for 32-bit column sums.
void IntegralPlacementSums(const cv::Mat& image, cv::Size templ, double* sums, double* squareSums) {
  cv::Mat sum, sqsum;
  cv::integral(image, sum, sqsum, CV_64F, CV_64F);
  const int rows = image.rows - templ.height + 1;
  const int cols = image.cols - templ.width + 1;
  for (int y = 0; y < rows; ++y) {
    const double* sumTop = sum.ptr<double>(y);
    const double* sumBottom = sum.ptr<double>(y + templ.height);
    const double* sqTop = sqsum.ptr<double>(y);
    const double* sqBottom = sqsum.ptr<double>(y + templ.height);
    for (int x = 0; x < cols; ++x) {
      const int w = templ.width;
      sums[static_cast<size_t>(y) * cols + x] = sumTop[x] - sumTop[x + w] - sumBottom[x] + sumBottom[x + w];
      squareSums[static_cast<size_t>(y) * cols + x] = sqTop[x] - sqTop[x + w] - sqBottom[x] + sqBottom[x + w];
    }
  }
}

// Window sums of at most this many pixels stay below 2^32 even for squares
// (255 * 255 * kWindowSumsMaxArea < 2^32): exact in 32-bit lanes.
constexpr int kWindowSumsMaxArea = 66051;

#if CV_SIMD128_64F
// Four 32-bit lanes as doubles, exactly: 2^52 + v holds v in the low bits of
// its mantissa. (cv::v_cvt_f64 of 32-bit lanes passes through float on NEON,
// which rounds past 2^24.)
inline void StoreAsDoubles(const cv::v_uint32x4& v, double* out) {
  const cv::v_uint64x2 exponent = cv::v_setall_u64(0x4330000000000000ull);
  const cv::v_float64x2 offset = cv::v_setall_f64(4503599627370496.0);  // 2^52
  cv::v_uint64x2 low, high;
  cv::v_expand(v, low, high);
  cv::v_store(out, cv::v_reinterpret_as_f64(low | exponent) - offset);
  cv::v_store(out + 2, cv::v_reinterpret_as_f64(high | exponent) - offset);
}

// One row of a strip's window sums from its column sums, four placements a
// step: each window is the one before it plus the column entering it minus
// the column leaving it, so four neighbours are the last window plus the
// running sums of four such differences. The sums wrap in 32 bits, and every
// true window sum lies below 2^32 (kWindowSumsMaxArea), so the wrapped values
// are the true ones. The first window is the sum of the first `width`
// columns.
void WindowSumsRow(const uint32_t* columns, int width, int placements, double* out) {
  cv::v_uint32x4 acc = cv::v_setzero_u32();
  int c = 0;
  for (; c + 4 <= width; c += 4) acc += cv::v_load(columns + c);
  uint32_t first = cv::v_reduce_sum(acc);
  for (; c < width; ++c) first += columns[c];
  out[0] = static_cast<double>(first);
  cv::v_uint32x4 last = cv::v_setall_u32(first);
  int x = 0;
  // Cells x + 1 .. x + 4 read columns up to x + 3 + width, the strip's last.
  for (; x + 4 < placements; x += 4) {
    cv::v_uint32x4 d = cv::v_load(columns + x + width) - cv::v_load(columns + x);
    d += cv::v_rotate_left<1>(d);
    d += cv::v_rotate_left<2>(d);
    const cv::v_uint32x4 windows = last + d;
    StoreAsDoubles(windows, out + x + 1);
    last = cv::v_broadcast_element<3>(windows);
  }
  for (uint32_t window = cv::v_extract_n<0>(last); x + 1 < placements; ++x) {
    window += columns[x + width] - columns[x];
    out[x + 1] = static_cast<double>(window);
  }
}
#endif

// Sums and square sums of the columns first .. first + width - 1 over the
// image's first `height` rows.
void ColumnSums(const cv::Mat& image, int first, int width, int height, uint32_t* sums, uint32_t* squares) {
  int x = 0;
#if CV_SIMD128
  // Sixteen columns a step, summed in registers over all the rows: sums of
  // at most kNarrowSumsMaxHeight bytes fit 16 bits, and each square of a byte
  // does. A last step over the final sixteen columns computes some again.
  constexpr int kNarrowSumsMaxHeight = 257;  // 65535 / 255
  if (height <= kNarrowSumsMaxHeight && width >= 16) {
    const uint8_t* top = image.ptr<uint8_t>(0) + first;
    const size_t step = image.step[0];
    for (;; x = std::min(x + 16, width - 16)) {
      cv::v_uint16x8 s0 = cv::v_setzero_u16(), s1 = s0;
      cv::v_uint32x4 q0 = cv::v_setzero_u32(), q1 = q0, q2 = q0, q3 = q0;
      for (int r = 0; r < height; ++r) {
        cv::v_uint16x8 a0, a1;
        cv::v_expand(cv::v_load(top + r * step + x), a0, a1);
        s0 += a0;
        s1 += a1;
        cv::v_uint32x4 e0, e1, e2, e3;
        cv::v_expand(cv::v_mul_wrap(a0, a0), e0, e1);
        cv::v_expand(cv::v_mul_wrap(a1, a1), e2, e3);
        q0 += e0, q1 += e1, q2 += e2, q3 += e3;
      }
      cv::v_uint32x4 c0, c1, c2, c3;
      cv::v_expand(s0, c0, c1);
      cv::v_expand(s1, c2, c3);
      cv::v_store(sums + x, c0), cv::v_store(sums + x + 4, c1), cv::v_store(sums + x + 8, c2);
      cv::v_store(sums + x + 12, c3);
      cv::v_store(squares + x, q0), cv::v_store(squares + x + 4, q1), cv::v_store(squares + x + 8, q2);
      cv::v_store(squares + x + 12, q3);
      if (x + 16 == width) return;
    }
  }
#endif
  std::fill(sums + x, sums + width, 0u);
  std::fill(squares + x, squares + width, 0u);
  for (int r = 0; r < height; ++r) {
    const uint8_t* row = image.ptr<uint8_t>(r) + first;
    for (int c = x; c < width; ++c) {
      sums[c] += row[c];
      squares[c] += row[c] * row[c];
    }
  }
}

}  // namespace

void PlacementSums(const cv::Mat& image, cv::Size templ, double* sums, double* squareSums, uint32_t* columns) {
  // Column sums stay below 255 * 255 * kPlacementSumsMaxHeight < 2^32; window
  // sums are added in 64 bits.
  if (templ.height > kPlacementSumsMaxHeight) {
    IntegralPlacementSums(image, templ, sums, squareSums);
    return;
  }
  const int rows = image.rows - templ.height + 1;
  const int cols = image.cols - templ.width + 1;
  uint32_t* columnSums = columns;
  uint32_t* columnSquares = columns + kPlacementStrip + templ.width - 1;
  // Strips of placements, so that the column sums span no more than a strip
  // and the template, whatever the image's width.
  for (int first = 0; first < cols; first += kPlacementStrip) {
    const int placements = std::min(kPlacementStrip, cols - first);
    const int width = placements + templ.width - 1;
    ColumnSums(image, first, width, templ.height, columnSums, columnSquares);
    for (int y = 0; y < rows; ++y) {
      if (y > 0) {
        // The columns drop the row above the placements and take the new
        // last one; the unsigned differences wrap back into range.
        const uint8_t* gone = image.ptr<uint8_t>(y - 1) + first;
        const uint8_t* added = image.ptr<uint8_t>(y + templ.height - 1) + first;
        for (int x = 0; x < width; ++x) {
          columnSums[x] += static_cast<uint32_t>(added[x] - gone[x]);
          columnSquares[x] += static_cast<uint32_t>(added[x] * added[x] - gone[x] * gone[x]);
        }
      }
      double* sumRow = sums + static_cast<size_t>(y) * cols + first;
      double* squareRow = squareSums + static_cast<size_t>(y) * cols + first;
#if CV_SIMD128_64F
      if (templ.area() <= kWindowSumsMaxArea) {
        WindowSumsRow(columnSums, templ.width, placements, sumRow);
        WindowSumsRow(columnSquares, templ.width, placements, squareRow);
        continue;
      }
#endif
      int64_t s = 0, q = 0;
      for (int x = 0; x < templ.width; ++x) s += columnSums[x], q += columnSquares[x];
      for (int x = 0;; ++x) {
        sumRow[x] = static_cast<double>(s);
        squareRow[x] = static_cast<double>(q);
        if (x + 1 == placements) break;
        s += int64_t{columnSums[x + templ.width]} - columnSums[x];
        q += int64_t{columnSquares[x + templ.width]} - columnSquares[x];
      }
    }
  }
}

void NormaliseRow(const float* raw, const double* sums, const double* squareSums, const NormalisationTerms& terms,
                  int n, float* out) {
  ActiveKernels().normaliseRow(raw, sums, squareSums, terms, n, out);
}

void CCOEFF_Denominator(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level,
                        CorrelationBuffers& buffers) {
  if (templData->isFlat[level]) {
    // A flat template level matches every placement equally.
    result.setTo(1.f);
    return;
  }
  const cv::Mat& templ = templData->templPyramid[level];
  const size_t cells = static_cast<size_t>(result.rows) * result.cols;
  double* sums = buffers.sum.Get(cells);
  double* squareSums = buffers.sqsum.Get(cells);
  uint32_t* columns = buffers.columns.Get(2 * (static_cast<size_t>(kPlacementStrip) + templ.cols - 1));
  PlacementSums(image, templ.size(), sums, squareSums, columns);
  const NormalisationTerms terms{templData->templMean[level][0], templData->invArea[level],
                                 templData->templNorm[level]};
  // A continuous map is one row of cells, as its sums are.
  const int rows = result.isContinuous() ? 1 : result.rows;
  const int width = static_cast<int>(cells / rows);
  for (int y = 0; y < rows; ++y) {
    float* row = result.ptr<float>(y);
    const size_t offset = static_cast<size_t>(y) * width;
    NormaliseRow(row, sums + offset, squareSums + offset, terms, width, row);
  }
}

void CCOEFF_Denominator(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level) {
  CorrelationBuffers buffers;
  CCOEFF_Denominator(image, templData, result, level, buffers);
}

void MatchTemplate(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level, bool useVectorKernel,
                   CorrelationBuffers& buffers, const uint32_t* templPairs) {
  if (useVectorKernel) {
    CrossCorrelate8u(image, templData->templPyramid[level], templPairs, result, buffers, ActiveKernels());
  } else {
    cv::matchTemplate(image, templData->templPyramid[level], result, cv::TM_CCORR);
  }
  CCOEFF_Denominator(image, templData, result, level, buffers);
}

void MatchTemplate(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level, bool useVectorKernel) {
  CorrelationBuffers buffers;
  MatchTemplate(image, templData, result, level, useVectorKernel, buffers);
}

}  // namespace templateMatching
