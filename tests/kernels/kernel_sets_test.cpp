// Every kernel set the processor runs (the baseline, and AVX2 or the
// dot-product instructions where present) gives the scalar references' bytes
// for every tail length of its vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"
#include "support/guarded_buffer.h"
#include "support/test_scenes.h"
#include "utils/ingestion/kernels/contrast_kernel_sets.h"

using namespace templateMatching;
using corvina_test::RandomImage;

// One choice serves every family of kernels: each family's active table is
// the widest available set's, and each lists the available sets in order.
TEST(InstructionSets, TheWidestAvailableSetIsTheActiveOne) {
  using corvina_internal::AvailableContrastKernels;
  using corvina_internal::ContrastKernels;
  const std::vector<InstructionSet> sets = corvina_internal::AvailableInstructionSets();
  ASSERT_GE(sets.size(), 1u);
  EXPECT_EQ(sets.front(), InstructionSet::kBaseline);
  EXPECT_EQ(corvina_internal::ActiveInstructionSet(), sets.back());
  EXPECT_STREQ(ActiveKernels().name, corvina_internal::InstructionSetName(sets.back()));
  EXPECT_STREQ(corvina_internal::ActiveContrastKernels().name, corvina_internal::InstructionSetName(sets.back()));
  const std::vector<KernelSet> search = AvailableKernelSets();
  const std::vector<ContrastKernels> contrast = AvailableContrastKernels();
  ASSERT_EQ(search.size(), sets.size());
  ASSERT_EQ(contrast.size(), sets.size());
  std::printf("kernel sets:");
  for (size_t i = 0; i < sets.size(); ++i) {
    EXPECT_STREQ(search[i].name, corvina_internal::InstructionSetName(sets[i]));
    EXPECT_STREQ(contrast[i].name, corvina_internal::InstructionSetName(sets[i]));
    std::printf(" %s%s", search[i].name, contrast[i].fusedLevels ? " (fused levels)" : "");
  }
  std::printf("\n");
}

// The scalar table reads each input form of the row and exact sums through
// its scalar references, which equal the direct sums.
TEST(KernelSets, EveryInputFormOfTheScalarTableEqualsTheDirectSums) {
  cv::RNG rng(73);
  for (const RowSumsInput input : {RowSumsInput::kImageRows, RowSumsInput::kPairImage, RowSumsInput::kRowPairs}) {
    for (const bool quads : {false, true}) {
      KernelSet scalar;
      scalar.rowSumsInput = input;
      scalar.exactOnQuads = quads;
      for (int w = 1; w <= 9; ++w) {
        const int th = 1 + w % 4;
        const cv::Mat templ = RandomImage(th, w, rng);
        const cv::Mat image = RandomImage(th + 1 + w % 3, w + 2 + w % 5, rng);
        cv::Mat ours, direct;
        CrossCorrelate8u(image, templ, ours, scalar);
        CrossCorrelate8uScalar(image, templ, direct);
        ASSERT_EQ(cv::norm(ours, direct, cv::NORM_INF), 0.0)
            << "row form " << static_cast<int>(input) << ", width " << w;
        CorrelationBuffers buffers;
        CrossCorrelateExact8u(image, templ, ours, buffers, scalar);
        CrossCorrelateExact8uScalar(image, templ, direct);
        ASSERT_EQ(cv::norm(ours, direct, cv::NORM_INF), 0.0) << "exact on quads " << quads << ", width " << w;
      }
    }
  }
}

TEST(KernelSets, RowKernelEqualsTheScalarReference) {
  // Template widths 1..100 leave every remainder of 16- and 32-byte steps
  // and both parities of column pairs; result widths 1..70 every size of the
  // last group of four placements and of the last block of 16 or 32, and
  // result heights 1..9 every size of the last four rows of a map no wider
  // than one group, which the narrow maps (widths 1..9, every tenth) have.
  cv::RNG rng(71);
  for (const KernelSet& set : AvailableKernelSets()) {
    for (int w = 1; w <= 100; ++w) {
      const int th = 1 + (w * 5) % 6;
      const int resultCols = w % 10 == 0 ? 1 + (w / 10) % 9 : 1 + (w * 13) % 70;
      const int resultRows = 1 + (w * 7) % 9;
      const cv::Mat templ = RandomImage(th, w, rng);
      const cv::Mat image = RandomImage(th + resultRows - 1, w + resultCols - 1, rng);
      cv::Mat ours, scalar;
      CrossCorrelate8u(image, templ, ours, set);
      CrossCorrelate8uScalar(image, templ, scalar);
      ASSERT_EQ(ours.size(), scalar.size());
      ASSERT_EQ(cv::norm(ours, scalar, cv::NORM_INF), 0.0) << set.name << ", width " << w;
    }
  }
}

TEST(KernelSets, RowKernelOnRefinementWindowsEqualsTheScalarReference) {
  // The refinement's seven by seven maps over windows of the template plus
  // six, for templates of both parities up to past the widest vector, tall
  // and flat, with bright pixels whose large row sums round in float; each
  // window's allocation ends against an inaccessible page, so no read may
  // pass it: right at the last pixel, or kRowPairsSlack bytes of bright
  // pixels later, as GetRotatedROI leaves it. The template's pairs are made
  // by the call or given to it.
  const cv::Size templates[] = {{1, 1},   {2, 3},   {5, 4},   {8, 8},   {9, 16},  {16, 9},  {17, 17},
                                {31, 32}, {32, 32}, {33, 20}, {40, 70}, {64, 64}, {65, 63}, {100, 12}};
  cv::RNG rng(74);
  for (const KernelSet& set : AvailableKernelSets()) {
    CorrelationBuffers buffers;
    for (const cv::Size& size : templates) {
      for (const int lowest : {0, 200}) {
        for (const size_t slack : {size_t{0}, static_cast<size_t>(kRowPairsSlack)}) {
          for (const bool givenPairs : {false, true}) {
            SCOPED_TRACE(testing::Message() << set.name << ", " << size << ", pixels from " << lowest << ", slack "
                                            << slack << (givenPairs ? ", pairs given" : ""));
            const cv::Mat templ = RandomImage(size.height, size.width, rng, lowest, 256);
            const cv::Mat pixels = RandomImage(size.height + 6, size.width + 6, rng, lowest, 256);
            GuardedBuffer<uint8_t> guarded(pixels.total() + slack, true);
            ASSERT_NE(guarded.data(), nullptr);
            cv::Mat allocation(1, static_cast<int>(pixels.total() + slack), CV_8UC1, guarded.data());
            allocation.setTo(255);
            const cv::Mat window = allocation.colRange(0, static_cast<int>(pixels.total())).reshape(1, pixels.rows);
            ASSERT_EQ(BytesPastLastRow(window), slack);
            pixels.copyTo(window);
            std::vector<uint32_t> pairs(static_cast<size_t>(templ.rows) * ((templ.cols + 1) / 2));
            FillTemplatePairs(templ, pairs.data());
            cv::Mat ours, scalar;
            CrossCorrelate8u(window, templ, givenPairs ? pairs.data() : nullptr, ours, buffers, set);
            CrossCorrelate8uScalar(window, templ, scalar);
            ASSERT_EQ(ours.size(), cv::Size(7, 7));
            EXPECT_EQ(std::memcmp(ours.data, scalar.data, 49 * sizeof(float)), 0);
          }
        }
      }
    }
  }
}

TEST(KernelSets, ExactKernelEqualsTheScalarReference) {
  // Template widths 1..17 (odd and even column pairs); result widths that end
  // the last block of 16 or 32 placements at every offset, on 1..9 rows of
  // placements, which the narrow blocks take up to four at a time.
  cv::RNG rng(72);
  for (const KernelSet& set : AvailableKernelSets()) {
    CorrelationBuffers buffers;
    for (int tw = 1; tw <= 17; ++tw) {
      for (int resultCols = 1; resultCols <= 70; resultCols += 3) {
        const int th = 1 + (tw * 7 + resultCols) % 15;
        const cv::Mat templ = RandomImage(th, tw, rng);
        const cv::Mat image = RandomImage(th + resultCols % 9, tw + resultCols - 1, rng);
        cv::Mat ours, scalar;
        CrossCorrelateExact8u(image, templ, ours, buffers, set);
        CrossCorrelateExact8uScalar(image, templ, scalar);
        ASSERT_EQ(ours.size(), scalar.size());
        ASSERT_EQ(cv::norm(ours, scalar, cv::NORM_INF), 0.0)
            << set.name << " " << tw << "x" << th << " in " << image.size();
      }
    }
  }
}

TEST(KernelSets, ExactKernelKeepsTheLargestSumsExact) {
  // Templates of the largest area, bright pixels over bright images: sums
  // up to 256 * 255 * 255, just below 2^24, over maps of whole blocks of two
  // rows with an odd row left, and the tall and wide shapes of that area.
  const cv::Size templates[] = {{16, 16}, {8, 32}, {32, 8}, {256, 1}, {1, 256}};
  cv::RNG rng(75);
  for (const KernelSet& set : AvailableKernelSets()) {
    CorrelationBuffers buffers;
    for (const cv::Size& size : templates) {
      SCOPED_TRACE(testing::Message() << set.name << ", " << size);
      const cv::Mat templ = RandomImage(size.height, size.width, rng, 240, 256);
      const cv::Mat image = RandomImage(size.height + 6, size.width + 36, rng, 240, 256);
      cv::Mat ours, scalar;
      CrossCorrelateExact8u(image, templ, ours, buffers, set);
      CrossCorrelateExact8uScalar(image, templ, scalar);
      ASSERT_EQ(ours.size(), scalar.size());
      EXPECT_EQ(std::memcmp(ours.data, scalar.data, ours.total() * sizeof(float)), 0);
    }
    // All pixels 255: every cell is the largest sum itself.
    const cv::Mat white(40, 40, CV_8UC1, cv::Scalar(255));
    cv::Mat ours;
    CrossCorrelateExact8u(white, white(cv::Rect(0, 0, 16, 16)).clone(), ours, buffers, set);
    EXPECT_EQ(cv::countNonZero(ours != 256.f * 255 * 255), 0) << set.name;
  }
}

TEST(KernelSets, WarpEqualsTheLibrary) {
  // Destination widths 1..40 leave every tail of four and eight pixels; the
  // turns put groups wholly inside, wholly outside and across the edges.
  cv::RNG rng(73);
  const cv::Mat src = corvina_test::TexturedScene(60, 50, 4);
  for (const KernelSet& set : AvailableKernelSets()) {
    for (int width = 1; width <= 40; ++width) {
      const double angle = rng.uniform(-180.0, 180.0);
      cv::Matx23d m = cv::getRotationMatrix2D(cv::Point2f(24.6f, 29.3f), angle, 1.0);
      m(0, 2) += rng.uniform(-20.0, 20.0);
      m(1, 2) += rng.uniform(-20.0, 20.0);
      const cv::Size size(width, 30 + width % 7);
      const uint8_t border = static_cast<uint8_t>(width % 2 ? 255 : 0);
      cv::Mat library, ours;
      cv::warpAffine(src, library, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(border));
      cv::bitwise_not(library, ours);  // a pixel left unwritten differs
      WarpAffineLinear8u(src, ours, m, size, border, set);
      ASSERT_EQ(cv::countNonZero(ours != library), 0) << set.name << ", width " << width << ", angle " << angle;
    }
  }
}

TEST(KernelSets, NormalisationEqualsTheScalarReferenceOnEveryBranchAndTailLength) {
  // Cells of every kind in turn (flat windows, coefficients inside +-1,
  // rounding overshoot clamped to +-1, far overshoot zeroed), over rows of
  // every length up to twice the widest vector.
  const NormalisationTerms terms{117.25, 1.0 / 256, 1811.5};
  cv::RNG rng(82);
  for (const KernelSet& set : AvailableKernelSets()) {
    for (int n = 0; n <= 17; ++n) {
      SCOPED_TRACE(testing::Message() << set.name << ", " << n);
      std::vector<float> raw(n), vector(n), scalar(n);
      std::vector<double> sums(n), squares(n);
      for (int x = 0; x < n; ++x) {
        const double s = rng.uniform(0, 256 * 255);
        const int kind = (x + n) % 5;
        // A flat window has q = s^2 / area, plus a little below the flat limit.
        const double q = kind == 0 ? s * s / 256 + rng.uniform(0.0, 0.4) : s * s / 256 + rng.uniform(1e3, 1e6);
        const double denom = std::sqrt(std::max(q - s * s / 256, 0.0)) * terms.norm;
        const double factor = kind == 1 ? rng.uniform(-0.999, 0.999) : kind == 2 ? 1.0625 : kind == 3 ? -1.0625 : 1.25;
        raw[x] = static_cast<float>(terms.mean * s + factor * denom);
        sums[x] = s, squares[x] = q;
      }
      set.normaliseRow(raw.data(), sums.data(), squares.data(), terms, n, vector.data());
      NormaliseRowScalar(raw.data(), sums.data(), squares.data(), terms, n, scalar.data());
      for (int x = 0; x < n; ++x) ASSERT_EQ(std::memcmp(&vector[x], &scalar[x], sizeof(float)), 0) << x;
      // In place, as the search calls it.
      set.normaliseRow(raw.data(), sums.data(), squares.data(), terms, n, raw.data());
      for (int x = 0; x < n; ++x) ASSERT_EQ(std::memcmp(&raw[x], &scalar[x], sizeof(float)), 0) << x;
    }
  }
}
