// The bilinear warp's vector kernel, written once for the native vector width
// of the translation unit that includes it (search_kernels.simd.h does,
// inside its instruction set's namespace). Every destination pixel is the scalar form's
// value (WarpPixel) bit for bit: the same integer sums, in any vector width.
#ifndef CORVINA_KERNEL_NAMESPACE
#error "define CORVINA_KERNEL_NAMESPACE before including warp_kernels.simd.h"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "matching/kernels/kernel_sets.h"
#include "matching/kernels/warp_pixel.h"

namespace templateMatching {
namespace CORVINA_KERNEL_NAMESPACE {
namespace {

#if CV_SIMD
// Every lane's 32-bit value tap(at) for the lane's own offset `at` (not
// negative), by scalar loads: faster than the vector gather instruction on
// the processors we measured.
template <typename Tap>
CV_ALWAYS_INLINE cv::v_uint32 LanesAt(const cv::v_int32& at, const Tap& tap) {
#if CV_AVX2
  // The offsets leave the vector two at a time.
  const __m128i low = _mm256_castsi256_si128(at.val), high = _mm256_extracti128_si256(at.val, 1);
  const uint64_t pairs[4] = {
      static_cast<uint64_t>(_mm_cvtsi128_si64(low)), static_cast<uint64_t>(_mm_extract_epi64(low, 1)),
      static_cast<uint64_t>(_mm_cvtsi128_si64(high)), static_cast<uint64_t>(_mm_extract_epi64(high, 1))};
  __m128i halves[2];
  for (int h = 0; h < 2; ++h) {
    const uint64_t first = pairs[2 * h], second = pairs[2 * h + 1];
    __m128i v = _mm_cvtsi32_si128(static_cast<int>(tap(static_cast<uint32_t>(first))));
    v = _mm_insert_epi32(v, static_cast<int>(tap(static_cast<uint32_t>(first >> 32))), 1);
    v = _mm_insert_epi32(v, static_cast<int>(tap(static_cast<uint32_t>(second))), 2);
    halves[h] = _mm_insert_epi32(v, static_cast<int>(tap(static_cast<uint32_t>(second >> 32))), 3);
  }
  return cv::v_uint32(_mm256_inserti128_si256(_mm256_castsi128_si256(halves[0]), halves[1], 1));
#else
  constexpr int lanes = cv::v_int32::nlanes;
  int32_t offsets[lanes];
  cv::v_store(offsets, at);
  uint32_t values[lanes];
  for (int j = 0; j < lanes; ++j) values[j] = tap(static_cast<uint32_t>(offsets[j]));
  return cv::vx_load(values);
#endif
}

// Every lane's tap quad (see WarpSource): quad `index` of `quads`.
CV_ALWAYS_INLINE cv::v_uint32 QuadsAt(const uint8_t* quads, const cv::v_int32& index) {
  return LanesAt(index, [quads](uint32_t i) {
    uint32_t quad;
    std::memcpy(&quad, quads + 4 * static_cast<size_t>(i), sizeof(quad));
    return quad;
  });
}

// Every lane's tap quad read from the source itself: the pixel pairs at byte
// `offset` of `data` and one row below.
CV_ALWAYS_INLINE cv::v_uint32 TapsAt(const uint8_t* data, size_t step, const cv::v_int32& offset) {
  return LanesAt(offset, [data, step](uint32_t at) {
    uint16_t upper, lower;
    std::memcpy(&upper, data + at, sizeof(upper));
    std::memcpy(&lower, data + at + step, sizeof(lower));
    return upper | static_cast<uint32_t>(lower) << 16;
  });
}

// The bilinear values of the lanes' tap quads at source positions fixedX,
// fixedY in 1/32 pixel (their low five bits the fractions fx, fy), in the
// scalar form's integer arithmetic (WarpBlend): the two row sums, below 2^15,
// then their blend, by 16-bit multiply-adds, or by byte dot products where
// the set has them (CORVINA_DOT_ACCUMULATE), or by 32-bit ones on NEON.
inline cv::v_int32 BlendQuads(const cv::v_uint32& taps, const cv::v_int32& fixedX, const cv::v_int32& fixedY) {
  const cv::v_int32 full = cv::vx_setall_s32(kWarpFraction), mask = cv::vx_setall_s32(kWarpFraction - 1);
#ifdef CORVINA_DOT_ACCUMULATE
  // Each quad against the bytes (32 - fx, fx, 0, 0) and (0, 0, 32 - fx, fx):
  // one byte dot product a row sum, and their blend in 32-bit lanes.
  const cv::v_int32 fx = fixedX & mask;
  const cv::v_uint32 upper = cv::v_reinterpret_as_u32((full - fx) | cv::v_shl<8>(fx));
  const cv::v_uint8 bytes = cv::v_reinterpret_as_u8(taps);
  const cv::v_uint32 zero = cv::vx_setzero_u32();
  const cv::v_int32 top = cv::v_reinterpret_as_s32(CORVINA_DOT_ACCUMULATE(bytes, cv::v_reinterpret_as_u8(upper), zero));
  const cv::v_int32 bottom =
      cv::v_reinterpret_as_s32(CORVINA_DOT_ACCUMULATE(bytes, cv::v_reinterpret_as_u8(cv::v_shl<16>(upper)), zero));
  const cv::v_int32 fy = fixedY & mask;
  return cv::v_shr<10>((full - fy) * top + fy * bottom + cv::vx_setall_s32(1 << 9));
#elif CV_NEON
  // NEON multiplies and adds 32-bit lanes in one instruction each (where
  // its v_dotprod unzips first): every tap in a lane of its own.
  const cv::v_int32 quads = cv::v_reinterpret_as_s32(taps), byte = cv::vx_setall_s32(0xFF);
  const cv::v_int32 upperLeft = quads & byte, upperRight = cv::v_shr<8>(quads) & byte;
  const cv::v_int32 lowerLeft = cv::v_shr<16>(quads) & byte;
  const cv::v_int32 lowerRight = cv::v_reinterpret_as_s32(cv::v_shr<24>(taps));
  const cv::v_int32 fx = fixedX & mask, left = full - fx;
  const cv::v_int32 top = left * upperLeft + fx * upperRight, bottom = left * lowerLeft + fx * lowerRight;
  const cv::v_int32 fy = fixedY & mask;
  return cv::v_shr<10>((full - fy) * top + fy * bottom + cv::vx_setall_s32(1 << 9));
#else
  cv::v_int16 rows;
#if CV_AVX2
  // Each quad against the bytes (32 - fx, fx, 32 - fx, fx), that is
  // 32 + 255 fx in both halves: one unsigned-by-signed byte multiply-add
  // forms both sums.
  const __m256i weights = _mm256_add_epi32(_mm256_mullo_epi32((fixedX & mask).val, _mm256_set1_epi32(0x00FF00FF)),
                                           _mm256_set1_epi32(0x00200020));
  rows = cv::v_int16(_mm256_maddubs_epi16(taps.val, weights));
#else
  // The quads widened to 16 bits hold two pixels' taps a vector; each
  // pixel's (32 - fx, fx) repeated against its upper and lower pair gives
  // its sums in neighbouring lanes.
  cv::v_uint16 first, second;
  cv::v_expand(cv::v_reinterpret_as_u8(taps), first, second);
  const cv::v_int32 fx = fixedX & mask;
  const cv::v_int32 weights = (full - fx) | cv::v_shl<16>(fx);
  cv::v_int32 firstWeights, secondWeights;
  cv::v_zip(weights, weights, firstWeights, secondWeights);
  rows = cv::v_pack(cv::v_dotprod(cv::v_reinterpret_as_s16(first), cv::v_reinterpret_as_s16(firstWeights)),
                    cv::v_dotprod(cv::v_reinterpret_as_s16(second), cv::v_reinterpret_as_s16(secondWeights)));
#endif
  const cv::v_int32 fy = fixedY & mask;
  const cv::v_int16 weightsY = cv::v_reinterpret_as_s16((full - fy) | cv::v_shl<16>(fy));
  return cv::v_shr<10>(cv::v_dotprod(rows, weightsY) + cv::vx_setall_s32(1 << 9));
#endif
}

// One row of the warp, cv::v_int32::nlanes pixels a step, from the source's
// tap quads or from the source itself: the vector constants and the row's
// terms, held apart from the job so that the byte stores cannot make the
// compiler reload them.
template <bool FromQuads>
struct WarpRowKernel {
  using Int32 = cv::v_int32;
  using UInt32 = cv::v_uint32;
  static constexpr int lanes = Int32::nlanes;
  static constexpr int shift = kWarpPositionBits - kWarpFractionBits;
  WarpSource src;
  const int32_t* dx;
  const int32_t* dy;
  int32_t x0 = 0, y0 = 0;
  uint8_t border;
  uint8_t* out = nullptr;
  Int32 rowX, rowY, stride;
  Int32 one = cv::vx_setall_s32(1);
  UInt32 lastColumn, lastRow, columns, rows;

  explicit WarpRowKernel(const WarpJob& job)
      : src(job.source),
        dx(job.dx),
        dy(job.dy),
        border(job.border),
        stride(cv::vx_setall_s32(FromQuads ? src.cols : static_cast<int>(src.step))),
        lastColumn(cv::vx_setall_u32(static_cast<unsigned>(src.cols - 1))),
        lastRow(cv::vx_setall_u32(static_cast<unsigned>(src.rows - 1))),
        columns(cv::vx_setall_u32(static_cast<unsigned>(src.cols))),
        rows(cv::vx_setall_u32(static_cast<unsigned>(src.rows))) {}

  void StartRow(int32_t rowTermX, int32_t rowTermY, uint8_t* row) {
    x0 = rowTermX;
    y0 = rowTermY;
    out = row;
    rowX = cv::vx_setall_s32(x0);
    rowY = cv::vx_setall_s32(y0);
  }

  // Whether all four taps of pixel x lie inside the source. Along a row the
  // whole source coordinates never turn back (the column terms are rounded
  // from one linear function), so a row whose two ends pass has every pixel
  // inside.
  bool PixelInside(int x) const {
    const int32_t sx = (x0 + dx[x]) >> kWarpPositionBits, sy = (y0 + dy[x]) >> kWarpPositionBits;
    return static_cast<unsigned>(sx) < static_cast<unsigned>(src.cols - 1) &&
           static_cast<unsigned>(sy) < static_cast<unsigned>(src.rows - 1);
  }

  // Source positions of pixels x to x + lanes - 1 in 1/32 pixel.
  CV_ALWAYS_INLINE void Positions(int x, Int32& fixedX, Int32& fixedY) const {
    fixedX = cv::v_shr<shift>(rowX + cv::vx_load(dx + x));
    fixedY = cv::v_shr<shift>(rowY + cv::vx_load(dy + x));
  }

  // The values of pixels at source positions fixedX, fixedY whose taps all
  // lie inside the source, the lanes' taps at `at` (see TapsAt, QuadsAt).
  CV_ALWAYS_INLINE Int32 Blend(const Int32& fixedX, const Int32& fixedY, const Int32& at) const {
    const UInt32 taps = FromQuads ? QuadsAt(src.quads, at) : TapsAt(src.data, src.step, at);
    return BlendQuads(taps, fixedX, fixedY);
  }

  // The values of pixels x to x + lanes - 1, all of whose taps lie inside.
  CV_ALWAYS_INLINE Int32 Inside(int x) const {
    Int32 fixedX, fixedY;
    Positions(x, fixedX, fixedY);
    const Int32 sx = cv::v_shr<kWarpFractionBits>(fixedX), sy = cv::v_shr<kWarpFractionBits>(fixedY);
    return Blend(fixedX, fixedY, sy * stride + sx);
  }

  // Pixels x to x + lanes - 1 of a row that reaches past the source: lanes
  // whose taps all lie inside blended, lanes whose taps all lie outside
  // (sx + 1 outside [0, cols] or sy + 1 outside [0, rows]) the border value,
  // the few across an edge in the scalar form. Returns whether all lay
  // inside.
  CV_ALWAYS_INLINE bool Checked(int x) const {
    Int32 fixedX, fixedY;
    Positions(x, fixedX, fixedY);
    const Int32 sx = cv::v_shr<kWarpFractionBits>(fixedX), sy = cv::v_shr<kWarpFractionBits>(fixedY);
    const UInt32 inside = (cv::v_reinterpret_as_u32(sx) < lastColumn) & (cv::v_reinterpret_as_u32(sy) < lastRow);
    if (cv::v_check_all(inside)) {
      Store(x, Blend(fixedX, fixedY, sy * stride + sx));
      return true;
    }
    const UInt32 outside = (cv::v_reinterpret_as_u32(sx + one) > columns) | (cv::v_reinterpret_as_u32(sy + one) > rows);
    Int32 value = cv::vx_setall_s32(border);
    if (cv::v_check_any(inside)) {
      // A lane inside means the source has a first tap quad: the other lanes
      // read it, and keep the border value.
      const Int32 in = cv::v_reinterpret_as_s32(inside);
      value = cv::v_select(in, Blend(fixedX, fixedY, (sy * stride + sx) & in), value);
    }
    Store(x, value);
    for (unsigned across = ~(cv::v_signmask(inside) | cv::v_signmask(outside)) & ((1u << lanes) - 1); across != 0;
         across &= across - 1) {
      const int at = x + static_cast<int>(trailingZeros32(across));
      out[at] = WarpPixel(src, (x0 + dx[at]) >> shift, (y0 + dy[at]) >> shift, border);
    }
    return false;
  }

  // Pixels x to x + lanes - 1 from `value`.
  void Store(int x, const Int32& value) const {
    uint8_t bytes[cv::v_uint8::nlanes];
    const cv::v_int16 packed = cv::v_pack(value, value);
    cv::v_store(bytes, cv::v_pack_u(packed, packed));
    std::memcpy(out + x, bytes, lanes);
  }

  // Pixels x to x + 2 lanes - 1 from `first` and `second`.
  void Store(int x, const Int32& first, const Int32& second) const {
    uint8_t bytes[cv::v_uint8::nlanes];
    const cv::v_int16 packed = cv::v_pack(first, second);
    cv::v_store(bytes, cv::v_pack_u(packed, packed));
    std::memcpy(out + x, bytes, 2 * lanes);
  }

  // Pixels begin to end - 1, all inside, two steps a store. The last ones
  // come from steps that end at `end`, computing some pixels again to the
  // same bytes; no step starts before `lowest`, down to which the pixels
  // lie inside too.
  CV_ALWAYS_INLINE void InsideSpan(int lowest, int begin, int end) const {
    int x = begin;
    for (; x + 2 * lanes <= end; x += 2 * lanes) Store(x, Inside(x), Inside(x + lanes));
    if (x == end) return;
    if (end - x > lanes) {
      if (end - 2 * lanes >= lowest) {
        Store(end - 2 * lanes, Inside(end - 2 * lanes), Inside(end - lanes));
        return;
      }
      Store(x, Inside(x));
    }
    Store(end - lanes, Inside(end - lanes));
  }

  // A row that reaches past the source. Along it the pixels inside form one
  // span: checked steps from each end find it, and the steps between them
  // are not checked.
  void CheckedRow(int width) const {
    int first = 0;
    for (; first + lanes < width; first += lanes) {
      if (Checked(first)) break;
    }
    if (first + lanes >= width) {
      Checked(width - lanes);
      return;
    }
    int last = width - lanes;
    for (; last > first; last -= lanes) {
      if (Checked(last)) break;
    }
    if (last > first + lanes) InsideSpan(first, first + lanes, last);
  }
};

// The warp, row by row with WarpRowKernel's steps.
template <bool FromQuads>
void WarpRows(const WarpJob& job) {
  WarpRowKernel<FromQuads> row(job);
  for (int y = 0; y < job.height; ++y) {
    uint8_t* const out = job.out + y * job.outStep;
    if (job.width < row.lanes) {
      WarpRowScalar(job.source, job.dx, job.dy, job.rowX[y], job.rowY[y], 0, job.width, job.border, out);
      continue;
    }
    row.StartRow(job.rowX[y], job.rowY[y], out);
    if (row.PixelInside(0) && row.PixelInside(job.width - 1)) {
      row.InsideSpan(0, 0, job.width);
    } else {
      row.CheckedRow(job.width);
    }
  }
}

void Warp(const WarpJob& job) {
  if (job.source.quads != nullptr) {
    WarpRows<true>(job);
  } else {
    WarpRows<false>(job);
  }
}
#endif

}  // namespace
}  // namespace CORVINA_KERNEL_NAMESPACE
}  // namespace templateMatching
