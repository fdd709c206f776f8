// Offset of (row, column) in a row-major array of the given stride, formed in
// pointer width: images of more than 2^31 samples overflow int, and callers
// pass 64-bit positions directly.
#ifndef CORVINA_ROW_OFFSET_H
#define CORVINA_ROW_OFFSET_H

#include <cstddef>

namespace corvina_internal {

inline std::ptrdiff_t RowOffset(std::ptrdiff_t row, std::ptrdiff_t column, std::ptrdiff_t stride) {
  return row * stride + column;
}

}  // namespace corvina_internal

#endif  // CORVINA_ROW_OFFSET_H
