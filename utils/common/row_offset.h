// Offset of a sample in a row-major array, formed in the pointer's width so
// that row * stride cannot overflow int for large images.
#ifndef CORVINA_ROW_OFFSET_H
#define CORVINA_ROW_OFFSET_H

#include <cstddef>

namespace corvina_internal {

inline std::ptrdiff_t RowOffset(int row, int column, int stride) {
  return static_cast<std::ptrdiff_t>(row) * stride + column;
}

}  // namespace corvina_internal

#endif  // CORVINA_ROW_OFFSET_H
