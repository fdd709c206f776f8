// The generated default sequence: the target is where the path says, and the
// path stays trackable.
#include "synthetic_sequence.h"

#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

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

// The frame turned back by `degrees` about `centre` and moved so that the
// centre lands on `home`: a turned target comes back upright where it started.
cv::Mat TurnedBack(const cv::Mat& samples, cv::Point2d centre, double degrees, cv::Point2d home) {
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(centre), -degrees, 1.0);
  m.at<double>(0, 2) += home.x - centre.x;
  m.at<double>(1, 2) += home.y - centre.y;
  cv::Mat back;
  cv::warpAffine(samples, back, m, samples.size(), cv::INTER_LINEAR);
  return back;
}

TEST(SyntheticSequence, RotatingTargetTurnsAboutItsCentre) {
  // Frame 30 turns the target by the full amplitude, counter-clockwise on
  // screen, and frame 90 by as much the other way. Turned back about the
  // middle of its pixels by the known angle, the target matches frame 0's
  // within noise and resampling; turned the wrong way, it does not.
  EXPECT_EQ(SyntheticSequence::TargetAngle(30, Scene::kPlain), 0.0);
  EXPECT_NEAR(SyntheticSequence::TargetAngle(30, Scene::kRotate), SyntheticSequence::kRotateAmplitude, 1e-9);
  EXPECT_NEAR(SyntheticSequence::TargetAngle(90, Scene::kRotate), -SyntheticSequence::kRotateAmplitude, 1e-9);
  SyntheticSequence sequence(91, Scene::kRotate);
  const cv::Mat first = Samples(sequence, 0);
  const cv::Mat turned = Samples(sequence, 29);
  const tagRect32S r = SyntheticSequence::TemplateRect();
  const cv::Rect inner(r.x + 4, r.y + 4, r.width - 8, r.height - 8);  // clear of the resampled edge
  const cv::Point2d home = SyntheticSequence::TargetCorner(0) + cv::Point2d(15.5, 15.5);
  const cv::Point2d middle = SyntheticSequence::TargetCorner(30) + cv::Point2d(15.5, 15.5);
  const double right = MeanAbsDifference(first(inner), TurnedBack(turned, middle, 25.0, home)(inner));
  const double wrong = MeanAbsDifference(first(inner), TurnedBack(turned, middle, -25.0, home)(inner));
  EXPECT_LT(right, 400.0);
  EXPECT_GT(wrong, 4 * right);

  // The reported centre is the middle plus half a pixel along the turned
  // template's axes, for the whole target and for a patch inside it.
  const double a = 25.0 * CV_PI / 180;
  const cv::Point2d along(std::cos(a), -std::sin(a)), down(std::sin(a), std::cos(a));
  const cv::Point2d whole = SyntheticSequence::TargetCentre(30, Scene::kRotate);
  const cv::Point2d expectWhole = middle + 0.5 * along + 0.5 * down;
  EXPECT_NEAR(whole.x, expectWhole.x, 1e-9);
  EXPECT_NEAR(whole.y, expectWhole.y, 1e-9);
  // A 10 x 6 patch whose corner is target pixel (2, 20): its centre sits at
  // (7, 23) - (15.5, 15.5) from the middle, turned.
  const tagRect32S patch{r.x + 2, r.y + 20, 10, 6};
  const cv::Point2d part = SyntheticSequence::TargetCentre(30, Scene::kRotate, patch);
  const cv::Point2d expectPart = middle + (7 - 15.5) * along + (23 - 15.5) * down;
  EXPECT_NEAR(part.x, expectPart.x, 1e-9);
  EXPECT_NEAR(part.y, expectPart.y, 1e-9);
  // Unturned, the patch's centre is its corner on the moved target plus half its size.
  const cv::Point2d plain = SyntheticSequence::TargetCentre(30, Scene::kPlain, patch);
  EXPECT_NEAR(plain.x, SyntheticSequence::TargetCorner(30).x + 2 + 5, 1e-9);
  EXPECT_NEAR(plain.y, SyntheticSequence::TargetCorner(30).y + 20 + 3, 1e-9);
}

TEST(SyntheticSequence, PlainSceneIsTheDefault) {
  // The rotating scene's frame 0 is the plain scene's, and so is the default.
  SyntheticSequence byDefault, plain(2, Scene::kPlain), rotating(2, Scene::kRotate);
  CameraFrame a, b, c;
  ASSERT_TRUE(byDefault.Next(a));
  ASSERT_TRUE(plain.Next(b));
  ASSERT_TRUE(rotating.Next(c));
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(a.bytes, c.bytes);
  ASSERT_TRUE(plain.Next(b));
  ASSERT_TRUE(rotating.Next(c));
  EXPECT_NE(b.bytes, c.bytes);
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
