// The row correlation kernel: its vector form and its scalar reference
// against exact integer row sums on every row length and tail, the rounding
// of large sums, the reuse of the result, and the 32-bit row dot product.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "matching/correlation_kernels.h"
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::RandomImage;

namespace {

// Cell by cell: the float sum of the exact integer row sums, in row order.
cv::Mat RowSumReference(const cv::Mat& image, const cv::Mat& templ) {
  cv::Mat ref(image.rows - templ.rows + 1, image.cols - templ.cols + 1, CV_32FC1);
  for (int y = 0; y < ref.rows; ++y) {
    for (int x = 0; x < ref.cols; ++x) {
      float cell = 0.f;
      for (int r = 0; r < templ.rows; ++r) {
        uint64_t row = 0;
        for (int c = 0; c < templ.cols; ++c) row += uint64_t{templ.at<uint8_t>(r, c)} * image.at<uint8_t>(y + r, x + c);
        cell += static_cast<float>(row);
      }
      ref.at<float>(y, x) = cell;
    }
  }
  return ref;
}

}  // namespace

TEST(CrossCorrelate8u, EqualsIntegerRowSumsForEveryRowLength) {
  // Widths 1..80 leave every remainder of the 16-pixel steps several times;
  // result widths 1..9 every size of the last group of four placements.
  cv::RNG rng(61);
  std::vector<int> widths;
  for (int w = 1; w <= 80; ++w) widths.push_back(w);
  for (const int w : {127, 128, 129, 255, 1000}) widths.push_back(w);
  for (const int w : widths) {
    const int th = 1 + (w * 3) % 7;
    const int resultCols = 1 + w % 9;
    const cv::Mat templ = RandomImage(th, w, rng);
    const cv::Mat image = RandomImage(th + 2, w + resultCols - 1, rng);
    const cv::Mat ref = RowSumReference(image, templ);
    cv::Mat vec, scalar;
    CrossCorrelate8u(image, templ, vec);
    CrossCorrelate8uScalar(image, templ, scalar);
    ASSERT_EQ(vec.size(), ref.size()) << w;
    EXPECT_EQ(cv::norm(vec, ref, cv::NORM_INF), 0.0) << "vector, width " << w;
    EXPECT_EQ(cv::norm(scalar, ref, cv::NORM_INF), 0.0) << "scalar, width " << w;
  }
}

TEST(CrossCorrelate8u, LargeSumsRoundAsFloatSumsOfRowSums) {
  // Cell sums past 2^24, where the order of the float additions shows: a
  // bright 120 x 120 template (255 * 255 * 120 per row) and a random 64 x 64
  // one. Both forms must round as the float sum of the row sums.
  cv::RNG rng(62);
  struct Case {
    cv::Mat templ, image;
  } cases[] = {{cv::Mat(120, 120, CV_8UC1, cv::Scalar(255)), RandomImage(123, 125, rng, 200, 256)},
               {RandomImage(64, 64, rng), RandomImage(70, 70, rng)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templ.size());
    const cv::Mat ref = RowSumReference(c.image, c.templ);
    cv::Mat vec, scalar;
    CrossCorrelate8u(c.image, c.templ, vec);
    CrossCorrelate8uScalar(c.image, c.templ, scalar);
    EXPECT_EQ(cv::norm(vec, ref, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(scalar, ref, cv::NORM_INF), 0.0);
  }
}

TEST(CrossCorrelate8u, ReusesAResultOfTheRightShapeAndClearsIt) {
  cv::RNG rng(63);
  const cv::Mat templ = RandomImage(9, 21, rng);
  const cv::Mat image = RandomImage(15, 27, rng);
  const cv::Mat ref = RowSumReference(image, templ);
  using Kernel = void (*)(const cv::Mat&, const cv::Mat&, cv::Mat&);
  for (const Kernel kernel : {Kernel(CrossCorrelate8u), Kernel(CrossCorrelate8uScalar)}) {
    cv::Mat result(7, 7, CV_32FC1, cv::Scalar(12345.f));
    const uchar* storage = result.data;
    kernel(image, templ, result);
    EXPECT_EQ(result.data, storage);
    EXPECT_EQ(cv::norm(result, ref, cv::NORM_INF), 0.0);

    // A result of another shape or type is replaced by one of the right kind.
    for (cv::Mat other :
         {cv::Mat(7, 8, CV_32FC1, cv::Scalar(5.f)), cv::Mat(7, 7, CV_64FC1, cv::Scalar(5.0)), cv::Mat()}) {
      kernel(image, templ, other);
      ASSERT_EQ(other.type(), CV_32FC1);
      ASSERT_EQ(other.size(), cv::Size(7, 7));
      EXPECT_EQ(cv::norm(other, ref, cv::NORM_INF), 0.0);
    }
  }
}

TEST(DotRow8uScalar, SumsInThirtyTwoBitsWithoutOverflow) {
  // 65,536 products of 255 * 255 is 4,261,478,400: within uint32 range.
  const std::vector<uint8_t> ones(65536, 255);
  EXPECT_EQ(DotRow8uScalar(ones.data(), ones.data(), 65536), 4261478400u);
  EXPECT_EQ(DotRow8uScalar(ones.data(), ones.data(), 0), 0u);
}

TEST(CrossCorrelate8u, RowsAtAndPastTheSignedSumLimitStayExact) {
  // A row of 255s sums to w * 65025: below 2^31 up to kRowCorrelationMaxWidth,
  // past it one pixel later. Both sides of the limit give the exact sums.
  for (const int w : {kRowCorrelationMaxWidth - 1, kRowCorrelationMaxWidth, kRowCorrelationMaxWidth + 1,
                      kRowCorrelationMaxWidth + 17}) {
    SCOPED_TRACE(w);
    const cv::Mat templ(2, w, CV_8UC1, cv::Scalar(255));
    const cv::Mat image(2, w + 5, CV_8UC1, cv::Scalar(255));
    cv::Mat vec;
    CrossCorrelate8u(image, templ, vec);
    ASSERT_EQ(vec.size(), cv::Size(6, 1));
    const float row = static_cast<float>(uint64_t{65025} * static_cast<uint64_t>(w));
    for (int x = 0; x < vec.cols; ++x) EXPECT_EQ(vec.at<float>(0, x), row + row) << x;
  }
}
