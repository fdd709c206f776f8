// The pyramid's scalar passes over a range of outputs: the references of the
// table's slots are these over a whole row, and the pyramid finishes with
// them what a vector pass leaves.
#ifndef CORVINA_PYRAMID_KERNELS_SCALAR_H
#define CORVINA_PYRAMID_KERNELS_SCALAR_H

#include <cstdint>

namespace templateMatching {

// cv::borderInterpolate(p, n, BORDER_REFLECT_101): a side of one pixel
// reflects everything onto it.
int Reflect101(int p, int n);

// Row sums 1 4 6 4 1 of source row `src` (n pixels) about columns 2x for
// the outputs x in [first, last), taps reflected at the row's ends.
void RowSumsScalar(const uint8_t* src, int n, int first, int last, uint16_t* out);

// Column sums 1 4 6 4 1 of five rows of row sums, rounded and scaled by
// 2^-8, for the outputs in [first, last).
void ColumnSumsScalar(const uint16_t* const rows[5], int first, int last, uint8_t* dst);

}  // namespace templateMatching

#endif  // CORVINA_PYRAMID_KERNELS_SCALAR_H
