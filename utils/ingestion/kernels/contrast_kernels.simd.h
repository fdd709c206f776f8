// The contrast mapping's vector passes, written once for the native vector
// width of the translation unit that includes this file: 128 bits in the
// baseline build, 256 with AVX2. Each including file names its own namespace
// (CORVINA_KERNEL_NAMESPACE) and includes OpenCV's intrinsics first. Counts
// are exact and each level is computed lane by lane with the scalar
// reference's operations, so every width gives the reference's results.
#ifndef CORVINA_KERNEL_NAMESPACE
#error "define CORVINA_KERNEL_NAMESPACE before including contrast_kernels.simd.h"
#endif

#include <algorithm>
#include <cstdint>

#include "utils/ingestion/kernels/contrast_kernel_sets.h"

namespace corvina_internal {
namespace CORVINA_KERNEL_NAMESPACE {
namespace {

// The counting passes flip the top bit of every value, which orders the
// values as signed lanes that compare in one instruction everywhere. Their
// lane counters add saturating, so they are flushed before any can pass
// 2^15 - 1.
constexpr int kFlushEvery = 32767;

#if CV_SIMD
// The part vector that ends a row is read ending at the row's end: its
// first `counted` lanes, which the whole vectors before it read already, are
// all ones here.
inline cv::v_int16 CountedLanes(int counted) {
  alignas(64) static const int16_t indices[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                  16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
  static_assert(cv::v_int16::nlanes <= 32, "lane indices");
  return cv::vx_setall_s16(static_cast<int16_t>(counted)) > cv::vx_load(indices);
}

// Adds the lanes of the vector at src[base] that are not `outside`, a few,
// to the bins one by one.
inline void BinInside(const BracketPass& pass, int base, const cv::v_int16& outside) {
  if (cv::v_check_all(outside)) return;
  constexpr int lanes = cv::v_int16::nlanes;
  for (unsigned inside = ~static_cast<unsigned>(cv::v_signmask(outside)) & ((1u << lanes) - 1); inside != 0;
       inside &= inside - 1) {
    const int lane = __builtin_ctz(inside);
    ++pass.bins[(pass.src[base + lane] ^ pass.mask) - pass.lowest];
  }
}

// The vector part of a counting pass; returns the first sample it left to
// the scalar reference.
int CountVectors(const BracketPass& pass, BracketCounts& counts) {
  using cv::v_int16;
  using cv::v_uint16;
  constexpr int lanes = v_uint16::nlanes;
  const uint16_t* src = pass.src;
  const v_uint16 toOrdered = cv::vx_setall_u16(static_cast<uint16_t>(pass.mask ^ 0x8000));
  const v_int16 lowest = cv::vx_setall_s16(static_cast<int16_t>(pass.lowest ^ 0x8000));
  const v_int16 highest = cv::vx_setall_s16(static_cast<int16_t>(pass.highest ^ 0x8000));
  int i = 0;
  while (i + lanes <= pass.n) {
    v_int16 belowLanes = cv::vx_setzero_s16(), aboveLanes = belowLanes;
    const int end = std::min(pass.n - lanes, i + (kFlushEvery - 1) * lanes);
    for (; i <= end; i += lanes) {
      const v_int16 ordered = cv::v_reinterpret_as_s16(cv::vx_load(src + i) ^ toOrdered);
      const v_int16 isBelow = lowest > ordered;
      const v_int16 isAbove = ordered > highest;
      belowLanes -= isBelow;
      aboveLanes -= isAbove;
      BinInside(pass, i, isBelow | isAbove);
    }
    counts.below += cv::v_reduce_sum(belowLanes);
    counts.above += cv::v_reduce_sum(aboveLanes);
  }
  // A last part vector is read ending at the row's end; its first lanes,
  // counted already, count as neither below, above nor inside.
  if (i < pass.n && pass.n >= lanes) {
    const int start = pass.n - lanes;
    const v_int16 counted = CountedLanes(i - start);
    const v_int16 ordered = cv::v_reinterpret_as_s16(cv::vx_load(src + start) ^ toOrdered);
    const v_int16 isBelow = (lowest > ordered) & ~counted;
    const v_int16 isAbove = (ordered > highest) & ~counted;
    counts.below += cv::v_reduce_sum(cv::vx_setzero_s16() - isBelow);
    counts.above += cv::v_reduce_sum(cv::vx_setzero_s16() - isAbove);
    BinInside(pass, start, isBelow | isAbove | counted);
    i = pass.n;
  }
  return i;
}
#endif

#if CV_SIMD
// Adds the lane counters to the totals and clears them.
inline void FlushLanes(cv::v_int16 (&lanes)[kLadderBounds], int64_t* totals) {
  for (int j = 0; j < kLadderBounds; ++j) {
    totals[j] += cv::v_reduce_sum(lanes[j]);
    lanes[j] = cv::vx_setzero_s16();
  }
}
#endif

void CountAboveLimits(const LadderPass& pass) {
#if CV_SIMD
  using cv::v_int16;
  using cv::v_uint16;
  constexpr int lanes = v_uint16::nlanes;
  const v_uint16 toOrdered = cv::vx_setall_u16(static_cast<uint16_t>(pass.mask ^ 0x8000));
  const v_int16 smallest = cv::vx_setall_s16(-0x8000);
  v_int16 limits[kLadderBounds], above[kLadderBounds];
  for (int j = 0; j < kLadderBounds; ++j) {
    limits[j] = cv::vx_setall_s16(static_cast<int16_t>(pass.limits[j] ^ 0x8000));
    above[j] = cv::vx_setzero_s16();
  }
  // The lane counters run on across rows and are flushed between runs of
  // vectors, before they could overflow: one run of at most kFlushEvery - 2
  // vectors and a row's part vector between two flushes.
  int pending = 0;
  for (int r = 0; r < pass.rows; ++r) {
    const uint16_t* src = pass.src + r * pass.step;
    uint16_t* copy = pass.copy != nullptr ? pass.copy + static_cast<size_t>(r) * pass.cols : nullptr;
    int i = 0;
    while (i + lanes <= pass.cols) {
      if (pending >= kFlushEvery - 2) {
        FlushLanes(above, pass.above);
        pending = 0;
      }
      const int end = std::min(pass.cols - lanes, i + (kFlushEvery - 3 - pending) * lanes);
      const int first = i;
      for (; i <= end; i += lanes) {
        const v_uint16 raw = cv::vx_load(src + i);
        if (copy != nullptr) cv::v_store(copy + i, raw);
        const v_int16 ordered = cv::v_reinterpret_as_s16(raw ^ toOrdered);
        for (int j = 0; j < kLadderBounds; ++j) above[j] -= ordered > limits[j];
      }
      pending += (i - first) / lanes;
    }
    if (i == pass.cols) continue;
    if (pass.cols < lanes) {
      CountAboveLimitsScalar(LadderPass{src, pass.step, pass.cols, 1, pass.mask, pass.limits, pass.above, copy});
      continue;
    }
    // The last part vector is read ending at the row's end, its first lanes,
    // counted already, lowered to the smallest value, which exceeds no limit.
    const int start = pass.cols - lanes;
    const v_uint16 raw = cv::vx_load(src + start);
    if (copy != nullptr) cv::v_store(copy + start, raw);
    const v_int16 counted = CountedLanes(i - start);
    const v_int16 ordered = cv::v_select(counted, smallest, cv::v_reinterpret_as_s16(raw ^ toOrdered));
    for (int j = 0; j < kLadderBounds; ++j) above[j] -= ordered > limits[j];
    ++pending;
  }
  FlushLanes(above, pass.above);
#else
  CountAboveLimitsScalar(pass);
#endif
}

BracketCounts CountAroundBracket(const BracketPass& pass) {
  BracketCounts counts{0, 0};
  int i = 0;
#if CV_SIMD
  i = CountVectors(pass, counts);
#endif
  BracketPass tail = pass;
  tail.src += i;
  tail.n -= i;
  const BracketCounts rest = CountAroundBracketScalar(tail);
  return BracketCounts{counts.below + rest.below, counts.above + rest.above};
}

#if CV_SIMD
#if CV_AVX2 && CV_SIMD256
// At 256 bits OpenCV's whole-vector widening and narrowing cross the
// vector's 128-bit halves, which costs more than the levels themselves. The
// levels are computed lane by lane, so the samples are widened within each
// half and narrowed back within each half, which restores their order.
inline void WidenInHalves(const cv::v_uint16& a, cv::v_uint32& low, cv::v_uint32& high) {
  const cv::v_uint16 zero = cv::vx_setzero_u16();
  low = cv::v_reinterpret_as_u32(cv::v256_unpacklo(a, zero));
  high = cv::v_reinterpret_as_u32(cv::v256_unpackhi(a, zero));
}
inline cv::v_int16 NarrowInHalves(const cv::v_int32& low, const cv::v_int32& high) {
  return cv::v_int16(_mm256_packs_epi32(low.val, high.val));
}
#else
inline void WidenInHalves(const cv::v_uint16& a, cv::v_uint32& low, cv::v_uint32& high) { cv::v_expand(a, low, high); }
inline cv::v_int16 NarrowInHalves(const cv::v_int32& low, const cv::v_int32& high) { return cv::v_pack(low, high); }
#endif

// dst[i] for the samples two vectors at a time, from `levels`, which gives
// the 32-bit levels of widened samples; returns how many it mapped.
template <typename Levels>
int MapVectors(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, const Levels& levels) {
  constexpr int lanes = cv::v_uint16::nlanes;
  const cv::v_uint16 unmask = cv::vx_setall_u16(mask);
  const auto levels16 = [&](const uint16_t* at) {
    cv::v_uint32 low, high;
    WidenInHalves(cv::vx_load(at) ^ unmask, low, high);
    return NarrowInHalves(levels(low), levels(high));
  };
  int i = 0;
  for (; i + 2 * lanes <= n; i += 2 * lanes)
    cv::v_store(dst + i, cv::v_pack_u(levels16(src + i), levels16(src + i + lanes)));
  return i;
}
#endif

void MapUnfused(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, float gain, float offset) {
  int i = 0;
#if CV_SIMD
  const cv::v_float32 g = cv::vx_setall_f32(gain), o = cv::vx_setall_f32(offset);
  i = MapVectors(src, dst, n, mask, [&](const cv::v_uint32& values) {
    return cv::v_trunc(cv::v_cvt_f32(cv::v_reinterpret_as_s32(values)) * g + o);
  });
#endif
  MapUnfusedScalar(src + i, dst + i, n - i, mask, gain, offset);
}

// Where v_fma is one fused multiply-add (FMA3, and every AArch64 core), the
// single-precision level is the exact level itself: value * gain spans at
// most 40 bits and the offset's set bits lie within reach, so one rounding
// of the sum to float is what LinearLevel's exact double sum rounds to.
#if CV_SIMD && ((defined(CV_FMA3) && CV_FMA3) || defined(__aarch64__))
#define CORVINA_FUSED_LEVELS 1
#endif

void MapExact(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, float gain, float offset) {
  int i = 0;
#if defined(CORVINA_FUSED_LEVELS)
  const cv::v_float32 g = cv::vx_setall_f32(gain), o = cv::vx_setall_f32(offset);
  i = MapVectors(src, dst, n, mask, [&](const cv::v_uint32& values) {
    return cv::v_trunc(cv::v_fma(cv::v_cvt_f32(cv::v_reinterpret_as_s32(values)), g, o));
  });
#elif CV_SIMD_64F
  const cv::v_float64 g = cv::vx_setall_f64(gain), o = cv::vx_setall_f64(offset);
  i = MapVectors(src, dst, n, mask, [&](const cv::v_uint32& values) {
    const cv::v_int32 v = cv::v_reinterpret_as_s32(values);
    return cv::v_trunc(cv::v_cvt_f32(cv::v_cvt_f64(v) * g + o, cv::v_cvt_f64_high(v) * g + o));
  });
#endif
  MapExactScalar(src + i, dst + i, n - i, mask, gain, offset);
}

}  // namespace

ContrastKernels Kernels() {
  ContrastKernels set;
  set.countAroundBracket = CountAroundBracket;
  set.countAboveLimits = CountAboveLimits;
  set.mapUnfused = MapUnfused;
  set.mapExact = MapExact;
#if defined(CORVINA_FUSED_LEVELS)
  set.fusedLevels = true;
#endif
  return set;
}
#undef CORVINA_FUSED_LEVELS

}  // namespace CORVINA_KERNEL_NAMESPACE
}  // namespace corvina_internal
