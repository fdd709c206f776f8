// The vector kernels of the search, written once for the native vector width
// of the translation unit that includes this file: 128 bits in the baseline
// build, 256 with AVX2. Each including file names its own namespace
// (CORVINA_KERNEL_NAMESPACE) and includes OpenCV's intrinsics first; the
// kernels use nothing with external linkage but the scalar row product, so
// no code built for one instruction set can stand in for another's.
//
// Every kernel computes exact integer sums, so its results do not depend on
// the vector width: each equals its scalar reference bit for bit.
#ifndef CORVINA_KERNEL_NAMESPACE
#error "define CORVINA_KERNEL_NAMESPACE before including simd_kernels.h"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "matching/kernel_sets.h"
#include "matching/warp_pixel.h"

namespace templateMatching {
namespace CORVINA_KERNEL_NAMESPACE {
namespace {

#if CV_SIMD
using UInt8 = cv::v_uint8;
using UInt16 = cv::v_uint16;
using Int16 = cv::v_int16;
using UInt32 = cv::v_uint32;
using Int32 = cv::v_int32;

// acc + the dot products of four neighbouring bytes of a and b, per lane.
inline UInt32 DotAccumulate(const UInt8& a, const UInt8& b, const UInt32& acc) {
#ifdef CORVINA_DOT_ACCUMULATE
  return CORVINA_DOT_ACCUMULATE(a, b, acc);
#else
  return cv::v_dotprod_expand(a, b, acc);
#endif
}

// Row kernel: every cell the float sum, in row order, of the exact integer
// dot products of the template rows with the image rows under them.
void RowCorrelation(const RowCorrelationJob& job) {
  constexpr int lanes = UInt8::nlanes;
  const int w = job.templCols;
  const int vectorWidth = w - w % lanes;
  for (int y = 0; y < job.resultRows; ++y) {
    float* out = job.result + y * job.resultStep;
    for (int x = 0; x < job.resultCols; x += 4) {
      // A last group of fewer than four placements repeats its last one, so
      // that every read stays inside the image rows; the repeats are dropped.
      const int placements = job.resultCols - x < 4 ? job.resultCols - x : 4;
      int offset[4];
      for (int j = 0; j < 4; ++j) offset[j] = x + (j < placements ? j : placements - 1);
      float cells[4] = {0.f, 0.f, 0.f, 0.f};
      for (int r = 0; r < job.templRows; ++r) {
        const uint8_t* t = job.templ + r * job.templStep;
        const uint8_t* row = job.image + (y + r) * job.imageStep;
        UInt32 s0 = cv::vx_setzero_u32(), s1 = s0, s2 = s0, s3 = s0;
        for (int c = 0; c < vectorWidth; c += lanes) {
          const UInt8 tv = cv::vx_load(t + c);
          s0 = DotAccumulate(tv, cv::vx_load(row + offset[0] + c), s0);
          s1 = DotAccumulate(tv, cv::vx_load(row + offset[1] + c), s1);
          s2 = DotAccumulate(tv, cv::vx_load(row + offset[2] + c), s2);
          s3 = DotAccumulate(tv, cv::vx_load(row + offset[3] + c), s3);
        }
        uint32_t sums[4] = {cv::v_reduce_sum(s0), cv::v_reduce_sum(s1), cv::v_reduce_sum(s2), cv::v_reduce_sum(s3)};
        if (vectorWidth < w) {
          for (int j = 0; j < 4; ++j) {
            sums[j] += DotRow8uScalar(t + vectorWidth, row + offset[j] + vectorWidth, w - vectorWidth);
          }
        }
        for (int j = 0; j < 4; ++j) cells[j] += static_cast<float>(sums[j]);
      }
      for (int j = 0; j < placements; ++j) out[x + j] = cells[j];
    }
  }
}

// Sums over the whole template for Groups * Int32::nlanes neighbouring
// placements whose pair rows start at `rows`, one accumulator per group.
template <int Groups>
void CorrelateBlock(const int16_t* rows, size_t rowStep, const uint8_t* templ, size_t templStep, int w, int h,
                    Int32 (&acc)[4]) {
  constexpr int pairLanes = Int16::nlanes;
  for (int k = 0; k < Groups; ++k) acc[k] = cv::vx_setzero_s32();
  for (int r = 0; r < h; ++r) {
    const int16_t* row = rows + r * rowStep;
    const uint8_t* t = templ + r * templStep;
    for (int c = 0; c < w; c += 2, row += 4) {
      // (t[c], t[c+1]) in every lane pair; an odd width pairs its last
      // column with 0.
      const uint32_t pair = t[c] | (c + 1 < w ? static_cast<uint32_t>(t[c + 1]) << 16 : 0u);
      const Int16 coefficients = cv::v_reinterpret_as_s16(cv::vx_setall_u32(pair));
      for (int k = 0; k < Groups; ++k) acc[k] += cv::v_dotprod(cv::vx_load(row + pairLanes * k), coefficients);
    }
  }
}

// Exact kernel over the pair image of ExactCorrelationJob: blocks of
// 4 * Int32::nlanes placements, one float conversion per cell.
void ExactCorrelation(const ExactCorrelationJob& job) {
  constexpr int group = Int32::nlanes;
  constexpr int block = 4 * group;
  for (int y = 0; y < job.resultRows; ++y) {
    float* out = job.result + y * job.resultStep;
    for (int x = 0; x < job.resultCols; x += block) {
      // The last block computes only the groups it needs.
      const int left = job.resultCols - x;
      const int groups = (left < block ? left + group - 1 : block) / group;
      const int16_t* rows = job.pairs + y * job.pairRowStep + 2 * static_cast<size_t>(x);
      Int32 acc[4];
      switch (groups) {
        case 1:
          CorrelateBlock<1>(rows, job.pairRowStep, job.templ, job.templStep, job.templCols, job.templRows, acc);
          break;
        case 2:
          CorrelateBlock<2>(rows, job.pairRowStep, job.templ, job.templStep, job.templCols, job.templRows, acc);
          break;
        case 3:
          CorrelateBlock<3>(rows, job.pairRowStep, job.templ, job.templStep, job.templCols, job.templRows, acc);
          break;
        default:
          CorrelateBlock<4>(rows, job.pairRowStep, job.templ, job.templStep, job.templCols, job.templRows, acc);
          break;
      }
      // Sums of at most 256 products of bytes stay below 2^24: exact in float.
      float values[block];
      for (int k = 0; k < groups; ++k) cv::v_store(values + group * k, cv::v_cvt_f32(acc[k]));
      const int count = left < block ? left : block;
      for (int j = 0; j < count; ++j) out[x + j] = values[j];
    }
  }
}

#if !CV_AVX2
// Lane j's two upper taps u[0], u[1] into `top` and its two lower ones l[0],
// l[1] into `bottom`, as the lane's 16-bit halves, where u and l are `upper`
// and `lower` plus `scale` times the lane's offset.
inline void LoadPairs(const uint8_t* upper, const uint8_t* lower, int scale, const Int32& offsets, UInt16& top,
                      UInt16& bottom) {
  constexpr int lanes = Int32::nlanes;
  int32_t offset[lanes];
  cv::v_store(offset, offsets);
  uint16_t taps[2 * lanes];
  for (int j = 0; j < lanes; ++j) {
    const size_t at = static_cast<size_t>(scale) * static_cast<size_t>(offset[j]);
    taps[j] = static_cast<uint16_t>(upper[at] | (upper[at + 1] << 8));
    taps[lanes + j] = static_cast<uint16_t>(lower[at] | (lower[at + 1] << 8));
  }
  cv::v_expand(cv::v_reinterpret_as_u8(cv::vx_load(taps)), top, bottom);
}
#else
// Bytes 0 and 1 (or 2 and 3 when `upper`) of every 32-bit lane of v, as the
// lane's two 16-bit halves.
inline UInt16 BytePairs(const __m256i& v, bool upper) {
  const __m256i low = _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 0, -1, 1, -1, 4, -1, 5,
                                       -1, 8, -1, 9, -1, 12, -1, 13, -1);
  const __m256i high = _mm256_setr_epi8(2, -1, 3, -1, 6, -1, 7, -1, 10, -1, 11, -1, 14, -1, 15, -1, 2, -1, 3, -1, 6, -1,
                                        7, -1, 10, -1, 11, -1, 14, -1, 15, -1);
  return UInt16(_mm256_shuffle_epi8(v, upper ? high : low));
}
#endif

// The taps of every lane's source pixel at quad `indices` of `quads` (see
// WarpSource), the upper two in `top` and the lower two in `bottom`, as the
// two 16-bit halves of each lane.
inline void GatherQuads(const uint8_t* quads, const Int32& indices, UInt16& top, UInt16& bottom) {
#if CV_AVX2
  const __m256i taps = _mm256_i32gather_epi32(reinterpret_cast<const int*>(quads), indices.val, 4);
  top = BytePairs(taps, false);
  bottom = BytePairs(taps, true);
#else
  LoadPairs(quads, quads + 2, 4, indices, top, bottom);
#endif
}

// The taps of every lane's source pixel at byte offset `offsets` of `data`,
// (p[0], p[1]) in `top` and (p[step], p[step + 1]) in `bottom`, as the two
// 16-bit halves of each lane. The pixel and the one below it lie inside the
// source, so with AVX2 the four-byte reads from p and from p + step - 2 stay
// within it.
inline void GatherTaps(const uint8_t* data, int step, const Int32& offsets, UInt16& top, UInt16& bottom) {
#if CV_AVX2
  top = BytePairs(_mm256_i32gather_epi32(reinterpret_cast<const int*>(data), offsets.val, 1), false);
  bottom = BytePairs(_mm256_i32gather_epi32(reinterpret_cast<const int*>(data + step - 2), offsets.val, 1), true);
#else
  LoadPairs(data, data + step, 1, offsets, top, bottom);
#endif
}

// One warp row, Int32::nlanes pixels a step where all their taps lie inside
// the source (the taps blended by 16-bit multiply-adds in the scalar form's
// integer arithmetic), the border value where none does, and the scalar form
// elsewhere. A row of at least one step ends with a step over its last
// pixels, which computes some of them again to the same bytes.
void WarpRow(const WarpRowJob& job) {
  constexpr int lanes = Int32::nlanes;
  constexpr int shift = kWarpPositionBits - kWarpFractionBits;
  const WarpSource& src = job.source;
  const int step = static_cast<int>(src.step);
  const Int32 rowX = cv::vx_setall_s32(job.x0), rowY = cv::vx_setall_s32(job.y0);
  const Int32 mask = cv::vx_setall_s32(kWarpFraction - 1), full = cv::vx_setall_s32(kWarpFraction);
  const UInt32 lastColumn = cv::vx_setall_u32(static_cast<unsigned>(src.cols - 1));
  const UInt32 lastRow = cv::vx_setall_u32(static_cast<unsigned>(src.rows - 1));
  const UInt32 columns = cv::vx_setall_u32(static_cast<unsigned>(src.cols));
  const UInt32 rows = cv::vx_setall_u32(static_cast<unsigned>(src.rows));
  const Int32 half = cv::vx_setall_s32(1 << 9), one = cv::vx_setall_s32(1), stride = cv::vx_setall_s32(step);
  const Int32 quadStride = cv::vx_setall_s32(src.cols);
  const auto pixels = [&](int x) {
    const Int32 fixedX = cv::v_shr<shift>(rowX + cv::vx_load(job.dx + x));
    const Int32 fixedY = cv::v_shr<shift>(rowY + cv::vx_load(job.dy + x));
    const Int32 sx = cv::v_shr<kWarpFractionBits>(fixedX), sy = cv::v_shr<kWarpFractionBits>(fixedY);
    const UInt32 inside = (cv::v_reinterpret_as_u32(sx) < lastColumn) & (cv::v_reinterpret_as_u32(sy) < lastRow);
    if (!cv::v_check_all(inside)) {
      // Every pixel's taps outside (sx + 1 outside [0, cols]): the border.
      const UInt32 outside =
          (cv::v_reinterpret_as_u32(sx + one) > columns) | (cv::v_reinterpret_as_u32(sy + one) > rows);
      if (cv::v_check_all(outside)) {
        for (int j = 0; j < lanes; ++j) job.out[x + j] = job.border;
      } else {
        WarpRowScalar(src, job.dx, job.dy, job.x0, job.y0, x, x + lanes, job.border, job.out);
      }
      return;
    }
    UInt16 top, bottom;
    if (src.quads != nullptr) {
      GatherQuads(src.quads, sy * quadStride + sx, top, bottom);
    } else {
      GatherTaps(src.data, step, sy * stride + sx, top, bottom);
    }
    const Int32 fx = fixedX & mask, fy = fixedY & mask;
    // (32 - fx, fx) in the two 16-bit halves of each lane.
    const Int16 weightsX = cv::v_reinterpret_as_s16((full - fx) | cv::v_shl<16>(fx));
    const Int32 upper = cv::v_dotprod(cv::v_reinterpret_as_s16(top), weightsX);
    const Int32 lower = cv::v_dotprod(cv::v_reinterpret_as_s16(bottom), weightsX);
    // Both row sums are below 2^15: paired in 16-bit halves, one more
    // multiply-add against (32 - fy, fy) blends them.
    const Int16 rowsY = cv::v_reinterpret_as_s16(upper | cv::v_shl<16>(lower));
    const Int16 weightsY = cv::v_reinterpret_as_s16((full - fy) | cv::v_shl<16>(fy));
    const Int32 value = cv::v_shr<10>(cv::v_dotprod(rowsY, weightsY) + half);
    const Int16 packed = cv::v_pack(value, value);
    uint8_t bytes[UInt8::nlanes];
    cv::v_store(bytes, cv::v_pack_u(packed, packed));
    std::memcpy(job.out + x, bytes, lanes);
  };
  if (job.width < lanes) {
    WarpRowScalar(src, job.dx, job.dy, job.x0, job.y0, 0, job.width, job.border, job.out);
    return;
  }
  const int last = job.width - lanes;
  for (int x = 0;; x = x + lanes < last ? x + lanes : last) {
    pixels(x);
    if (x == last) break;
  }
}
#endif

}  // namespace

// The kernels of this instruction set.
KernelSet Kernels() {
  KernelSet set;
#if CV_SIMD
  set.exactBlock = 4 * Int32::nlanes;
  set.rowCorrelation = RowCorrelation;
  set.exactCorrelation = ExactCorrelation;
  set.warpRow = WarpRow;
#endif
  return set;
}

}  // namespace CORVINA_KERNEL_NAMESPACE
}  // namespace templateMatching
