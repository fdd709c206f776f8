// The search's scalar references, which every set's kernels
// (search_kernels.simd.h) equal bit for bit and finish their edges with.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "matching/kernels/kernel_sets.h"

namespace templateMatching {

namespace {

// The scalar references' frame: every cell (x, y) of a result of `rows` x
// `cols` cells, `step` floats apart, set to cell(y, x).
template <typename Cell>
void FillCells(float* result, size_t step, int rows, int cols, Cell cell) {
  for (int y = 0; y < rows; ++y) {
    float* out = result + y * step;
    for (int x = 0; x < cols; ++x) out[x] = cell(y, x);
  }
}

// The exact sum of a template row given packed, kColumns columns a word (2
// for the column pairs, 4 for the quads), against the pixels `pixel` gives
// by column.
template <int kColumns, typename Pixel>
uint32_t PackedRowSum(const uint32_t* words, int templCols, Pixel pixel) {
  constexpr int bits = 32 / kColumns;
  constexpr uint32_t mask = (1u << bits) - 1u;
  uint32_t sum = 0;
  for (int c = 0; c < templCols; ++c) sum += ((words[c / kColumns] >> (bits * (c % kColumns))) & mask) * pixel(c);
  return sum;
}

// Pixel c of the placement whose entry in a pair (kColumns 2) or quad (4)
// image starts at `entry`: entry x + c - c % kColumns holds it at c % kColumns.
template <int kColumns, typename Value>
uint32_t PackedPixel(const Value* entry, int c) {
  return static_cast<uint32_t>(entry[kColumns * (c - c % kColumns) + c % kColumns]);
}

// Every cell of a result: the float sum, in row order, of the exact row sums
// rowSum(y, x, r) of template row r at placement (x, y).
template <typename RowSum>
void SumRows(float* result, size_t step, int rows, int cols, int templRows, RowSum rowSum) {
  FillCells(result, step, rows, cols, [&](int y, int x) {
    float cell = 0.f;
    for (int r = 0; r < templRows; ++r) cell += static_cast<float>(rowSum(y, x, r));
    return cell;
  });
}

// Every cell of a result: the exact sum over the template's rows of
// PackedRowSum of the template's packed rows (`perRow` words a row) against
// the placement's entries in a pair or quad image, converted once.
template <int kColumns, typename Value>
void SumPackedExactly(const Value* image, size_t imageStep, const uint32_t* words, int templRows, int templCols,
                      float* result, size_t resultStep, int resultRows, int resultCols) {
  const int perRow = (templCols + kColumns - 1) / kColumns;
  FillCells(result, resultStep, resultRows, resultCols, [&](int y, int x) {
    uint32_t sum = 0;
    for (int r = 0; r < templRows; ++r) {
      const Value* entry = image + (y + r) * imageStep + kColumns * x;
      sum += PackedRowSum<kColumns>(words + r * perRow, templCols,
                                    [entry](int c) { return PackedPixel<kColumns>(entry, c); });
    }
    return static_cast<float>(sum);
  });
}

// The coefficient of one placement from its raw correlation, window sum s and
// square sum q.
float NormaliseCell(float raw, double s, double q, const NormalisationTerms& terms) {
  const double variance = std::max(q - terms.invArea * s * s, 0.0);
  const double flatLimit = std::min(0.5, q * kFlatFraction);
  if (variance <= flatLimit) return 0.f;
  const double denom = std::sqrt(variance) * terms.norm;
  const double num = static_cast<double>(raw) - terms.mean * s;
  if (std::fabs(num) < denom) return static_cast<float>(num / denom);
  if (std::fabs(num) < denom * 1.125) return num > 0 ? 1.f : -1.f;  // rounding overshoot past +-1
  return 0.f;
}

}  // namespace

uint32_t DotRow8uScalar(const uint8_t* a, const uint8_t* b, int n) {
  uint32_t sum = 0;
  for (int i = 0; i < n; ++i) sum += static_cast<uint32_t>(a[i]) * b[i];
  return sum;
}

void RowCorrelationScalar(const RowCorrelationJob& job) {
  SumRows(job.result, job.resultStep, job.resultRows, job.resultCols, job.templRows, [&job](int y, int x, int r) {
    return DotRow8uScalar(job.templ + r * job.templStep, job.image + (y + r) * job.imageStep + x, job.templCols);
  });
}

void PairRowCorrelationScalar(const PairCorrelationJob& job) {
  const int pairsPerRow = (job.templCols + 1) / 2;
  SumRows(job.result, job.resultStep, job.resultRows, job.resultCols, job.templRows, [&](int y, int x, int r) {
    const int16_t* entry = job.pairs + (y + r) * job.pairRowStep + 2 * x;
    return PackedRowSum<2>(job.templPairs + r * pairsPerRow, job.templCols,
                           [entry](int c) { return PackedPixel<2>(entry, c); });
  });
}

void RowPairsCorrelationScalar(const RowPairsJob& job) {
  const int pairsPerRow = (job.templCols + 1) / 2;
  SumRows(job.result, job.resultStep, job.resultRows, job.resultCols, job.templRows, [&](int y, int x, int r) {
    const uint8_t* row = job.rows[y + r] + x;
    return PackedRowSum<2>(job.templPairs + r * pairsPerRow, job.templCols,
                           [row](int c) { return static_cast<uint32_t>(row[c]); });
  });
}

void ExactCorrelationScalar(const PairCorrelationJob& job) {
  SumPackedExactly<2>(job.pairs, job.pairRowStep, job.templPairs, job.templRows, job.templCols, job.result,
                      job.resultStep, job.resultRows, job.resultCols);
}

void ExactQuadCorrelationScalar(const QuadCorrelationJob& job) {
  SumPackedExactly<4>(job.quads, job.quadRowStep, job.templQuads, job.templRows, job.templCols, job.result,
                      job.resultStep, job.resultRows, job.resultCols);
}

void NormaliseRowScalar(const float* raw, const double* sums, const double* squareSums, const NormalisationTerms& terms,
                        int n, float* out) {
  for (int x = 0; x < n; ++x) out[x] = NormaliseCell(raw[x], sums[x], squareSums[x], terms);
}

}  // namespace templateMatching
