// The generated default sequence: the target is where the path says, and the
// path stays trackable.
#include "synthetic_sequence.h"

#include <gtest/gtest.h>

#include <cmath>

#include "format_conversion.h"

namespace {

cv::Mat Samples(SyntheticSequence& sequence, int upTo) {
  CameraFrame frame;
  for (int i = 0; i <= upTo; ++i) EXPECT_TRUE(sequence.Next(frame));
  EXPECT_EQ(frame.pixelFormat, PIXEL_FMT_Y16);
  cv::Mat samples;
  SamplePlane16(frame).convertTo(samples, CV_32F);
  return samples;
}

double MeanAbsDifference(const cv::Mat& a, const cv::Mat& b) { return cv::mean(cv::abs(a - b))[0]; }

TEST(SyntheticSequence, TargetSitsOnThePath) {
  // Frames 0 and 60 put the corner on the same whole pixel (sin 0 = sin pi),
  // so their target patches differ by sensor noise alone: about
  // 120 * sqrt(2) * sqrt(2 / pi) = 135 on average. The same patch one pixel
  // off, or the background there in frame 30, differs far more.
  SyntheticSequence sequence;
  const cv::Mat first = Samples(sequence, 0);
  const cv::Mat later = Samples(sequence, 59);
  const tagRect32S r = SyntheticSequence::TemplateRect();
  const cv::Rect target(r.x, r.y, r.width, r.height);
  ASSERT_LT(std::abs(SyntheticSequence::TargetCorner(60).x - r.x), 1e-9);
  ASSERT_LT(std::abs(SyntheticSequence::TargetCorner(60).y - r.y), 1e-9);

  const double same = MeanAbsDifference(first(target), later(target));
  EXPECT_LT(same, 200.0);
  EXPECT_GT(MeanAbsDifference(first(target), later(target + cv::Point(1, 0))), 4 * same);
  EXPECT_GT(MeanAbsDifference(first(target), later(target + cv::Point(0, 1))), 4 * same);
}

TEST(SyntheticSequence, PathIsSmoothAndInsideTheFrame) {
  const tagRect32S r = SyntheticSequence::TemplateRect();
  EXPECT_EQ(r.width, SyntheticSequence::kTargetSize);
  EXPECT_EQ(r.height, SyntheticSequence::kTargetSize);
  EXPECT_EQ(cv::Point2d(r.x, r.y), SyntheticSequence::TargetCorner(0));
  // A lap is 120 frames; two laps cover every position the path takes. The
  // speed peaks at 2*pi*100/120 = 5.24 px per frame across with 4*pi*60/120 =
  // 6.28 down, at most 8.18 together: the search reaches 96 px either way.
  for (int i = 1; i < 240; ++i) {
    SCOPED_TRACE(i);
    const cv::Point2d step = SyntheticSequence::TargetCorner(i) - SyntheticSequence::TargetCorner(i - 1);
    EXPECT_LT(std::hypot(step.x, step.y), 8.2);
    EXPECT_TRUE(SyntheticSequence::TargetInside(i));
    EXPECT_EQ(SyntheticSequence::TargetCentre(i), SyntheticSequence::TargetCorner(i) + cv::Point2d(16, 16));
  }
}

TEST(SyntheticSequence, EndsAfterItsFrames) {
  SyntheticSequence sequence(3);
  EXPECT_EQ(sequence.FrameCount(), 3);
  CameraFrame frame;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sequence.Next(frame));
  EXPECT_FALSE(sequence.Next(frame));
  EXPECT_EQ(frame.width, SyntheticSequence::kWidth);
  EXPECT_EQ(frame.height, SyntheticSequence::kHeight);
}

}  // namespace
