// The vector kernels of the search, written once for the native vector width
// of the translation unit that includes this file: 128 bits in the baseline
// build, 256 with AVX2. Each including file names its own namespace
// (CORVINA_KERNEL_NAMESPACE) and includes OpenCV's intrinsics first; the
// kernels use nothing with external linkage but the scalar references, so
// no code built for one instruction set can stand in for another's.
//
// Every kernel computes exact integer sums, so its results do not depend on
// the vector width: each equals its scalar reference bit for bit.
#ifndef CORVINA_KERNEL_NAMESPACE
#error "define CORVINA_KERNEL_NAMESPACE before including search_kernels.simd.h"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "matching/kernels/kernel_sets.h"
#include "matching/kernels/warp_kernels.simd.h"

namespace templateMatching {
namespace CORVINA_KERNEL_NAMESPACE {
namespace {

#if CV_SIMD
using UInt8 = cv::v_uint8;
using Int16 = cv::v_int16;
using UInt32 = cv::v_uint32;
using Int32 = cv::v_int32;
using Float32 = cv::v_float32;

#ifdef CORVINA_DOT_ACCUMULATE
// Byte form of the row kernel, for sets with a byte dot-product instruction
// (CORVINA_DOT_ACCUMULATE: acc + the dot products of four neighbouring bytes
// of a and b, per lane, and CORVINA_LANE_SUMS: the lane sums of four vectors
// as the four lanes of one): every cell the float sum, in row order, of the
// exact integer dot products of the template rows with the image rows under
// them.
void RowCorrelation(const RowCorrelationJob& job) {
  constexpr int lanes = UInt8::nlanes;
  static_assert(UInt32::nlanes == 4, "four placements make one vector of sums");
  const int w = job.templCols;
  const int vectorWidth = w - w % lanes;
  for (int y = 0; y < job.resultRows; ++y) {
    float* out = job.result + y * job.resultStep;
    for (int x = 0; x < job.resultCols; x += 4) {
      // A last group of fewer than four placements repeats its last one, so
      // that every read stays inside the image rows; the repeats are dropped.
      const int placements = job.resultCols - x < 4 ? job.resultCols - x : 4;
      int offset[4];
      for (int j = 0; j < 4; ++j) offset[j] = x + (j < placements ? j : placements - 1);
      Float32 cells = cv::vx_setzero_f32();
      // The job's fields held in locals, the rows' pointers advanced: the
      // compiler would otherwise read them from the job again every row.
      const uint8_t* t = job.templ;
      const uint8_t* row = job.image + y * job.imageStep;
      const size_t templStep = job.templStep, imageStep = job.imageStep;
      for (int r = 0; r < job.templRows; ++r, t += templStep, row += imageStep) {
        UInt32 s0 = cv::vx_setzero_u32(), s1 = s0, s2 = s0, s3 = s0;
        for (int c = 0; c < vectorWidth; c += lanes) {
          const UInt8 tv = cv::vx_load(t + c);
          s0 = CORVINA_DOT_ACCUMULATE(tv, cv::vx_load(row + offset[0] + c), s0);
          s1 = CORVINA_DOT_ACCUMULATE(tv, cv::vx_load(row + offset[1] + c), s1);
          s2 = CORVINA_DOT_ACCUMULATE(tv, cv::vx_load(row + offset[2] + c), s2);
          s3 = CORVINA_DOT_ACCUMULATE(tv, cv::vx_load(row + offset[3] + c), s3);
        }
        UInt32 sums = CORVINA_LANE_SUMS(s0, s1, s2, s3);
        if (vectorWidth < w) {
          uint32_t lanesums[4];
          cv::v_store(lanesums, sums);
          for (int j = 0; j < 4; ++j) {
            lanesums[j] += DotRow8uScalar(t + vectorWidth, row + offset[j] + vectorWidth, w - vectorWidth);
          }
          sums = cv::vx_load(lanesums);
        }
        // Row sums of templates up to kRowCorrelationMaxWidth wide stay below
        // 2^31: their signed conversion is the unsigned one.
        cells += cv::v_cvt_f32(cv::v_reinterpret_as_s32(sums));
      }
      float values[4];
      cv::v_store(values, cells);
      for (int j = 0; j < placements; ++j) out[x + j] = values[j];
    }
  }
}
#endif

// Every cell of a block of accumulators set to `value`.
template <typename Vector, int Rows, int Groups>
inline void FillBlock(Vector (&cells)[Rows][Groups], const Vector& value) {
  for (int i = 0; i < Rows; ++i) {
    for (int k = 0; k < Groups; ++k) cells[i][k] = value;
  }
}

#ifndef CORVINA_DOT_ACCUMULATE
// The pair-image blocks, for the sets without a byte dot product.
#if CV_NEON
// Sums of products of pixel pairs with template pairs, in the two halves of
// v_mul_expand: NEON multiplies and adds each half in one instruction
// (smlal, smlal2), where its v_dotprod unzips the pairs first. Lanes 2j and
// 2j + 1 of the halves in turn hold the two columns of placement j.
struct PairSums {
  Int32 low, high;
};
inline void Clear(PairSums& sums) { sums.low = sums.high = cv::vx_setzero_s32(); }
inline void MultiplyAdd(PairSums& sums, const Int16& pixels, const Int16& coefficients) {
  Int32 low, high;
  cv::v_mul_expand(pixels, coefficients, low, high);
  sums.low += low;
  sums.high += high;
}
// The sums of each placement: its two columns added.
inline Int32 PlacementSums(const PairSums& sums) {
  int32_t lanes[2 * Int32::nlanes];
  cv::v_store(lanes, sums.low);
  cv::v_store(lanes + Int32::nlanes, sums.high);
  Int32 first, second;
  cv::v_load_deinterleave(lanes, first, second);
  return first + second;
}
#else
// A lane of placements, the two products of each pair added at once.
using PairSums = Int32;
inline void Clear(PairSums& sums) { sums = cv::vx_setzero_s32(); }
inline void MultiplyAdd(PairSums& sums, const Int16& pixels, const Int16& coefficients) {
  sums += cv::v_dotprod(pixels, coefficients);
}
inline Int32 PlacementSums(const PairSums& sums) { return sums; }
#endif

template <int Rows, int Groups>
inline void ClearBlock(PairSums (&sums)[Rows][Groups]) {
  for (int i = 0; i < Rows; ++i) {
    for (int k = 0; k < Groups; ++k) Clear(sums[i][k]);
  }
}

// The sums of one template row for Groups * Int32::nlanes neighbouring
// placements in each of Rows neighbouring rows of placements, whose pair rows
// start at `row` and rowStep values apart, one accumulator per group and row.
// The rows of one block give independent accumulators that share each
// coefficient, so that a block of a single group is not bound by the latency
// of one chain of additions.
template <int Groups, int Rows>
inline void AccumulateRow(const int16_t* row, size_t rowStep, const uint32_t* rowPairs, int pairsPerRow,
                          PairSums (&acc)[Rows][Groups]) {
  constexpr int pairLanes = Int16::nlanes;
  for (int p = 0; p < pairsPerRow; ++p, row += 4) {
    const Int16 coefficients = cv::v_reinterpret_as_s16(cv::vx_setall_u32(rowPairs[p]));
    for (int i = 0; i < Rows; ++i) {
      for (int k = 0; k < Groups; ++k) {
        MultiplyAdd(acc[i][k], cv::vx_load(row + i * rowStep + pairLanes * k), coefficients);
      }
    }
  }
}

// Whole-template sums of a block: every row's sums added in 32 bits.
template <int Groups, int Rows>
struct ExactBlock {
  static void Run(const int16_t* rows, size_t rowStep, const uint32_t* pairs, int pairsPerRow, int h, float* values,
                  size_t valueStep) {
    PairSums acc[Rows][Groups];
    ClearBlock(acc);
    for (int r = 0; r < h; ++r) {
      AccumulateRow<Groups, Rows>(rows + r * rowStep, rowStep, pairs + r * pairsPerRow, pairsPerRow, acc);
    }
    // Sums of at most 256 products of bytes stay below 2^24: exact in float.
    for (int i = 0; i < Rows; ++i) {
      for (int k = 0; k < Groups; ++k)
        cv::v_store(values + i * valueStep + Int32::nlanes * k, cv::v_cvt_f32(PlacementSums(acc[i][k])));
    }
  }
};

// Row-sum form of a block: each row's exact sums converted to float and
// added in row order, lane by lane as the scalar reference adds them.
template <int Groups, int Rows>
struct RowSumBlock {
  static void Run(const int16_t* rows, size_t rowStep, const uint32_t* pairs, int pairsPerRow, int h, float* values,
                  size_t valueStep) {
    Float32 cells[Rows][Groups];
    FillBlock(cells, cv::vx_setzero_f32());
    for (int r = 0; r < h; ++r) {
      PairSums acc[Rows][Groups];
      ClearBlock(acc);
      AccumulateRow<Groups, Rows>(rows + r * rowStep, rowStep, pairs + r * pairsPerRow, pairsPerRow, acc);
      for (int i = 0; i < Rows; ++i) {
        for (int k = 0; k < Groups; ++k) cells[i][k] += cv::v_cvt_f32(PlacementSums(acc[i][k]));
      }
    }
    for (int i = 0; i < Rows; ++i) {
      for (int k = 0; k < Groups; ++k) cv::v_store(values + i * valueStep + Int32::nlanes * k, cells[i][k]);
    }
  }
};

#else
// Whole-template sums of a block over the quad image: a lane of placements
// per dot product of four template columns, every row's sums added in 32
// bits. Placement x meets template quad q in the image quad x + 4 q.
template <int Groups, int Rows>
struct QuadExactBlock {
  static void Run(const uint8_t* rows, size_t rowStep, const uint32_t* quads, int quadsPerRow, int h, float* values,
                  size_t valueStep) {
    constexpr int groupBytes = 4 * UInt32::nlanes;
    UInt32 acc[Rows][Groups];
    FillBlock(acc, cv::vx_setzero_u32());
    for (int r = 0; r < h; ++r) {
      const uint8_t* row = rows + r * rowStep;
      const uint32_t* rowQuads = quads + r * quadsPerRow;
      for (int q = 0; q < quadsPerRow; ++q, row += groupBytes) {
        const UInt8 coefficients = cv::v_reinterpret_as_u8(cv::vx_setall_u32(rowQuads[q]));
        for (int i = 0; i < Rows; ++i) {
          for (int k = 0; k < Groups; ++k) {
            acc[i][k] =
                CORVINA_DOT_ACCUMULATE(cv::vx_load(row + i * rowStep + groupBytes * k), coefficients, acc[i][k]);
          }
        }
      }
    }
    // Sums of at most 256 products of bytes stay below 2^24: exact in float.
    for (int i = 0; i < Rows; ++i) {
      for (int k = 0; k < Groups; ++k) {
        cv::v_store(values + i * valueStep + UInt32::nlanes * k, cv::v_cvt_f32(cv::v_reinterpret_as_s32(acc[i][k])));
      }
    }
  }
};
#endif

// Rows of placements a whole block of four groups takes at once. With AVX2,
// two rows, whose eight accumulators share each broadcast template pair,
// measured faster than one; with SSE2 slower. The dot-product blocks take
// two, which halves their broadcasts; the baseline's pair sums on NEON,
// sixteen accumulators over two rows, cost more instructions than one row.
#if CV_AVX2 || defined(CORVINA_DOT_ACCUMULATE)
constexpr int kWholeBlockRows = 2;
#else
constexpr int kWholeBlockRows = 1;
#endif

// An image as the block kernels read it: the values of placement x of row y
// start at data + y rowStep + perPlacement x, and the template's
// coefficients come `perRow` a row.
template <typename Value>
struct BlockImage {
  const Value* data;
  size_t rowStep;
  int perPlacement;
  const uint32_t* coefficients;
  int perRow;
};

// Block<Groups, Rows> for a block of `groups` groups and `rows` rows of
// placements (groups * rows at most 4, or kWholeBlockRows of four groups).
template <template <int, int> class Block, typename Value>
void RunBlock(int groups, int rows, const Value* start, const BlockImage<Value>& image, int h, float* values,
              size_t valueStep) {
  const size_t step = image.rowStep;
  const uint32_t* c = image.coefficients;
  const int n = image.perRow;
  switch (groups * 4 + rows) {
#if CV_AVX2 || defined(CORVINA_DOT_ACCUMULATE)
    case 4 * 4 + 2: Block<4, 2>::Run(start, step, c, n, h, values, valueStep); break;
#endif
    case 4 * 1 + 1: Block<1, 1>::Run(start, step, c, n, h, values, valueStep); break;
    case 4 * 1 + 2: Block<1, 2>::Run(start, step, c, n, h, values, valueStep); break;
    case 4 * 1 + 3: Block<1, 3>::Run(start, step, c, n, h, values, valueStep); break;
    case 4 * 1 + 4: Block<1, 4>::Run(start, step, c, n, h, values, valueStep); break;
    case 4 * 2 + 1: Block<2, 1>::Run(start, step, c, n, h, values, valueStep); break;
    case 4 * 2 + 2: Block<2, 2>::Run(start, step, c, n, h, values, valueStep); break;
    case 4 * 3 + 1: Block<3, 1>::Run(start, step, c, n, h, values, valueStep); break;
    default: Block<4, 1>::Run(start, step, c, n, h, values, valueStep); break;
  }
}

// A block kernel: blocks of 4 * Int32::nlanes placements, the last one of a
// row computing only the groups it needs. A whole block takes
// kWholeBlockRows rows of placements at once; a block of fewer groups takes
// as many rows as keep four accumulators busy: the whole of a map no wider
// than one group (the refinement's), the last block of a wider one.
template <template <int, int> class Block, typename Value>
void BlockKernel(const BlockImage<Value>& image, int templRows, float* result, size_t resultStep, int resultRows,
                 int resultCols) {
  constexpr int group = Int32::nlanes;
  constexpr int block = 4 * group;
  float values[4 * block];
  for (int x = 0; x < resultCols; x += block) {
    const int left = resultCols - x;
    const int groups = (left < block ? left + group - 1 : block) / group;
    const int count = left < block ? left : block;
    const int rowsPerStep = count == block ? kWholeBlockRows : 4 / groups;
    for (int y = 0; y < resultRows; y += rowsPerStep) {
      const int rows = resultRows - y < rowsPerStep ? resultRows - y : rowsPerStep;
      const Value* start = image.data + y * image.rowStep + image.perPlacement * static_cast<size_t>(x);
      float* out = result + y * resultStep + x;
      if (count == block) {
        // Whole blocks are stored in place.
        RunBlock<Block>(groups, rows, start, image, templRows, out, resultStep);
        continue;
      }
      RunBlock<Block>(groups, rows, start, image, templRows, values, block);
      for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < count; ++j) out[i * resultStep + j] = values[i * block + j];
      }
    }
  }
}

#ifdef CORVINA_DOT_ACCUMULATE
// The exact kernel of the sets with a byte dot product, over the quad image:
// four bytes a placement.
void ExactQuadCorrelation(const QuadCorrelationJob& job) {
  const BlockImage<uint8_t> image{job.quads, job.quadRowStep, 4, job.templQuads, (job.templCols + 3) / 4};
  BlockKernel<QuadExactBlock>(image, job.templRows, job.result, job.resultStep, job.resultRows, job.resultCols);
}
#else
// A pair kernel: a block kernel over the pair image, two values a placement.
template <template <int, int> class Block>
void PairKernel(const PairCorrelationJob& job) {
  const BlockImage<int16_t> image{job.pairs, job.pairRowStep, 2, job.templPairs, (job.templCols + 1) / 2};
  BlockKernel<Block>(image, job.templRows, job.result, job.resultStep, job.resultRows, job.resultCols);
}

void ExactCorrelation(const PairCorrelationJob& job) { PairKernel<ExactBlock>(job); }
#endif

#if !CV_AVX2 && !defined(CORVINA_DOT_ACCUMULATE)
// The row-sum kernel of the sets without AVX2, over the pair image: a map
// row of the refinement takes two groups of four placements, and blocks of
// them sharing each broadcast template pair measured faster with SSE2 than
// pairs formed from the rows (AVX2's form below), whose broadcasts serve one
// multiply-add each.
void PairRowCorrelation(const PairCorrelationJob& job) { PairKernel<RowSumBlock>(job); }
#endif

#if CV_AVX2
// The pixel pairs (p[x], p[x + 1]) for x = 0 .. 7, as the two 16-bit halves
// of each lane; reads 16 bytes.
inline Int16 PixelPairs(const uint8_t* p) {
  const __m128i order = _mm_setr_epi8(0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8);
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return Int16(_mm256_cvtepu8_epi16(_mm_shuffle_epi8(bytes, order)));
}

// One image row's exact sums against Count template rows, added to the
// float cells of Count neighbouring rows of placements: the row's pixel
// pairs are formed once and meet the template row of each placement row,
// the first at `coefficients` and each next one a template row higher.
template <int Count>
void AddRowSums(const uint8_t* pixels, const uint32_t* coefficients, int pairsPerRow, Float32* cells) {
  Int32 acc[Count];
  for (int i = 0; i < Count; ++i) acc[i] = cv::vx_setzero_s32();
  int p = 0;
  // Two pairs a step, added together before the accumulator.
  for (; p + 2 <= pairsPerRow; p += 2) {
    const Int16 first = PixelPairs(pixels + 2 * p), second = PixelPairs(pixels + 2 * p + 2);
    const uint32_t* column = coefficients + p;
    for (int i = 0; i < Count; ++i, column -= pairsPerRow) {
      acc[i] += cv::v_dotprod(first, cv::v_reinterpret_as_s16(cv::vx_setall_u32(column[0]))) +
                cv::v_dotprod(second, cv::v_reinterpret_as_s16(cv::vx_setall_u32(column[1])));
    }
  }
  if (p < pairsPerRow) {
    const Int16 pairs = PixelPairs(pixels + 2 * p);
    const uint32_t* column = coefficients + p;
    for (int i = 0; i < Count; ++i, column -= pairsPerRow) {
      acc[i] += cv::v_dotprod(pairs, cv::v_reinterpret_as_s16(cv::vx_setall_u32(*column)));
    }
  }
  for (int i = 0; i < Count; ++i) cells[i] += cv::v_cvt_f32(acc[i]);
}

// Rows of placements a pass of the row-sum kernel computes.
constexpr int kPassRows = 7;

// `rows` (at most kPassRows) neighbouring rows of placements from y0,
// Int32::nlanes of them from x0, into `cells`, a row of lanes per row of
// placements. Image row y0 + j serves template row j - y of every placement
// row y that has one, so each cell takes its row sums in template row order.
void RowPairsPass(const RowPairsJob& job, int x0, int y0, int rows, float* cells) {
  constexpr int lanes = Int32::nlanes;
  const int pairsPerRow = (job.templCols + 1) / 2;
  Float32 sums[kPassRows];
  for (int y = 0; y < rows; ++y) sums[y] = cv::vx_setzero_f32();
  for (int j = 0; j < job.templRows + rows - 1; ++j) {
    // Placement rows first .. last have a template row j - y.
    const int first = j - job.templRows + 1 > 0 ? j - job.templRows + 1 : 0;
    const int last = j < rows - 1 ? j : rows - 1;
    const uint8_t* pixels = job.rows[y0 + j] + x0;
    const uint32_t* coefficients = job.templPairs + static_cast<ptrdiff_t>(j - first) * pairsPerRow;
    Float32* out = sums + first;
    switch (last - first + 1) {
      case 1: AddRowSums<1>(pixels, coefficients, pairsPerRow, out); break;
      case 2: AddRowSums<2>(pixels, coefficients, pairsPerRow, out); break;
      case 3: AddRowSums<3>(pixels, coefficients, pairsPerRow, out); break;
      case 4: AddRowSums<4>(pixels, coefficients, pairsPerRow, out); break;
      case 5: AddRowSums<5>(pixels, coefficients, pairsPerRow, out); break;
      case 6: AddRowSums<6>(pixels, coefficients, pairsPerRow, out); break;
      default: AddRowSums<kPassRows>(pixels, coefficients, pairsPerRow, out); break;
    }
  }
  for (int y = 0; y < rows; ++y) cv::v_store(cells + y * lanes, sums[y]);
}

// The row-sum kernel: passes of up to kPassRows rows of placements, a lane of
// placements wide; a map's last pass starts higher when fewer rows are left,
// computing some again to the same bytes. A group's lanes past the map read
// pixels of the slack and are dropped.
void RowPairsCorrelation(const RowPairsJob& job) {
  constexpr int lanes = Int32::nlanes;
  float cells[kPassRows * lanes];
  const int rows = job.resultRows < kPassRows ? job.resultRows : kPassRows;
  for (int x0 = 0; x0 < job.resultCols; x0 += lanes) {
    const int count = job.resultCols - x0 < lanes ? job.resultCols - x0 : lanes;
    for (int y = 0; y < job.resultRows; y += rows) {
      const int y0 = y < job.resultRows - rows ? y : job.resultRows - rows;
      RowPairsPass(job, x0, y0, rows, cells);
      for (int i = 0; i < rows; ++i) {
        float* out = job.result + (y0 + i) * job.resultStep + x0;
        for (int k = 0; k < count; ++k) out[k] = cells[i * lanes + k];
      }
    }
  }
}

#endif
#endif

#if CV_SIMD_64F
// NormaliseRowScalar a vector of cells a step, every branch computed and
// selected: the same IEEE operations in the same order, so the same bytes.
void NormaliseRow(const float* raw, const double* sums, const double* squareSums, const NormalisationTerms& terms,
                  int n, float* out) {
  using Float64 = cv::v_float64;
  constexpr int lanes = Float64::nlanes;
  const Float64 zero = cv::vx_setzero_f64(), half = cv::vx_setall_f64(0.5);
  const Float64 flatFraction = cv::vx_setall_f64(kFlatFraction), overshoot = cv::vx_setall_f64(1.125);
  const Float64 one = cv::vx_setall_f64(1.0), minusOne = cv::vx_setall_f64(-1.0);
  const Float64 invArea = cv::vx_setall_f64(terms.invArea), norm = cv::vx_setall_f64(terms.norm);
  const Float64 mean = cv::vx_setall_f64(terms.mean);
  int x = 0;
  for (; x + lanes <= n; x += lanes) {
    const Float64 s = cv::vx_load(sums + x), q = cv::vx_load(squareSums + x);
    const Float64 variance = cv::v_max(q - invArea * s * s, zero);
    const Float64 flatLimit = cv::v_min(half, q * flatFraction);
    const Float64 denom = cv::v_sqrt(variance) * norm;
    const Float64 num = cv::v_cvt_f64(cv::vx_load_low(raw + x)) - mean * s;
    const Float64 size = cv::v_abs(num);
    const Float64 clamped = cv::v_select(num > zero, one, minusOne);
    Float64 value = cv::v_select(size < denom * overshoot, clamped, zero);
    value = cv::v_select(size < denom, num / denom, value);
    value = cv::v_select(variance <= flatLimit, zero, value);
    cv::v_store_low(out + x, cv::v_cvt_f32(value));
  }
  NormaliseRowScalar(raw + x, sums + x, squareSums + x, terms, n - x, out + x);
}
#endif

}  // namespace

// The kernels of this instruction set.
KernelSet Kernels() {
  KernelSet set;
#if CV_SIMD
  set.pairBlock = 4 * Int32::nlanes;
#ifdef CORVINA_DOT_ACCUMULATE
  set.rowCorrelation = RowCorrelation;
#elif CV_AVX2
  set.rowSumsInput = RowSumsInput::kRowPairs;
  set.rowPairsCorrelation = RowPairsCorrelation;
#else
  set.rowSumsInput = RowSumsInput::kPairImage;
  set.pairRowCorrelation = PairRowCorrelation;
#endif
#ifdef CORVINA_DOT_ACCUMULATE
  set.exactOnQuads = true;
  set.exactQuadCorrelation = ExactQuadCorrelation;
#else
  set.exactCorrelation = ExactCorrelation;
#endif
  set.warp = Warp;
#endif
#if CV_SIMD_64F
  set.normaliseRow = NormaliseRow;
#endif
  return set;
}

}  // namespace CORVINA_KERNEL_NAMESPACE
}  // namespace templateMatching
