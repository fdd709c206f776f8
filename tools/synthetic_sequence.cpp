#include "synthetic_sequence.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "format_conversion.h"

namespace {

// The path: a figure of eight around the frame centre, one lap per 120 frames.
// Its speed peaks at 2*pi*100/120 = 5.2 px per frame across and 4*pi*60/120 =
// 6.3 px per frame down, far inside the seven-size window of the search.
constexpr double kPathPeriod = 120.0;
constexpr double kCornerX0 = 304.0;  // (640 - 32) / 2
constexpr double kCornerY0 = 224.0;  // (480 - 32) / 2
constexpr double kAmplitudeX = 100.0;
constexpr double kAmplitudeY = 60.0;
constexpr double kPi = 3.14159265358979323846;

// The search window (3.5 target sizes either side of the centre) stays inside
// the frame along the whole path, so no search ever reads past an edge.
constexpr double kHalfWindow = 3.5 * SyntheticSequence::kTargetSize;
constexpr double kHalfTarget = 0.5 * SyntheticSequence::kTargetSize;
static_assert(kCornerX0 - kAmplitudeX + kHalfTarget - kHalfWindow >= 0, "window leaves the frame on the left");
static_assert(kCornerX0 + kAmplitudeX + kHalfTarget + kHalfWindow <= SyntheticSequence::kWidth,
              "window leaves the frame on the right");
static_assert(kCornerY0 - kAmplitudeY + kHalfTarget - kHalfWindow >= 0, "window leaves the frame at the top");
static_assert(kCornerY0 + kAmplitudeY + kHalfTarget + kHalfWindow <= SyntheticSequence::kHeight,
              "window leaves the frame at the bottom");

// Scene radiance in sensor units: a cloudy background around 20000 and a
// cooler target whose pattern spans about 8000 to 20000. The library's 16-bit
// to 8-bit stretch saturates samples above about 1.15 times the level that a
// fifth of the window exceeds, so the target stays below the background's
// bright fifth rather than above it.
constexpr double kBackgroundLevel = 20000.0;
constexpr double kBackgroundSpread = 2500.0;
constexpr double kTargetLevel = 13000.0;
constexpr double kTargetSpread = 8000.0;
constexpr double kTemporalNoise = 120.0;  // per pixel and frame
constexpr double kColumnNoise = 60.0;     // fixed per column
constexpr uint64_t kSeed = 0x636f7276696e61ULL;

// Turns a template offset by `degrees`, counter-clockwise on screen (y down).
cv::Matx22d TargetTurn(double degrees) {
  const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
  return {c, s, -s, c};
}

cv::Mat Clouds(cv::RNG& rng, int width, int height) {
  cv::Mat coarse(height, width, CV_32F);
  cv::Mat fine(height, width, CV_32F);
  rng.fill(coarse, cv::RNG::NORMAL, 0.0, 1.0);
  rng.fill(fine, cv::RNG::NORMAL, 0.0, 1.0);
  cv::GaussianBlur(coarse, coarse, cv::Size(), 9.0);
  cv::GaussianBlur(fine, fine, cv::Size(), 2.5);
  cv::Mat clouds =
      coarse / (cv::norm(coarse) / std::sqrt(coarse.total())) + 0.5 * fine / (cv::norm(fine) / std::sqrt(fine.total()));
  return clouds;
}

// Rings around an off-centre point crossed by a diagonal ramp and a bar:
// nothing in it repeats within the target or resembles the clouds.
cv::Mat TargetPattern(int size) {
  cv::Mat pattern(size, size, CV_32F);
  for (int r = 0; r < size; ++r) {
    for (int c = 0; c < size; ++c) {
      const double dx = c - 0.4 * size;
      const double dy = r - 0.55 * size;
      const double rings = std::cos(std::sqrt(dx * dx + dy * dy) * (2.0 * kPi / 9.0));
      const double ramp = (c - r) / static_cast<double>(size);
      const double bar = (c > size / 2 && c < size / 2 + 5) ? 0.8 : 0.0;
      pattern.at<float>(r, c) =
          static_cast<float>(kTargetLevel + kTargetSpread * 0.5 * (0.6 * rings + 0.5 * ramp + bar - 0.1));
    }
  }
  return pattern;
}

}  // namespace

SyntheticSequence::SyntheticSequence(int frameCount, Scene scene)
    : noise_(kSeed), frameCount_(frameCount), scene_(scene) {
  background_ = kBackgroundLevel + kBackgroundSpread * Clouds(noise_, kWidth, kHeight);
  target_ = TargetPattern(kTargetSize);
  columnOffset_.create(1, kWidth, CV_32F);
  noise_.fill(columnOffset_, cv::RNG::NORMAL, 0.0, kColumnNoise);
}

cv::Point2d SyntheticSequence::TargetCorner(int index) {
  const double phase = 2.0 * kPi * index / kPathPeriod;
  return {kCornerX0 + kAmplitudeX * std::sin(phase), kCornerY0 + kAmplitudeY * std::sin(2.0 * phase)};
}

double SyntheticSequence::TargetAngle(int index, Scene scene) {
  if (scene == Scene::kPlain) return 0.0;
  return kRotateAmplitude * std::sin(2.0 * kPi * index / kPathPeriod);
}

cv::Point2d SyntheticSequence::TargetCentre(int index, Scene scene, tagRect32S templateRect) {
  // Target pixel q lands at m + turn * (q - m0), m0 = (kHalfTarget - 0.5)
  // the middle of the target's pixels and m where that middle lies now; the
  // template's pixel 0 is target pixel `offset`.
  const double middle = kHalfTarget - 0.5;
  const cv::Point2d first = TargetCorner(0);
  const cv::Point2d offset(templateRect.x - first.x, templateRect.y - first.y);
  const cv::Point2d half(templateRect.width * 0.5, templateRect.height * 0.5);
  const cv::Matx22d turn = TargetTurn(TargetAngle(index, scene));
  return TargetCorner(index) + cv::Point2d(middle, middle) + turn * (offset - cv::Point2d(middle, middle) + half);
}

bool SyntheticSequence::TargetInside(int index) {
  const cv::Point2d corner = TargetCorner(index);
  return corner.x >= 0 && corner.y >= 0 && corner.x + kTargetSize <= kWidth && corner.y + kTargetSize <= kHeight;
}

tagRect32S SyntheticSequence::TemplateRect() {
  const cv::Point2d corner = TargetCorner(0);
  return {static_cast<int32_t>(corner.x), static_cast<int32_t>(corner.y), kTargetSize, kTargetSize};
}

bool SyntheticSequence::Next(CameraFrame& frame) {
  if (next_ == frameCount_) return false;
  const cv::Point2d corner = TargetCorner(next_);
  const cv::Matx22d turn = TargetTurn(TargetAngle(next_, scene_));
  ++next_;

  // The target is resampled at its fractional position and turn into a patch
  // one pixel larger on every side than the pixels it covers, together with
  // its coverage, and laid over the background: edge pixels mix target and
  // background as a real sensor would.
  const double pixelMiddle = kHalfTarget - 0.5;
  const double reach = pixelMiddle * (std::fabs(turn(0, 0)) + std::fabs(turn(0, 1)));
  const cv::Point2d middle = corner + cv::Point2d(pixelMiddle, pixelMiddle);
  const int ix = static_cast<int>(std::floor(corner.x));
  const int iy = static_cast<int>(std::floor(corner.y));
  const cv::Point origin(static_cast<int>(std::floor(middle.x - reach)) - 1,
                         static_cast<int>(std::floor(middle.y - reach)) - 1);
  const cv::Size patchSize(static_cast<int>(std::floor(middle.x + reach)) + 2 - origin.x,
                           static_cast<int>(std::floor(middle.y + reach)) + 2 - origin.y);
  // Target pixel q lands at turn * (q - m) + m + (corner - origin), m the
  // pixel middle; written so that an unturned target gets exactly the
  // translation by the corner's distance from the patch origin.
  const cv::Point2d fixedPoint = cv::Point2d(pixelMiddle, pixelMiddle) - turn * cv::Point2d(pixelMiddle, pixelMiddle);
  const cv::Matx23d place(turn(0, 0), turn(0, 1), (ix - origin.x) + (corner.x - ix) + fixedPoint.x,  //
                          turn(1, 0), turn(1, 1), (iy - origin.y) + (corner.y - iy) + fixedPoint.y);
  cv::Mat patch, coverage;
  cv::warpAffine(target_, patch, place, patchSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
  cv::warpAffine(cv::Mat::ones(target_.size(), CV_32F), coverage, place, patchSize, cv::INTER_LINEAR,
                 cv::BORDER_CONSTANT, 0);

  cv::Mat scene = background_.clone();
  cv::Mat under = scene(cv::Rect(origin, patchSize));
  const cv::Mat mixed = under.mul(1.0 - coverage) + patch;
  mixed.copyTo(under);

  cv::Mat noise(kHeight, kWidth, CV_32F);
  noise_.fill(noise, cv::RNG::NORMAL, 0.0, kTemporalNoise);
  scene += noise + cv::repeat(columnOffset_, kHeight, 1);

  cv::Mat samples;
  scene.convertTo(samples, CV_16U);
  frame = FrameFromSamples16(samples);
  return true;
}
