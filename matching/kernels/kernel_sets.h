// The search's kernels: a table per instruction set
// (utils/instruction_sets/instruction_sets.h), every slot the scalar
// reference unless the set has a vector form of it. Every set gives the same
// bytes as the scalar references.
#ifndef CORVINA_KERNEL_SETS_H
#define CORVINA_KERNEL_SETS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "utils/instruction_sets/instruction_sets.h"

namespace templateMatching {

using corvina_internal::InstructionSet;

// Dot product of two 8-bit rows, exact in 32 bits.
uint32_t DotRow8uScalar(const uint8_t* a, const uint8_t* b, int n);

// Raw correlation of a template over an image, byte form: result cells are
// float sums of exact row sums (templates up to kRowCorrelationMaxWidth
// wide). Steps are in elements.
struct RowCorrelationJob {
  const uint8_t* image;
  size_t imageStep;
  const uint8_t* templ;
  size_t templStep;
  int templRows, templCols;
  float* result;
  size_t resultStep;
  int resultRows, resultCols;
};

// Raw correlation over a pair image: row r holds (I[r][x], I[r][x+1]) for
// every x and zero pairs past the row far enough for the last block of
// pairBlock placements to read. The template comes as its column pairs
// t[c] | t[c+1] << 16 row by row, (templCols + 1) / 2 a row, an odd width
// pairing its last column with 0.
struct PairCorrelationJob {
  const int16_t* pairs;
  size_t pairRowStep;  // int16 values per pair row
  const uint32_t* templPairs;
  int templRows, templCols;
  float* result;
  size_t resultStep;
  int resultRows, resultCols;
};

// Raw correlation over a quad image, for sets with a byte dot product: row r
// holds the four pixels (I[r][x], I[r][x+1], I[r][x+2], I[r][x+3]) of every
// x, bytes past the row zero, far enough for the last block of pairBlock
// placements to read. The template comes as its column quads
// t[c] | t[c+1] << 8 | t[c+2] << 16 | t[c+3] << 24 row by row,
// (templCols + 3) / 4 a row, columns past the width zero.
struct QuadCorrelationJob {
  const uint8_t* quads;
  size_t quadRowStep;  // bytes per quad row
  const uint32_t* templQuads;
  int templRows, templCols;
  float* result;
  size_t resultStep;
  int resultRows, resultCols;
};

// Raw correlation of a template over byte rows, row-sum form, for the
// kernel that forms the pixel pairs of each row as it reads it: every row is
// readable for kRowPairsSlack bytes past its end; the template comes as its
// column pairs (as in PairCorrelationJob).
constexpr int kRowPairsSlack = 32;
struct RowPairsJob {
  const uint8_t* const* rows;
  const uint32_t* templPairs;
  int templRows, templCols;
  float* result;
  size_t resultStep;
  int resultRows, resultCols;
};

// The template's statistics in the Pearson normalisation.
struct NormalisationTerms {
  double mean, invArea, norm;
};

// Ten times FLT_EPSILON: windows whose variance is at most this share of their
// square sum are too flat to normalise against rounding noise.
constexpr double kFlatFraction = 1.1920928955078125e-6;

// Coefficients of n placements from their raw correlations and window sums;
// `out` may be `raw`.
void NormaliseRowScalar(const float* raw, const double* sums, const double* squareSums, const NormalisationTerms& terms,
                        int n, float* out);

// A source image as the warp reads it. With `quads`, pixel (x, y) of every
// row but the last has its four taps (x, y), (x + 1, y), (x, y + 1),
// (x + 1, y + 1) in bytes 4 (y cols + x) to 4 (y cols + x) + 3 there, for
// vector kernels to read with one load per pixel.
struct WarpSource {
  const uint8_t* data;
  size_t step;
  int cols, rows;
  const uint8_t* quads = nullptr;
};

// The bilinear warp of a whole destination: column terms dx, dy and, per
// row, row terms rowX, rowY of the source position in 1/1024 pixel.
struct WarpJob {
  WarpSource source;
  const int32_t* dx;
  const int32_t* dy;
  const int32_t* rowX;
  const int32_t* rowY;
  int width, height;
  uint8_t border;
  uint8_t* out;
  size_t outStep;
};

// The scalar references of the slots below, by job, each beside its body
// (<body>_scalar.cpp).
void RowCorrelationScalar(const RowCorrelationJob& job);
void PairRowCorrelationScalar(const PairCorrelationJob& job);
void RowPairsCorrelationScalar(const RowPairsJob& job);
void ExactCorrelationScalar(const PairCorrelationJob& job);
void ExactQuadCorrelationScalar(const QuadCorrelationJob& job);
void WarpScalar(const WarpJob& job);
int PyramidRowSumsScalar(const uint8_t* src, int n, int first, int last, uint16_t* out);
int PyramidColumnSumsScalar(const uint16_t* const rows[5], int last, uint8_t* dst);

// What the row sums' kernel reads, as suits the instruction set: the image's
// rows, its pair image or its rows with the pairs formed as read.
enum class RowSumsInput { kImageRows, kPairImage, kRowPairs };

struct KernelSet {
  const char* name = "scalar";
  int pairBlock = 1;  // placements the pair-image kernels compute together
  RowSumsInput rowSumsInput = RowSumsInput::kImageRows;
  void (*rowCorrelation)(const RowCorrelationJob&) = RowCorrelationScalar;
  void (*pairRowCorrelation)(const PairCorrelationJob&) = PairRowCorrelationScalar;
  void (*rowPairsCorrelation)(const RowPairsJob&) = RowPairsCorrelationScalar;
  // Whole-template exact sums (templates up to 256 pixels), over the pair
  // image or, for sets with a byte dot product, the quad image.
  bool exactOnQuads = false;
  void (*exactCorrelation)(const PairCorrelationJob&) = ExactCorrelationScalar;
  void (*exactQuadCorrelation)(const QuadCorrelationJob&) = ExactQuadCorrelationScalar;
  void (*normaliseRow)(const float* raw, const double* sums, const double* squareSums, const NormalisationTerms& terms,
                       int n, float* out) = NormaliseRowScalar;
  void (*warp)(const WarpJob&) = WarpScalar;
  // The pyramid's passes (PyrDown8u): row sums 1 4 6 4 1 about columns 2x of
  // a row of n pixels for the outputs in [first, last), whose taps lie inside
  // the row, and column sums of five such rows, rounded and scaled by 2^-8,
  // for the outputs in [0, last). Each returns the first output it did not
  // write; the caller's scalar reference writes the rest.
  int (*pyramidRowSums)(const uint8_t* src, int n, int first, int last, uint16_t* out) = PyramidRowSumsScalar;
  int (*pyramidColumnSums)(const uint16_t* const rows[5], int last, uint8_t* dst) = PyramidColumnSumsScalar;
};

// The table the search uses: the active set's.
const KernelSet& ActiveKernels();

// The table of every set this processor runs, the baseline first, for the
// tests.
std::vector<KernelSet> AvailableKernelSets();

}  // namespace templateMatching

#endif  // CORVINA_KERNEL_SETS_H
