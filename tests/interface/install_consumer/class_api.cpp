// A caller of the class API: a PatternMatcher with a rotation tolerance
// learns a patch of a blurred noise image and finds it again, from the image
// and from a frame of it.
#include <cmath>
#include <cstdio>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <corvina/frame_search.h>
#include <corvina/pattern_matcher.h>

int main() {
  cv::Mat image(120, 160, CV_8UC1);
  cv::RNG rng(7);
  rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(image, image, cv::Size(5, 5), 0);

  templateMatching::MatcherParam param;
  param.maxTargets = 3;
  param.toleranceAngle = 20.0;
  templateMatching::PatternMatcher matcher(param);
  if (matcher.setTemplate(image(cv::Rect(60, 40, 32, 32))) != 0) {
    std::fprintf(stderr, "setTemplate refused the patch\n");
    return 1;
  }
  std::vector<tagMatcherTarget> targets;
  const int found = matcher.match(image, tagRect32S{0, 0, image.cols, image.rows}, targets);
  if (found < 1 || targets[0].score < 0.95f || std::fabs(targets[0].centerX - 75.5f) > 1.0f ||
      std::fabs(targets[0].centerY - 55.5f) > 1.0f) {
    std::fprintf(stderr, "the patch was not found: %d targets\n", found);
    return 1;
  }
  std::printf("found the patch at (%.1f, %.1f), angle %.1f, score %.3f\n", targets[0].centerX, targets[0].centerY,
              targets[0].angle, targets[0].score);

  _qv_video_frame_s frame{};
  frame.width = image.cols;
  frame.height = image.rows;
  frame.pixelFormat = PIXEL_FMT_Y8;
  frame.data0 = image.data;
  templateMatching::PatternMatcher framed(param);
  tagObjectStatus status{};
  status.centerX = 76;
  status.centerY = 56;
  status.width = 16;  // a window of 112 x 112 around the patch
  status.height = 16;
  std::vector<tagMatcherTarget> inFrame;
  if (templateMatching::LearnTemplateFromFrame(framed, frame, tagRect32S{60, 40, 32, 32}) != 0 ||
      templateMatching::SearchAroundStatus(framed, frame, status, inFrame) < 1 ||
      std::fabs(inFrame[0].centerX - 76.0f) > 1.0f || std::fabs(inFrame[0].centerY - 56.0f) > 1.0f) {
    std::fprintf(stderr, "the patch was not found in its frame: %zu targets\n", inFrame.size());
    return 1;
  }
  std::printf("found the patch in its frame at (%.1f, %.1f)\n", inFrame[0].centerX, inFrame[0].centerY);
  return 0;
}
