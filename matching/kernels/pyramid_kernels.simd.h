// The pyramid's vector passes (matching/pyramid.cpp), written once for the
// native vector width of the translation unit that includes this file, as
// search_kernels.simd.h is: after it, with the same CORVINA_KERNEL_NAMESPACE.
// The sums are exact integers in 16-bit lanes, so every width gives the bytes
// of the scalar reference.
#ifndef CORVINA_KERNEL_NAMESPACE
#error "define CORVINA_KERNEL_NAMESPACE before including pyramid_kernels.simd.h"
#endif

#include <algorithm>
#include <cstdint>

#include "matching/kernels/kernel_sets.h"

namespace templateMatching {
namespace CORVINA_KERNEL_NAMESPACE {
namespace {

#if CV_SIMD
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "PyramidRowSums reads byte pairs as little-endian 16-bit lanes"
#endif

// The row sums of the outputs in [first, last), whose taps lie inside the
// row, a vector at a time: a 16-bit lane of the row from byte 2x on holds
// pixel 2x in its low byte and 2x + 1 in its high byte. The last vector is
// moved back to end at `last` where the row allows, rewriting a few sums, so
// that the reflecting edge alone is left. Returns the first output not
// written.
int PyramidRowSums(const uint8_t* src, int n, int first, int last, uint16_t* out) {
  using cv::v_uint16;
  constexpr int lanes = v_uint16::nlanes;
  const v_uint16 low = cv::vx_setall_u16(0xFF);
  const auto block = [&](int x) {
    const v_uint16 a = cv::v_reinterpret_as_u16(cv::vx_load(src + 2 * x - 2));
    const v_uint16 b = cv::v_reinterpret_as_u16(cv::vx_load(src + 2 * x));
    const v_uint16 c = cv::v_reinterpret_as_u16(cv::vx_load(src + 2 * x + 2));
    const v_uint16 centre = b & low;
    const v_uint16 inner = cv::v_shr<8>(a) + cv::v_shr<8>(b) + centre;
    cv::v_store(out + x, (a & low) + (c & low) + cv::v_shl<2>(inner) + cv::v_shl<1>(centre));
  };
  // The vector at x reads bytes 2x - 2 to 2x + 2 * lanes + 1.
  const int lastStart = std::min(last - lanes, (n - 2 * lanes - 2) / 2);
  if (lastStart < first) return first;
  for (int x = first; x < lastStart; x += lanes) block(x);
  block(lastStart);
  return lastStart + lanes;
}

int PyramidColumnSums(const uint16_t* const rows[5], int last, uint8_t* dst) {
  using cv::v_uint16;
  constexpr int lanes = v_uint16::nlanes;
  const v_uint16 half = cv::vx_setall_u16(128);
  if (last < lanes) return 0;
  // The last vector ends at `last`, rewriting a few outputs.
  for (int x = 0;; x = std::min(x + lanes, last - lanes)) {
    const v_uint16 centre = cv::vx_load(rows[2] + x);
    const v_uint16 inner = cv::vx_load(rows[1] + x) + cv::vx_load(rows[3] + x) + centre;
    const v_uint16 s =
        cv::vx_load(rows[0] + x) + cv::vx_load(rows[4] + x) + cv::v_shl<2>(inner) + cv::v_shl<1>(centre) + half;
    cv::v_pack_store(dst + x, cv::v_shr<8>(s));
    if (x == last - lanes) return last;
  }
}
#endif

}  // namespace

// Adds this instruction set's pyramid passes to `set`.
void AddPyramidKernels(KernelSet& set) {
#if CV_SIMD
  set.pyramidRowSums = PyramidRowSums;
  set.pyramidColumnSums = PyramidColumnSums;
#else
  (void)set;
#endif
}

}  // namespace CORVINA_KERNEL_NAMESPACE
}  // namespace templateMatching
