// The search's pyramid gives the bytes of cv::pyrDown and cv::buildPyramid
// with the default border, in its vector form and its scalar reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "matching/pattern_matching.h"
#include "support/guarded_buffer.h"
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::RandomImage;

namespace {

// Sides of one and two pixels, odd and even sides, rows shorter and longer
// than a vector of either width, wide and tall images.
const cv::Size kSizes[] = {{1, 1},   {2, 1},   {1, 2},   {2, 2},    {3, 3},    {3, 1},   {1, 5},    {4, 7},
                           {5, 4},   {17, 2},  {2, 17},  {18, 9},   {19, 19},  {33, 34}, {35, 6},   {36, 37},
                           {64, 64}, {65, 63}, {99, 98}, {1000, 5}, {5, 1000}, {449, 3}, {448, 448}};

// Content: random, all black, all white, and a checkerboard of 0 and 255
// that gives the largest sums next to the smallest.
cv::Mat Content(cv::Size size, int kind, cv::RNG& rng) {
  switch (kind) {
    case 0: return RandomImage(size.height, size.width, rng);
    case 1: return cv::Mat(size, CV_8UC1, cv::Scalar(0));
    case 2: return cv::Mat(size, CV_8UC1, cv::Scalar(255));
    default: {
      cv::Mat board(size, CV_8UC1);
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) board.at<uint8_t>(y, x) = ((x + y) % 2) * 255;
      }
      return board;
    }
  }
}

std::string Describe(cv::Size size, int kind) {
  return testing::PrintToString(size) + " content " + std::to_string(kind);
}

}  // namespace

TEST(Pyramid, OneLevelEqualsPyrDown) {
  cv::RNG rng(41);
  std::vector<uint16_t> rowSums;
  const std::vector<KernelSet> sets = AvailableKernelSets();
  for (const cv::Size size : kSizes) {
    for (int kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE(Describe(size, kind));
      const cv::Mat content = Content(size, kind, rng);
      // The source ends at an inaccessible page, so that no read passes its
      // last row.
      GuardedBuffer<uint8_t> pixels(size.area(), true);
      ASSERT_NE(pixels.data(), nullptr);
      const cv::Mat src(size, CV_8UC1, pixels.data());
      content.copyTo(src);
      cv::Mat library;
      cv::pyrDown(src, library);
      ASSERT_EQ(library.size(), PyrDownSize(size));
      // Our outputs, of the scalar reference and of every kernel set this
      // processor runs, are views inside a larger image whose margin must
      // stay.
      for (size_t form = 0; form <= sets.size(); ++form) {
        const std::string name = form < sets.size() ? sets[form].name : "scalar";
        cv::Mat canvas(library.rows + 2, library.cols + 2, CV_8UC1, cv::Scalar(77));
        cv::Mat ours = canvas(cv::Rect(1, 1, library.cols, library.rows));
        rowSums.assign(5 * ours.cols, 0);
        if (form < sets.size()) {
          PyrDown8u(src, ours, rowSums.data(), sets[form]);
        } else {
          PyrDown8uScalar(src, ours, rowSums.data());
        }
        EXPECT_EQ(cv::countNonZero(ours != library), 0) << name;
        ours.setTo(77);
        EXPECT_EQ(cv::countNonZero(canvas != 77), 0) << "margin written, " << name;
      }
    }
  }
}

TEST(Pyramid, LevelsEqualBuildPyramid) {
  // Sources that are views of a larger image, at every depth down to levels
  // of one pixel; level 0 is the source's own pixels.
  cv::RNG rng(42);
  PyramidBuffers buffers;
  std::vector<cv::Mat> ours, library;
  for (const cv::Size size : kSizes) {
    for (int kind = 0; kind < 4; ++kind) {
      const cv::Mat frame = Content(cv::Size(size.width + 5, size.height + 3), kind, rng);
      const cv::Mat src = frame(cv::Rect(cv::Point(3, 2), size));
      for (const int top : {0, 1, 2, 4, 11}) {
        SCOPED_TRACE(Describe(size, kind) + " top " + std::to_string(top));
        cv::buildPyramid(src, library, top, cv::BORDER_DEFAULT);
        BuildPyramid8u(src, top, ours, buffers);
        ASSERT_EQ(ours.size(), library.size());
        EXPECT_EQ(ours[0].data, src.data);
        for (size_t k = 0; k < ours.size(); ++k) {
          ASSERT_EQ(ours[k].size(), library[k].size()) << "level " << k;
          EXPECT_EQ(cv::countNonZero(ours[k] != library[k]), 0) << "level " << k;
        }
      }
    }
  }
}

TEST(Pyramid, SteadyCallsKeepTheirBuffers) {
  cv::RNG rng(43);
  const cv::Mat src = RandomImage(200, 300, rng);
  PyramidBuffers buffers;
  std::vector<cv::Mat> levels;
  BuildPyramid8u(src, 3, levels, buffers);
  const size_t held = buffers.BytesHeld();
  EXPECT_GE(held, (100 * 150 + 50 * 75 + 25 * 38) * sizeof(uint8_t));
  // A smaller image reuses the memory of the larger one.
  BuildPyramid8u(src(cv::Rect(0, 0, 150, 120)), 3, levels, buffers);
  EXPECT_EQ(buffers.BytesHeld(), held);
  EXPECT_EQ(levels[3].size(), cv::Size(19, 15));
}
