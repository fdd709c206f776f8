// The engine's search with fuzzed template and image sizes, pixels (flat
// ones among them), matcher settings and the sub-pixel switch. Images are at most 128 x 128; the settings mostly lie in
// the ranges a caller would choose, now and then anywhere in their type's
// range: NaN, infinities, huge and negative values, any int32.
#include <algorithm>
#include <cfloat>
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
  param.maxTargets = in.SettingInt(-5, 50);
  param.minScore = in.Setting(-1.0, 1.0);
  param.maxOverlap = in.Setting(0.0, 1.5);
  param.toleranceAngle = in.Setting(0.0, 180.0);
  param.minReducedArea = in.Setting(1.0, 4096.0);
  cv::Mat templ(in.Range(1, 128), in.Range(1, 128), CV_8UC1);
  cv::Mat image(in.Range(1, 128), in.Range(1, 128), CV_8UC1);
  const tagRect32S searchRect{in.Range(-1000, 1000), in.Range(-1000, 1000), image.cols, image.rows};
  const uint8_t switches = in.Take<uint8_t>();
  const bool cutFromImage = switches & 1;
  const bool subPixel = switches & 2;
  const bool flatTemplate = switches & 4;
  const bool flatImage = switches & 8;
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

  // Flat templates are refused; flat images hold no placement that scores.
  if (flatTemplate) templ.setTo(templ.at<uint8_t>(0, 0));
  if (flatImage) image.setTo(image.at<uint8_t>(0, 0));
  double lowestPixel, highestPixel;
  cv::minMaxLoc(templ, &lowestPixel, &highestPixel);
  const bool flat = lowestPixel == highestPixel;

  PatternMatcher matcher(param);
  matcher.useSubPixel = subPixel;
  std::vector<tagMatcherTarget> targets;
  if (std::isnan(param.minScore) || std::isnan(param.maxOverlap) || std::isnan(param.toleranceAngle) ||
      std::isnan(param.minReducedArea)) {
    // Refused by both operations, also when the template was learned before
    // the setting went bad.
    if (matcher.setTemplate(templ) != -3 || !matcher.templateImage.empty()) __builtin_trap();
    matcher.param = MatcherParam();
    if (matcher.setTemplate(templ) != (flat ? -4 : 0)) __builtin_trap();
    matcher.param = param;
    // A template that does not fit the image is refused for that first; a
    // flat one left no template.
    const int refusal = matcher.match(image, searchRect, targets);
    if (refusal >= 0 || !targets.empty()) __builtin_trap();
    if (flat && refusal != -5) __builtin_trap();
    if (!flat && templ.cols <= image.cols && templ.rows <= image.rows && refusal != -6) __builtin_trap();
    return 0;
  }
  if (flat) {
    if (matcher.setTemplate(templ) != -4 || !matcher.templateImage.empty()) __builtin_trap();
    if (matcher.match(image, searchRect, targets) != -5 || !targets.empty()) __builtin_trap();
    return 0;
  }
  if (matcher.setTemplate(templ) != 0) __builtin_trap();
  const int found = matcher.match(image, searchRect, targets);
  if (flatImage && found != 0 && found != -2 && found != -3) __builtin_trap();
  if (found >= 0 && static_cast<size_t>(found) != targets.size()) __builtin_trap();
  if (found < 0 && !targets.empty()) __builtin_trap();
  if (param.maxTargets > 0 && found > param.maxTargets) __builtin_trap();
  // Every reported record is a valid match with a score the search accepted
  // (narrowed to float, the bound held within float's range) and an angle
  // within -180 .. 180.
  const float lowest = static_cast<float>(std::max<double>(-FLT_MAX, std::min<double>(param.minScore, FLT_MAX)));
  for (const tagMatcherTarget& t : targets) {
    if (t.valid != 1 || !std::isfinite(t.score) || t.score < lowest) __builtin_trap();
    if (!(t.angle >= -180.0f && t.angle <= 180.0f)) __builtin_trap();
    if (!std::isfinite(t.centerX) || !std::isfinite(t.centerY)) __builtin_trap();
    // Unturned targets lie on the image.
    const float left = t.centerX - searchRect.x - templ.cols / 2.0f, top = t.centerY - searchRect.y - templ.rows / 2.0f;
    if (t.angle == 0 && (left < 0 || top < 0 || left + templ.cols > image.cols || top + templ.rows > image.rows)) {
      __builtin_trap();
    }
  }
  return 0;
}
