// The pyramid's scalar references, which every set's passes
// (pyramid_kernels.simd.h) equal byte for byte.
#include "matching/kernels/pyramid_kernels_scalar.h"

#include <algorithm>

#include "matching/kernels/kernel_sets.h"

namespace templateMatching {

int PyramidRowSumsScalar(const uint8_t* src, int n, int first, int last, uint16_t* out) {
  RowSumsScalar(src, n, first, last, out);
  return std::max(first, last);
}

int PyramidColumnSumsScalar(const uint16_t* const rows[5], int last, uint8_t* dst) {
  ColumnSumsScalar(rows, 0, last, dst);
  return last;
}

}  // namespace templateMatching
