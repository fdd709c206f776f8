// The pyramid's scalar passes over a range of outputs: the references of the
// table's slots are these over a whole row, and the pyramid finishes with
// them what a vector pass leaves.
#ifndef CORVINA_PYRAMID_KERNELS_SCALAR_H
#define CORVINA_PYRAMID_KERNELS_SCALAR_H

#include <cstdint>

namespace templateMatching {

// Inline: the pyramid finishes every row with them.

// cv::borderInterpolate(p, n, BORDER_REFLECT_101): a side of one pixel
// reflects everything onto it.
inline int Reflect101(int p, int n) {
  if (n == 1) return 0;
  while (p < 0 || p >= n) p = p < 0 ? -p : 2 * (n - 1) - p;
  return p;
}

// Row sums 1 4 6 4 1 of source row `src` (n pixels) about columns 2x for
// the outputs x in [first, last), taps reflected at the row's ends.
inline void RowSumsScalar(const uint8_t* src, int n, int first, int last, uint16_t* out) {
  for (int x = first; x < last; ++x) {
    const int c = 2 * x;
    out[x] =
        static_cast<uint16_t>(src[Reflect101(c - 2, n)] + 4 * (src[Reflect101(c - 1, n)] + src[Reflect101(c + 1, n)]) +
                              6 * src[c] + src[Reflect101(c + 2, n)]);
  }
}

// Column sums 1 4 6 4 1 of five rows of row sums, rounded and scaled by
// 2^-8, for the outputs in [first, last).
inline void ColumnSumsScalar(const uint16_t* const rows[5], int first, int last, uint8_t* dst) {
  for (int x = first; x < last; ++x) {
    const int s = rows[0][x] + 4 * (rows[1][x] + rows[3][x]) + 6 * rows[2][x] + rows[4][x];
    dst[x] = static_cast<uint8_t>((s + 128) >> 8);
  }
}

}  // namespace templateMatching

#endif  // CORVINA_PYRAMID_KERNELS_SCALAR_H
