// The region mapping of 16-bit frames in one go: the block's rows are
// copied packed into the sample buffer as the first counting pass reads
// them, instead of in a pass of their own.
#ifndef CORVINA_UTILS_INGESTION_CONTRAST_ROWS_H
#define CORVINA_UTILS_INGESTION_CONTRAST_ROWS_H

#include <cstddef>
#include <cstdint>

namespace corvina_internal {

// Copies `rows` rows of `cols` samples, rowStep samples apart from `first`,
// packed into `samples` (room for cols x rows), and writes dst as
// IMGO_gcABCLinRoi(samples, dst, cols x rows) does.
void CopyAndMapRoiRows(const uint16_t* first, size_t rowStep, int cols, int rows, uint16_t* samples, uint8_t* dst);

// The same with the given kernel set instead of the active one; every set
// gives the same bytes.
struct ContrastKernels;
void CopyAndMapRoiRows(const uint16_t* first, size_t rowStep, int cols, int rows, uint16_t* samples, uint8_t* dst,
                       const ContrastKernels& kernels);

}  // namespace corvina_internal

#endif  // CORVINA_UTILS_INGESTION_CONTRAST_ROWS_H
