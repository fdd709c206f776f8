// The engine's search with fuzzed template and image sizes, pixels and
// matcher settings. Images are at most 128 x 128; the settings stay within
// the ranges a caller of the engine may choose.
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include <corvina/pattern_matcher.h>

#include "fuzz/fuzz_input.h"

using templateMatching::MatcherParam;
using templateMatching::PatternMatcher;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  MatcherParam param;
  param.maxTargets = in.Range(-5, 50);
  param.minScore = in.Fraction(-1.0, 1.0);
  param.maxOverlap = in.Fraction(0.0, 1.5);
  param.toleranceAngle = in.Fraction(0.0, 180.0);
  param.minReducedArea = in.Range(1, 4096);
  cv::Mat templ(in.Range(1, 128), in.Range(1, 128), CV_8UC1);
  cv::Mat image(in.Range(1, 128), in.Range(1, 128), CV_8UC1);
  const tagRect32S searchRect{in.Range(-1000, 1000), in.Range(-1000, 1000), image.cols, image.rows};
  const bool cutFromImage = in.Take<uint8_t>() & 1;
  in.FillRest(image.data, image.total());
  // Half the cases look for a block of the image itself, so that searches
  // reach refinement and the filters rather than stopping at the top level.
  if (cutFromImage && templ.cols <= image.cols && templ.rows <= image.rows) {
    templ = image(cv::Rect(image.cols - templ.cols, image.rows - templ.rows, templ.cols, templ.rows)).clone();
  } else {
    for (int r = 0; r < templ.rows; ++r) {
      for (int c = 0; c < templ.cols; ++c) {
        templ.at<uint8_t>(r, c) = image.at<uint8_t>(r % image.rows, (templ.cols - 1 - c) % image.cols);
      }
    }
  }

  PatternMatcher matcher(param);
  if (matcher.setTemplate(templ) != 0) return 0;
  std::vector<tagMatcherTarget> targets;
  const int found = matcher.match(image, searchRect, targets);
  if (found >= 0 && static_cast<size_t>(found) != targets.size()) __builtin_trap();
  if (found < 0 && !targets.empty()) __builtin_trap();
  if (param.maxTargets > 0 && found > param.maxTargets) __builtin_trap();
  // Every reported record is a valid match with a score the search accepted
  // (narrowed to float) and an angle within -180 .. 180.
  for (const tagMatcherTarget& t : targets) {
    if (t.valid != 1 || !std::isfinite(t.score) || t.score < static_cast<float>(param.minScore)) __builtin_trap();
    if (!(t.angle >= -180.0f && t.angle <= 180.0f)) __builtin_trap();
  }
  return 0;
}
