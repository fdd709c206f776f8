// The pyramid's scalar references, which every set's passes
// (pyramid_kernels.simd.h) equal byte for byte.
#include "matching/kernels/pyramid_kernels_scalar.h"

#include <algorithm>

#include "matching/kernels/kernel_sets.h"

namespace templateMatching {

int Reflect101(int p, int n) {
  if (n == 1) return 0;
  while (p < 0 || p >= n) p = p < 0 ? -p : 2 * (n - 1) - p;
  return p;
}

void RowSumsScalar(const uint8_t* src, int n, int first, int last, uint16_t* out) {
  for (int x = first; x < last; ++x) {
    const int c = 2 * x;
    out[x] =
        static_cast<uint16_t>(src[Reflect101(c - 2, n)] + 4 * (src[Reflect101(c - 1, n)] + src[Reflect101(c + 1, n)]) +
                              6 * src[c] + src[Reflect101(c + 2, n)]);
  }
}

void ColumnSumsScalar(const uint16_t* const rows[5], int first, int last, uint8_t* dst) {
  for (int x = first; x < last; ++x) {
    const int s = rows[0][x] + 4 * (rows[1][x] + rows[3][x]) + 6 * rows[2][x] + rows[4][x];
    dst[x] = static_cast<uint8_t>((s + 128) >> 8);
  }
}

int PyramidRowSumsScalar(const uint8_t* src, int n, int first, int last, uint16_t* out) {
  RowSumsScalar(src, n, first, last, out);
  return std::max(first, last);
}

int PyramidColumnSumsScalar(const uint16_t* const rows[5], int last, uint8_t* dst) {
  ColumnSumsScalar(rows, 0, last, dst);
  return last;
}

}  // namespace templateMatching
