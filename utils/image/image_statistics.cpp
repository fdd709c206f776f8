/*
 * Measures 16-bit images: projections and the object box they give, histograms, Sobel gradients,
 * integral images with the box sums, variance and mean filter built on them, and an object's
 * centroid. The integral images must be filled first, by IMGO_CalcIntegralImg for box sums or by
 * IMGO_CalcSqSumImg for variance and mean filtering; both have one extra row and column of zeros
 * at the top and left. The gradient runs through one image loop with a vector or scalar row
 * kernel, which must agree sample for sample. Output buffers belong to the caller, and nothing is
 * remembered between calls.
 */
#include <corvina/utils/image_statistics.h>

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "utils/common/checked_arithmetic.h"

#include "utils/common/angle_units.h"
#include "utils/common/row_offset.h"
#include "utils/image/image_kernels.h"

namespace {

using corvina_internal::kDegreesPerRadian;
using corvina_internal::RowOffset;

// Whether columns x0 and x1 and rows y0 and y1 all index entries of an
// integral image of `size` entries.
bool EntriesInside(tagSize32S size, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
  // Coordinates are 64-bit so that a corner such as INT32_MAX + 1 is rejected here instead of
  // wrapping to a negative index.
  const auto inside = [](int64_t v, int32_t limit) { return v >= 0 && v < limit; };
  return inside(x0, size.width) && inside(x1, size.width) && inside(y0, size.height) && inside(y1, size.height);
}

// Band limit of the row projection: 0 for images one column wide or less.
int ClampColumn(int column, int width) { return width <= 1 ? 0 : std::clamp(column, 0, width - 1); }

// A sum reaches the threshold when above it, or equal to a non-zero one, so
// an all-zero projection finds nothing.
inline bool Reaches(int16_t sum, int threshold) { return sum > threshold || (sum >= threshold && threshold != 0); }

// Scans from the left and LastReaching from the right, so a dip below the threshold between the
// two ends stays inside the box.
int FirstReaching(const int16_t* sums, int count, int threshold, int fallback) {
  for (int k = 0; k < count; ++k)
    if (Reaches(sums[k], threshold)) return k;
  return fallback;
}

int LastReaching(const int16_t* sums, int count, int threshold, int fallback) {
  for (int k = count - 1; k >= 0; --k)
    if (Reaches(sums[k], threshold)) return k;
  return fallback;
}

// Histogram bin of v: right shift for positive shifts, left shift for
// negative ones, amounts taken modulo 32.
inline uint32_t ShiftedBin(uint32_t v, int shift) {
  // With shift 4, 65535 falls in bin 4095. A shift of 32 masks to 0 and leaves v as it is.
  if (shift > 0) return v >> (static_cast<unsigned>(shift) & 31u);
  // Negating as unsigned is defined even for INT_MIN. With shift -2, v = 100 falls in bin 400, so
  // left shifts need a larger histogram.
  if (shift < 0) return v << ((0u - static_cast<unsigned>(shift)) & 31u);
  return v;
}

// Adds to the counts already in hist, so the caller clears it for a fresh histogram. It needs an
// entry for the largest bin: 256 entries for shift 8 over the full 16-bit range.
void CountBins(const uint16_t* row, int count, int shift, int* hist) {
  for (int x = 0; x < count; ++x) ++hist[ShiftedBin(row[x], shift)];
}

// Vertical Sobel terms of column x: smoothing sum and difference.
inline int32_t VerticalSum(const uint16_t* up, const uint16_t* mid, const uint16_t* down, int x) {
  // At most 4 x 65535 = 262140, so the term needs 32 bits although the samples have 16.
  return up[x] + 2 * mid[x] + down[x];
}
inline int32_t VerticalDiff(const uint16_t* up, const uint16_t* down, int x) { return up[x] - down[x]; }

// L1 gradient from the vertical terms of the columns left, centre and right.
// At most 8 x 65535, so it fits 32 bits.
inline int32_t SobelL1(int32_t diffLeft, int32_t diffCentre, int32_t diffRight, int32_t sumLeft, int32_t sumRight) {
  return std::abs(diffLeft + 2 * diffCentre + diffRight) + std::abs(sumRight - sumLeft);
}

// Noise floor 30; the top value 65535 is never produced.
inline uint16_t GradientOutput(int32_t g) { return g < 30 ? 0 : static_cast<uint16_t>(std::min(g, 65534)); }

// Rows (or columns) trunc(centre - size / 2) .. trunc(centre + size / 2) - 1
// of the object box, limited to the frame's 0 .. limit - 1. A centre or size
// that is not a number leaves the span empty; infinite ends reach the edge.
struct Span {
  // Begin is included and end is not; begin >= end means an empty span, which the loops simply
  // skip.
  int begin;
  int end;
};

// Centre 10 and size 5 give 7.5 and 12.5, which truncate to begin 7 and end 12: rows 7 to 11.
Span SpanInFrame(float centre, float size, int limit) {
  const float start = centre - size / 2.0f;
  const float end = centre + size / 2.0f;
  if (std::isnan(start) || std::isnan(end) || limit <= 0) return {0, 0};
  return {corvina_internal::TruncateClamped(start, 0, limit, 0), corvina_internal::TruncateClamped(end, 0, limit, 0)};
}

void ClearGradient(uint16_t* grad, int width, int height) {
  if (width > 0 && height > 0) std::fill_n(grad, static_cast<std::ptrdiff_t>(width) * height, uint16_t{0});
}

#if CV_SIMD128
// Interior columns per strip: the two term buffers stay on the stack at any
// image width.
constexpr int kGradientStrip = 1024;

// Four outputs from six consecutive terms, with the same arithmetic as SobelL1 and GradientOutput.
// The comparison yields all ones or all zeros per lane, so the AND clears values below 30.
inline cv::v_int32x4 GradientVector(const int32_t* diff, const int32_t* sum) {
  const cv::v_int32x4 left = cv::v_load(diff);
  const cv::v_int32x4 centre = cv::v_load(diff + 1);
  const cv::v_int32x4 right = cv::v_load(diff + 2);
  const cv::v_int32x4 g = cv::v_reinterpret_as_s32(cv::v_abs(left + (centre << 1) + right)) +
                          cv::v_reinterpret_as_s32(cv::v_abs(cv::v_load(sum + 2) - cv::v_load(sum)));
  return cv::v_min(g, cv::v_setall_s32(65534)) & (g >= cv::v_setall_s32(30));
}

// One output row, strip by strip: vertical terms of columns first - 1 ..
// first + count, eight at a time, then eight outputs at a time.
void GradientRow(const uint16_t* up, const uint16_t* mid, const uint16_t* down, int width, uint16_t* out) {
  int32_t sum[kGradientStrip + 2];
  int32_t diff[kGradientStrip + 2];
  // Width 2000 has interior columns 1 to 1998, done as 1 to 1024 and then 1025 to 1998.
  // Neighbouring strips both compute the terms of the two columns at their seam, so no output
  // depends on the previous strip.
  for (int first = 1; first < width - 1; first += kGradientStrip) {
    const int count = std::min(kGradientStrip, width - 1 - first);
    const int base = first - 1;
    // One extra term on each side: output column first + k needs the terms k, k + 1 and k + 2.
    const int terms = count + 2;
    int k = 0;
    // The last load ends at column first + count, which is at most width - 1, so it never leaves
    // the row.
    for (; k + 8 <= terms; k += 8) {
      cv::v_uint32x4 a0, a1, b0, b1, c0, c1;
      cv::v_expand(cv::v_load(up + base + k), a0, a1);
      cv::v_expand(cv::v_load(mid + base + k), b0, b1);
      cv::v_expand(cv::v_load(down + base + k), c0, c1);
      cv::v_store(sum + k, cv::v_reinterpret_as_s32(a0 + (b0 << 1) + c0));
      cv::v_store(sum + k + 4, cv::v_reinterpret_as_s32(a1 + (b1 << 1) + c1));
      cv::v_store(diff + k, cv::v_reinterpret_as_s32(a0) - cv::v_reinterpret_as_s32(c0));
      cv::v_store(diff + k + 4, cv::v_reinterpret_as_s32(a1) - cv::v_reinterpret_as_s32(c1));
    }
    for (; k < terms; ++k) {
      sum[k] = VerticalSum(up, mid, down, base + k);
      diff[k] = VerticalDiff(up, down, base + k);
    }
    k = 0;
    for (; k + 8 <= count; k += 8) {
      // Values are already limited to 65534, so the saturating pack passes them unchanged.
      cv::v_store(out + first + k,
                  cv::v_pack_u(GradientVector(diff + k, sum + k), GradientVector(diff + k + 4, sum + k + 4)));
    }
    for (; k < count; ++k) {
      out[first + k] = GradientOutput(SobelL1(diff[k], diff[k + 1], diff[k + 2], sum[k], sum[k + 2]));
    }
  }
}
#endif

// Recomputes the vertical terms for each output instead of buffering them. It must use the same
// helpers as the tail of GradientRow, so that both give equal samples.
void GradientRowScalar(const uint16_t* up, const uint16_t* mid, const uint16_t* down, int width, uint16_t* out) {
  for (int x = 1; x < width - 1; ++x) {
    out[x] =
        GradientOutput(SobelL1(VerticalDiff(up, down, x - 1), VerticalDiff(up, down, x), VerticalDiff(up, down, x + 1),
                               VerticalSum(up, mid, down, x - 1), VerticalSum(up, mid, down, x + 1)));
  }
}

using GradientRowKernel = void (*)(const uint16_t*, const uint16_t*, const uint16_t*, int, uint16_t*);

void GradientImage(const uint16_t* img, int width, int height, uint16_t* grad, GradientRowKernel kernel) {
  // The kernels write only interior columns of interior rows, so this is what makes the border
  // zero. It runs before img is read, so grad must not overlap img.
  ClearGradient(grad, width, height);
  if (height < 3) return;
  // Stopping one row short of each edge keeps mid - width and mid + width inside the image.
  for (int y = 1; y < height - 1; ++y) {
    const uint16_t* mid = img + RowOffset(y, 0, width);
    kernel(mid - width, mid, mid + width, width, grad + RowOffset(y, 0, width));
  }
}

}  // namespace

// Sums each column over the full height. The peak starts at 0, so it never goes negative even if
// the stored sums do.
void IMGO_Project_Horizental(const uint16_t* img, int16_t width, int16_t height, int16_t* columnSums, int16_t* peak) {
  *peak = 0;
  for (int x = 0; x < width; ++x) {
    uint16_t sum = 0;  // wraps modulo 65536 by design
    for (int y = 0; y < height; ++y) sum = static_cast<uint16_t>(sum + img[RowOffset(y, x, width)]);
    // A sum above 32767 is stored as negative: 40000 becomes -25536, which cannot raise the peak.
    columnSums[x] = static_cast<int16_t>(sum);
    *peak = std::max(*peak, columnSums[x]);
  }
}

void IMGO_Project_Vertical(const uint16_t* img, int16_t width, int16_t height, int16_t* rowSums, int16_t firstColumn,
                           int16_t lastColumn, int16_t* peak) {
  *peak = 0;
  // Cleared before the early returns, so an empty column band leaves zero sums and a zero peak.
  if (height > 0) std::fill_n(rowSums, height, int16_t{0});
  if (width <= 0) return;
  // Limits outside the image are pulled to its edges: for width 100, columns -5 to 200 become 0 to
  // 99.
  const int first = ClampColumn(firstColumn, width);
  const int last = ClampColumn(lastColumn, width);
  if (last < first || height <= 0) return;
  for (int y = 0; y < height; ++y) {
    // Row offsets in full width: images may hold more than 32768 samples.
    const uint16_t* row = img + RowOffset(y, 0, width);
    uint16_t sum = 0;
    for (int x = first; x <= last; ++x) sum = static_cast<uint16_t>(sum + row[x]);
    rowSums[y] = static_cast<int16_t>(sum);
    *peak = std::max(*peak, rowSums[y]);
  }
}

// Finds the box in two passes: columns over the whole image, then rows over only the columns just
// found, so samples beside the object do not affect its vertical extent. Returns the sum of the
// row sums inside the box. If no sum reaches the threshold, the box keeps the full extent.
int IMGO_ProjectObject(const uint16_t* img, int16_t width, int16_t height, tagMINMAXRECT* box, int16_t* columnSums,
                       int16_t* rowSums) {
  box->minX = 0;
  box->minY = 0;
  box->maxX = static_cast<int16_t>(width - 1);
  box->maxY = static_cast<int16_t>(height - 1);
  if (width > 0) std::fill_n(columnSums, width, int16_t{0});
  if (height > 0) std::fill_n(rowSums, height, int16_t{0});

  int16_t columnPeak = 0;
  IMGO_Project_Horizental(img, width, height, columnSums, &columnPeak);
  // Half of the peak. Column sums 0, 10, 40, 30, 5 give the threshold 20 and columns 2 to 3.
  const int columnThreshold = columnPeak >> 1;
  box->minX = static_cast<int16_t>(FirstReaching(columnSums, width, columnThreshold, 0));
  box->maxX = static_cast<int16_t>(LastReaching(columnSums, width, columnThreshold, width - 1));

  int16_t rowPeak = 0;
  IMGO_Project_Vertical(img, width, height, rowSums, box->minX, box->maxX, &rowPeak);
  const int rowThreshold = rowPeak / 2;
  box->minY = static_cast<int16_t>(FirstReaching(rowSums, height, rowThreshold, 0));
  box->maxY = static_cast<int16_t>(LastReaching(rowSums, height, rowThreshold, height - 1));

  // Added in int, since several 16-bit row sums together can exceed the int16 range.
  int total = 0;
  for (int y = box->minY; y <= box->maxY; ++y) total += rowSums[y];
  return total;
}

void IMGO_CalcImgHistY16(const uint16_t* img, int width, int height, int shift, int* hist) {
  // A negative shift counts as 0 here, whereas the rectangle version below passes it on as a left
  // shift.
  for (int y = 0; y < height; ++y) CountBins(img + RowOffset(y, 0, width), width, std::max(shift, 0), hist);
}

void IMGO_CalcImgHistInRectY16(const uint16_t* img, int width, int /*height*/, const tagMINMAXRECT32S* roi, int shift,
                               int* hist) {
  // 64 bits: corners at the int32 limits overflow int (such a roi reads
  // outside any image; the caller keeps it inside).
  const int64_t count = int64_t{roi->maxX} - roi->minX + 1;
  if (count <= 0 || count > INT32_MAX) return;
  // The maxima are inclusive. A 64-bit y lets the loop end even when maxY is INT32_MAX.
  for (int64_t y = roi->minY; y <= roi->maxY; ++y) {
    CountBins(img + RowOffset(y, roi->minX, width), static_cast<int>(count), shift, hist);
  }
}

void IMGO_CalcGradImg(const uint16_t* img, int width, int height, uint16_t* grad) {
#if CV_SIMD128
  GradientImage(img, width, height, grad, GradientRow);
#else
  GradientImage(img, width, height, grad, GradientRowScalar);
#endif
}

// Built in both configurations, so the scalar result can be compared with that of
// IMGO_CalcGradImg.
void IMGO_CalcGradImgScalar(const uint16_t* img, int width, int height, uint16_t* grad) {
  GradientImage(img, width, height, grad, GradientRowScalar);
}

void IMGO_CalcIntegralImg(const uint16_t* img, tagSize32S size, int* integral, tagSize32S integralSize) {
  const int width = size.width;
  const int height = size.height;
  // The integral must be exactly one wider and one higher than the image; otherwise nothing is
  // written.
  if (width < 0 || height < 0 || integralSize.width != int64_t{width} + 1 ||
      integralSize.height != int64_t{height} + 1) {
    return;
  }
  const int stride = integralSize.width;
  // The zero row, with the zero column set below, lets box sums touching the top or left edge use
  // the same four-entry formula.
  std::fill_n(integral, stride, 0);
  for (int y = 0; y < height; ++y) {
    const uint16_t* row = img + RowOffset(y, 0, width);
    const int* above = integral + RowOffset(y, 0, stride);
    int* here = integral + RowOffset(y + 1, 0, stride);
    here[0] = 0;
    // Unsigned: entries past 2^31 wrap instead of overflowing, and box sums
    // taken by differences stay exact.
    uint32_t rowSum = 0;
    for (int x = 0; x < width; ++x) {
      rowSum += row[x];
      // Entry (y + 1, x + 1) is the sum of rows 0 to y and columns 0 to x: the entry above plus
      // this row so far.
      here[x + 1] = static_cast<int>(static_cast<uint32_t>(above[x + 1]) + rowSum);
    }
  }
}

// Both corners are inclusive, hence the + 1 on the maxima. Columns 2 to 4 and rows 1 to 3 use the
// entries at columns 2 and 5 and rows 1 and 4. A box that leaves the integral gives 0.
int IMGO_CalcIntegralInMMRect(const int* integral, tagSize32S integralSize, tagMINMAXRECT32S box) {
  if (!EntriesInside(integralSize, box.minX, int64_t{box.maxX} + 1, box.minY, int64_t{box.maxY} + 1)) return 0;
  const int stride = integralSize.width;
  const auto at = [&](int row, int column) { return static_cast<uint32_t>(integral[RowOffset(row, column, stride)]); };
  return static_cast<int>(at(box.minY, box.minX) - at(box.minY, box.maxX + 1) - at(box.maxY + 1, box.minX) +
                          at(box.maxY + 1, box.maxX + 1));
}

// Fills both integrals in one pass with the same layout, so one set of corner offsets serves both
// in IMGO_GetVar.
void IMGO_CalcSqSumImg(const uint16_t* img, tagSize32S size, unsigned* integral, double* sqIntegral) {
  const int width = size.width;
  const int height = size.height;
  // A width of INT_MAX has no int stride (nor an array to hold its rows).
  if (width < 0 || height < 0 || width == INT32_MAX) return;
  const int stride = width + 1;
  std::fill_n(integral, stride, 0u);
  std::fill_n(sqIntegral, stride, 0.0);
  for (int y = 0; y < height; ++y) {
    const uint16_t* row = img + RowOffset(y, 0, width);
    const std::ptrdiff_t above = RowOffset(y, 0, stride);
    const std::ptrdiff_t here = RowOffset(y + 1, 0, stride);
    integral[here] = 0;
    sqIntegral[here] = 0.0;
    unsigned rowSum = 0;
    double rowSquares = 0.0;
    for (int x = 0; x < width; ++x) {
      rowSum += row[x];
      // Squares go to double because a single one can reach 4294836225, almost the full 32-bit
      // range. They are whole numbers, so their sums stay exact up to 2^53.
      rowSquares += static_cast<double>(row[x]) * row[x];
      integral[here + x + 1] = integral[above + x + 1] + rowSum;
      sqIntegral[here + x + 1] = sqIntegral[above + x + 1] + rowSquares;
    }
  }
}

double IMGO_GetVar(const unsigned* integral, const double* sqIntegral, tagSize32S integralSize, tagRect32S rect) {
  // The window starts one column and one row inside the rectangle. A 5 x 5 rectangle at (2, 3)
  // covers columns 3 to 6 and rows 4 to 7, so n below is 16.
  const int64_t x0 = int64_t{rect.x} + 1, x1 = int64_t{rect.x} + rect.width;
  const int64_t y0 = int64_t{rect.y} + 1, y1 = int64_t{rect.y} + rect.height;
  // A rectangle whose corners lie outside the integrals holds no samples to measure.
  if (!EntriesInside(integralSize, x0, x1, y0, y1)) return std::numeric_limits<double>::quiet_NaN();
  const int stride = integralSize.width;
  const std::ptrdiff_t topLeft = RowOffset(y0, x0, stride);
  const std::ptrdiff_t bottomRight = RowOffset(y1, x1, stride);
  const std::ptrdiff_t topRight = RowOffset(y0, x1, stride);
  const std::ptrdiff_t bottomLeft = RowOffset(y1, x0, stride);
  const int64_t n = (int64_t{rect.width} - 1) * (int64_t{rect.height} - 1);
  // Unsigned wraparound cancels in the differences, so the sum is right whenever the window's own
  // total fits 32 bits.
  const unsigned sum = integral[topLeft] + integral[bottomRight] - integral[topRight] - integral[bottomLeft];
  const float mean = static_cast<float>(sum) / static_cast<float>(n);
  const double squares = sqIntegral[topLeft] + sqIntegral[bottomRight] - sqIntegral[topRight] - sqIntegral[bottomLeft];
  // Mean of the squares minus the square of the mean. A rectangle one column wide or one row high
  // has n = 0 and yields NaN.
  return squares / n - static_cast<double>(mean * mean);
}

// Averages a square of side 2 * radius + 1 in four lookups per sample, whatever the radius. The
// integral must be that of the same image, with rows of width + 1 entries.
void IMGO_MeanFilter(const uint16_t* img, int width, int height, const unsigned* integral, int radius, uint16_t* out) {
  if (width <= 0 || height <= 0) return;
  // Samples within radius of an edge have no full window and keep this copy, as does the whole
  // image when the window does not fit.
  std::copy_n(img, static_cast<std::ptrdiff_t>(width) * height, out);
  if (radius <= 0 || int64_t{2} * radius >= height || int64_t{2} * radius >= width) return;
  const int stride = width + 1;
  const int r = radius;
  const int64_t side = 2 * int64_t{r} + 1;
  const int64_t area = side * side;
  for (int y = r; y < height - r; ++y) {
    for (int x = r; x < width - r; ++x) {
      const unsigned box = integral[RowOffset(y + r + 1, x + r + 1, stride)] +
                           integral[RowOffset(y - r, x - r, stride)] - integral[RowOffset(y + r + 1, x - r, stride)] -
                           integral[RowOffset(y - r, x + r + 1, stride)];
      // The division drops the fraction: radius 1 has area 9, and a sum of 100 gives 11.
      out[RowOffset(y, x, width)] = static_cast<uint16_t>(static_cast<int32_t>(box) / area);
    }
  }
}

void IMGO_CalculateMeanSquared(const uint16_t* data, int count, float* mean, float* sum, double* sumOfSquares) {
  if (count <= 0) {
    *mean = 0.0f / static_cast<float>(count);
    *sum = 0.0f;
    *sumOfSquares = 0.0;
    return;
  }
  // Whole numbers stay exact in double up to 2^53, while a float accumulator would start losing
  // units past 2^24.
  double total = 0.0;
  double squares = 0.0;
  for (int k = 0; k < count; ++k) {
    total += data[k];
    squares += static_cast<double>(data[k]) * data[k];
  }
  *mean = static_cast<float>(total / count);
  *sum = static_cast<float>(total);
  *sumOfSquares = static_cast<float>(squares);
}

int FindMinOfFour(const int* v) { return std::min({v[0], v[1], v[2], v[3]}); }

int FindMaxOfFour(const int* v) { return std::max({v[0], v[1], v[2], v[3]}); }

float getAngleVectors(tagAngle32F a, tagAngle32F b) {
  // The single-precision value nearest 1e-8 (bit pattern 0x322BCC77).
  constexpr float kMinSquaredLength = 1e-8f;
  // Azimuth and pitch are treated as the two components of a plane vector. The result is the
  // unsigned angle between them, 0 to 180 degrees: (1, 0) and (0, 1) give 90.
  const float lengthA = a.azimuth * a.azimuth + a.pitch * a.pitch;
  const float lengthB = b.azimuth * b.azimuth + b.pitch * b.pitch;
  // Vectors shorter than about 1e-4 have no usable direction and would divide by almost zero; they
  // count as aligned.
  if (lengthA < kMinSquaredLength || lengthB < kMinSquaredLength) return 0.0f;
  const float cosine = (a.azimuth * b.azimuth + a.pitch * b.pitch) / std::sqrt(lengthA * lengthB);
  // Rounding can carry the cosine of (anti)parallel vectors past +-1.
  return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * static_cast<float>(kDegreesPerRadian);
}

// Weighted mean position of the samples inside the object's box, in frame coordinates. Only Y16
// frames use the threshold; other formats are read as one byte per pixel with a fixed limit.
void calculateCentroid(_qv_video_frame_s frame, tagObjectStatus* status, float threshold) {
  const Span rows = SpanInFrame(status->centerY, status->height, frame.height);
  const Span columns = SpanInFrame(status->centerX, status->width, frame.width);
  double weights = 0.0;
  double weightedX = 0.0;
  double weightedY = 0.0;
  const bool grey16 = frame.pixelFormat == PIXEL_FMT_Y16;
  const auto* samples16 = reinterpret_cast<const uint16_t*>(frame.data0);
  for (int y = rows.begin; y < rows.end; ++y) {
    for (int x = columns.begin; x < columns.end; ++x) {
      // Rows are taken as exactly frame.width samples apart, without padding.
      const std::ptrdiff_t index = RowOffset(y, x, frame.width);
      double weight;
      if (grey16) {
        // Bright samples above the threshold weigh their value.
        if (!(static_cast<float>(samples16[index]) > threshold)) continue;
        weight = samples16[index];
      } else {
        // Dark pixels weigh most; only those below 127 count.
        const int inverted = 255 - frame.data0[index];
        // A pixel of 127 inverts to 128 and is skipped; 126 inverts to 129 and counts.
        if (inverted <= 128) continue;
        weight = inverted;
      }
      weights += weight;
      weightedX += weight * x;
      weightedY += weight * y;
    }
  }
  // No sample qualified, or those that did weigh 0. The centroid is then (-1, -1), and the
  // division below is avoided.
  if (weights < 0.1) {
    status->centroidX = -1.0f;
    status->centroidY = -1.0f;
    return;
  }
  // Weights 100 at x = 4 and 300 at x = 5 give 1900 / 400 = 4.75.
  status->centroidX = static_cast<float>(weightedX / weights);
  status->centroidY = static_cast<float>(weightedY / weights);
}
