/*
 * Stores a matcher's parameters and builds pattern matchers on the heap, which the caller then
 * owns.
 */
#include <corvina/base_matcher.h>

#include <opencv2/imgproc.hpp>

#include <corvina/pattern_matcher.h>

namespace templateMatching {

bool BaseMatcher::initMatcher(const MatcherParam& p) {
  param = p;
  return true;
}

void BaseMatcher::drawResult(const cv::Mat& image, std::vector<tagMatcherTarget> /*targets*/) {
  if (image.empty()) return;
  cv::Mat canvas = image.clone();
  if (canvas.channels() == 1) cv::cvtColor(canvas, canvas, cv::COLOR_GRAY2BGR);
}

Tamsel_Matcher* GetMatcher(const MatcherParam& param) {
  if (param.matcherType != 0) return nullptr;
  auto* matcher = new PatternMatcher(param);
  // A constructor cannot return failure, so the flag is checked here; a half-built matcher is
  // freed and the caller gets null, as for a non-zero type.
  if (!matcher->isInited()) {
    delete matcher;
    return nullptr;
  }
  return matcher;
}

}  // namespace templateMatching
